// Conditions on units, their additional properties, selected targets and effect contexts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConditionFixture.h"
#include "effects/conditions/CibleConditions.h"
#include "effects/conditions/ContextConditions.h"
#include "effects/conditions/UnitConditions.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "qdl/model/XALBObjects.h"
#include "world/units/Camp.h"

namespace {

using WorldConditions = ConditionWorld;

TEST_F(WorldConditions, PropertyTestsFindThePropertyByItsNameObject) {
    // The names are objects of their own, and AutreJauge repeats the text of Jauge on purpose.
    // Most thresholds equal the values given to the unit below, so the comparisons are tested
    // right at their limits.
    Load("object Jauge : TXALBString Value = 'Jauge' end\n"
         "object Compte : TXALBString Value = 'Compte' end\n"
         "object Drapeau : TXALBString Value = 'Drapeau' end\n"
         "object Verrou : TXALBString Value = 'Verrou' end\n"
         "object AutreJauge : TXALBString Value = 'Jauge' end\n"
         "object JaugeGE3 : TConditionSurAdditionalProperty_PlusGrandQue PropertyName = Jauge Value = 3 end\n"
         "object JaugeLE3 : TConditionSurAdditionalProperty_MoinsGrandQue PropertyName = Jauge Value = 3 end\n"
         "object JaugeEq3 : TConditionSurAdditionalProperty_EgaleA PropertyName = Jauge Value = 3 end\n"
         "object JaugeNe3 : TConditionSurAdditionalProperty_DifferenteDe PropertyName = Jauge Value = 3 end\n"
         "object CompteGE2 : TConditionSurAdditionalProperty_PlusGrandQue PropertyName = Compte Value = 2 end\n"
         "object DrapeauGE0 : TConditionSurAdditionalProperty_PlusGrandQue PropertyName = Drapeau Value = 0 end\n"
         "object DrapeauLE0 : TConditionSurAdditionalProperty_MoinsGrandQue PropertyName = Drapeau Value = 0 end\n"
         "object DrapeauVrai : TConditionSurAdditionalProperty_IsTrue PropertyName = Drapeau end\n"
         "object DrapeauEgalVrai : TConditionSurAdditionalProperty_EgaleA PropertyName = Drapeau ValueBoolean = true end\n"
         "object Libre : TConditionSurAdditionalProperty_NotIsLocked PropertyName = Verrou end\n"
         "object HomonymeGE3 : TConditionSurAdditionalProperty_PlusGrandQue PropertyName = AutreJauge Value = 3 end\n"
         "object SansNom : TConditionSurAdditionalProperty_IsTrue end\n");
    // Of all the conditions loaded, just the one without a PropertyName reports an error. It still
    // exists afterwards and is asked with the others below.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Erreur dans la Condition [SansNom] de type "
                                                "[TConditionSurAdditionalProperty_IsTrue]\r\nPropertyName non defini"});
    TunitBalise* u = NewUnit();
    // Sets the name before the property joins the unit. It returns the base type, which is why
    // each caller casts back to reach the typed Value or Lock.
    auto add = [&](TAdditionalProperty* p, const char* name) {
        p->PropertyName = Find<TXALBString>(name);
        AddAdditionalProperty(u, p);
        return p;
    };
    static_cast<TAdditionalPropertySingle*>(add(XalNew<TAdditionalPropertySingle>(), "Jauge"))->Value = 3;
    static_cast<TAdditionalPropertyInteger*>(add(XalNew<TAdditionalPropertyInteger>(), "Compte"))->Value = 2;
    static_cast<TAdditionalPropertyBoolean*>(add(XalNew<TAdditionalPropertyBoolean>(), "Drapeau"))->Value = true;
    auto* lock = static_cast<TAdditionalPropertyLock*>(add(XalNew<TAdditionalPropertyLock>(), "Verrou"));

    // With Jauge at 3, PlusGrandQue and MoinsGrandQue against 3 are both true, so both include
    // equality. A boolean property has no order: DrapeauGE0 and DrapeauLE0 are both false although
    // the flag is true. EgaleA does work on it, through ValueBoolean.
    const struct {
        const char* Name;
        bool Answer;
    } cases[] = {
        {"JaugeGE3", true},      {"JaugeLE3", true},    {"JaugeEq3", true},       {"JaugeNe3", false},
        {"CompteGE2", true},     {"DrapeauGE0", false}, {"DrapeauLE0", false},    {"DrapeauVrai", true},
        {"DrapeauEgalVrai", true}, {"Libre", true},
        {"HomonymeGE3", false},  // same text, another name object
        {"SansNom", false},
    };
    // The unit itself, and its position mobile, stand for it.
    for (TSuperXalObject* param : {static_cast<TSuperXalObject*>(u), static_cast<TSuperXalObject*>(MobileOf(u))})
        for (const auto& c : cases) EXPECT_EQ(Find<TCondition>(c.Name)->Evaluate(param), c.Answer) << c.Name;
    // The lock was open when the table was checked, so Libre was true there. Closing it must turn
    // the same condition false.
    lock->Lock();
    EXPECT_FALSE(Find<TCondition>("Libre")->Evaluate(u));
    // No unit: no property.
    EXPECT_FALSE(Find<TCondition>("JaugeGE3")->Evaluate(nullptr));
    // A unit without the property gives false even for DifferenteDe. That condition is therefore
    // not the plain opposite of EgaleA: both are false when there is nothing to compare.
    EXPECT_FALSE(Find<TCondition>("JaugeNe3")->Evaluate(NewUnit()));
}

TEST_F(WorldConditions, UnitTypeNationalityAndNetworkCopies) {
    // EstFantassin names one type and EstTireur a list of types; either way is enough to define
    // the condition. SansType and SansNationalite leave out what they need in order to cause the
    // load errors.
    Load("object Fantassin : TTypeWarrior end\n"
         "object Archer : TTypeWarrior end\n"
         "object Cavalier : TTypeWarrior end\n"
         "object Gaulois : TNationalite end\n"
         "object EstFantassin : TConditionTypeWarriorOfSupport TypeWarrior = Fantassin end\n"
         "object EstTireur : TConditionTypeWarriorOfSupport TypeWarriorList = [Archer, Cavalier] end\n"
         "object SansType : TConditionTypeWarriorOfSupport end\n"
         "object EstGaulois : TConditionIsUnitOfNationalite Nationalite = Gaulois end\n"
         "object SansNationalite : TConditionIsUnitOfNationalite end\n"
         "object Reseau : TConditionIsReseau end\n");
    // The two messages differ in form: the first names the object and its class, the second gives
    // the class alone. They come in the order in which the objects are declared.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erreur dans la Condition [SansType] de type [TConditionTypeWarriorOfSupport]\r\n"
                           "TypeWarrior=nil et TypeWarriorList non definie ou de taille nulle",
                           "Il faut definir Nationalite dans TConditionIsUnitOfNationalite"}));
    auto* camp = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    camp->SetNationalite(Find<TNationalite>("Gaulois"));
    // These two units are built from a loaded type object, so they carry the very TTypeWarrior
    // that the conditions refer to.
    TunitBalise* archer = TunitBalise::CreateFromType<TUnitBaliseMinimal3D>(Find<TTypeWarrior>("Archer"));
    TunitBalise* fantassinDeType = TunitBalise::CreateFromType<TUnitBaliseMinimal3D>(Find<TTypeWarrior>("Fantassin"));
    EXPECT_TRUE(Find<TCondition>("EstTireur")->Evaluate(archer));
    EXPECT_FALSE(Find<TCondition>("EstFantassin")->Evaluate(archer));
    EXPECT_TRUE(Find<TCondition>("EstFantassin")->Evaluate(fantassinDeType));
    EXPECT_FALSE(Find<TCondition>("EstTireur")->Evaluate(fantassinDeType));
    // In spite of its name, this unit comes from the fixture and is not of type Fantassin, as a
    // check below confirms. It serves the tests of camp and network state.
    TunitBalise* fantassin = NewUnit({1000, 1000, 0}, camp);
    // The nationality is read through the unit's camp. The unit made on the next line is given no
    // such camp and answers false.
    EXPECT_TRUE(Find<TCondition>("EstGaulois")->Evaluate(fantassin));
    EXPECT_FALSE(Find<TCondition>("EstGaulois")->Evaluate(NewUnit()));
    // A condition that failed its load check answers false, even for a unit that passes the
    // complete version of the same condition.
    EXPECT_FALSE(Find<TCondition>("SansNationalite")->Evaluate(fantassin));
    EXPECT_FALSE(Find<TCondition>("SansType")->Evaluate(fantassin));
    EXPECT_FALSE(Find<TCondition>("EstFantassin")->Evaluate(fantassin));

    EXPECT_FALSE(Find<TCondition>("Reseau")->Evaluate(MobileOf(fantassin)));
    // The flag is set on the unit but asked through its mobile, and it takes effect at once.
    fantassin->SetIsReseau(true);
    EXPECT_TRUE(Find<TCondition>("Reseau")->Evaluate(MobileOf(fantassin)));
    EXPECT_FALSE(Find<TCondition>("Reseau")->Evaluate(fantassin)) << "only a mobile is asked";
}

TEST_F(WorldConditions, TargetConditionsOverTheSelectedMobiles) {
    auto* bleus = Own(TCamp::CreateNamed("Bleus", 0xff0000ff));
    auto* rouges = Own(TCamp::CreateNamed("Rouges", 0xffff0000));
    TunitBalise* b1 = NewUnit({1000, 1000, 0}, bleus);
    TunitBalise* b2 = NewUnit({1500, 1000, 0}, bleus);
    TunitBalise* r1 = NewUnit({2000, 1000, 0}, rouges);
    TunitBalise* support = NewUnit({3000, 1000, 0}, bleus);
    // Two conditions with fixed answers that also record whom they were asked about, so the tests
    // can check the targets visited as well as the result.
    auto* yes = Own(XalNew<TCondTestCounting>());
    yes->Answer = true;
    auto* no = Own(XalNew<TCondTestCounting>());

    // The selectors cover no target, two of one camp, one of each camp, and a single one. They are
    // shared by the conditions below, so LastSupport holds the support of the latest call.
    auto* none = Cibles({});
    auto* blues = Cibles({b1, b2});
    auto* mixed = Cibles({b1, r1});
    auto* one = Cibles({r1});

    auto* all = Own(XalNew<TConditionSurCibleAnd>());
    auto* any = Own(XalNew<TConditionSurCibleOr>());
    all->Condition = yes;
    any->Condition = no;
    // With no targets the condition is never asked: And is true, since nothing contradicts it, and
    // Or is false, since nothing fulfils it.
    all->Cible = any->Cible = none;
    EXPECT_TRUE(all->Evaluate(support));
    EXPECT_FALSE(any->Evaluate(support));
    EXPECT_EQ(none->LastSupport, MobileOf(support)) << "the support is the mobile the object stands for";
    all->Cible = any->Cible = blues;
    EXPECT_TRUE(all->Evaluate(support));
    EXPECT_FALSE(any->Evaluate(support));
    // The condition receives the mobiles of the targets, in the selector's order, and not the
    // units themselves. The list has just two entries because the earlier run over no targets
    // added none.
    EXPECT_EQ(yes->Asked, (std::vector<TSuperXalObject*>{MobileOf(b1), MobileOf(b2)}));
    all->Condition = no;
    // The Or test above has already asked this condition about both blue units. Without the clear,
    // the count below would include those questions.
    no->Asked.clear();
    EXPECT_FALSE(all->Evaluate(support));
    EXPECT_EQ(no->Asked.size(), 1u) << "stops at the first false";

    auto* unique = Own(XalNew<TConditionCibleUnique>());
    unique->Cible = one;
    EXPECT_TRUE(unique->Evaluate(support));
    // Unlike And and Or, this condition gives its selector no support, even though it was itself
    // asked about one.
    EXPECT_EQ(one->LastSupport, nullptr);
    unique->Cible = blues;
    EXPECT_FALSE(unique->Evaluate(support));

    auto* ofCamp = Own(XalNew<TConditionAllUnitDuCamp>());
    ofCamp->Camp = bleus;
    // As with And, an empty target list is true. Both blue units then pass, and the mixed list
    // fails because r1 belongs to the other camp.
    ofCamp->Cible = none;
    EXPECT_TRUE(ofCamp->Evaluate(support));
    ofCamp->Cible = blues;
    EXPECT_TRUE(ofCamp->Evaluate(support));
    ofCamp->Cible = mixed;
    EXPECT_FALSE(ofCamp->Evaluate(support));
    // A missing selector (load error let go) answers false.
    ofCamp->Cible = nullptr;
    EXPECT_FALSE(ofCamp->Evaluate(support));
}

TEST_F(WorldConditions, IsSelectedCountsEachUnitOnce) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({1200, 1000, 0});
    auto* selected = Own(XalNew<TConditionIsSelected>());
    // The selector hands out the same unit twice. Comparing the raw number of targets with the
    // size of the selection would give 2 against 1.
    selected->CibleParam = Cibles({a, a});
    Services.Selected = {a};
    EXPECT_TRUE(selected->Evaluate(nullptr));
    selected->AloneInSelection = true;
    EXPECT_TRUE(selected->Evaluate(nullptr)) << "a reached twice is one unit, alone in the selection";
    // A second selected unit breaks AloneInSelection. Once that is switched off, further selected
    // units do no harm as long as the targets are among them.
    Services.Selected = {a, b};
    EXPECT_FALSE(selected->Evaluate(nullptr));
    selected->AloneInSelection = false;
    EXPECT_TRUE(selected->Evaluate(nullptr));
    // The third target is not selected, so the answer is false: it takes all the targets and not
    // just one of them.
    selected->CibleParam = Cibles({a, b, NewUnit()});
    EXPECT_FALSE(selected->Evaluate(nullptr));

    // Without CibleParam the load reports an error, and the condition then answers false.
    Load("object SansCible : TConditionIsSelected end\n");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Erreur dans l'objet [SansCible] de type [TConditionIsSelected].\r\n"
                                                "CibleParam n'est pas définie."});
    EXPECT_FALSE(Find<TCondition>("SansCible")->Evaluate(nullptr));
}

TEST_F(WorldConditions, TargetConditionLoadChecks) {
    // Each condition leaves out something it needs or sets two fields that exclude each other.
    // DeuxCamps and AucunCamp do have a Cible, so that their only complaint is about the camp.
    Load("object Camp1 : TCamp end\n"
         "object Sel : TCampSelectionneur end\n"
         "object SurCible : TConditionSurCibleAnd end\n"
         "object Unique : TConditionCibleUnique end\n"
         "object DeuxCamps : TConditionAllUnitDuCamp Cible = object : TCibleSelectionneur end Camp = Camp1 "
         "CampSelectionneur = Sel end\n"
         "object AucunCamp : TConditionAllUnitDuCamp Cible = object : TCibleSelectionneur end end\n"
         "object Armee : TConditionArmyEvaluationSuperieureOuEgaleA end\n"
         "object Cercle : TConditionForEffet_CampInCircle Camp = Camp1 CampSelectionneur = Sel end\n");
    // The messages follow the order of declaration. SurCible gives two of them, first for Cible
    // and then for Condition, which shows that a load check goes on after its first finding.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Il faut Cible dans TConditionSurCibleAnd",
                           "Il faut Condition dans TConditionSurCibleAnd",
                           "Il faut Cible dans TConditionCibleUnique",
                           "Il ne faut pas definir Camp et CampSelectionneur dans TConditionAllUnitDuCamp",
                           "Il faut definir Camp ou CampSelectionneur dans TConditionAllUnitDuCamp",
                           "Il faut ArmyEvaluator dans TConditionArmyEvaluationSuperieureOuEgaleA",
                           "Il ne faut pas definir Camp et CampSelectionneur dans TConditionForEffet_CampInCircle",
                       }));
    // The conditions that lack a part can still be asked after the error has been let go, and they
    // answer false even without an object.
    for (const char* name : {"SurCible", "Unique", "AucunCamp", "Armee"})
        EXPECT_FALSE(Find<TCondition>(name)->Evaluate(nullptr)) << name;
}

// Sums one per unit.
class TCondTestArmy : public TArmyEvaluator {
    XAL_CLASS(TCondTestArmy, TArmyEvaluator)
public:
    // Makes the strength equal to the number of entries in the list, so the thresholds below can
    // be read as numbers of targets.
    float Evaluate(TNewList* units) override { return float(units->GetCount()); }
};

TEST_F(WorldConditions, ArmyEvaluationPrefersTheOrdersOwnTargets) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({1200, 1000, 0});
    auto* army = Own(XalNew<TConditionArmyEvaluationSuperieureOuEgaleA>());
    army->ArmyEvaluator = Own(XalNew<TCondTestArmy>());
    army->Cible = Cibles({a});
    // The selector gives one unit, so the strength is 1: it fails against 2 and passes against 1,
    // which shows that equality is enough.
    army->Value = 2;
    EXPECT_FALSE(army->Evaluate(nullptr));
    army->Value = 1;
    EXPECT_TRUE(army->Evaluate(nullptr));

    // An order with a target parameter: its targets, not the condition's selector.
    auto* d = Own(XalNew<TEffetShootPosition>());
    // The order gets two targets and the condition's selector has one, so the two sources give
    // different strengths.
    d->CibleParam = Cibles({a, b});
    auto* order = static_cast<TOrderNewEffet_WithCibleParam*>(TOrderNewEffet_WithCibleParam::Create(
        TOrderNewEffet_ShootPosition::StaticClass(), nullptr, nullptr, nullptr, d));
    // The order is created directly and not launched, so its targets have to be selected by hand
    // before the condition can read them.
    order->SelectTargets();
    // The order's two targets give 2, which reaches the threshold. The condition's own selector
    // would give 1 and the answer would be false.
    army->Value = 2;
    EXPECT_TRUE(army->Evaluate(order));
    // The order was not handed to Own, so the test frees it here, while the descriptor it was
    // created from still exists.
    XalFree(order);
}

TEST_F(WorldConditions, ContextConditionsReadTheLauncherAndTheTarget) {
    auto* joueur = Own(TCamp::CreateNamed("Joueur", 0xff0000ff));
    auto* ia = Own(TCamp::CreateNamed("IA", 0xffff0000));
    // The neutral camp is told apart by its class, so it is created as a TCampNeutre and not as a
    // plain camp.
    auto* neutre = Own(TCamp::CreateNamed<TCampNeutre>("Neutre", 0xff808080));
    // Makes joueur the local camp, against which the launcher's camp is compared.
    Services.Local = joueur;
    TunitBalise* launcher = NewUnit({1000, 1000, 0}, joueur);
    // The target stands 600 along the first axis and 600 up, which gives the angle checks below
    // simple numbers.
    TunitBalise* target = NewUnit({1000 + 600, 1000, 600}, ia);

    auto* d = Own(XalNew<TEffetShootPosition>());
    TEffetContextParam* context = launcher->CreateEffetContextParam();
    context->SetSourceUnitBalise(launcher);
    context->SetCibleUnitBalise(target);
    // The context goes to the fixture and the order is freed at the end of the test, so the order
    // goes first and its context is still there until then.
    Owned.push_back(context);
    auto* order = static_cast<TOrderNewEffet_WithCibleParam*>(TOrderNewEffet_WithCibleParam::Create(
        TOrderNewEffet_ShootPosition::StaticClass(), nullptr, target, context, d));

    auto* isPlayer = Own(XalNew<TConditionUniteJoueur>());
    auto* isAI = Own(XalNew<TConditionUniteIA>());
    auto* isNeutral = Own(XalNew<TConditionUniteNeutre>());
    // The launcher decides these answers, not the target: the target belongs to ia throughout, and
    // yet the AI condition is false here.
    EXPECT_TRUE(isPlayer->Evaluate(order));
    EXPECT_FALSE(isAI->Evaluate(order));
    EXPECT_FALSE(isNeutral->Evaluate(order));
    // The same order is asked again after the launcher changes camp. The new answers show that the
    // camp is read at each question and not kept from the creation of the order.
    launcher->SetCamp(ia);
    EXPECT_FALSE(isPlayer->Evaluate(order));
    EXPECT_TRUE(isAI->Evaluate(order));
    launcher->SetCamp(neutre);
    // A neutral camp is not the local one either, but it must not count as AI. Here just one of
    // the three conditions is true for each camp.
    EXPECT_FALSE(isAI->Evaluate(order));
    EXPECT_TRUE(isNeutral->Evaluate(order));
    // Without a context: false.
    for (TCondition* c : {static_cast<TCondition*>(isPlayer), static_cast<TCondition*>(isAI),
                          static_cast<TCondition*>(isNeutral)})
        EXPECT_FALSE(c->Evaluate(launcher));

    // The target is 600 higher and 600 away: 45 degrees above the horizontal.
    auto* higher = Own(XalNew<TConditionForEffetCiblePlusHautQue>());
    // The angle is 45 degrees, above this limit of 40 and below the 50 set next.
    higher->AngleLimiteEnDegresAuDessusDeLHorizontale = 40;
    EXPECT_TRUE(higher->Evaluate(order));
    higher->AngleLimiteEnDegresAuDessusDeLHorizontale = 50;
    EXPECT_FALSE(higher->Evaluate(order));
    // The limit is still 50 from the step above, so the change of Altitude alone turns the answer
    // from false to true.
    higher->Altitude = -600;  // 1200 up over 600 across: about 63 degrees
    EXPECT_TRUE(higher->Evaluate(order));
    higher->Altitude = 600;  // level with the target: no angle
    EXPECT_FALSE(higher->Evaluate(order));

    auto* same = Own(XalNew<TConditionParamObjectEgalA>());
    // The object compared is the target carried by the order. The launcher belongs to the same
    // order but does not match.
    same->ObjectToCompare = target;
    EXPECT_TRUE(same->Evaluate(order));
    same->ObjectToCompare = launcher;
    EXPECT_FALSE(same->Evaluate(order));
    XalFree(order);
}

TEST_F(WorldConditions, UnitConditionsAskTheUnitsServices) {
    // Answers for the units' subsystem with fixed values, whichever unit is asked about. The
    // container exists and is empty, and Lobotomy can be changed during the test.
    struct TFlying : TCondTestServices {
        bool IsToujoursVolant(TunitBalise*) override { return true; }
        int32_t LobotomyCount(TunitBalise*) override { return Lobotomy; }
        bool HasTroopContainer(TunitBalise*) override { return true; }
        bool IsTroopContainerEmpty(TunitBalise*) override { return true; }
        int32_t Lobotomy = 0;
    } services;
    TunitBalise* u = NewUnit();
    auto* flying = Own(XalNew<TConditionIsEnVol>());
    auto* controllable = Own(XalNew<TConditionIsControlableParLeJoueur>());
    auto* full = Own(XalNew<TConditionConteneurDeTroupeIsPlein>());
    auto* empty = Own(XalNew<TConditionConteneurDeTroupeIsVide>());
    // Without the units' subsystem: nothing flies or carries troops; a unit is controllable.
    EXPECT_FALSE(flying->Evaluate(u));
    EXPECT_TRUE(controllable->Evaluate(u));
    // The default answer of controllable still needs a unit; with no object it is false.
    EXPECT_FALSE(controllable->Evaluate(nullptr));
    // Having no container is not the same as having an empty one, so this stays false until the
    // services report a container.
    EXPECT_FALSE(empty->Evaluate(u));
    EffectsImports().ConditionServices = &services;
    EXPECT_TRUE(flying->Evaluate(u));
    // The container is there but holds nothing, so full is false and empty is true for the same
    // unit.
    EXPECT_FALSE(full->Evaluate(u));
    EXPECT_TRUE(empty->Evaluate(u));
    // A count above 0 takes the unit out of the player's control, although the same condition was
    // true for it before.
    services.Lobotomy = 1;
    EXPECT_FALSE(controllable->Evaluate(u));
    // The services object is local to this test and is gone before TearDown runs. The fixture's
    // own is put back so that killing the units and collecting cannot reach a dead object.
    EffectsImports().ConditionServices = &Services;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TCondTestArmy)
