// Warriors built by their factories fight: the fight rules come with a woundable type, a weapon
// hit goes through them, the unit's spells change the damage and its senses, and it dies at 0.
#include <gtest/gtest.h>

#include "tests/units/UnitsFixture.h"
#include "units/combat/Damage.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/WeaponCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/spells/Sortilege.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "units/weapons/WeaponDescriptor.h"

namespace {

// Warriors come out of their type's factory and are shot and put under spells, and the tests read
// the outcome back from the unit, its fight rules and its spell handler. Rifle puts together a
// constant-damage weapon and Shoot applies it straight to the target, with no aiming or firing in
// between. Damage and spell values are small whole numbers or halves, so each expected figure can
// be worked out by hand from the figure before it.
class WarriorFightTest : public UnitsFixture {
protected:
    // The cast gives null when the factory makes something other than a TMarine, so the tests
    // assert the pointer before they use it.
    TMarine* Marine(TCamp* camp, const TD3DVector& at, bool blessable = true) {
        auto* u = Type("WKMarine", Carac(true, true, blessable))->CreateUnit(at, Floor(), nullptr, camp);
        return dynamic_cast<TMarine*>(u);
    }
    // A one-target weapon of the given damage.
    TWeaponDamageApplicator* Rifle(float damage) {
        auto* d = XalNew<TDamageDescriptorConstante>();
        d->Damage = damage;
        auto* carac = XalNew<TWeaponCarac>();  // the descriptor owns it
        carac->DamageDescriptor = d;
        // Filled and loaded from the inside out: the damage goes into the characteristics and
        // these into the descriptor, so each XalLoaded finds its parts already in place.
        carac->XalLoaded();
        auto* w = XalNew<TWeaponDescriptor_Instantane>();
        w->WeaponCarac = carac;
        w->XalLoaded();
        Owned.push_back(w);
        auto* a = XalNew<TWeaponDamageApplicator_UneCibleToucheToujours>();
        a->Descriptor = w;
        Owned.push_back(a);
        return a;
    }
    static void Shoot(TWeaponDamageApplicator* weapon, TunitBalise* shooter, TunitBalise* target) {
        TD3DVector at;
        target->GetPosition(at);
        weapon->ApplyOnUnit(target, at, shooter, TD3DMatrix{}, shooter->GetCamp());
    }
};

TEST_F(WarriorFightTest, OnlyAWoundableTypeGetsFightRulesAndEveryWarriorItsSpellHandler) {
    TMarine* soldier = Marine(Rouge, {1000, 1000, 0});
    TMarine* statue = Marine(Rouge, {1500, 1000, 0}, false);
    ASSERT_TRUE(soldier && statue);
    ASSERT_NE(FightRulesOf(soldier), nullptr);
    // These 10 points come from the fixture's characteristics, and the sums of the next test start
    // from them.
    EXPECT_EQ(FightRulesOf(soldier)->GetMaxPV(), 10);
    EXPECT_EQ(FightRulesOf(statue), nullptr);
    EXPECT_FALSE(WeaponCanWound(statue));
    for (TMarine* u : {soldier, statue}) {
        ASSERT_NE(SortilegeHandlerOf(u), nullptr);
        EXPECT_EQ(SortilegeHandlerOf(u)->GetUnit(), u);
    }
    // In a warp nothing wounds it.
    EXPECT_TRUE(WeaponCanWound(soldier));
    // No warp is built: the soldier itself is passed as the container, which is enough for
    // WeaponCanWound to refuse it.
    soldier->SetContainingWarp(soldier);
    EXPECT_FALSE(WeaponCanWound(soldier));
    soldier->SetContainingWarp(nullptr);
}

TEST_F(WarriorFightTest, AHitWoundsThroughTheRulesASpellDoublesItAndTheUnitDiesAtZero) {
    TMarine* shooter = Marine(Rouge, {1000, 1000, 0});
    TMarine* target = Marine(Bleu, {1200, 1000, 0});
    ASSERT_TRUE(shooter && target);
    TWeaponDamageApplicator* rifle = Rifle(3);
    Shoot(rifle, shooter, target);
    EXPECT_EQ(FightRulesOf(target)->GetPV(), 7);

    // The factor of 2 sits on the target, so the same rifle now takes 3 * 2 from the 7 points and
    // leaves 1.
    auto* spell = TSortilegeWithValueModificator::CreateFor<TSortilegeModifDamageRecu>(SortilegeHandlerOf(target), 2);
    Shoot(rifle, shooter, target);
    EXPECT_EQ(FightRulesOf(target)->GetPV(), 1);
    spell->Kill();
    Collect();
    EXPECT_EQ(SortilegeHandlerOf(target)->CountSortileges(), 0);

    // The shooter's own spell raises what it deals: 3 * 2 is more than the point left.
    TSortilegeWithValueModificator::CreateFor<TSortilegeModifDamageInflige>(SortilegeHandlerOf(shooter), 2);
    Shoot(rifle, shooter, target);
    EXPECT_TRUE(target->IsDying() || target->IsXalDead());
    Collect();
    // Only the shooter remains. The target's pointer is not used after Collect, which may have
    // freed it.
    EXPECT_EQ(CountLiveUnits(), 1);
}

TEST_F(WarriorFightTest, SensesAndSpeedPassThroughTheSpells) {
    TMarine* u = Marine(Rouge, {1000, 1000, 0});
    ASSERT_NE(u, nullptr);
    // Read before any spell exists, so the changed answers further down can only come from the
    // spells.
    EXPECT_EQ(u->ApplyMultiplicateurVitesse(100), 100);
    EXPECT_FALSE(u->IsConfused());
    EXPECT_FALSE(u->IsInvisibleFor(5));
    TSortilegeHandler* h = SortilegeHandlerOf(u);
    TSortilegeWithValueModificator::CreateFor<TSortilegeMultiplicateurVitesse>(h, 0.5f);
    TSortilegeWithValueModificator::CreateFor<TSortilegeConfusion>(h, 1);
    TSortilegeWithValueModificator::CreateFor<TSortilegeInvisibilite>(h, 3);
    // A limit caps a range instead of scaling it: 8 becomes 2. It concerns the fog-of-war range
    // alone, so the reaction range of 6 comes back unchanged.
    TSortilegeWithValueModificator::CreateFor<TSortilegeLimiteDistanceDeVisionFOW>(h, 2);
    EXPECT_EQ(u->ApplyMultiplicateurVitesse(100), 50);
    EXPECT_TRUE(u->IsConfused());
    EXPECT_TRUE(u->IsInvisibleFor(5)) << "farther than 3 cases";
    EXPECT_FALSE(u->IsInvisibleFor(2));
    EXPECT_EQ(u->ApplyLimiteDistanceDeVisionFOW(8), 2);
    EXPECT_EQ(u->ApplyLimiteDistanceDeVisionReaction(6), 6);

    // Uncontrollable while the spell lasts; the handler's spells end with the unit.
    auto* off = TSortilegeRendIncontrolableParLeJoueur::Create(h);
    EXPECT_TRUE(u->IsIncontrolable());
    off->Kill();
    Collect();
    EXPECT_FALSE(u->IsIncontrolable());
    // Killing one spell leaves the others in place: the four created above are still counted.
    EXPECT_EQ(h->CountSortileges(), 4);
}

}  // namespace
