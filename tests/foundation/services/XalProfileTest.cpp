/*
 * Checks the profiler from single measurements up to the analyser's ranking of the worst profiles.
 * A hand-driven tick counter and turn number make the durations exact. Measured sections add hits
 * and ticks to a profile, EndTour closes them into a per-turn duration, and WriteHistory stores
 * values from which the analyser takes each profile's worst one. The lists, the analyser and the
 * import hooks are shared by the whole process, so the fixture sets them up before each test and
 * releases profiles, categories and hooks in that order afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/containers/XalAnneau.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/DicoProfile.h"
#include "foundation/services/ListProfile.h"
#include "foundation/services/ProfileAnalysor.h"
#include "foundation/services/XalProfile.h"
#include "foundation/services/XalProfileCategorie.h"

namespace {

// A counter the test advances by hand: 10 ticks per microsecond, so 10,000 ticks = 1 ms.
int64_t gNow = 0;
int64_t FakeCounter() { return gNow; }
int32_t gTurn = 0;
bool gHasController = false;
// Writes the turn in both cases; only the return value tells a missing task controller from turn
// 0.
bool FakeTurn(int32_t& t) {
    t = gTurn;
    return gHasController;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000;
        gTurn = 0;
        gHasController = false;
        SetProfileCounter(&FakeCounter, 10.0);
        FoundationImports().ProfileTurn = &FakeTurn;
        InitProfileCategories();
    }
    void TearDown() override {
        // The profiles go first, while the categories and lists they joined still exist. Made must
        // hold live profiles only, so a test that frees or kills one itself also has to erase it
        // from Made, or it would be released twice.
        for (TXalProfile* p : Made) XalFree(p);
        DoneProfileCategories();
        SetProfileCounter(nullptr, 0);
        FoundationImports().ProfileTurn = nullptr;
    }
    // Made takes over the release of the new profile. The template argument selects the profile
    // class, and the parent influences the category of a plain profile.
    template <class T = TXalProfile> T* Make(const char* name, TXalProfile* parent = nullptr) {
        T* p = XalNew<T>(name, parent);
        Made.push_back(p);
        return p;
    }
    // One measured section of `ticks` ticks.
    static void Measure(TXalProfile* p, int64_t ticks) {
        TXalProfile::Start(p);
        gNow += ticks;
        TXalProfile::Stop(p);
    }
    std::vector<TXalProfile*> Made;
};

}  // namespace

TEST_F(ProfilerTest, ProfilesLandInTheListOfTheirCategory) {
    TXalProfile* top = Make("Top");
    TXalProfile* nested = Make("Nested", top);
    TXalProfile* order = Make<TXalProfileOrder>("Ordre");
    TXalProfile* always = Make<TXalProfileAlways>("Toujours");
    TXalProfile* tour = Make<TXalProfileTour>("Tour");
    TXalProfile* cluster = Make<TXalProfileCluster>("Cluster");

    // A null List means that no sorted or always list is checked for that profile, only its
    // category and whether it is in the list of all. A plain profile changes from "GalSansPere" to
    // "Gal" once it has a parent, while the cluster shares the first category but stays out of the
    // list of all.
    struct TCase { TXalProfile* P; const char* Categorie; bool InAll; TListProfile* List; };
    const TCase cases[] = {
        {top, "GalSansPere", true, ProfileListSorted(0)},
        {nested, "Gal", true, ProfileListSorted(1)},
        {order, "Order", true, ProfileListSorted(2)},
        {always, "Always", true, ProfileListAlways()},
        {tour, "Always", false, nullptr},
        {cluster, "GalSansPere", false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.P->GetNomProfile());
        EXPECT_EQ(c.P->GetCategorie(), c.Categorie);
        EXPECT_EQ(ProfileListAll()->IndexOf(c.P) >= 0, c.InAll);
        if (c.List) {
            EXPECT_GE(c.List->IndexOf(c.P), 0);
        }
        EXPECT_NE(FindProfileCategorie(c.Categorie), nullptr);
        EXPECT_TRUE(c.P->IsProfile());
    }
    // The turn profile carries the "Always" category without joining the always list, so the
    // category name alone does not prove membership.
    EXPECT_EQ(ProfileListAlways()->IndexOf(tour), -1);
    EXPECT_FALSE(always->KeepsTotal());
    EXPECT_TRUE(top->KeepsTotal());

    ASSERT_EQ(ProfileMegaCategories().size(), 9u);
    EXPECT_EQ(ProfileMegaCategories()[0]->GetShortName(), "Importants");
    EXPECT_EQ(FindProfileCategorie("OrderPattern")->GetCode(), "G2");
    EXPECT_EQ(FindProfileCategorie("QMR3")->GetMegaCategorie()->GetName(), "H_QMRTests3");
    EXPECT_EQ(ProfileIndent(0), "");
    EXPECT_EQ(ProfileIndent(3), "...");
    // A deep indent must come out at full length, one character per level, with no upper limit at
    // 150.
    EXPECT_EQ(ProfileIndent(150).size(), 150u);

    // Released profiles leave every list they joined.
    const size_t before = size_t(ProfileListAll()->Count());
    XalFree(top);
    // top was made first, so it is the front entry; left in place, teardown would free it a second
    // time.
    Made.erase(Made.begin());
    EXPECT_EQ(size_t(ProfileListAll()->Count()), before - 1);
    EXPECT_EQ(ProfileListSorted(0)->IndexOf(top), -1);

    // A killed profile stays readable in its lists until the kill collector releases it.
    order->Kill();
    // After Kill the collector does the releasing, so teardown must no longer know this profile.
    Made.erase(std::find(Made.begin(), Made.end(), order));
    EXPECT_TRUE(order->IsXalDead());
    EXPECT_GE(ProfileListSorted(2)->IndexOf(order), 0);
    XalGC_ForKillObjectInstance()->Step();
    XalGC_ForKillObjectInstance()->Step();
    // order is only an address to look up from here on; the object itself has been released and
    // must not be read.
    EXPECT_EQ(ProfileListSorted(2)->IndexOf(order), -1);
    EXPECT_EQ(ProfileListAll()->IndexOf(order), -1);
}

TEST_F(ProfilerTest, StartStopCountsHitsAndTicks) {
    // Null is accepted by both calls, so code with an optional profile needs no check around its
    // measured section.
    TXalProfile::Start(nullptr);
    TXalProfile::Stop(nullptr);

    TXalProfile* p = Make("Calc");
    // 250 and 750 ticks add up to 1000 over two hits, which shows that Stop accumulates instead of
    // overwriting.
    Measure(p, 250);
    Measure(p, 750);
    EXPECT_EQ(p->GetNbHit(), 2);
    EXPECT_EQ(p->GetTotalTicks(), 1000);
    EXPECT_FALSE(p->IsRunning());

    // A counter that does not move past the start stamp counts a hit and adds nothing.
    TXalProfile::Start(p);
    EXPECT_TRUE(p->IsRunning());
    // The section would measure -5 ticks; adding that would lower the total to 995.
    gNow -= 5;
    TXalProfile::Stop(p);
    EXPECT_EQ(p->GetNbHit(), 3);
    EXPECT_EQ(p->GetTotalTicks(), 1000);
}

TEST_F(ProfilerTest, EndTourGivesPerTurnAndTotalDurations) {
    TXalProfile* p = Make("Gal");
    TXalProfileAlways* a = Make<TXalProfileAlways>("Affich");

    // -1 means that no average is available. It needs both a controller and a turn above 0, since
    // the turn number is the divisor.
    EXPECT_EQ(p->GetDureeMoyenneParTourEnMs(), -1);  // no task controller
    gHasController = true;
    EXPECT_EQ(p->GetDureeMoyenneParTourEnMs(), -1);  // turn 0

    // Turn 1: 20,000 ticks = 2 ms in two hits.
    Measure(p, 15000);
    Measure(p, 5000);
    Measure(a, 30000);
    // The per-turn getters report the turn closed by the latest EndTour, so it has to run after
    // the measurements and before the checks.
    p->EndTour();
    a->EndTour();
    gTurn = 1;
    EXPECT_FLOAT_EQ(p->GetDureeTourEnMs(), 2.0f);
    EXPECT_EQ(p->GetNbHitTour(), 2);
    EXPECT_FLOAT_EQ(p->GetTotalDureeTourEnMs(), 2.0f);
    EXPECT_FLOAT_EQ(p->GetLastNonZeroTurnMs(), 2.0f);
    EXPECT_FLOAT_EQ(a->GetDureeTourEnMs(), 3.0f);
    EXPECT_FLOAT_EQ(a->GetTotalDureeTourEnMs(), 0.0f);  // always-measured profiles keep no total
    // The whole duration is kept even though the total per turn is not: 30,000 ticks at 10,000 per
    // millisecond give 3 ms.
    EXPECT_FLOAT_EQ(a->GetTotalDuree(), 3.0f);

    // Turn 2: nothing measured; the last non-zero turn is kept.
    p->EndTour();
    gTurn = 2;
    EXPECT_FLOAT_EQ(p->GetDureeTourEnMs(), 0.0f);
    EXPECT_EQ(p->GetNbHitTour(), 0);
    EXPECT_FLOAT_EQ(p->GetLastNonZeroTurnMs(), 2.0f);
    // The total of 2 ms divided by turn number 2 gives 1 ms, so an idle turn still lowers the
    // average.
    EXPECT_FLOAT_EQ(p->GetDureeMoyenneParTourEnMs(), 1.0f);

    // The same values through the published properties.
    EXPECT_FLOAT_EQ(float(GetFloatProp(p, "Total_DureeTourEnMs")), 2.0f);
    EXPECT_EQ(GetOrdProp(p, "NbHit"), 2);
    EXPECT_EQ(GetStrProp(p, "NomProfile"), "Gal");
    EXPECT_EQ(GetStrProp(p, "Z_ALigneSep"), "---------------------------------");
    // NbHit is published for reading only, so a write through the property layer throws instead of
    // changing the count.
    EXPECT_THROW(SetOrdProp(p, "NbHit", 5), EXalClassError);
}

TEST_F(ProfilerTest, HistoryPropertiesAndSwitch) {
    TXalProfile* p = Make("Hist");
    // Without a history all three figures answer -1.
    EXPECT_EQ(p->GetHistoryMax(), -1);
    EXPECT_EQ(p->GetHistoryMin(), -1);
    EXPECT_EQ(p->GetHistoryMoyenne(), -1);

    SetOrdProp(p, "Z_UseHistory", 1);
    ASSERT_NE(p->GetHistory(), nullptr);
    EXPECT_EQ(p->GetHistory()->GetSize(), 3000);
    EXPECT_EQ(ProfileAnalysor()->GetProfileListWithHistory()->IndexOf(p), 0);
    // A fresh history holds -1 in its 3000 entries. The maximum and the mean then read 0, while
    // the minimum still reads -1, so the three do not agree on how to show "no value yet".
    EXPECT_EQ(p->GetHistoryMax(), 0);
    EXPECT_EQ(p->GetHistoryMin(), -1);
    EXPECT_EQ(p->GetHistoryMoyenne(), 0);

    p->WriteHistory(2);
    p->WriteHistory(4);
    // Entries not yet written are left out: the minimum is 2 and not -1, and the mean is (2 + 4) /
    // 2 = 3 and not a sum spread over 3000 entries.
    EXPECT_EQ(p->GetHistoryMax(), 4);
    EXPECT_EQ(p->GetHistoryMin(), 2);
    EXPECT_EQ(p->GetHistoryMoyenne(), 3);

    p->SetUseHistory(true);  // no change: still one entry, values kept
    EXPECT_EQ(ProfileAnalysor()->GetProfileListWithHistory()->Count(), 1);
    EXPECT_EQ(p->GetHistoryMax(), 4);
    p->SetUseHistory(false);
    EXPECT_EQ(p->GetHistory(), nullptr);
    EXPECT_EQ(ProfileAnalysor()->GetProfileListWithHistory()->Count(), 0);

    // The analyser's triggers read false and switch every registered profile.
    TXalProfile* q = Make("Autre");
    SetOrdProp(ProfileAnalysor(), "ZZ_HistoryAll", 1);
    EXPECT_TRUE(p->GetUseHistory());
    EXPECT_TRUE(q->GetUseHistory());
    EXPECT_EQ(GetOrdProp(ProfileAnalysor(), "ZZ_HistoryAll"), 0);
    SetOrdProp(ProfileAnalysor(), "ZZ_HistoryNone", 1);
    EXPECT_FALSE(p->GetUseHistory());
    EXPECT_FALSE(q->GetUseHistory());
}

TEST_F(ProfilerTest, WorstListKeepsTheTwentyWorstInDescendingOrder) {
    // Stand-in turns: each profile records its per-turn durations in its history.
    std::vector<TXalProfile*> ps;
    // 25 candidates for 20 places, so the ranking has to leave some out.
    for (int i = 0; i < 25; ++i) {
        TXalProfile* p = Make(("P" + std::to_string(i)).c_str());
        p->SetUseHistory(true);
        ps.push_back(p);
    }
    for (int turn = 0; turn < 3; ++turn) {
        // Profile i takes (i % 7 + 1) * (turn + 1) ms, for example 7 * 3 = 21 ms for i = 6 in the
        // third turn. The modulo also produces many equal values.
        for (int i = 0; i < 25; ++i) Measure(ps[size_t(i)], int64_t(10000) * (i % 7 + 1) * (turn + 1));
        for (TXalProfile* p : ps) {
            // The turn must be closed first, as the value written to the history is the duration
            // of the turn just ended.
            p->EndTour();
            p->WriteHistory(p->GetDureeTourEnMs());
        }
    }
    Make("NoHistory");  // never considered
    TXalProfile* idle = Make("Idle");
    idle->SetUseHistory(true);  // history all -1: max 0, skipped

    // Writing the property is what builds the ranking; the later direct call to MonitorPlusLongs
    // does the same work.
    SetOrdProp(ProfileAnalysor(), "Monitor_PlusLongs", 1);
    TProfileAnalysor* a = ProfileAnalysor();
    ASSERT_EQ(a->WorstCount(), 20);
    for (int i = 1; i < 20; ++i) EXPECT_GE(a->GetWorst(i - 1)->GetPire(), a->GetWorst(i)->GetPire());
    EXPECT_FLOAT_EQ(a->GetWorst(0)->GetPire(), 21.0f);  // i % 7 == 6, third turn
    for (int i = 0; i < 20; ++i) EXPECT_NE(a->GetWorst(i)->GetProfile(), idle);

    // Rebuilding starts from an empty list.
    a->MonitorPlusLongs();
    EXPECT_EQ(a->WorstCount(), 20);
}

TEST_F(ProfilerTest, WorstListTiesGoAfterEqualValuesAndAreNotLost) {
    struct TCase { std::vector<float> Values; std::vector<float> Expected; };
    const TCase cases[] = {
        // equal to the last entry: appended, not dropped
        {{5, 3, 3}, {5, 3, 3}},
        // equal to a middle entry: after it, before smaller ones
        {{5, 4, 3, 4}, {5, 4, 4, 3}},
        // bigger than all: first
        {{2, 1, 9}, {9, 2, 1}},
    };
    for (const TCase& c : cases) {
        std::vector<TXalProfile*> ps;
        for (size_t i = 0; i < c.Values.size(); ++i) {
            TXalProfile* p = Make(("T" + std::to_string(i)).c_str());
            p->SetUseHistory(true);
            // With a single value in its history, a profile's maximum is that value, so GetPire
            // can be compared with it exactly.
            p->WriteHistory(c.Values[i]);
            ps.push_back(p);
        }
        ProfileAnalysor()->MonitorPlusLongs();
        TProfileAnalysor* a = ProfileAnalysor();
        ASSERT_EQ(size_t(a->WorstCount()), c.Expected.size());
        for (size_t i = 0; i < c.Expected.size(); ++i) EXPECT_EQ(a->GetWorst(int(i))->GetPire(), c.Expected[i]);
        // Among equal values the earlier profile stays first.
        for (int i = 1; i < a->WorstCount(); ++i)
            if (a->GetWorst(i - 1)->GetPire() == a->GetWorst(i)->GetPire()) {
                // std::find turns each profile into its position in ps, which follows the order of
                // creation, so a smaller iterator means the earlier profile.
                EXPECT_LT(std::find(ps.begin(), ps.end(), a->GetWorst(i - 1)->GetProfile()),
                          std::find(ps.begin(), ps.end(), a->GetWorst(i)->GetProfile()));
            }
        // The profiles live on in Made until teardown. Switching their history off takes them out
        // of the analyser's list, or they would compete in the next case.
        for (TXalProfile* p : ps) p->SetUseHistory(false);
    }

    // With 20 entries, a value equal to the last one is not added; a bigger one replaces it.
    std::vector<TXalProfile*> ps;
    for (int i = 0; i < 22; ++i) {
        TXalProfile* p = Make(("F" + std::to_string(i)).c_str());
        p->SetUseHistory(true);
        // The first twenty values run from 100 down to 81 and fill the list. ps[20] ties with the
        // last value, 81, and stays out; ps[21] with 81.5 pushes out ps[19] and lands in last
        // place, below 82.
        p->WriteHistory(i < 20 ? float(100 - i) : (i == 20 ? 81.0f : 81.5f));
        ps.push_back(p);
    }
    TProfileAnalysor* a = ProfileAnalysor();
    a->MonitorPlusLongs();
    ASSERT_EQ(a->WorstCount(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_NE(a->GetWorst(i)->GetProfile(), ps[20]);
    EXPECT_EQ(a->GetWorst(19)->GetProfile(), ps[21]);
    EXPECT_EQ(a->GetWorst(19)->GetPire(), 81.5f);

    // A released profile leaves the worst list at once.
    XalFree(ps[0]);
    // Only the stored address is compared here, which is all that may be used once the profile is
    // freed.
    Made.erase(std::find(Made.begin(), Made.end(), ps[0]));
    EXPECT_EQ(a->WorstCount(), 19);
    // ps[0] held the first place with 100, so the entries behind it move up and 99 leads.
    EXPECT_EQ(a->GetWorst(0)->GetPire(), 99.0f);
}

namespace {
// A layer that returns whatever pointers the test puts in. It owns neither of them: the profile
// belongs to Made, and the test frees the list.
struct TStandInLayer : IIProfiledLayer {
    TXalProfile* Own = nullptr;
    TListProfile* List = nullptr;
    TXalProfile* GetLayerProfile() override { return Own; }
    TListProfile* GetLayerProfileList() override { return List; }
};
}  // namespace

TEST_F(ProfilerTest, ListsGatherSortedOrAsTheyStand) {
    TListProfile* sorted = XalNew<TListProfile>();
    TListProfile* nosort = XalNew<TListProfileNoSort>();
    EXPECT_GE(ProfileListOfLists()->GetCount(), 17);
    // A list enters the list of lists when it is constructed and leaves it when released, as the
    // last check of this test confirms.
    EXPECT_GE(ProfileListOfLists()->IndexOf(sorted), 0);

    TXalProfile* b = Make("b");
    TXalProfile* B = Make("B");
    TXalProfile* a = Make("a");
    for (TXalProfile* p : {b, B, a}) {
        sorted->Add(p);
        nosort->Add(p);
    }
    TListProfile* into = XalNew<TListProfile>();
    sorted->Gather(into);
    nosort->Gather(into);
    ASSERT_EQ(into->Count(), 6);
    // The first three come from the sorted list and the last three from the unsorted one in order
    // of insertion. The target keeps them as they arrive: it neither sorts them again nor drops
    // the repeated profiles.
    const TXalProfile* expected[] = {B, a, b, b, B, a};  // byte order: upper case first
    for (int i = 0; i < 6; ++i) EXPECT_EQ(into->GetItem(i), expected[i]);

    TStandInLayer layer;
    layer.Own = Make<TXalProfileAlways>("Layer");
    layer.List = nosort;
    TListProfile_Calque* layers = ProfileListLayers();
    layers->AddLayer(&layer);
    TListProfile* into2 = XalNew<TListProfile>();
    layers->Gather(into2);
    // The layer's own profile comes first, followed by the three of its list, which makes four.
    EXPECT_EQ(into2->Count(), 4);
    EXPECT_EQ(into2->GetItem(0), layer.Own);
    // layer lives on the stack while the list of layers is process-wide, so it has to be taken out
    // before the test returns.
    layers->RemoveLayer(&layer);

    // Releasing a list leaves its profiles alive; Made still owns them and frees them in teardown.
    for (TListProfile* l : {sorted, nosort, into, into2}) XalFree(l);
    EXPECT_EQ(ProfileListOfLists()->IndexOf(sorted), -1);
}

TEST_F(ProfilerTest, TaskProfilesAndTheInspectorEntry) {
    CreateTaskProfiles();
    // The order must match the values of TTaskProfileSlot, because the loop uses the same index
    // for both.
    const char* names[] = {"VeryFast", "Non pausable", "Reseau", "Prior", "System",
                           "Idle", "Affich", "Tour", "TourInfo", "Autre"};
    for (int i = 0; i < int(TTaskProfileSlot::Count); ++i) {
        TXalProfile* p = GetTaskProfile(TTaskProfileSlot(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetNomProfile(), names[i]);
        EXPECT_TRUE(IsXalInstanceOf(p, TXalProfileAlways::StaticClass()));
    }
    EXPECT_EQ(GetTaskProfile(TTaskProfileSlot::Tour)->GetClassType(), TXalProfileTour::StaticClass());
    EXPECT_EQ(ProfileListAlways()->Count(), 9);  // every one but the turn profile
    TXalProfile* first = GetTaskProfile(TTaskProfileSlot::VeryFast);
    CreateTaskProfiles();  // slots already filled: nothing new
    EXPECT_EQ(GetTaskProfile(TTaskProfileSlot::VeryFast), first);
    // These profiles were not created through Make, so teardown would not free them; this call
    // empties the slots and takes the profiles out of the always list.
    ReleaseTaskProfiles();
    EXPECT_EQ(GetTaskProfile(TTaskProfileSlot::Tour), nullptr);
    EXPECT_EQ(ProfileListAlways()->Count(), 0);

    // Static storage lets the hook below write to both variables without capturing anything.
    static std::string registered;
    static TSuperXalObject* who = nullptr;
    FoundationImports().QDLRegisterHook = [](TSuperXalObject* o, const std::string& n, void*) { who = o; registered = n; };
    TDicoProfile* d = XalNew<TDicoProfile>();
    // The hook can be removed at once because the entry registers itself while it is being
    // constructed.
    FoundationImports().QDLRegisterHook = nullptr;
    EXPECT_EQ(who, d);
    EXPECT_EQ(registered, "@Profile/DICOPROFILE/dicoProfile");
    EXPECT_EQ(GetOrdProp(d, "FigeResultat"), 0);
    XalFree(d);
}
