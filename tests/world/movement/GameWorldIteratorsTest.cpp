#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "tests/platform/TempFolder.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/movement/ScannerTree.h"
#include "world/units/Camp.h"

namespace {
class GameWorldIteratorsTest : public DuelArenaFixture {
protected:
    void SetUp() override {
        DuelArenaFixture::SetUp();
        TCamp::InitCamps();
    }
    static std::set<TunitBalise*> Result(TIterator_SelectCommon* it) {
        std::set<TunitBalise*> s;
        for (int i = 0; i < it->Count(); ++i) s.insert(it->Get(i));
        return s;
    }
};
}  // namespace

TEST_F(GameWorldIteratorsTest, CirclesSelectByFastDistanceKindAndCamp) {
    TCamp* red = TCamp::CreateNamed("Rouge", 1);
    TCamp* blue = TCamp::CreateNamed("Bleu", 2);
    const TD3DVector c = CaseCentre(8, 8);
    TDuelWalker* near = NewWalker({c.x + 300, c.y, 0});
    near->SetCamp(red);
    TDuelWalker* enemy = NewWalker({c.x - 500, c.y + 100, 0});
    enemy->SetCamp(blue);
    // In the circle's square but beyond the radius by the fast estimate (1000 + 500 > 1200).
    TDuelWalker* corner = NewWalker({c.x + 1000, c.y + 1000, 0});
    corner->SetCamp(blue);
    TDuelWalker* hidden = NewWalker({c.x, c.y - 200, 0});
    hidden->SetNotShown(true);
    TDuelWalker* gone = NewWalker({c.x, c.y + 200, 0});
    gone->Kill();

    auto* all = GameWorldIteratorAs<TIterator_SelectAllInCircle>(TGameWorldIteratorRole::AllInCircle);
    ASSERT_TRUE(all);
    all->SelectInCircle(c, 1200);
    EXPECT_EQ(Result(all), (std::set<TunitBalise*>{near, enemy}));
    auto* enemies = GameWorldIteratorAs<TIterator_SelectInCircle>(TGameWorldIteratorRole::WarriorEnnemyInCircle);
    enemies->SelectInCircleForCamp(c, red, 1200);
    EXPECT_EQ(Result(enemies), (std::set<TunitBalise*>{enemy}));
    auto* same = GameWorldIteratorAs<TIterator_SelectInCircle>(TGameWorldIteratorRole::WarriorSameCampInCircle);
    same->SelectInCircleForCamp(c, red, 5000);
    EXPECT_EQ(Result(same), (std::set<TunitBalise*>{near}));
    // A circle past the world's edge is clamped, not read beyond the grid.
    all->SelectInCircle({-5000, -5000, 0}, 3000);
    EXPECT_EQ(all->Count(), 0);
    EXPECT_GE(static_cast<TIterator_SelectInCircle*>(all)->FirstRow, 0);

    auto* inCase = GameWorldIteratorAs<TIterator_SelectWarriorEnnemyNotInvisibleInCase>(
        TGameWorldIteratorRole::WarriorEnnemyNotInvisibleInCase);
    inCase->Camp = red;
    inCase->SelectInCase(CurrentGameWorld()->GetCaseAt({c.x - 500, c.y + 100, 0}));
    EXPECT_EQ(Result(inCase), (std::set<TunitBalise*>{enemy}));
    enemy->Invisible = true;
    inCase->SelectInCase(CurrentGameWorld()->GetCaseAt({c.x - 500, c.y + 100, 0}));
    EXPECT_EQ(inCase->Count(), 0);
}

TEST_F(GameWorldIteratorsTest, FiringRangeGrowsForHighShooters) {
    THelperPorteeDeTir* h = THelperPorteeDeTir::Global();
    ASSERT_TRUE(h);
    struct TCase {
        TD3DVector A, B;
        float Range;
        bool In;
    };
    const float k = 680;
    for (const TCase& c : {
             // Up to 2 cases the 3D distance counts; beyond, the horizontal one.
             TCase{{0, 0, 0}, {2 * k - 10, 0, 300}, 2 * k, false},
             TCase{{0, 0, 0}, {2 * k - 10, 0, 300}, 2.01f * k, true},
             // 1.75 cases above with a 10-case range: 0.3 × 10 × 1.25 / 2.5 = 1.5 cases more.
             TCase{{0, 0, 0}, {11.4f * k, 0, 1.75f * k}, 10 * k, true},
             TCase{{0, 0, 0}, {11.6f * k, 0, 1.75f * k}, 10 * k, false},
             // Half a case above or less: no growth.
             TCase{{0, 0, 0}, {10.1f * k, 0, 0.5f * k}, 10 * k, false},
             // 3 cases above would give 3 cases more: the growth is held at 2.
             TCase{{0, 0, 0}, {11.9f * k, 0, 3 * k}, 10 * k, true},
             TCase{{0, 0, 0}, {12.1f * k, 0, 3 * k}, 10 * k, false},
             // 20 cases above: the growth stops at 2 cases.
             TCase{{0, 0, 0}, {11.9f * k, 0, 20 * k}, 10 * k, true},
             TCase{{0, 0, 0}, {12.1f * k, 0, 20 * k}, 10 * k, false},
         })
        EXPECT_EQ(h->IsInRange(c.A, c.B, c.Range), c.In) << c.B.x / k << " " << c.B.z / k;
}

TEST_F(GameWorldIteratorsTest, ScannerTreeLinksEveryOffsetToARingNearerAndWalksDepthFirst) {
    TScannerTreeRoot* arena = TScannerTreeRoot::Global();  // a new root takes its place
    auto* root = XalNew<TScannerTreeRoot>();
    TScannerTree::BuildTree(root, 4, 4);
    int nodes = 0, maxDepth = 0;
    TScannerTreeIterator it(root);
    for (it.Start(); !it.IsDone(); it.Next()) {
        TScannerTree* n = it.GetCurrent();
        ++nodes;
        ASSERT_EQ(root->GetNode(n->GetCaseX(), n->GetCaseY()), n);
        if (TScannerTree* f = n->GetFather()) {
            EXPECT_EQ(f->GetDistanceAuCentre(), n->GetDistanceAuCentre() - 1);
            EXPECT_LE(std::abs(f->GetCaseX() - n->GetCaseX()), 1);
            EXPECT_LE(std::abs(f->GetCaseY() - n->GetCaseY()), 1);
        }
        maxDepth = std::max(maxDepth, n->GetDistanceAuCentre());
    }
    EXPECT_EQ(nodes, 81);
    EXPECT_EQ(maxDepth, 4);
    EXPECT_EQ(root->GetNode(5, 0), nullptr);
    // Between two candidate fathers the one whose branch points nearer the node's angle wins.
    EXPECT_EQ(root->GetNode(2, 1)->GetFather(), root->GetNode(1, 1));
    EXPECT_EQ(root->GetNode(3, 0)->GetFather(), root->GetNode(2, 0));
    // Skipping the sons of the ring-1 nodes leaves the centre and ring 1 only.
    nodes = 0;
    for (it.Start(); !it.IsDone();) {
        ++nodes;
        if (it.GetCurrent()->GetDistanceAuCentre() >= 1)
            it.SkipSons();
        else
            it.Next();
    }
    EXPECT_EQ(nodes, 9);
    // A smaller grid over the same tree holds what a search from the root finds.
    root->FillGrid(3, 3);
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t y = -3; y <= 3; ++y) EXPECT_EQ(root->GetNode(x, y), root->FindNode(x, y)) << x << " " << y;
    EXPECT_EQ(root->GetNode(4, 0), nullptr);
    XalFree(root);
    WorldContext().Movement.ScannerTreeRoot = arena;  // the fixture releases it
}

// The cache file holds the whole tree: read back, every node has the father it was built with.
// A file that holds anything else is refused with its reason, and what it made goes (the leak
// checker watches).
TEST_F(GameWorldIteratorsTest, ScannerTreeCacheFileReadsBackTheTreeAndRefusesAnyOther) {
    TScannerTreeRoot* arena = TScannerTreeRoot::Global();
    // The program's saves name shared objects through this manager.
    TQDLDatabase_Save::SetSavedObjectManagerFactory(&CreateSavedObjectListManager);
    TTempFolder temp;
    const std::string file = temp.Path + "/zzGen/ScannerTreeRoot.qdl";
    auto* built = XalNew<TScannerTreeRoot>();
    TScannerTree::BuildTree(built, 3, 3);
    ASSERT_TRUE(built->SaveToFile(file));
    std::vector<std::pair<int32_t, int32_t>> fathers;
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t y = -3; y <= 3; ++y)
            if (TScannerTree* f = built->GetNode(x, y)->GetFather()) fathers.emplace_back(f->GetCaseX(), f->GetCaseY());
    XalFree(built);

    std::string why;
    TScannerTreeRoot* read = TScannerTreeRoot::LoadFromFile(file, 3, 3, why);
    ASSERT_NE(read, nullptr) << why;
    EXPECT_EQ(TScannerTreeRoot::Global(), read);
    size_t i = 0;
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t y = -3; y <= 3; ++y) {
            TScannerTree* n = read->GetNode(x, y);
            ASSERT_NE(n, nullptr) << x << " " << y;
            if (TScannerTree* f = n->GetFather()) {
                ASSERT_LT(i, fathers.size());
                EXPECT_EQ(std::make_pair(f->GetCaseX(), f->GetCaseY()), fathers[i++]) << x << " " << y;
            }
        }
    EXPECT_EQ(i, fathers.size());
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(file, text));
    XalFree(read);

    // A tree of other half-sizes, a missing file, a cut file, a node named twice, a stranger.
    const std::string cut = text.substr(0, text.size() / 2);
    std::string twice = text;
    const size_t son = twice.find("object : TScannerTree");
    ASSERT_NE(son, std::string::npos);
    const struct {
        const char* Name;
        std::string Text;
        int32_t Half;
    } cases[] = {
        {"other sizes", text, 4},
        {"cut", cut, 3},
        {"stranger", "object : TScannerTree CaseX = 1 end\n", 3},
        {"empty root", "object : TScannerTreeRoot end\n", 3},
        {"a son named twice", "object N : TScannerTree CaseX = 1 end\n"
                              "object : TScannerTreeRoot SonList = [N, N] end\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(platform::WriteWholeFile(file, c.Text));
        why.clear();
        EXPECT_EQ(TScannerTreeRoot::LoadFromFile(file, c.Half, c.Half, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    why.clear();
    EXPECT_EQ(TScannerTreeRoot::LoadFromFile(temp.Path + "/none.qdl", 3, 3, why), nullptr);
    EXPECT_EQ(why, "not readable");
    TQDLDatabase_Save::SetSavedObjectManagerFactory(nullptr);
    WorldContext().Movement.ScannerTreeRoot = arena;  // the fixture releases it
}

// The start-up makes the iterators and the firing-range helper once for every match of the run: a
// map's end leaves them to the next match (a save loaded, the map played again), and only their
// own row at the program's end frees them.
TEST(GameWorldIteratorsLife, AMapsEndKeepsThemForTheNextMatch) {
    TModuleStepRegistry registry;
    RegisterWorldSteps(registry);
    auto* module = XalNew<TXalCluster>();
    auto run = [&](const char* name) {
        const TModuleStepRegistry::TBinding* b = registry.Find(name);
        ASSERT_NE(b, nullptr) << name;
        b->Run(*module);
    };
    run("the spatial iterators");
    TIterator_SelectCommon* same = GameWorldIterator(TGameWorldIteratorRole::WarriorSameCampInCircle);
    THelperPorteeDeTir* range = THelperPorteeDeTir::Global();
    ASSERT_TRUE(same);
    ASSERT_TRUE(range);
    run("release the path controller, scanner tree, helpers and game world");
    EXPECT_EQ(GameWorldIterator(TGameWorldIteratorRole::WarriorSameCampInCircle), same);
    EXPECT_EQ(THelperPorteeDeTir::Global(), range);
    run("release the spatial iterators and the firing-range helper");
    for (int role = 0; role < int(std::size(WorldContext().Movement.Iterators)); ++role)
        EXPECT_EQ(WorldContext().Movement.Iterators[role], nullptr) << role;
    EXPECT_EQ(THelperPorteeDeTir::Global(), nullptr);
    XalFree(module);
}
