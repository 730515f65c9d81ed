/*
 * Checks camps with their friendships, alliances, colours and perception trees, then the lists
 * that hold units, and last the splitting of a text item. Camps are numbered as they are made, and
 * that number decides whether they have a row in the friendship and alliance tables. The colour
 * pool, the AI option and the camp numbering are global, so what one object does shows through
 * another. Killing a unit takes it out of its lists at once, while its memory goes only in later
 * collector steps; the fixture therefore sets the collector up before a test and steps it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "foundation/memory/XalGC.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "world/WorldClasses.h"
#include "world/mobiles/MobilePosition.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

class CampTest : public ::testing::Test {
protected:
    // The tests rely on this fresh start: several expect the first camp they make to have number
    // 0.
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        TCamp::InitCamps();
    }
    void TearDown() override {
        // Killed objects are freed over several steps, so these must run while the collector
        // singletons still exist.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
};

TEST_F(CampTest, FriendsShareANonZeroTeamAndTheNeutralCampIsEveryonesFriend) {
    auto* a = TCamp::CreateNamed("A", 0);
    auto* b = TCamp::CreateNamed("B", 0);
    auto* n = TCamp::CreateNamed<TCampNeutre>("Neutre", 0);
    EXPECT_EQ(a->GetNumero(), 0);
    EXPECT_EQ(b->GetNumero(), 1);
    struct Case {
        int TeamA, TeamB;
        bool Friends;
    };
    // Team 0 means no team: two camps in it are not friends, while two in team 3 are.
    for (const Case& c : {Case{0, 0, false}, Case{3, 3, true}, Case{3, 4, false}, Case{0, 3, false}}) {
        a->SetTeamNumber(c.TeamA);
        b->SetTeamNumber(c.TeamB);
        EXPECT_EQ(TCamp::AreFriends(a, b), c.Friends) << c.TeamA << " " << c.TeamB;
        EXPECT_EQ(TCamp::AreFriends(b, a), c.Friends);
    }
    a->SetTeamNumber(0);
    EXPECT_TRUE(TCamp::AreFriends(a, a));  // itself, even in team 0
    // The null entry shows that the neutral camp is a friend even of no camp, whichever side it is
    // on. Alliance differs: with null it is false.
    for (TCamp* c : {a, b, static_cast<TCamp*>(nullptr)}) {
        EXPECT_TRUE(TCamp::AreFriends(n, c));
        EXPECT_TRUE(TCamp::AreFriends(c, n));
    }

    EXPECT_TRUE(TCamp::AreAllied(a, a));
    EXPECT_FALSE(TCamp::AreAllied(a, b));
    EXPECT_FALSE(TCamp::AreAllied(a, nullptr));
    // An alliance goes one way: a now counts b as allied, but b does not count a until it is set
    // from that side too.
    TCamp::SetAllied(a, b, true);
    EXPECT_TRUE(TCamp::AreAllied(a, b));
    EXPECT_FALSE(TCamp::AreAllied(b, a));

    // The AI option makes every pair friends.
    auto* option = XalNew<TOptionIA>();
    EXPECT_EQ(GetOptionIA(), option);
    option->ModeAllFriend = true;
    EXPECT_TRUE(TCamp::AreFriends(a, b));
    XalFree(option);
    EXPECT_FALSE(TCamp::AreFriends(a, b));
    for (TCamp* c : {a, b, static_cast<TCamp*>(n)}) XalFree(c);
}

TEST_F(CampTest, AReleasedCampLeavesItsNumberUnusedAndCampsBeyondTheTablesAreNobodysFriend) {
    // One camp more than the tables hold: numbers start at 0, so the camp at index kMaxCamps is
    // the first without a row.
    TCamp* camps[kMaxCamps + 1];
    for (int i = 0; i <= kMaxCamps; ++i) camps[i] = TCamp::CreateNamed("C" + std::to_string(i), 0);
    EXPECT_EQ(TCamp::GetCampByNumero(7), camps[7]);
    XalFree(camps[7]);
    EXPECT_EQ(TCamp::GetCampByNumero(7), nullptr);
    auto* late = TCamp::CreateNamed("Late", 0);
    EXPECT_NE(late->GetNumero(), 7);
    EXPECT_NE(late->GetNumero(), camps[8]->GetNumero());
    // The 52nd camp has no row: it is refused as a friend, never read outside the tables.
    camps[kMaxCamps]->SetTeamNumber(5);
    // Both camps are put in team 5, which would make them friends if they both had rows; the
    // refusal can come only from the missing row. The same camp is not even allied with itself, as
    // a camp with a row is.
    camps[0]->SetTeamNumber(5);
    EXPECT_FALSE(TCamp::AreFriends(camps[0], camps[kMaxCamps]));
    EXPECT_FALSE(TCamp::AreAllied(camps[kMaxCamps], camps[kMaxCamps]));
    for (int i = 0; i <= kMaxCamps; ++i)
        if (i != 7) XalFree(camps[i]);
    XalFree(late);
}

TEST_F(CampTest, ColoursAreTakenFromThePoolAndGivenBackByReleasedCamps) {
    auto* pool = XalNew<TColorManager>();
    SetColorManager(pool);
    // Zero is the answer for no colour left, so it can't be told apart from a pooled colour of
    // value 0.
    EXPECT_EQ(pool->TakeRandomColor(), 0u);  // empty pool
    pool->AddFreeColor(0xFFFF0000u);
    pool->AddFreeColor(0xFF00FF00u);
    // The draw order is random, so the two colours are compared as a set.
    std::set<uint32_t> taken{pool->TakeRandomColor(), pool->TakeRandomColor()};
    EXPECT_EQ(taken, (std::set<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));
    EXPECT_EQ(pool->TakeRandomColor(), 0u);
    // The camp is given its colour directly, not through the pool, yet freeing it adds that colour
    // to the free ones: the count goes from 0 to 1.
    auto* camp = TCamp::CreateNamed("Rouge", 0xFFFF0000u);
    XalFree(camp);
    EXPECT_EQ(pool->CountFree(), 1);
    EXPECT_EQ(pool->TakeRandomColor(), 0xFFFF0000u);
    XalFree(pool);
    EXPECT_EQ(GetColorManager(), nullptr);
}

TEST_F(CampTest, TheShippedColourPoolAndACampLoadFromData) {
    platform::TScopedDialogs dialogs;
    // Classes are registered before the loads because the data texts name them, as in "object Bleu
    // : TCamp".
    RegisterDataLanguageClasses();
    RegisterWorldClasses();
    // The game's fog-of-war handler derives from it; the base stands in here.
    RegisterClassArray({TQuadTreeEventHandler::StaticClass()});
    // The parser is global and is not freed here, so one that already exists is kept.
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TTempFolder t;
    const std::string root = t.Path + "/Kardun/";
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(source) + "/data/Kardun/DataLight/GlobalParam/ColorManager.qdl", text));
    // The shipped file is copied under a temporary root with the same relative path, which the
    // directory manager on that root then resolves. The folders must exist before the file is
    // written.
    platform::CreateFolders(root + "DataLight/GlobalParam");
    ASSERT_TRUE(platform::WriteWholeFile(root + "DataLight/GlobalParam/ColorManager.qdl", text));
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);

    TColorManager* pool = LoadColorManager("DataLight\\GlobalParam\\ColorManager.qdl");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(GetColorManager(), pool);
    EXPECT_EQ(pool->CountFree(), 8);
    EXPECT_EQ(pool->TakeRandomColor() >> 24, 0xFFu);  // opaque

    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText("object Bleu : TCamp Nom = 'Bleu' MiniMapColor = $FF2040D0 TeamNumber = 2\n"
                            "  DelaiVisionQuadTree = 7\n"
                            "  VisionQuadTree_QuadTreeEventHandler = object : TQuadTreeEventHandler end end\n",
                            instance, &message))
        << message;
    // Loading goes in stages: the text makes the objects, their references are resolved, and only
    // then are they told that they are loaded.
    instance->ResolveReferences();
    instance->SendLoadNotifications();
    auto* camp = dynamic_cast<TCamp*>(db->FindObject("Bleu"));
    ASSERT_NE(camp, nullptr);
    EXPECT_TRUE(camp->IsLoadedFromData());
    EXPECT_EQ(camp->GetNumero(), 0);  // numbered once loaded
    EXPECT_EQ(camp->GetColor(), 0xFF2040D0u);
    EXPECT_EQ(camp->GetTeamNumber(), 2);
    EXPECT_EQ(camp->DelaiVisionQuadTree, 7);
    // Loaded camps have their perception trees; the vision tree took the handler.
    ASSERT_NE(camp->GetVisionQuadTree(), nullptr);
    EXPECT_EQ(camp->GetVisionQuadTree()->GetEventHandler(), camp->GetVisionHandler());
    ASSERT_NE(camp->GetCombatQuadTree(), nullptr);
    camp->GetVisionQuadTree()->Mark(3, 4);
    camp->GetCombatQuadTree()->Mark(40, 40);  // 16 cases a cell
    // A mark counts only when it is later than the given time, so -1 also accepts a mark made at
    // time 0. In the combat tree, 40, 47 and 33 divided by 16 all give 2, so the mark at (40, 40)
    // is found from (47, 33).
    EXPECT_TRUE(camp->GetVisionQuadTree()->IsMarkedSince(3, 4, -1));
    EXPECT_TRUE(camp->GetCombatQuadTree()->IsMarkedSince(47, 33, -1));
    // This empties the cells but keeps the trees, which can still be asked afterwards.
    TCamp::ClearAllCampQuadTrees();
    EXPECT_FALSE(camp->GetVisionQuadTree()->IsMarkedSince(3, 4, -1));
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    XalFree(camp);
    XalFree(instance);
    XalFree(db);
    XalFree(dm);
}

class FormationListTest : public CampTest {
protected:
    TunitBalise* NewUnit(const TD3DVector& p) {
        auto* u = XalNew<TunitBalise>();
        u->SetMobilePosition(TMobilePosition::CreateAt<TMobilePosition3DIndependant>(u, p));
        return u;
    }
    static void KillUnit(TunitBalise* u) { u->Kill(); }
};

TEST_F(FormationListTest, ListsLoseKilledUnitsAndAnswerNearestRandomAndCentre) {
    auto* list = XalNew<TFormationList>();
    EXPECT_EQ(list->GetRandomUnit(), nullptr);
    EXPECT_EQ(list->GetNearestUnit({0, 0, 0}), nullptr);
    TunitBalise* a = NewUnit({0, 0, 0});
    TunitBalise* b = NewUnit({100, 0, 0});
    TunitBalise* c = NewUnit({100, 0, 50});  // as near as b horizontally: b, met first, wins
    list->AddLast(a);
    list->AddLast(b);
    list->AddLast(c);
    // Both b and c lie 10 away in X and in Y; c's height of 50 doesn't count here. It does count
    // in the centre below, whose z is 50 / 3.
    EXPECT_EQ(list->GetNearestUnit({90, 10, 0}), b);
    TD3DVector centre;
    list->GetBarycentre(centre);
    EXPECT_FLOAT_EQ(centre.x, 200.0f / 3);
    EXPECT_FLOAT_EQ(centre.z, 50.0f / 3);
    // A fixed seed repeats the same draws on each run, and 60 draws are ample to meet three units.
    XalRandomize(1);
    std::set<TunitBalise*> drawn;
    for (int i = 0; i < 60; ++i) drawn.insert(list->GetRandomUnit());
    EXPECT_EQ(drawn, (std::set<TunitBalise*>{a, b, c}));

    KillUnit(b);
    // No collector step has run yet: the kill itself took b out, and c is now the nearest.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetNearestUnit({90, 10, 0}), c);
    // The list goes before the units it still holds, so the two kills that follow must cope with a
    // list that is already dead.
    list->Kill();
    KillUnit(a);
    KillUnit(c);
}

TEST_F(FormationListTest, AOneUnitReferenceReadsNilOnceItsUnitDies) {
    auto* ref = XalNew<TFormationList_OneUnitBalise>();
    TunitBalise* a = NewUnit({0, 0, 0});
    TunitBalise* b = NewUnit({1, 0, 0});
    ref->SetUnitBalise(a);
    ref->SetUnitBalise(a);  // the same unit: nothing added
    EXPECT_EQ(ref->Count(), 1);
    EXPECT_EQ(ref->GetUnitBalise(), a);
    // A new unit replaces the old one instead of joining it, so the count stays at 1.
    ref->SetUnitBalise(b);
    EXPECT_EQ(ref->Count(), 1);
    EXPECT_EQ(ref->GetUnitBalise(), b);
    ref->SetUnitBalise(nullptr);
    EXPECT_EQ(ref->GetUnitBalise(), nullptr);
    EXPECT_EQ(ref->Count(), 0);

    ref->SetUnitBalise(a);
    KillUnit(a);
    EXPECT_EQ(ref->GetUnitBalise(), nullptr);
    // Reading again after the memory is freed shows that the null answer doesn't depend on looking
    // at the dead unit. The reference can then take another unit.
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();  // a's memory is gone now
    EXPECT_EQ(ref->GetUnitBalise(), nullptr);
    ref->SetUnitBalise(b);
    EXPECT_EQ(ref->GetUnitBalise(), b);
    ref->Kill();
    KillUnit(b);
}

// Later colons stay in the value, so "Vitesse:12:5" gives "12:5". Without a colon, both getters
// return an error text instead of an empty one.
TEST(TextItem, SplitsAtTheFirstColon) {
    auto* t = XalNew<TTextItem>();
    t->Text = "Vitesse:12:5";
    EXPECT_EQ(t->GetPropertyName(), "Vitesse");
    EXPECT_EQ(t->GetPropertyValue(), "12:5");
    t->Text = "sans";
    EXPECT_EQ(t->GetPropertyName(), "### Erreur: nom de propriete non trouvé ! ###");
    EXPECT_EQ(t->GetPropertyValue(), "### Erreur: valeur de propriete non trouvé ! ###");
    XalFree(t);
}

}  // namespace
