#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/world/movement/DuelArenaFixture.h"
#include "world/cohort/Cohort.h"
#include "world/cohort/CohortSteps.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathControlerWayPath.h"

// A soldier as the units' subsystem makes it: a decider, a hierarchy, a way-path handler; its
// decision sends it to the block it adopts.
class TCohortSoldier : public TDuelWalker, public virtual IICohortUnit {
    XAL_CLASS(TCohortSoldier, TDuelWalker)
public:
    void ReleaseResources() override {
        XalFreeAndNil(Block);
        TDuelWalker::ReleaseResources();
    }
    bool HasHierarchyDescriptor() override { return Hierarchy; }
    bool HasDecider() override { return Decider; }
    TWayPathHandler* GetWayPathHandler() override { return Handler; }
    void ReceiveOrder(TOrderInterfaceParam* block) override {
        XalFree(Block);
        Block = block;
        ++Received;
        if (Handler) Handler->GoToOrderParam();
    }
    TSuperXalObject* GetEffetOnOrder(int32_t& priority) override {
        priority = EffetPriority;
        return Effet;
    }
    int32_t GetEncombrementEnFormation() override { return Footprint; }

    bool Hierarchy = true;
    bool Decider = true;
    TWayPathHandler* Handler = nullptr;
    TOrderInterfaceParam* Block = nullptr;
    int Received = 0;
    int32_t Footprint = 1;
    TSuperXalObject* Effet = nullptr;
    int32_t EffetPriority = 0;
};
XAL_IMPLEMENT_CLASS(TCohortSoldier)

namespace {
struct TCohortRecord {
    // Marker launches by class, and the unit each stood for (nil for a point).
    std::vector<std::pair<std::string, TunitBalise*>> Markers;
    std::vector<TD3DVector> MarkerPoints;
    std::vector<TunitBalise*> OrderEffects;
};

void CohortTestMarkerHook(TUnitBaliseClick* marker, TunitBalise* on) {
    auto* r = static_cast<TCohortRecord*>(WorldImports().HookData);
    r->Markers.emplace_back(marker->GetClassType()->ClassName(), on);
    TD3DVector p;
    marker->GetPosition(p);
    r->MarkerPoints.push_back(p);
}

void CohortTestOrderEffectHook(TunitBalise* unit, TSuperXalObject*) {
    static_cast<TCohortRecord*>(WorldImports().HookData)->OrderEffects.push_back(unit);
}

struct TCohortTestServices : IIOrderInterfaceParamServices {
    int32_t GetEncombrementEnFormation(TunitBalise* unit) override {
        auto* s = dynamic_cast<TCohortSoldier*>(unit);
        return s ? s->Footprint : 1;
    }
    TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise* unit) override {
        auto* s = dynamic_cast<TCohortSoldier*>(unit);
        return s ? s->Block : nullptr;
    }
};

class CohortTest : public DuelArenaFixture {
protected:
    void SetUp() override {
        DuelArenaFixture::SetUp();
        WorldImports().OrderParamServices = &FServices;
        WorldImports().HookData = &FRecord;
        WorldImports().LaunchMarkerEffect = &CohortTestMarkerHook;
        WorldImports().LaunchOrderEffect = &CohortTestOrderEffectHook;
        const TModuleStepRegistry::TBinding* b = FRegistry.Find("the cohort helper THelperCohorte");
        ASSERT_NE(b, nullptr);
        b->Run(*FModule);
        ASSERT_TRUE(THelperCohorte::Global());
    }
    void TearDown() override {
        for (TCohortSoldier* s : FSoldiers) XalFreeAndNil(s->Handler);
        ReleaseCohortHelpers();
        WorldContext().Cohort = TCohortContext{};
        WorldImports().OrderParamServices = nullptr;
        // The hooks record into this test's own state: none outlives it.
        WorldImports().HookData = nullptr;
        WorldImports().LaunchMarkerEffect = nullptr;
        WorldImports().LaunchOrderEffect = nullptr;
        DuelArenaFixture::TearDown();
    }
    TCohortSoldier* NewSoldier(const TD3DVector& at, const char* evaluator = "Soldat") {
        auto* u = TunitBalise::CreateInCamp<TCohortSoldier>(at, nullptr);
        u->WalkerSubmit(Ground()->ClampInside({at.x, at.y, Ground()->GetAltitude(at)}), kVecX, Ground());
        u->Evaluator = FindPathCaseEvaluator(evaluator);
        u->Handler = XalNew<TWayPathHandler>(u);
        FSoldiers.push_back(u);
        return u;
    }
    static TOrderInterfaceParam* MoveBlock(const std::vector<TCohortSoldier*>& units, const TD3DVector& point) {
        TFormationList* l = XalNew<TFormationList>();
        for (TCohortSoldier* u : units) l->Add(u);
        TOrderInterfaceParam* b = TOrderInterfaceParam::CreateToPoint(l, false, false, false, Ground(), point);
        XalFree(l);
        return b;
    }
    static TCohortUnits AsUnits(const std::vector<TCohortSoldier*>& units) { return {units.begin(), units.end()}; }
    bool AllIdle() const {
        return std::all_of(FSoldiers.begin(), FSoldiers.end(), [](TCohortSoldier* s) {
            return !s->Handler->IsSearching() && !s->Handler->IsWaitTimerRunning();
        });
    }
    static TCohortBlocks Slots(int32_t formation, const std::vector<TCohortSoldier*>& units, const TD3DVector& point) {
        TOrderInterfaceParam* block = MoveBlock(units, point);
        block->SetPointPicked(point);
        TCohortBlocks slots =
            THelperCohorte::ComputeParams(TFormationControler::Global()->GetFormation(formation), AsUnits(units), block);
        XalFree(block);
        return slots;
    }
    // A slot's offset from the point in fifths of a case.
    static std::pair<int, int> Fifths(TOrderInterfaceParam* slot, const TD3DVector& point) {
        const TD3DVector& p = slot->GetPointPicked();
        return {int(std::lround((p.x - point.x) / 136.0f)), int(std::lround((p.y - point.y) / 136.0f))};
    }

    TCohortTestServices FServices;
    TCohortRecord FRecord;
    std::vector<TCohortSoldier*> FSoldiers;
};
}  // namespace

// The group order's whole road: the units that cannot take it are dropped, soldiers and
// vehicles, whose free destinations differ at the edge of the hill, form two formations, each
// unit gets its own block on a free case, and all arrive through their handlers.
TEST_F(CohortTest, AGroupOrderReachesEveryAbleUnitWhichWalksToItsOwnPlace) {
    XalNew<TFormationControler>();
    std::vector<TCohortSoldier*> soldiers, vehicles, unable;
    for (int k = 0; k < 4; ++k) soldiers.push_back(NewSoldier(CaseCentre(10 + k % 2, 5 + k / 2)));
    for (int k = 0; k < 2; ++k) vehicles.push_back(NewSoldier(CaseCentre(12, 5 + k), "Vehicule"));
    TCohortSoldier* mirror = NewSoldier(CaseCentre(9, 5));
    mirror->SetIsReseau(true);
    TCohortSoldier* witless = NewSoldier(CaseCentre(9, 6));
    witless->Decider = false;
    unable = {mirror, witless};

    // The soldiers' meadow at (7, 8) is too steep for vehicles.
    const TD3DVector point = CaseCentre(7, 8);
    ASSERT_TRUE(FindPathCaseEvaluator("Soldat")->IsCasePassable(Ground()->GetCaseAt(point), nullptr));
    ASSERT_FALSE(FindPathCaseEvaluator("Vehicule")->IsCasePassable(Ground()->GetCaseAt(point), nullptr));
    std::vector<TCohortSoldier*> all = soldiers;
    all.insert(all.end(), vehicles.begin(), vehicles.end());
    all.insert(all.end(), unable.begin(), unable.end());
    THelperCohorte::Global()->GiveOrder(AsUnits(all), MoveBlock(all, point), false);

    for (TCohortSoldier* u : unable) EXPECT_EQ(u->Block, nullptr);
    std::vector<TD3DVector> goals;
    for (TCohortSoldier* u : soldiers) {
        ASSERT_TRUE(u->Block);
        EXPECT_TRUE(u->Block->IsMove());
        EXPECT_EQ(u->Block->GetCarriers()->Count(), 1);
        EXPECT_EQ(u->Block->GetFirstCarrier(), u);
        EXPECT_LT(VecDistanceXY(u->Block->GetPointPicked(), point), 680) << "the soldiers stand round the point";
        goals.push_back(u->Block->GetPointPicked());
    }
    for (TCohortSoldier* u : vehicles) {
        ASSERT_TRUE(u->Block);
        EXPECT_TRUE(FindPathCaseEvaluator("Vehicule")->IsCasePassable(Ground()->GetCaseAt(u->Block->GetPointPicked()), u));
        goals.push_back(u->Block->GetPointPicked());
    }
    // Every unit has a place of its own.
    for (size_t i = 0; i < goals.size(); ++i)
        for (size_t j = i + 1; j < goals.size(); ++j) EXPECT_GT(VecDistanceXY(goals[i], goals[j]), 1.0f) << i << " " << j;
    // Occupation weighs again once the destinations are known (the units already walk their
    // routes, so it weighs as a walker's).
    for (TCohortSoldier* u : FSoldiers) EXPECT_TRUE(u->Handler->IsOccupationActive());

    TD3DVector mirrorStart;
    mirror->GetPosition(mirrorStart);
    int turns = 0;
    for (; turns < 3000 && !AllIdle(); ++turns) Turn();
    EXPECT_LT(turns, 3000);
    std::vector<TCohortSoldier*> movers = soldiers;
    movers.insert(movers.end(), vehicles.begin(), vehicles.end());
    for (TCohortSoldier* u : movers) {
        TD3DVector here;
        u->GetPosition(here);
        EXPECT_EQ(u->Handler->GetArrivalCount(), 1);
        EXPECT_LT(VecDistanceXY(here, u->Block->GetPointPicked()), 136);
    }
    TD3DVector mirrorNow;
    mirror->GetPosition(mirrorNow);
    EXPECT_LT(VecDistanceXY(mirrorStart, mirrorNow), 0.01f);
    EXPECT_TRUE(FRecord.Markers.empty()) << "no marks for an order that is not the player's";
}

// Units that cannot take a group order get nothing and the block goes (the leak check sees it).
TEST_F(CohortTest, UnitsThatCannotTakeAGroupOrderReceiveNothing) {
    struct TCase {
        const char* Name;
        void (*Make)(TCohortSoldier*);
    };
    const TCase cases[] = {
        {"network mirror", [](TCohortSoldier* u) { u->SetIsReseau(true); }},
        {"no hierarchy", [](TCohortSoldier* u) { u->Hierarchy = false; }},
        {"no decider", [](TCohortSoldier* u) { u->Decider = false; }},
        {"no floor", [](TCohortSoldier* u) { u->GetMobilePosition()->SetPlancher(nullptr); }},
    };
    for (const TCase& c : cases) {
        TCohortSoldier* u = NewSoldier(CaseCentre(10, 5));
        c.Make(u);
        THelperCohorte::Global()->GiveOrderToUnit(u, MoveBlock({u}, CaseCentre(12, 6)), true);
        EXPECT_EQ(u->Received, 0) << c.Name;
    }
    // A unit that does not answer for the cohort has no decider either.
    TDuelWalker* plain = NewWalker(CaseCentre(11, 5));
    TFormationList* l = XalNew<TFormationList>();
    l->Add(plain);
    THelperCohorte::Global()->GiveOrderToFormation(
        l, TOrderInterfaceParam::CreateToPoint(l, false, false, false, Ground(), CaseCentre(12, 6)), true);
    XalFree(l);
    EXPECT_TRUE(FRecord.Markers.empty());
    EXPECT_TRUE(FRecord.OrderEffects.empty());
}

// Nine soldiers in "Square": three rows of three, 2 fifths of a case apart, along the world's
// X axis and centred on the point, whatever the direction of the move.
TEST_F(CohortTest, NineSoldiersInSquareStandInThreeRowsOfThree) {
    XalNew<TFormationControler>();
    std::vector<TCohortSoldier*> units;
    for (int k = 0; k < 9; ++k) units.push_back(NewSoldier(CaseCentre(9, 10)));
    const TD3DVector point = CaseCentre(11, 5);
    TCohortBlocks slots = Slots(0, units, point);
    ASSERT_EQ(slots.size(), 9u);
    std::vector<std::pair<int, int>> got, want;
    for (TOrderInterfaceParam* s : slots) got.push_back(Fifths(s, point));
    for (int x : {-2, 0, 2})
        for (int y : {-2, 0, 2}) want.emplace_back(x, y);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    for (TOrderInterfaceParam* s : slots) XalFree(s);
}

// Twenty units in "Long line" moving north-east: rows of 8, 8 and 4, each centred across the
// move and 2 fifths of a case behind the previous one, diagonally.
TEST_F(CohortTest, TwentyUnitsInLongLineMovingNorthEastStandInRowsOfEightEightAndFour) {
    XalNew<TFormationControler>();
    std::vector<TCohortSoldier*> units;
    for (int k = 0; k < 20; ++k) units.push_back(NewSoldier(CaseCentre(9, 6)));
    const TD3DVector point = CaseCentre(11, 9);
    TCohortBlocks slots = Slots(1, units, point);
    ASSERT_EQ(slots.size(), 20u);
    std::map<int, std::vector<int>> rows;  // row -> laterals
    for (TOrderInterfaceParam* s : slots) {
        auto [x, y] = Fifths(s, point);
        ASSERT_EQ((x + y) % 4, 0) << x << "," << y;
        const int n = -(x + y) / 4;
        rows[n].push_back(x + 2 * n);
        EXPECT_EQ(x - y, 2 * (x + 2 * n)) << "a row runs across the move";
    }
    ASSERT_EQ(rows.size(), 3u);
    const size_t sizes[] = {8, 8, 4};
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(rows[n].size(), sizes[n]) << n;
        int sum = 0;
        for (int l : rows[n]) sum += l;
        EXPECT_EQ(sum, 0) << "row " << n << " is centred";
    }
    for (TOrderInterfaceParam* s : slots) XalFree(s);
}

// The player's order given twice to the same point: the second gives no new block, but the
// markers and the order effect play again; the unit with the highest priority plays it.
// The AI's orders leave marks only in the AI debug mode.
TEST_F(CohortTest, TheSameOrderAgainKeepsTheBlocksButMarksAgain) {
    TCohortSoldier* a = NewSoldier(CaseCentre(10, 5));
    TCohortSoldier* b = NewSoldier(CaseCentre(10, 6));
    TSuperXalObject* effect = XalNew<TSuperXalObject>();
    a->Effet = b->Effet = effect;
    a->EffetPriority = 1;
    b->EffetPriority = 3;
    const TD3DVector point = CaseCentre(12, 6);
    THelperCohorte::Global()->GiveOrder({a, b}, MoveBlock({a, b}, point), true);
    ASSERT_TRUE(a->Block && b->Block);
    TOrderInterfaceParam* first[] = {a->Block, b->Block};
    ASSERT_EQ(FRecord.Markers.size(), 2u);
    for (auto& [cls, on] : FRecord.Markers) {
        EXPECT_EQ(cls, "TUnitOKOrderMvtForce");
        EXPECT_EQ(on, nullptr);
    }
    ASSERT_EQ(FRecord.OrderEffects.size(), 1u);
    EXPECT_EQ(FRecord.OrderEffects[0], b);

    THelperCohorte::Global()->GiveOrder({a, b}, MoveBlock({a, b}, point), true);
    EXPECT_EQ(a->Block, first[0]);
    EXPECT_EQ(b->Block, first[1]);
    EXPECT_EQ(a->Received + b->Received, 2);
    EXPECT_EQ(FRecord.Markers.size(), 4u);
    EXPECT_EQ(FRecord.OrderEffects.size(), 2u);

    // Not the player's order: with the AI debug mode, a debug mark at each unit's point only.
    WorldContext().Cohort.ModeDebugForIA = true;
    THelperCohorte::Global()->GiveOrder({a, b}, MoveBlock({a, b}, point), false);
    ASSERT_EQ(FRecord.Markers.size(), 6u);
    EXPECT_EQ(FRecord.Markers[4].first, "TUnitOKOrderDebug");
    EXPECT_EQ(FRecord.Markers[5].first, "TUnitOKOrderDebug");
    EXPECT_EQ(FRecord.OrderEffects.size(), 2u);
    XalFree(effect);
}

// An attack on a unit marks the target and the marker goes at once; a marker on a point takes
// the floor's altitude, or keeps the point's without a floor.
TEST_F(CohortTest, ClickMarkersOnUnitsGoAtOnceAndOnPointsTakeTheFloorAltitude) {
    TCohortSoldier* target = NewSoldier(CaseCentre(12, 6));
    auto* onUnit = TUnitBaliseClick::CreateOnUnit<TUnitOKOrderAttaqueForcee_OnCible>(target);
    EXPECT_TRUE(onUnit->IsDying());
    ASSERT_EQ(FRecord.Markers.size(), 1u);
    EXPECT_EQ(FRecord.Markers[0].second, target);

    const TD3DVector high{CaseCentre(11, 5).x, CaseCentre(11, 5).y, 5000};
    auto* free = TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(high, nullptr, nullptr);
    auto* grounded = TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(high, nullptr, Ground());
    TD3DVector p;
    free->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, 5000);
    grounded->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, Ground()->GetAltitude(high));
    EXPECT_FALSE(free->IsDying());
    EXPECT_EQ(FRecord.Markers.size(), 3u);
    EXPECT_EQ(FRecord.Markers[2].second, nullptr);
}

// With the developers' path display on, a search that finds its path marks the unit with a
// move marker, and a path shows a marker every tenth of the way between its cells.
TEST_F(CohortTest, ThePathDisplayMarksSearchesAndPaths) {
    WorldContext().Movement.ShowPath = true;
    TCohortSoldier* u = NewSoldier(CaseCentre(10, 5));
    u->Handler->GoTo(CaseCentre(12, 6), nullptr);
    for (int i = 0; i < 400 && !AllIdle(); ++i) Turn();
    WorldContext().Movement.ShowPath = false;
    ASSERT_FALSE(FRecord.Markers.empty());
    EXPECT_EQ(FRecord.Markers[0].first, "TUnitOKOrderMvt");

    FRecord = TCohortRecord{};
    auto* path = XalNew<TPathControlerWayPathKardun>();
    path->AddPointLast(CaseCentre(10, 5), Ground());
    path->AddPointLast(CaseCentre(12, 5), Ground());
    path->ShowPath(2);
    ASSERT_EQ(FRecord.Markers.size(), 11u);
    for (auto& m : FRecord.Markers) EXPECT_EQ(m.first, "TUnitOKOrderAttaque");
    EXPECT_FLOAT_EQ(FRecord.MarkerPoints[5].x, CaseCentre(11, 5).x);
    EXPECT_FLOAT_EQ(FRecord.MarkerPoints[5].z, Ground()->GetAltitude(CaseCentre(11, 5)));
    XalFree(path);
}

// In the one-case-wide strip west of the hill, "Loose square" finds room for two rows of
// three only; the layout is made again with half the spacing, which fits, and the spacing
// comes back.
TEST_F(CohortTest, ALayoutThatDoesNotFitIsMadeAgainWithHalfTheSpacing) {
    XalNew<TFormationControler>();
    std::vector<TCohortSoldier*> units;
    for (int k = 0; k < 9; ++k) units.push_back(NewSoldier(CaseCentre(10, 5)));
    const TD3DVector point = CaseCentre(1, 10);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    for (float dx : {-544.0f, 1088.0f})
        ASSERT_FALSE(soldat->IsCasePassable(Ground()->GetCaseAt({point.x + dx, point.y, 0}), nullptr)) << dx;
    TCohortBlocks slots = Slots(2, units, point);
    ASSERT_EQ(slots.size(), 9u);
    std::vector<std::pair<int, int>> got, want;
    for (TOrderInterfaceParam* s : slots) got.push_back(Fifths(s, point));
    for (int x : {-2, 0, 2})
        for (int y : {-2, 0, 2}) want.emplace_back(x, y);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(TFormationControler::Global()->GetFormation(2)->Spacing, 4);
    for (TOrderInterfaceParam* s : slots) XalFree(s);
}

// A relative move: each unit keeps its offset from the group's centroid, no formation.
TEST_F(CohortTest, ARelativeMoveKeepsEachUnitsOffsetFromTheGroup) {
    std::vector<TCohortSoldier*> units;
    for (auto [i, j] : {std::pair{9, 5}, {11, 5}, {9, 7}, {11, 7}}) units.push_back(NewSoldier(CaseCentre(i, j)));
    TOrderInterfaceParam* block = MoveBlock(units, CaseCentre(12, 6));
    block->_Published_MouvementRelatif = true;
    THelperCohorte::Global()->GiveOrder(AsUnits(units), block, false);
    const std::pair<int, int> want[] = {{11, 5}, {13, 5}, {11, 7}, {13, 7}};
    for (size_t k = 0; k < units.size(); ++k) {
        ASSERT_TRUE(units[k]->Block) << k;
        EXPECT_LT(VecDistanceXY(units[k]->Block->GetPointPicked(), CaseCentre(want[k].first, want[k].second)), 1.0f)
            << k;
    }
}
