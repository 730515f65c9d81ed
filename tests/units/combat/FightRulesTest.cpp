// Damage, armour and fight rules on small units of the world's classes: the armour's share, the
// splash table, the height and floor factors, death and its rescue, recovery, stress, mirrors,
// and the army evaluators over such units.

#include "platform/Random.h"
#include "tests/units/combat/CombatFixture.h"

// ---------------------------------------------------------------------------------------------

TEST(Armour, ConstantAbsorptionCostsAtLeastOnePointForAnyRealHit) {
    auto* armour = XalNew<TArmureConstante>();
    armour->Absorption = 10;
    // Absorb returns what gets through. 15 less 10 leaves 5; 10 and 0.5 leave nothing, so the
    // minimum of 1 applies, and the hit of 0.5 costs more than its damage. Zero and negative
    // damage stay outside that minimum, so -3 gives 0 and cannot heal.
    const struct {
        float damage, through;
    } cases[] = {{0, 0}, {-3, 0}, {0.5f, 1}, {10, 1}, {15, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(armour->Absorb(nullptr, c.damage), c.through) << c.damage;
        float pv = 20;
        armour->ApplyTo(pv, false, nullptr, c.damage);
        EXPECT_EQ(pv, 20 - c.through) << c.damage;
    }
    XalFree(armour);
}

// The base descriptor makes no armour, so callers must accept null. Armure on the descriptor
// becomes Absorption on the armour, which the caller has to free.
TEST(Armour, DescriptorsMakeTheirArmours) {
    auto* plain = XalNew<TArmureDescriptor>();
    EXPECT_EQ(plain->CreateArmure(nullptr), nullptr);
    auto* magic = XalNew<TArmureDescriptorMagique>();
    magic->Armure = 4;
    magic->ProportionSplashAbsorbableParMagie = 0.5f;
    auto* a = dynamic_cast<TArmureMagique*>(magic->CreateArmure(nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Absorption, 4);
    EXPECT_EQ(a->ProportionSplash, 0.5f);
    XalFree(a);
    XalFree(magic);
    XalFree(plain);
}

// The fixed absorption comes first, with its minimum of 1, then the magic share for the kind of
// hit. A splash of 30 is cut to 20 and then halved to 10; a direct hit keeps three quarters of the
// 20 and costs 15. A splash of 5 is raised to 1 and then halved, so the final cost can be below 1.
TEST_F(Combat, MagicArmourTakesItsShareOnlyOfAProtectedUnit) {
    TCombatTestUnit* u = Fighter(Carac(100));
    auto* a = Own(XalNew<TArmureMagique>());
    a->Absorption = 10;
    a->ProportionSplash = 0.5f;
    a->ProportionDirect = 0.25f;
    a->SetUnit(u);
    const struct {
        float damage;
        bool splash;
        float lost;
    } cases[] = {{30, true, 10}, {30, false, 15}, {0, false, 0}, {5, true, 0.5f}};
    for (const auto& c : cases) {
        float pv = 100;
        a->ApplyTo(pv, c.splash, nullptr, c.damage);
        EXPECT_FLOAT_EQ(pv, 100 - c.lost) << c.damage << " " << c.splash;
    }
    // Without fight rules nothing happens at all.
    XalFreeAndNil(u->Rules);
    float pv = 100;
    a->ApplyTo(pv, false, nullptr, 30);
    EXPECT_EQ(pv, 100);
}

// The four table entries share the radius of 2 cases, 1360 units, so each covers 340: distance 339
// still takes entry 0, 340 takes entry 1 (0.75) and 700 entry 2 (0.5). At 1360 the damage is 0,
// not the last entry, and 1e30, too large for an integer index, ends the same way.
TEST_F(Combat, SplashTableWeakensTheDamageWithTheDistanceAndStopsAtTheRadius) {
    TWeaponCarac* splash = Weapon(100, 2, true);
    EXPECT_EQ(splash->GetSplashRadius(), 1360);
    const struct {
        float distance;
        int32_t damage;
    } cases[] = {{0, 100}, {339, 100}, {340, 75}, {700, 50}, {1359, 25}, {1360, 0}, {5000, 0}, {1e30f, 0}};
    for (const auto& c : cases) EXPECT_EQ(splash->ComputeDamage(nullptr, true, c.distance), c.damage) << c.distance;
    // No table, or no radius: the plain damage anywhere; halves go to the even integer.
    EXPECT_EQ(Weapon(100, 2)->ComputeDamage(nullptr, true, 5000), 100);
    EXPECT_EQ(Weapon(100, 0, true)->ComputeDamage(nullptr, true, 5000), 100);
    EXPECT_EQ(Weapon(2.5f)->ComputeDamage(nullptr, false, 0), 2);
    EXPECT_EQ(Weapon(3.5f)->ComputeDamage(nullptr, false, 0), 4);
    // The cap lies below the int32 limit of 2147483647; a plain conversion of 1e30 to an integer
    // is undefined in C++.
    EXPECT_EQ(Weapon(1e30f)->ComputeDamage(nullptr, false, 0), 2000000000) << "never past the integers";
    auto* none = Own(XalNew<TWeaponCarac>());
    none->XalLoaded();
    EXPECT_EQ(none->ComputeDamage(nullptr, false, 0), 0);
}

// The factor follows the steepness, not the height alone: 341 up at 300 away gives 1.3, while 400
// up at 700 away gives 1.2. Within a case of 680 and below half a case up there is no bonus, so
// 100 over 300 gets 1.0 although it is steeper than 200 over 700, which gets 1.1. An attacker
// below the victim suffers no penalty.
TEST(FightRulesFactors, HeightFavoursTheAttackerAboveOnlyBeyondACaseOrHalfACaseUp) {
    const struct {
        TD3DVector attacker;
        float factor;
    } cases[] = {{{700, 0, 800}, 1.3f}, {{700, 0, 400}, 1.2f}, {{700, 0, 200}, 1.1f}, {{700, 0, 100}, 1.0f},
                 {{300, 0, 100}, 1.0f}, {{300, 0, 341}, 1.3f}, {{700, 0, -800}, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(TFightRulesPlugInWarrior::HeightFactor(c.attacker, {0, 0, 0}), c.factor)
            << c.attacker.x << " " << c.attacker.z;
}

// The factor is read from the floor of the unit being hit, and it counts only when both units have
// a floor. Swapping the arguments therefore turns 2 into 3.
TEST_F(Combat, FloorMultiplierCountsOnlyBetweenTwoDifferentFloors) {
    TCombatTestUnit* attacker = Fighter(Carac(100));
    TCombatTestUnit* victim = Fighter(Carac(100));
    auto* high = XalNew<TPlancherRectangle>();
    high->MultiplicateurDommageRecu = 2;
    auto* low = XalNew<TPlancherRectangle>();
    low->MultiplicateurDommageRecu = 3;
    EXPECT_EQ(TFightRulesPlugInWarrior::FloorFactor(attacker, victim), 1) << "no floors";
    victim->GetMobilePosition()->SetPlancher(high);
    EXPECT_EQ(TFightRulesPlugInWarrior::FloorFactor(attacker, victim), 1) << "one floor";
    attacker->GetMobilePosition()->SetPlancher(high);
    EXPECT_EQ(TFightRulesPlugInWarrior::FloorFactor(attacker, victim), 1) << "same floor";
    attacker->GetMobilePosition()->SetPlancher(low);
    EXPECT_EQ(TFightRulesPlugInWarrior::FloorFactor(attacker, victim), 2) << "the victim's floor";
    EXPECT_EQ(TFightRulesPlugInWarrior::FloorFactor(victim, attacker), 3);
    // The units live on until TearDown, so both let go of their floors first; otherwise they would
    // keep pointers to killed floors.
    attacker->GetMobilePosition()->SetPlancher(nullptr);
    victim->GetMobilePosition()->SetPlancher(nullptr);
    high->Kill();
    low->Kill();
}

// ReceiveWeaponHit returns the damage before armour, while the property loses what passes the
// armour: 13 returned, 11 lost. No turn runs between the hits, so recovery does not disturb the
// exact values.
TEST_F(Combat, AHitGoesThroughSpellsHeightAndArmourIntoTheHitPointProperty) {
    TCombatTestUnit* victim = Fighter(Carac(100, 10, 2));
    TCombatTestUnit* attacker = Fighter(Carac(100), {1700, 1000, 800});
    TAdditionalPropertySingle* pv = FindAdditionalPropertySingle(victim, PVName);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv, victim->Rules->GetPVProperty());
    EXPECT_EQ(pv->Value, 100);
    EXPECT_EQ(pv->MaxValue, 100);
    // Mirrored guaranteed: a lost announcement would leave the copies' count wrong.
    EXPECT_TRUE(pv->GenerateMirror && !pv->NonGuaranteedMirror);
    EXPECT_EQ(pv->LatenceEnSecondesMirror, 0.5f);
    // 10 from 1000 units away and 800 up: 13, armour 2 takes 11.
    EXPECT_EQ(victim->Rules->ReceiveWeaponHit(attacker, Weapon(10), 0, false), 13);
    EXPECT_EQ(pv->Value, 89);
    // Spells: doubled as dealt, halved as received, after the height factor.
    attacker->Spells = victim->Spells = true;
    attacker->Inflige = 2;
    victim->Recu = 0.5f;
    // The height makes 13, the attacker's spell 26, the victim's spell 13 again; armour 2 then
    // leaves 11 to lose.
    EXPECT_EQ(victim->Rules->ReceiveWeaponHit(attacker, Weapon(10), 0, false), 13);
    EXPECT_EQ(pv->Value, 78);
    // No attacker: neither its spells nor the height count.
    EXPECT_EQ(victim->Rules->ReceiveWeaponHit(nullptr, Weapon(10), 0, false), 5);
    // The victim's own spell still halves the 10 to 5, and armour 2 leaves 3: 78 becomes 75.
    EXPECT_EQ(pv->Value, 75);
    EXPECT_TRUE(victim->Rules->IsRecovering());
}

// Each camp has its own quadtrees, marked by case. The attacker stands in case 7, 2 and the victim
// in case 3, 5, both 10 units past the case's corner. The neutral camp hears no shot, yet its
// combat tree gets both cases.
TEST_F(Combat, AHitIsSeenByTheVictimHeardByTheAttackersEnemiesAndMarkedAsCombat) {
    TCamp* rouge = TCamp::CreateNamed("Rouge", 0xffff0000);
    TCamp* bleu = TCamp::CreateNamed("Bleu", 0xff0000ff);
    TCamp* vert = TCamp::CreateNamed("Vert", 0xff00ff00);
    TCamp* neutre = TCamp::CreateNamed<TCampNeutre>("Neutre", 0xff808080);
    for (TCamp* c : {rouge, bleu, vert, neutre}) c->CreateQuadTrees(10, 10, 10, 10, 10);
    TCombatTestUnit* victim = Fighter(Carac(1000), {3 * 680 + 10, 5 * 680 + 10, 0});
    TCombatTestUnit* attacker = Fighter(Carac(1000), {7 * 680 + 10, 2 * 680 + 10, 0});
    victim->SetCamp(rouge);
    attacker->SetCamp(bleu);
    // Marks are compared by game time, and no turn runs in this test, so a limit one second back
    // takes in the marks made here.
    const double before = CFFlags()->FGameTime - 1;
    auto marked = [&](TQuadTreeHead* q, int x, int y) { return q->IsMarkedSince(x, y, before); };

    victim->Rules->ReceiveWeaponHit(attacker, Weapon(1), 0, false);
    EXPECT_TRUE(marked(rouge->GetVisionQuadTree(), 7, 2));
    EXPECT_TRUE(marked(rouge->GetShotsQuadTree(), 7, 2));
    EXPECT_TRUE(marked(vert->GetShotsQuadTree(), 7, 2));
    EXPECT_FALSE(marked(bleu->GetShotsQuadTree(), 7, 2)) << "its own camp";
    EXPECT_FALSE(marked(neutre->GetShotsQuadTree(), 7, 2)) << "a friend of all";
    EXPECT_TRUE(marked(neutre->GetCombatQuadTree(), 7, 2));
    EXPECT_TRUE(marked(neutre->GetCombatQuadTree(), 3, 5));

    // Silent, or already seen as an enemy there: nothing heard.
    vert->GetShotsQuadTree()->Clear();
    rouge->GetShotsQuadTree()->Clear();
    TWeaponCarac* silent = Weapon(1);
    silent->Silencieux = true;
    victim->Rules->ReceiveWeaponHit(attacker, silent, 0, false);
    EXPECT_FALSE(marked(rouge->GetShotsQuadTree(), 7, 2));
    // Rouge's vision tree still has the attacker's case marked from the first hit, yet Rouge hears
    // the next shot; it is the mark in the enemy tree that keeps Vert from hearing it.
    vert->GetEnnemyQuadTree()->Mark(7, 2);
    victim->Rules->ReceiveWeaponHit(attacker, Weapon(1), 0, false);
    EXPECT_TRUE(marked(rouge->GetShotsQuadTree(), 7, 2));
    EXPECT_FALSE(marked(vert->GetShotsQuadTree(), 7, 2));
    // The units point at these camps, which are not in Owned, so the units must be gone before the
    // camps are freed, without waiting for TearDown.
    KillMapUnits();
    Collect();
    for (TCamp* c : {rouge, bleu, vert, neutre}) XalFree(c);
}

// A hit of 80 would kill a unit of 50 hit points that is owned here. The mirror still computes and
// returns the damage, but neither the hit nor a direct change touches its count, starts recovery
// or kills it.
TEST_F(Combat, AMirrorReturnsTheDamageAndChangesNothing) {
    TCombatTestUnit* mirror = Fighter(Carac(50));
    mirror->SetIsReseau(true);
    EXPECT_EQ(mirror->Rules->ReceiveWeaponHit(nullptr, Weapon(80), 0, false), 80);
    mirror->Rules->ChangePV(nullptr, -20);
    EXPECT_EQ(mirror->Rules->GetPV(), 50);
    EXPECT_TRUE(mirror->IsAlive());
    EXPECT_FALSE(mirror->Rules->IsRecovering());
}

// The same 30 points are ignored while the flag is set and the unit's camp is the local one, and
// bring 50 down to 20 once the flag is cleared.
TEST_F(Combat, TheLocalCampsInvulnerabilityAndADeadUnitIgnoreDamage) {
    TCamp* camp = TCamp::CreateNamed("Bleu", 0xff0000ff);
    TCombatTestUnit* u = Fighter(Carac(50));
    u->SetCamp(camp);
    WorldContext().LocalCamp = camp;
    CombatContext().InvulnerabiliteCampJoueur = true;
    u->Rules->ApplyDamage(false, nullptr, 30);
    EXPECT_EQ(u->Rules->GetPV(), 50);
    CombatContext().InvulnerabiliteCampJoueur = false;
    u->Rules->ApplyDamage(false, nullptr, 30);
    EXPECT_EQ(u->Rules->GetPV(), 20);
    WorldContext().LocalCamp = nullptr;
    KillMapUnits();
    Collect();
    XalFree(camp);
}

// The last-moment effect runs when the hit points are used up but before death is settled: 10 - 10
// + 5 leaves the unit alive at 5. The second time it runs again without targets, so 5 - 10 = -5
// stands, the unit dies and the killer's effect runs. That effect has no targets and just counts.
TEST_F(Combat, DeathRunsTheKillersEffectUnlessTheLastMomentEffectHeals) {
    TCombatTestChangePV* heal = ChangePVEffect(5);
    TCombatTestChangePV* onKiller = ChangePVEffect(0);
    TCombatTestUnit* killer = Fighter(Carac(100));
    TCombatTestUnit* saved = Fighter(Carac(10), {1000, 1000, 0}, TypeWithDeath(heal, onKiller));
    heal->Targets = {saved};
    saved->Rules->ApplyDamage(false, killer, 10);
    EXPECT_TRUE(saved->IsAlive());
    EXPECT_FALSE(saved->Rules->IsDead());
    EXPECT_EQ(saved->Rules->GetPV(), 5);
    EXPECT_EQ(heal->Runs, 1);
    EXPECT_EQ(onKiller->Runs, 0) << "a rescued unit names no killer";

    heal->Targets.clear();
    saved->Rules->ApplyDamage(false, killer, 10);
    EXPECT_FALSE(saved->IsAlive());
    EXPECT_EQ(heal->Runs, 2);
    EXPECT_EQ(onKiller->Runs, 1);
    EXPECT_TRUE(killer->IsAlive());
}

// The lambda that fills this list captures nothing, so the list must be reachable without the
// test's local variables. It outlives the test, which has to clear it.
std::vector<TEffetDescriptor*>& CombatSent() {
    static std::vector<TEffetDescriptor*> sent;
    return sent;
}

// When the killer is a mirror, the effect goes out as a message addressed by unit ID. The first
// victim dies while SendEffet is null; the single message counted later shows that its effect was
// not kept back for sending.
TEST_F(Combat, AMirrorKillersEffectIsSentToItsOwner) {
    TCombatTestChangePV* onKiller = ChangePVEffect(0);
    TCombatTestUnit* killer = Fighter(Carac(100));
    killer->SetIsReseau(true);
    auto* id = XalNew<TUnitID>();
    id->PlayerID = 7;
    id->UnitIndex = 3;
    killer->SetUnitID(id);
    // Without a message facet nothing is sent, and nothing is left over.
    Fighter(Carac(1), {1000, 1000, 0}, TypeWithDeath(nullptr, onKiller))->Rules->ApplyDamage(false, killer, 5);
    EffectsImports().SendEffet = [](TEffetDescriptor* e, const TUnitID*, bool) { CombatSent().push_back(e); };
    TCombatTestUnit* victim = Fighter(Carac(1), {1000, 1000, 0}, TypeWithDeath(nullptr, onKiller));
    victim->Rules->ApplyDamage(false, killer, 5);
    // The hook is taken out before the checks, since a failed ASSERT leaves the test at once and
    // would leave the hook to the tests that follow.
    EffectsImports().SendEffet = nullptr;
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(onKiller->Runs, 0) << "not run here";
    ASSERT_EQ(CombatSent().size(), 1u);
    auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(CombatSent()[0]);
    ASSERT_NE(sur, nullptr);
    auto* selector = dynamic_cast<TFromUnitID_CibleSelectionneur*>(sur->Cible);
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->UnitIdList->GetCount(), 1);
    EXPECT_TRUE(id->IsSameID(static_cast<TUnitID*>(selector->UnitIdList->GetItem(0))));
    EXPECT_NE(sur->Effet, onKiller) << "a copy";
    EXPECT_NE(dynamic_cast<TCombatTestChangePV*>(sur->Effet), nullptr);
    // Frees the message together with the copied effect inside it. Were the original inside, it
    // would be freed here and again with Owned in TearDown.
    FreeAdditionalPropertyMirrorEffet(CombatSent()[0]);
    CombatSent().clear();
}

// The deaths nest: a falls to -10 and its blast runs, b falls to -90 and its blast runs, which
// strikes a again in the middle of its death. A unit already dying must not start its last-moment
// effect again, or the two blasts would call each other without end.
TEST_F(Combat, TwoDeathBlastsKillEachOtherOnce) {
    TCombatTestChangePV* blastA = ChangePVEffect(-100);
    TCombatTestChangePV* blastB = ChangePVEffect(-100);
    TCombatTestUnit* a = Fighter(Carac(10), {1000, 1000, 0}, TypeWithDeath(blastA, nullptr));
    TCombatTestUnit* b = Fighter(Carac(10), {1100, 1000, 0}, TypeWithDeath(blastB, nullptr));
    blastA->Targets = {b, a};
    blastB->Targets = {a, b};
    a->Rules->ChangePV(nullptr, -20);
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(b->IsAlive());
    EXPECT_EQ(blastA->Runs, 1);
    EXPECT_EQ(blastB->Runs, 1);
}

// These characteristics regain 10 points a second. At 1 point the recovery stays on but gives
// nothing; after the step to 1.5, 0.3 s bring about 3 points. Had the 5 s been counted, some 50
// points would come at once, which the limit of 10 would catch.
TEST_F(Combat, RecoveryNeedsMoreThanOnePointAndNeverRegainsTimeSpentBelow) {
    TCombatTestUnit* u = Fighter(Carac(100, 10));
    TFightRulesPlugIn* r = u->Rules;
    r->ChangePV(nullptr, -99);
    EXPECT_TRUE(r->IsRecovering());
    Seconds(5);
    EXPECT_EQ(r->GetPV(), 1) << "1 point is kept, not recovered";
    r->ChangePV(nullptr, 0.5f);
    Seconds(0.3);
    EXPECT_GT(r->GetPV(), 1.5f) << "above 1 it recovers";
    EXPECT_LT(r->GetPV(), 10.0f) << "the 5 s spent at 1 point are not regained";
    // 10 points a second: full well within 10 s, then the timer stops.
    Seconds(10);
    EXPECT_EQ(r->GetPV(), 100);
    EXPECT_FALSE(r->IsRecovering());
    // A unit whose recovery time is beyond 10000 s does not recover.
    TCombatTestUnit* slow = Fighter(Carac(100, 20000));
    slow->Rules->ChangePV(nullptr, -50);
    Seconds(1);
    EXPECT_EQ(slow->Rules->GetPV(), 50);
    EXPECT_FALSE(slow->Rules->IsRecovering());
}

// After two more seconds the loaded unit must have exactly the hit points and the due time of the
// one that was never saved. That needs the same clock, the same turns and the same random draws,
// which is why the generator's state is taken along with the fight times.
TEST_F(Combat, RestoredFightTimesGoOnWithTheRecoveryWhereItStood) {
    const uint32_t before = XalRandomGenerator().GetSeed();
    XalRandomGenerator().Seed(7);
    TSoldatCarac* carac = Carac(100, 10);
    TCombatTestUnit* saved = Fighter(carac);
    saved->Rules->ApplyDamage(false, nullptr, 60);
    Seconds(1.02);
    // What a save takes, then how the unsaved match goes on.
    const double savedAt = GameTime();
    const uint32_t drawn = XalRandomGenerator().GetSeed();
    const float pv = saved->Rules->GetPV();
    const double damage = saved->Rules->GetLastDamageTime();
    const double recovery = saved->Rules->GetLastRecoveryTime();
    const double due = saved->Rules->GetRecoveryDueTime();
    ASSERT_GT(due, savedAt) << "the timer waits within its cycle";
    ASSERT_LT(recovery, savedAt);
    Seconds(2);
    const float pvLater = saved->Rules->GetPV();
    const double dueLater = saved->Rules->GetRecoveryDueTime();
    // Otherwise this unit's timer would run beside the loaded one's and could take draws from the
    // shared generator.
    saved->Rules->StopRecovery();

    // The load: the clock where the save stood, a unit built anew, its hit points back as a
    // change, then its times.
    CFFlags()->FGameTime = savedAt;
    TCombatTestUnit* loaded = Fighter(carac);
    loaded->Rules->ChangePV(nullptr, pv - loaded->Rules->GetMaxPV());
    // Comes after ChangePV, because that call itself starts a recovery, whose times must be
    // replaced by the saved ones.
    loaded->Rules->RestoreFightTimes(damage, recovery, due);
    // Seeded after the unit is built and wounded, so that a draw made on the way does not shift
    // the later ones.
    XalRandomGenerator().Seed(drawn);
    EXPECT_EQ(loaded->Rules->GetRecoveryDueTime(), due);
    EXPECT_EQ(loaded->Rules->GetLastDamageTime(), damage);
    Seconds(2);
    EXPECT_EQ(loaded->Rules->GetPV(), pvLater);
    EXPECT_EQ(loaded->Rules->GetRecoveryDueTime(), dueLater);
    XalRandomGenerator().Seed(before);
}

// The wound must be later than the order: the first comes 0.05 s after it and counts, the second
// comes 0.01 s before a new order and does not. The wait of 14.9 s ends just inside the 15, and
// 1.1 s more make 16.
TEST_F(Combat, StressLastsFifteenSecondsAfterAWoundReceivedUnderTheCurrentOrder) {
    TCombatTestUnit* u = Fighter(Carac(100, 1000));
    EXPECT_FALSE(u->Rules->IsStressed()) << "a new unit is calm";
    u->OrderTime = CFFlags()->FGameTime;
    Turn(0.05);
    u->Rules->ApplyDamage(false, nullptr, 5);
    EXPECT_TRUE(u->Rules->IsStressed());
    Seconds(14.9);
    EXPECT_TRUE(u->Rules->IsStressed());
    Seconds(1.1);
    EXPECT_FALSE(u->Rules->IsStressed()) << "16 s later";
    u->Rules->ApplyDamage(false, nullptr, 5);
    u->OrderTime = CFFlags()->FGameTime + 0.01;
    Turn(0.05);
    EXPECT_FALSE(u->Rules->IsStressed()) << "a new order since the wound";
}

// Debug output alone is not enough: the first fighter is created and wounded in silence because
// FXalLogCombat is off. With it on, hit points are logged as they fall, below zero too: 7.5 - 20
// gives -12.5 before the line of the death.
TEST_F(Combat, TheCombatLogFollowsTheUnitFromCreationToDeath) {
    std::vector<std::string> log;
    const bool wasOn = platform::DebugOutputOn();
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &log);
    Fighter(Carac(10))->Rules->ApplyDamage(false, nullptr, 2.5f);
    EXPECT_TRUE(log.empty()) << "off unless asked";
    CFFlags()->FXalLogCombat = true;
    TCombatTestUnit* u = Fighter(Carac(10));
    u->Rules->ApplyDamage(false, nullptr, 2.5f);
    u->Rules->ApplyDamage(false, nullptr, 20);
    CFFlags()->FXalLogCombat = false;
    // The sink writes to the local log, so it must be removed before the test returns; TearDown
    // still kills units after that.
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(wasOn);
    const std::vector<std::string> expected = {"TCombatTestUnit: Creation avec 10 PV",
                                               "TCombatTestUnit: Blessure recue, PV passe de 10 a 7.5",
                                               "TCombatTestUnit: Blessure recue, PV passe de 7.5 a -12.5",
                                               "TCombatTestUnit: Mort"};
    EXPECT_EQ(log, expected);
}

// Fighter makes rules without asking whether the unit is woundable, so they are removed first.
// CreateFightRules answers null unless there are characteristics with Blessable set.
TEST_F(Combat, FactoriesGiveFightRulesOnlyToWoundableUnits) {
    TSoldatCarac* woundable = Carac(30);
    woundable->Blessable = true;
    TCombatTestUnit* u = Fighter(Carac(30));
    XalFreeAndNil(u->Rules);
    EXPECT_EQ(CreateFightRules(u), nullptr);
    u->Carac = woundable;
    TFightRulesPlugIn* rules = CreateFightRules(u);
    ASSERT_NE(dynamic_cast<TFightRulesPlugInWarrior*>(rules), nullptr);
    EXPECT_EQ(rules->GetMaxPV(), 30);
    EXPECT_EQ(CreateFightRules(NewUnit()), nullptr) << "no characteristics";
    // These rules were not stored in the unit, so its OnKill will not free them.
    XalFree(rules);
}

// SetHitPoints takes the new count, not a change: 10 of 40 gives the ratio 0.25. A unit without
// rules also has the ratio 0, so 0 alone does not mean a dead unit.
TEST_F(Combat, CombatAnswersHitPoints) {
    TCombatTestUnit* u = Fighter(Carac(40));
    SetHitPoints(u, 10);
    EXPECT_EQ(u->Rules->GetPV(), 10);
    EXPECT_EQ(HitPointsRatio(u), 0.25f);
    EXPECT_EQ(HitPointsRatio(NewUnit()), 0) << "no fight rules";
    float current = 0, maximum = 0;
    EXPECT_TRUE(CombatValueServices().GetHitPoints(u, current, maximum));
    EXPECT_EQ(current, 10);
    EXPECT_EQ(maximum, 40);
}

TEST_F(Combat, ThePVNameIsTheDatabasesElseOneOfItsOwn) {
    LookUpPVName();
    ASSERT_NE(CombatContext().PVName, nullptr);
    EXPECT_EQ(CombatContext().PVName->FValue, "PV");
    TXALBString* own = CombatContext().PVName;
    Load("object DefaultConst/ObjectStringPV : TXALBString Value = 'Vie' end\n");
    LookUpPVName();
    EXPECT_EQ(CombatContext().PVName->FValue, "Vie");
    EXPECT_NE(CombatContext().PVName, own);
    // The second look-up replaced the context's pointer without freeing the earlier string, so the
    // test does it.
    XalFree(own);
}

// ---------------------------------------------------------------------------------------------
// Army evaluators

TEST_F(Combat, ArmyEvaluatorsOverUnitLists) {
    auto* list = Own(XalNew<TNewList>());
    auto* power = Own(XalNew<TArmyEvaluator_PuissanceTotale>());
    auto* count = Own(XalNew<TArmyEvaluator_NombreUnit>());
    auto* stressed = Own(XalNew<TArmyEvaluator_NombreUnitStresse>());
    auto* health = Own(XalNew<TArmyEvaluator_SanteDuGroupe>());
    EXPECT_EQ(power->Evaluate(list), 0);
    EXPECT_EQ(count->Evaluate(list), 0);
    EXPECT_EQ(stressed->Evaluate(list), 0);
    // With nobody to measure, the group counts as fully healthy, which also avoids dividing by a
    // count of zero.
    EXPECT_EQ(health->Evaluate(list), 1);
    EXPECT_EQ(health->Evaluate(nullptr), 1);

    auto* walk = Own(XalNew<TMouvementDescriptor>());
    walk->SetMouvementParSeconde(200);
    auto* crawl = Own(XalNew<TMouvementDescriptor>());
    crawl->SetMouvementParSeconde(60);
    auto* big = Own(XalNew<THierarchyDescriptor>());
    big->EncombrementEnFormation = 24;
    auto* infantry = Own(XalNew<TTypeWarrior>());
    infantry->MouvementDescriptor = walk;
    auto* vehicle = Own(XalNew<TTypeWarrior>());
    vehicle->MouvementDescriptor = walk;
    vehicle->HierarchyDescriptor = big;
    auto* slow = Own(XalNew<TTypeWarrior>());
    slow->MouvementDescriptor = crawl;
    auto* building = Own(XalNew<TTypeWarrior>());

    // Infantry without a hierarchy descriptor counts 1 each and the vehicle, with its
    // EncombrementEnFormation of 24, counts 4, which makes the 6 expected below.
    TCombatTestUnit* a = Fighter(Carac(60), {1000, 1000, 0}, infantry);
    TCombatTestUnit* b = Fighter(Carac(60), {1000, 1000, 0}, infantry);
    TCombatTestUnit* v = Fighter(Carac(60), {1000, 1000, 0}, vehicle);
    for (TunitBalise* u : {(TunitBalise*)a, (TunitBalise*)b, (TunitBalise*)v}) list->Add(u);
    EXPECT_FLOAT_EQ(power->Evaluate(list), 6);
    list->Add(Fighter(Carac(60), {1000, 1000, 0}, slow));
    list->Add(Fighter(Carac(60), {1000, 1000, 0}, building));
    EXPECT_FLOAT_EQ(power->Evaluate(list), 6.2f) << "slow and static units count a tenth";
    EXPECT_EQ(count->Evaluate(list), 5);
    // With no type to find, the count above took all five units; now only the two of this type
    // remain.
    count->TypeWarriorToFind = infantry;
    EXPECT_EQ(count->Evaluate(list), 2);

    // This unit falls to 30 of 60, a ratio of 0.5, and the other four measured units are whole:
    // 4.5 / 5 = 0.9. It is also the one stressed unit. With just a and b in the list, the mean is
    // 1.5 / 2 = 0.75.
    a->Rules->ApplyDamage(false, nullptr, 30);
    list->Add(NewUnit());  // no fight rules: left out of health and stress
    list->Add(Fighter(Carac(0), {1000, 1000, 0}, building));  // a maximum of 0: left out of health
    EXPECT_FLOAT_EQ(health->Evaluate(list), (0.5f + 4) / 5);
    EXPECT_EQ(stressed->Evaluate(list), 1);
    list->Clear();
    list->Add(a), list->Add(b);
    EXPECT_FLOAT_EQ(health->Evaluate(list), 0.75f);
}

// A second call keeps the evaluator of the first instead of making another. The test takes it out
// of the database before freeing it, so that the database keeps no pointer to a freed object.
TEST_F(Combat, TheStartUpFilesOnePowerEvaluator) {
    CreatePuissanceTotaleEvaluator();
    TSuperXalObject* made = CombatContext().PuissanceTotale;
    ASSERT_NE(dynamic_cast<TArmyEvaluator_PuissanceTotale*>(made), nullptr);
    EXPECT_EQ(Db->FindObject("ArmyEvaluator/ArmyEvaluator_PuissanceTotale"), made);
    CreatePuissanceTotaleEvaluator();
    EXPECT_EQ(CombatContext().PuissanceTotale, made);
    Db->ForgetObject(made);
    XalFree(made);
}
