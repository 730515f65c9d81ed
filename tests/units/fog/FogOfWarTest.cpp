// The fog of war: its data switch, the positions that take part in it, and the refresh of a
// world case's units when the local camp's vision of the case changes.
#include <gtest/gtest.h>

#include "tests/units/UnitsFixture.h"
#include "units/fog/FogOfWarManager.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/GameWorldIterators.h"
#include "world/quadtree/QuadTree.h"

namespace {

class FogOfWarTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        Manager = XalNew<TFogOfWarManager>();
        Flags->FUseFogOfWar = Flags->FFogOfWarOption = true;
        Rouge->CreateQuadTrees(10, 10, 10, 10, 10);
    }
    void TearDown() override {
        XalFree(Manager);
        UnitsFixture::TearDown();
    }
    // A warrior whose position is in view, so that its visibility is its being shown.
    TUnitBaliseWarrior* Marine(TCamp* camp, const TD3DVector& at, TSoldatCarac* carac = nullptr) {
        auto* u = static_cast<TUnitBaliseWarrior*>(
            Type("WKMarine", carac ? carac : Carac(true, true))->CreateUnit(at, Floor(), nullptr, camp));
        auto* view = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
        view->CreateWithProxy(u->GetMobilePosition(), XalNew<TVirtualVisibleMatrixDependent>());
        view->SetInViewZone(true);
        return u;
    }
    static TMobilePositionGenericFOW* Fow(TunitBalise* u) {
        return dynamic_cast<TMobilePositionGenericFOW*>(u->GetMobilePosition());
    }
    // The local camp sees the case of `u` now.
    void See(TunitBalise* u) {
        auto* p = Fow(u);
        Rouge->GetVisionQuadTree()->MarkCell(TMobilePositionGW::GetPositionCellX(p),
                                             TMobilePositionGW::GetPositionCellY(p));
    }
    static void Refresh(TunitBalise* u) {
        auto* p = Fow(u);
        TFogOfWarQuadTreeEventHandler::UpdateCase(TMobilePositionGW::GetPositionCellX(p),
                                                  TMobilePositionGW::GetPositionCellY(p));
    }
    TFogOfWarManager* Manager = nullptr;
};

TEST_F(FogOfWarTest, DataTurnTheFogThroughTheManagerAndItAppliesOnlyWithTheSwitch) {
    EXPECT_EQ(TFogOfWarManager::Global(), Manager);
    EXPECT_EQ(Db->FindObject("System/FogOfWarManager"), Manager);
    const TXalPropInfo* prop = Manager->GetClassType()->FindProperty("UseFogOfWar");
    ASSERT_NE(prop, nullptr);
    Manager->SetUseFogOfWar(false);
    EXPECT_FALSE(Flags->FUseFogOfWar);
    EXPECT_FALSE(TFogOfWarManager::IsFogOfWarActive());
    Manager->SetUseFogOfWar(true);
    EXPECT_TRUE(Manager->GetUseFogOfWar());
    EXPECT_TRUE(TFogOfWarManager::IsFogOfWarActive());

    auto toujours = [] {
        TSoldatCarac* c = Carac(true, true);
        c->ToujoursVisible = true;
        return c;
    };
    struct Case {
        const char* What;
        TCamp* Camp;
        TSoldatCarac* Carac;
        bool UseFog, Switch, Contained, Seen;
        double Detected;
        bool Shown;
    };
    const Case cases[] = {
        {"enemy under the fog, unseen", Bleu, Carac(true, true), true, true, false, false, 100, false},
        {"enemy, data turn the fog off", Bleu, Carac(true, true), false, true, false, false, 100, true},
        {"enemy, -fow off", Bleu, Carac(true, true), true, false, false, false, 100, true},
        {"enemy, -fow off but contained", Bleu, Carac(true, true), true, false, true, false, 100, false},
        {"own camp under the fog", Rouge, Carac(true, true), true, true, false, false, 100, true},
        {"own camp, contained", Rouge, Carac(true, true), true, true, true, false, 100, false},
        {"enemy ToujoursVisible", Bleu, toujours(), true, true, false, false, -1000, true},
        {"enemy seen, detected 9.9 s ago", Bleu, Carac(true, true), true, true, false, true, 90.1, true},
        {"enemy seen, detected 10.1 s ago", Bleu, Carac(true, true), true, true, false, true, 89.9, false},
        {"enemy seen, never detected", Bleu, Carac(true, true), true, true, false, true, -1000, false},
    };
    float x = 100;
    for (const Case& c : cases) {
        Manager->SetUseFogOfWar(c.UseFog);
        Flags->FFogOfWarOption = c.Switch;
        TUnitBaliseWarrior* u = Marine(c.Camp, {x, 100, 0}, c.Carac);
        x += 680;  // a case of its own
        if (x > 8 * 680) x = 100;
        u->SetNotShown(c.Contained);
        u->SetTimeDetected(c.Detected);
        if (c.Seen) See(u);
        Refresh(u);
        EXPECT_EQ(u->IsShown(), c.Shown) << c.What;
        EXPECT_EQ(u->GetMobilePosition()->IsVisible(), c.Shown) << c.What;
        u->Kill();
        Collect();
    }
}

// What the local player is shown decides what is drawn, never what a unit fights: a scanner of
// the player's camp, of a computer's camp or of no camp, with the fog on or off, takes as a
// candidate every enemy but one inside a warp (its own hidden mark), finds it when its camp
// has one, and only the player's camp stamps its detection. The circle iterators alike.
TEST_F(FogOfWarTest, AUnitFightsWhatItSeesWhateverTheLocalPlayersFogShows) {
    TCamp* vert = TCamp::CreateNamed("Vert", 0);
    Bleu->CreateQuadTrees(10, 10, 10, 10, 10);
    vert->CreateQuadTrees(10, 10, 10, 10, 10);
    CreateGameWorldIterators();
    enum TEnemy { Shown, HiddenByTheFog, InAWarp };
    const double now = Flags->FGameTime;
    for (const bool fog : {true, false}) {
        for (TCamp* camp : {Rouge, Bleu, static_cast<TCamp*>(nullptr)}) {
            for (const TEnemy state : {Shown, HiddenByTheFog, InAWarp}) {
                const char* const kEnemy[] = {"enemy shown", "enemy in the fog", "enemy in a warp"};
                const std::string what = std::string(fog ? "fog on, " : "fog off, ") +
                                         (camp == Rouge ? "player's unit, " : camp ? "computer's unit, " : "no camp, ") +
                                         kEnemy[state];
                Flags->FFogOfWarOption = fog;
                TUnitBaliseWarrior* scout = Marine(camp, {1020, 1020, 0}, Carac(true, true, true));
                // The player's enemy is blue; blue's is green, which the player does not see either.
                TUnitBaliseWarrior* enemy =
                    Marine(camp == Bleu ? vert : Bleu, {1020 + 1360, 1020, 0}, Carac(true, true, true));
                scout->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(scout));
                // An enemy counts for the player's scanner only while it has enemies of its own.
                auto* theirs = XalNew<TFacadeEnnemyScanner>(enemy);
                enemy->SetFacadeEnnemyScanner(theirs);
                theirs->GetList(TFacadeEnnemyScanner::PreferentielleAPortee)->Add(scout);
                theirs->AfterScan();
                if (state == Shown) {
                    See(enemy);
                    enemy->SetTimeDetected(now - 5);
                }
                enemy->SetNotShown(state == InAWarp);
                ASSERT_EQ(enemy->IsShown(), state == Shown || (!fog && state != InAWarp)) << what;

                TD3DVector p;
                scout->GetPosition(p);
                TScannerParams params;
                ScannerParamsOf(scout, params);
                scout->GetFacadeEnnemyScanner()->ForceRescan();
                auto* scanner =
                    XalNew<TEnnemyScannerReliefEtoile>(camp, scout->GetFacadeEnnemyScanner(), params, false, p.z, p);
                const double detectedBefore = enemy->GetTimeDetected();
                scanner->ScanEnnemies();
                const bool standing = state != InAWarp;
                EXPECT_EQ(scanner->GetCandidates()->IndexOf(enemy) >= 0, standing) << what;
                EXPECT_EQ(scanner->IsEnnemyFound(), standing && camp) << what;
                EXPECT_EQ(enemy->GetTimeDetected(), standing && camp == Rouge ? now : detectedBefore) << what;
                XalFree(scanner);

                auto* around =
                    static_cast<TIterator_SelectWithServices*>(GameWorldIterator(TGameWorldIteratorRole::AllInCircle));
                around->SelectInCircle(p, 3 * 680);
                bool listed = false;
                for (int i = 0; i < around->Count(); ++i) listed |= around->Get(i) == enemy;
                EXPECT_EQ(listed, standing) << what;

                scout->Kill();
                enemy->Kill();
                Collect();
            }
        }
    }
    ReleaseGameWorldIterators();
    XalFree(vert);
}

TEST_F(FogOfWarTest, AVisionChangeRefreshesTheUnitsOfItsCaseOnly) {
    TUnitBaliseWarrior* here = Marine(Bleu, {1020, 1020, 0});
    TUnitBaliseWarrior* alsoHere = Marine(Bleu, {1100, 1100, 0});
    TUnitBaliseWarrior* there = Marine(Bleu, {3 * 680 + 100, 1020, 0});
    for (TUnitBaliseWarrior* u : {here, alsoHere, there}) {
        ASSERT_NE(Fow(u), nullptr);
        ASSERT_NE(Fow(u)->GetVisibilityGrid(), nullptr);
        u->SetTimeDetected(100);
    }
    for (TUnitBaliseWarrior* u : {here, there}) See(u);
    // Shown now, but the positions learn it only from their case's event.
    for (TUnitBaliseWarrior* u : {here, alsoHere, there}) {
        EXPECT_TRUE(u->IsShown());
        EXPECT_FALSE(u->GetMobilePosition()->IsVisible());
    }
    auto* handler = XalNew<TFogOfWarQuadTreeEventHandler>();
    auto* p = Fow(here);
    handler->OnCellCreated(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p));
    EXPECT_TRUE(here->GetMobilePosition()->IsVisible());
    EXPECT_TRUE(alsoHere->GetMobilePosition()->IsVisible());
    EXPECT_FALSE(there->GetMobilePosition()->IsVisible());
    // The case leaves the vision more than 10 s later: hidden again.
    Flags->FGameTime = 111;
    handler->OnCellRemoved(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p));
    EXPECT_FALSE(here->GetMobilePosition()->IsVisible());
    // A case outside the world does nothing.
    handler->OnCellCreated(-1, 99);
    XalFree(handler);
}

// The camp's vision tree, given the handler the program installs, tells the units of a case
// that comes into view at once, and only them: nobody calls the handler but the tree.
TEST_F(FogOfWarTest, TheLocalCampsViewRefreshesTheUnitsOfACaseEnteringIt) {
    Rouge->InstallVisionHandler(XalNew<TFogOfWarQuadTreeEventHandler>());
    ASSERT_NE(dynamic_cast<TFogOfWarQuadTreeEventHandler*>(Rouge->GetVisionQuadTree()->GetEventHandler()), nullptr);
    TUnitBaliseWarrior* here = Marine(Bleu, {1020, 1020, 0});
    TUnitBaliseWarrior* there = Marine(Bleu, {3 * 680 + 100, 1020, 0});
    for (TUnitBaliseWarrior* u : {here, there}) {
        u->SetTimeDetected(100);
        EXPECT_FALSE(u->GetMobilePosition()->IsVisible());
    }
    // The scanners mark what the camp sees as the program does.
    auto seen = [this](TunitBalise* u) {
        auto* p = Fow(u);
        Rouge->GetVisionQuadTree()->Mark(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p));
    };
    seen(here);
    EXPECT_TRUE(here->GetMobilePosition()->IsVisible());
    EXPECT_FALSE(there->GetMobilePosition()->IsVisible());
    seen(there);
    EXPECT_TRUE(there->GetMobilePosition()->IsVisible());
}

TEST_F(FogOfWarTest, AUnitWithoutCampHasNoVisibilityGridAndItsCaseRefreshMissesIt) {
    TUnitBaliseWarrior* loner = Marine(nullptr, {1020, 1020, 0});
    ASSERT_NE(Fow(loner), nullptr);
    EXPECT_EQ(Fow(loner)->GetVisibilityGrid(), nullptr);
    // Shown (no camp), yet its position was never told: the case's refresh does not reach it.
    loner->GetMobilePosition()->SetVisible(false);
    Refresh(loner);
    EXPECT_FALSE(loner->GetMobilePosition()->IsVisible());
}

TEST_F(FogOfWarTest, AUnitFiledInItsCaseTwiceIsCountedOnceAround) {
    Flags->FFogOfWarOption = false;
    TUnitBaliseWarrior* hidden = Marine(Bleu, {1020, 1020, 0}, Carac(true, false));  // not Visualisable
    ASSERT_NE(Fow(hidden)->GetVisibilityGrid(), nullptr);
    CreateGameWorldIterators();
    TIterator_SelectCommon* around = GameWorldIterator(TGameWorldIteratorRole::AllInCircle);
    static_cast<TIterator_SelectWithServices*>(around)->SelectInCircle({1020, 1020, 0}, 300);
    EXPECT_EQ(around->Count(), 1);
    ReleaseGameWorldIterators();
}

TEST_F(FogOfWarTest, AGenericPositionTurnsAboutTheVerticalOnly) {
    auto* pos = TMobilePosition::CreateAt<TMobilePositionGeneric>(nullptr, {10, 20, 30});
    pos->SetOrientation({0, 2, 5});  // tilted up: the tilt is dropped
    TD3DMatrix m;
    pos->GetMatrix(m);
    EXPECT_TRUE(pos->IsMatrixUpToDate());
    EXPECT_NEAR(m.m[0][0], 0, 1e-6f);
    EXPECT_NEAR(m.m[0][1], 1, 1e-6f);
    EXPECT_NEAR(m.m[0][2], 0, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 1, 1e-6f);
    EXPECT_FLOAT_EQ(m.m[3][0], 10);
    EXPECT_FLOAT_EQ(m.m[3][1], 20);
    EXPECT_FLOAT_EQ(m.m[3][2], 30);
    // Straight up: a level frame rather than NaN.
    pos->SetOrientation({0, 0, 1});
    pos->ClearMatrixUpToDate();
    pos->GetMatrix(m);
    EXPECT_FLOAT_EQ(m.m[0][0], 1);
    pos->Kill();
}

}  // namespace
