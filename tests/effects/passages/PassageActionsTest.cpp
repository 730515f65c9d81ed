// The effect actions of passages, run the way the game runs them: an action effect launched on
// the unit's brain with the carrier (and the lift) in the launch's context.
#include <gtest/gtest.h>

#include <vector>

#include "../LaunchFixture.h"
#include "effects/lifts/PassageForAscenseur.h"
#include "effects/passages/EffetActionPassage.h"
#include "tests/world/grid/FlatWorld.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/PathCaseTypes.h"

namespace {

// Exact equality of two vectors, printed when it fails.
::testing::AssertionResult PassageVecEq(const TD3DVector& a, const TD3DVector& b) {
    if (a.x == b.x && a.y == b.y && a.z == b.z) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// A warrior as the passage actions see it: its lobotomy counter and its order resets.
class TPassageWarriorProbe : public TUnitBaliseMinimal3D_Orientation3D, public IIPassageWarrior {
    XAL_CLASS(TPassageWarriorProbe, TUnitBaliseMinimal3D_Orientation3D)
public:
    void Lobotomise() override { ++Lobotomy; }
    void DeLobotomise() override {
        if (Lobotomy > 0) --Lobotomy;
    }
    void ResetOrderInterfaceParam() override {
        TD3DVector p;
        GetPosition(p);
        OrderPoints.push_back(p);
    }
    int Lobotomy = 0;
    std::vector<TD3DVector> OrderPoints;
};

// A carrier's machine with a warp and a way out.
class TPassageMachineProbe : public TSuperXalObject, public IIQuitterPassage, public IIWithWarp, public IIWarp {
    XAL_CLASS(TPassageMachineProbe, TSuperXalObject)
public:
    void QuitterPassage(TunitBalise* unit) override { Released.push_back(unit); }
    IIWarp* GetWarp() override { return this; }
    void AddUnit(TunitBalise* unit) override {
        unit->GetMobilePosition()->SetPlancher(nullptr);
        unit->SetNotShown(true);
        Inside.push_back(unit);
    }
    void RetrieveUnit(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) override {
        std::erase(Inside, unit);
        unit->SetNotShown(false);
        unit->SetPosition(point);
        unit->GetMobilePosition()->SetPlancher(floor);
    }
    std::vector<TunitBalise*> Released;
    std::vector<TunitBalise*> Inside;
};

class TPassageCarrierProbe : public TUnitBaliseMinimal3D_Orientation3D, public IIWithAnimStateMachine {
    XAL_CLASS(TPassageCarrierProbe, TUnitBaliseMinimal3D_Orientation3D)
public:
    TSuperXalObject* GetAnimStateMachine() override { return Machine; }
    TSuperXalObject* Machine = nullptr;
};

// An 8 × 8 ground at 600 and a platform at 1000 over cases (2, 2)..(3, 3) joined by a lift.
class PassageActionsTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EnsurePathCaseTypes();
        FWorld = CreateFlatTestWorld(FMap);
        TD3DMatrix m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
        FTop = TPlancherRectangle::CreateRectangle({2 * 680, 2 * 680, 1000}, 0, m, {4 * 680, 4 * 680, 1000});
        FGround = WorldContext().WorldFloor;
        FLift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, FGround, FTop);
        Load("object Avant : TEffetDescriptorAction EffetAction = object : TEffetActionLobotomiseAvantPassage end end\n"
             "object AvantOubli : TEffetDescriptorAction\n"
             "  EffetAction = object : TEffetActionLobotomiseAvantPassage ForgetOrderInterfaceParam = True end end\n"
             "object Apres : TEffetDescriptorAction EffetAction = object : TEffetActionDeLobotomiseApresPassage end end\n"
             "object SansPlancher : TEffetDescriptorAction EffetAction = object : TEffetActionChangePlancherToNil end end\n"
             "object Porteur : TEffetDescriptorAction\n"
             "  EffetAction = object : TEffetActionChangePlancherToPlancherDuPorteur end end\n"
             "object Haut : TEffetDescriptorAction EffetAction = object : TEffetActionChangePlancherAscenseurHaut end end\n"
             "object Bas : TEffetDescriptorAction EffetAction = object : TEffetActionChangePlancherAscenseurBas end end\n"
             "object Quitter : TEffetDescriptorAction EffetAction = object : TEffetActionQuitterAscenseur end end\n"
             "object Sortir : TEffetDescriptorAction EffetAction = object : TEffetActionQuitterPassage end end\n"
             "object Entrer : TEffetDescriptorAction EffetAction = object : TEffetActionAddToWarp end end\n"
             "object Ressortir : TEffetDescriptorAction EffetAction = object : TEffetActionRetrieveFromWarp end end\n");
    }
    void TearDown() override {
        KillMapUnits();
        if (!FLift->IsXalDead()) FLift->Kill();
        if (!FTop->IsXalDead()) FTop->Kill();
        Collect();
        XalFree(FWorld);
        Collect();
        XalFree(FMap);
        LaunchFixture::TearDown();
    }
    template <class T = TPassageWarriorProbe> T* UnitOn(TPlancher* floor, const TD3DVector& p) {
        T* u = TUnitBaliseMinimal3D::CreateOriented<T>(p, nullptr, {1, 0, 0});
        u->GetMobilePosition()->SetPlancher(floor);
        return u;
    }
    // The action effect on the unit, carried by `carrier` through `lift`.
    void Run(const char* effect, TunitBalise* unit, TunitBalise* carrier = nullptr, TunitBalise* lift = nullptr) {
        auto* d = Find<TEffetDescriptor>(effect);
        ASSERT_NE(d, nullptr) << effect;
        TEffetContextParamKardun* c = TEffetContextParamKardun::Create(carrier);
        c->SetAscenseur(lift);
        c->SetOwnerMobile(unit->GetMobilePosition());
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(d, unit->GetMobilePosition(), c, nullptr);
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TPlancherRectangle* FTop = nullptr;
    TPlancher* FGround = nullptr;
    TAscenseur* FLift = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TPassageWarriorProbe)
XAL_IMPLEMENT_CLASS(TPassageMachineProbe)
XAL_IMPLEMENT_CLASS(TPassageCarrierProbe)

TEST_F(PassageActionsTest, BrainsGoOffAndComeBackOneNestedPassageAtATime) {
    TPassageWarriorProbe* u = UnitOn(FGround, {1000, 1000, 600});
    Run("Avant", u);
    Run("Avant", u);
    Run("Apres", u);
    EXPECT_EQ(u->Lobotomy, 1) << "still off after one undo of two";
    Run("Apres", u);
    EXPECT_EQ(u->Lobotomy, 0);
    EXPECT_TRUE(u->OrderPoints.empty());
    // Forgetting the order: a fresh one at the place where the passage began.
    Run("AvantOubli", u);
    ASSERT_EQ(u->OrderPoints.size(), 1u);
    EXPECT_TRUE(PassageVecEq(u->OrderPoints[0], TD3DVector{1000, 1000, 600}));
    EXPECT_EQ(u->Lobotomy, 1);
    // A unit that is no warrior is left alone.
    TunitBalise* plain = NewUnit();
    Run("Avant", plain);
    Run("Apres", plain);
}

TEST_F(PassageActionsTest, FloorsChangeToNoneTheCarriersOrTheLiftsEnds) {
    TPassageWarriorProbe* u = UnitOn(FGround, {1000, 1000, 600});
    TunitBalise* carrier = UnitOn(FTop, {2000, 2000, 1000});
    Run("SansPlancher", u);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), nullptr);
    Run("Porteur", u, carrier);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FTop);
    // Up the lift from beyond the platform's edge: onto its nearest point.
    u->GetMobilePosition()->SetPlancher(FGround);
    u->SetPosition({1000, 2000, 600});
    Run("Haut", u, carrier, FLift);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FTop);
    TD3DVector p;
    u->GetPosition(p);
    EXPECT_TRUE(FTop->IsInside(p.x, p.y));
    EXPECT_NEAR(p.x, 2 * 680, 6.0);  // just inside the platform's border
    EXPECT_NEAR(p.y, 2000, 1.0);
    Run("Bas", u, carrier, FLift);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    // Without a lift in the context the lift actions do nothing; without a carrier, neither
    // does the carrier's floor.
    Run("Haut", u, carrier);
    Run("Porteur", u);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
}

TEST_F(PassageActionsTest, LeavingTheLiftReleasesTheUser) {
    TPassageWarriorProbe* u = UnitOn(FGround, {1300, 1500, 600});
    FLift->AddUser(u);
    ASSERT_EQ(FLift->GetUsers()->Count(), 1);
    Run("Quitter", u, nullptr, FLift);
    EXPECT_EQ(FLift->GetUsers()->Count(), 0);
}

TEST_F(PassageActionsTest, WarpsAndPassagesGoThroughTheCarriersMachineWhenItOffersThem) {
    auto* machine = XalNew<TPassageMachineProbe>();
    auto* carrier = UnitOn<TPassageCarrierProbe>(FGround, {3000, 3000, 600});
    carrier->Machine = machine;
    TPassageWarriorProbe* u = UnitOn(FTop, {2000, 2000, 1000});
    Run("Entrer", u, carrier);
    ASSERT_EQ(machine->Inside.size(), 1u);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), nullptr);
    EXPECT_FALSE(u->IsShown());
    // Out at its place, onto the world floor.
    Run("Ressortir", u, carrier);
    EXPECT_TRUE(machine->Inside.empty());
    EXPECT_TRUE(u->IsShown());
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    Run("Sortir", u, carrier);
    EXPECT_EQ(machine->Released, (std::vector<TunitBalise*>{u}));

    // A carrier without a machine (or whose machine offers nothing) leaves the unit where it is.
    auto* bare = UnitOn<TPassageCarrierProbe>(FGround, {3000, 3000, 600});
    Run("Entrer", u, bare);
    Run("Sortir", u, bare);
    TunitBalise* noMachine = NewUnit({4000, 4000, 600});
    Run("Entrer", u, noMachine);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    EXPECT_TRUE(u->IsShown());
    EXPECT_EQ(machine->Released.size(), 1u);
    carrier->Machine = nullptr;
    XalFree(machine);
}

// A lift whose passage comes from a passage descriptor for lifts: letting a unit up or down plays
// the descriptor's effects with the building as carrier and the lift in their context.
TEST_F(PassageActionsTest, ALiftsPassagePlaysTheClimbAndDescentEffects) {
    auto* d = XalNew<TPassageDescriptorForAscenseur>();
    d->EffetMontee = Find<TEffetDescriptor>("Haut");
    d->EffetDescente = Find<TEffetDescriptor>("Bas");
    TunitBalise* building = UnitOn(FGround, {2000, 2000, 600});
    TPassageForAscenseur* passage = d->CreatePassageForAscenseur(building, FLift);
    EXPECT_EQ(passage->GetAscenseur(), FLift);
    FLift->SetPassage(passage);
    ASSERT_EQ(FLift->Passage, static_cast<IIAscenseurPassage*>(passage));
    TPassageWarriorProbe* u = UnitOn(FGround, {1300, 1500, 600});
    FLift->StartPassage(u, true);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FTop);
    FLift->StartPassage(u, false);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    EXPECT_EQ(passage->GetLaunchCount(), 2);
    // The lift keeps its passage (and frees it when it goes); the descriptor is the data's.
    XalFree(d);
}
