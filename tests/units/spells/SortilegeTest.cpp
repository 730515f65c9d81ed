// Spells on small fighters: the value lists and how they stack, the swapped camp, category and
// evaluator with spells that end out of order or after another change, the illness by whole
// seconds, and the spell effects' orders (the camp and category effects with their load checks).

#include <gtest/gtest.h>

#include "effects/selectors/CibleSelectionneurs.h"
#include "platform/Dialog.h"
#include "tests/units/combat/CombatFixture.h"
#include "units/spells/EffetSortilege.h"
#include "units/spells/Sortilege.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"

namespace {

// A fighter with a spell handler, an AI category, a path evaluator and a control counter.
class TSpellTestUnit : public TCombatTestUnit, public virtual IISortilegeUnit {
    XAL_CLASS(TSpellTestUnit, TCombatTestUnit)
public:
    // The handler needs a unit whose base part is already built, so the base step runs first and
    // the handler is made for it afterwards.
    void AfterConstruction() override {
        TCombatTestUnit::AfterConstruction();
        Handler = TSortilegeHandler::Create(this);
    }
    void OnKill() override {
        // The reverse order of construction: the handler goes while the base part still stands.
        // The field is null from here on, so GetSortilegeHandler and GetDamageModificator return
        // null for a killed unit.
        XalFreeAndNil(Handler);
        TCombatTestUnit::OnKill();
    }
    void ReleaseResources() override {
        XalFreeAndNil(Handler);
        TCombatTestUnit::ReleaseResources();
    }
    TSortilegeHandler* GetSortilegeHandler() override { return Handler; }
    // The handler doubles as the damage modifier, which is how the fight rules reach the unit's
    // spells when a hit is worked out.
    IIDamageModificator* GetDamageModificator() override { return Handler; }
    TUnitIACategory* GetSortilegeIACategory() override { return Category; }
    void SetSortilegeIACategory(TUnitIACategory* c) override { Category = c; }
    TPathControlerCaseEvaluator* GetSortilegePathEvaluator() override { return Evaluator; }
    void SetSortilegePathEvaluator(TPathControlerCaseEvaluator* e) override { Evaluator = e; }
    // A running sum rather than a flag, so two spells that take control away can overlap and the
    // first to end does not give control back.
    void ChangeIncontrolableCount(int32_t delta) override { Incontrolable += delta; }

    TSortilegeHandler* Handler = nullptr;
    TUnitIACategory* Category = nullptr;
    TPathControlerCaseEvaluator* Evaluator = nullptr;
    int32_t Incontrolable = 0;
};

class Spells : public Combat {
protected:
    void SetUp() override {
        Combat::SetUp();
        // SetUp runs before each test, but the class has to be registered only once per process;
        // the static flag outlives the fixture object.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TSpellTestUnit::StaticClass()});
            registered = true;
        }
    }
    TSpellTestUnit* Unit(float pv = 100) {
        TSoldatCarac* c = Carac(pv, 20000);
        c->Blessable = true;
        return Fighter<TSpellTestUnit>(c);
    }
    template <class T> T* Spell(TSpellTestUnit* u, float parameter) {
        // The returned spell is held by the unit's handler; a test keeps the pointer only to end
        // that spell with Kill.
        return TSortilegeWithValueModificator::CreateFor<T>(u->Handler, parameter);
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSpellTestUnit)

TEST_F(Spells, WithoutSpellsEveryValuePassesUnchanged) {
    // A negative value, such as the -3 below, must come through with its sign, and a handler that
    // has had no spell has no container yet.
    TSortilegeHandler* h = Unit()->Handler;
    EXPECT_EQ(h->ApplyModifDamageInflige(17), 17);
    EXPECT_EQ(h->ApplyModifDamageRecu(-3), -3);
    EXPECT_EQ(h->ApplyMultiplicateurVitesse(2.5f), 2.5f);
    EXPECT_EQ(h->ApplyLimiteDistanceDeVisionFOW(8), 8);
    EXPECT_EQ(h->ApplyLimiteDistanceDeVisionReaction(6), 6);
    EXPECT_FALSE(h->IsInvisible(100));
    EXPECT_FALSE(h->IsConfused());
    EXPECT_EQ(h->GetContainer(), nullptr);
}

TEST_F(Spells, ModificatorsStackInOrderAndEachEndTakesOutItsOwn) {
    TSpellTestUnit* u = Unit();
    TSortilegeHandler* h = u->Handler;
    // Invisibility of 3 and 5 cases: the smaller wins.
    auto* i5 = Spell<TSortilegeInvisibilite>(u, 5);
    auto* i3 = Spell<TSortilegeInvisibilite>(u, 3);
    // The unit is hidden only beyond the limit, not at it. With limits 5 and 3 the smaller, 3,
    // decides: 4 is hidden, 3 is seen. Once the 3 ends the limit is 5, so 4 is seen and 6 is
    // hidden.
    const struct {
        int32_t distance;
        bool hidden;
    } seen[] = {{4, true}, {3, false}, {0, false}, {10, true}};
    for (const auto& c : seen) EXPECT_EQ(h->IsInvisible(c.distance), c.hidden) << c.distance;
    i3->Kill();
    EXPECT_FALSE(h->IsInvisible(4));
    EXPECT_TRUE(h->IsInvisible(6));

    // Speed 0 then 2 stays 0; the 0 ending (out of order) leaves 2.
    auto* stop = Spell<TSortilegeMultiplicateurVitesse>(u, 0);
    // The factors are applied one after another to the value asked for: 300 x 0 x 2 = 0, and with
    // the 0 taken out, 300 x 2 = 600. Nothing is stored already multiplied, which is why the 0 can
    // end first.
    auto* fast = Spell<TSortilegeMultiplicateurVitesse>(u, 2);
    EXPECT_EQ(h->ApplyMultiplicateurVitesse(300), 0);
    stop->Kill();
    EXPECT_EQ(h->ApplyMultiplicateurVitesse(300), 600);

    // Damage 2 then 0.5: rounded after each factor.
    auto* twice = Spell<TSortilegeModifDamageInflige>(u, 2);
    auto* half = Spell<TSortilegeModifDamageInflige>(u, 0.5f);
    // 7 x 2 = 14, then 14 x 0.5 = 7; likewise 3 gives 6, then 3. Without the doubling, 5 x 0.5 =
    // 2.5 has to be rounded.
    EXPECT_EQ(h->ApplyModifDamageInflige(7), 7);
    EXPECT_EQ(h->ApplyModifDamageInflige(3), 3);
    twice->Kill();
    EXPECT_EQ(h->ApplyModifDamageInflige(5), 2);  // 2.5 to even

    auto* fow = Spell<TSortilegeLimiteDistanceDeVisionFOW>(u, 4);
    // Confusion counts by its presence alone: a parameter of 0 still confuses the unit.
    auto* confused = Spell<TSortilegeConfusion>(u, 0);
    EXPECT_EQ(h->ApplyLimiteDistanceDeVisionFOW(8), 4);
    EXPECT_EQ(h->ApplyLimiteDistanceDeVisionFOW(-20), -10);
    EXPECT_TRUE(h->IsConfused());

    // The spells still running; i3, stop and twice have ended above. The list's type is spelled
    // out because the pointers are of different spell classes and could not be deduced to a common
    // one.
    for (TSortilege* s : std::initializer_list<TSortilege*>{i5, fast, half, fow, confused}) s->Kill();
    EXPECT_EQ(h->GetContainer(), nullptr) << "released once every list is empty";
}

TEST_F(Spells, TheFightRulesAskTheSpellsOfBothUnits) {
    TSpellTestUnit* attacker = Unit();
    TSpellTestUnit* victim = Unit();
    Spell<TSortilegeModifDamageInflige>(attacker, 3);
    Spell<TSortilegeModifDamageRecu>(victim, 0.5f);
    // The attacker's factor and the victim's both count: 10 x 3 x 0.5 = 15, which leaves 100 - 15
    // = 85 hit points.
    EXPECT_EQ(victim->Rules->ReceiveWeaponHit(attacker, Weapon(10), 0, false), 15);
    EXPECT_EQ(victim->Rules->GetPV(), 85);
}

TEST_F(Spells, SwappedCampsStackAndGiveBackTheNewestValueStillHeld) {
    TCamp* a = TCamp::CreateNamed("A", 1);
    TCamp* b = TCamp::CreateNamed("B", 2);
    TCamp* c = TCamp::CreateNamed("C", 3);
    TCamp* d = TCamp::CreateNamed("D", 4);
    TSpellTestUnit* u = Unit();
    u->SetCamp(a);

    // Ends out of order: the older one ending changes nothing, the newer gives the base back.
    auto* toB = TSortilegeChangeCamp::Create(u->Handler, b);
    auto* toC = TSortilegeChangeCamp::Create(u->Handler, c);
    EXPECT_EQ(u->GetCamp(), c);
    // The spell for b ends while c is in force, so the unit's camp does not move, but b must also
    // leave the stack: otherwise the end of toC would bring b back instead of a.
    toB->Kill();
    EXPECT_EQ(u->GetCamp(), c);
    toC->Kill();
    EXPECT_EQ(u->GetCamp(), a);

    // In order: the next newest, then the base.
    toB = TSortilegeChangeCamp::Create(u->Handler, b);
    toC = TSortilegeChangeCamp::Create(u->Handler, c);
    toC->Kill();
    EXPECT_EQ(u->GetCamp(), b);
    toB->Kill();
    EXPECT_EQ(u->GetCamp(), a);

    // A capture after the spell stays when the spell ends.
    toB = TSortilegeChangeCamp::Create(u->Handler, b);
    // The camp is set directly, not through a spell. When toB ends, the unit is no longer in the
    // camp that spell gave it, so d is kept and a is not restored.
    u->SetCamp(d);
    toB->Kill();
    EXPECT_EQ(u->GetCamp(), d);

    // A former camp that has gone is not given back.
    toB = TSortilegeChangeCamp::Create(u->Handler, b);
    // The unit was in d when this spell began, so d is what its end would give back. With d freed
    // first, the unit has to stay in b rather than be handed a dead camp.
    XalFree(d);
    toB->Kill();
    EXPECT_EQ(u->GetCamp(), b);

    // The units go before the camps, since u still belongs to b. The camp d was freed above and
    // must not be freed again.
    KillMapUnits();
    Collect();
    for (TCamp* camp : {a, b, c}) XalFree(camp);
}

TEST_F(Spells, CategoryEvaluatorAndControlComeBackWhenTheirSpellsEnd) {
    TSpellTestUnit* u = Unit();
    auto* base = Own(XalNew<TUnitIACategory>());
    auto* other = Own(XalNew<TUnitIACategory>());
    auto* third = Own(XalNew<TUnitIACategory>());
    auto* evaluator = Own(XalNew<TPathControlerCaseEvaluator>());
    // Set straight on the unit before any spell, so this is the value that must return once both
    // category spells are over, in whatever order they end.
    u->Category = base;
    auto* s1 = TSortilegeChangeUnitIACategory::Create(u->Handler, other);
    auto* s2 = TSortilegeChangeUnitIACategory::Create(u->Handler, third);
    s1->Kill();
    EXPECT_EQ(u->Category, third);
    s2->Kill();
    EXPECT_EQ(u->Category, base);

    auto* e = TSortilegeChangePathControlerCaseEvaluator::Create(u->Handler, evaluator);
    EXPECT_EQ(u->Evaluator, evaluator);
    auto* c1 = TSortilegeRendIncontrolableParLeJoueur::Create(u->Handler);
    auto* c2 = TSortilegeRendIncontrolableParLeJoueur::Create(u->Handler);
    EXPECT_EQ(u->Incontrolable, 2);
    // The evaluator spell and the two control spells; the category spells s1 and s2 have left the
    // count by ending.
    EXPECT_EQ(u->Handler->CountSortileges(), 3);
    c1->Kill();
    EXPECT_EQ(u->Incontrolable, 1);
    // The unit's death ends the rest.
    (void)e, (void)c2;
    // Freeing the handler ends the spells it still holds, and the control counter falls from 1 to
    // 0. The pointers e and c2 must not be used after this.
    XalFreeAndNil(u->Handler);
    EXPECT_EQ(u->Incontrolable, 0);
}

TEST_F(Spells, AnIllnessChangesHitPointsAtEachWholeSecondForItsDuration) {
    TSpellTestUnit* u = Unit();
    // The clock starts between two whole seconds, so the first loss comes after 0.3 s, at 11, and
    // not a full second after the start.
    CFFlags()->FGameTime = 10.7;
    auto* action = Own(XalNew<TEffetActionLanceMaladie>());
    action->DureeEnSecondes = 3;
    action->ChangePVParSeconde = -2;
    action->Execute(u, nullptr);
    // The illness runs from 10.7 to 13.7 and so meets the whole seconds 11, 12 and 13: 100, 98,
    // 96, 94. Second 14 falls after its end, so 15 still shows 94.
    const struct {
        double until;
        float pv;
    } steps[] = {{10.95, 100}, {11.3, 98}, {11.95, 98}, {12.3, 96}, {13.3, 94}, {15, 94}};
    // Turns of 0.05 s do not add up exactly in floating point; the small tolerance keeps a
    // rounding error from running one turn too many.
    for (const auto& s : steps) {
        while (CFFlags()->FGameTime < s.until - 1e-9) Turn(0.05);
        EXPECT_EQ(u->Rules->GetPV(), s.pv) << s.until;
    }

    // The plain action heals or wounds at once.
    auto* heal = Own(XalNew<TEffetActionChangePV>());
    heal->Quantite = 5;
    heal->Execute(u, nullptr);
    // The illness left 94, and 94 + 5 = 99 without a turn in between.
    EXPECT_EQ(u->Rules->GetPV(), 99);
}

TEST_F(Spells, ASpellEffectLastsAsLongAsItsOrder) {
    TSpellTestUnit* u = Unit();
    auto* effet = Own(XalNew<TEffetDescriptorSortilegeModifDamageRecu>());
    effet->MultiplicateurDamage = 0;
    TOrder_NewEffet* order = TOrder_NewEffet::Create(nullptr, u->GetMobilePosition(), nullptr);
    // The effect puts its work into the order before the start. The multiplier of 0 then turns 40
    // into 0 until the order is killed; each check comes a turn after the change.
    effet->CreateOrders(nullptr, order, nullptr, nullptr);
    order->Start();
    Turn(0.05);
    EXPECT_EQ(u->Handler->ApplyModifDamageRecu(40), 0);
    order->Kill();
    Turn(0.05);
    EXPECT_EQ(u->Handler->ApplyModifDamageRecu(40), 40);
}

namespace {

// The spell effect's order on the unit, started; the caller kills it.
TOrder_NewEffet* RunSpellEffect(TEffetDescriptorSortilege* effet, TunitBalise* u) {
    TOrder_NewEffet* order = TOrder_NewEffet::Create(nullptr, u->GetMobilePosition(), nullptr);
    // The order must be filled before it starts, so that starting it sets the spell going.
    effet->CreateOrders(nullptr, order, nullptr, nullptr);
    order->Start();
    return order;
}

}  // namespace

// The camp effect takes its camp selector's camp before its own camp, and gives the unit back
// when its order ends; data naming both or neither is told so at load.
TEST_F(Spells, TheCampAndCategoryEffectsChangeTheUnitWhileTheirOrderLives) {
    TCamp* a = TCamp::CreateNamed("A", 1);
    TCamp* b = TCamp::CreateNamed("B", 2);
    TCamp* c = TCamp::CreateNamed("C", 3);
    TSpellTestUnit* u = Unit();
    u->SetCamp(a);
    auto* selector = Own(XalNew<TCampSelectionneur_Constant>());
    selector->Camp = c;
    // One setup of the effect: its own camp and its selector, the camp expected while the order
    // lives, and the start of the message expected at load, null when none is.
    struct Case {
        TCamp* camp;
        TCampSelectionneur* selector;
        TCamp* during;
        const char* loadError;
    };
    for (const Case& k : {Case{b, nullptr, b, nullptr}, Case{nullptr, selector, c, nullptr},
                          Case{b, selector, c, "Il ne faut pas definir Camp et CampSelectionneur dans "},
                          Case{nullptr, nullptr, a, "Il faut definir Camp ou CampSelectionneur dans "}}) {
        // Opened anew for each case, so the count of dialogs below covers this case alone.
        platform::TScopedDialogs dialogs;
        auto* effet = Own(XalNew<TEffetDescriptorSortilegeChangeCamp>());
        effet->Camp = k.camp;
        effet->CampSelectionneur = k.selector;
        effet->XalLoaded();
        if (k.loadError) {
            ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
            EXPECT_EQ(dialogs.Headless.Shown()[0].Text, std::string(k.loadError) + "TEffetDescriptorSortilegeChangeCamp");
        } else {
            EXPECT_TRUE(dialogs.Headless.Shown().empty());
        }
        // The effect runs even after a load message: with both set the selector's c wins over b,
        // with neither the unit stays in a.
        TOrder_NewEffet* order = RunSpellEffect(effet, u);
        Turn(0.05);
        EXPECT_EQ(u->GetCamp(), k.during);
        order->Kill();
        Turn(0.05);
        // Each case ends in the camp it began with, which the next one relies on.
        EXPECT_EQ(u->GetCamp(), a);
    }

    auto* base = Own(XalNew<TUnitIACategory>());
    auto* flying = Own(XalNew<TUnitIACategory>());
    u->Category = base;
    platform::TScopedDialogs dialogs;
    auto* category = Own(XalNew<TEffetDescriptorSortilegeChangeUnitIACategory>());
    category->XalLoaded();
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Shown()[0].Text, "Il faut UnitIACategory <> nil dans TEffetDescriptorSortilegeChangeUnitIACategory");
    // Without a category the effect changes nothing.
    TOrder_NewEffet* order = RunSpellEffect(category, u);
    Turn(0.05);
    EXPECT_EQ(u->Category, base);
    order->Kill();
    // The same effect object is used again; its category is read when the new order runs, so no
    // second load is needed.
    category->UnitIACategory = flying;
    order = RunSpellEffect(category, u);
    Turn(0.05);
    EXPECT_EQ(u->Category, flying);
    order->Kill();
    Turn(0.05);
    EXPECT_EQ(u->Category, base);

    KillMapUnits();
    Collect();
    for (TCamp* camp : {a, b, c}) XalFree(camp);
}
