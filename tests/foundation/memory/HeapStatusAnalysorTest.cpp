/*
 * Checks two ways of accounting for live objects: a monitor that keeps counts and sizes per class
 * as objects report themselves, and a census that sums up instances and tracked blocks and writes
 * them to a folder. A census writes only when its switch is on, and its object list goes through a
 * writer hook, replaced here by one that records its arguments. The fixture points the data folder
 * at a temporary directory and resets the hooks and the single census object after each test. The
 * last test joins the two, with the monitor supplying objects to the census.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/services/FoundationImports.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalMemMonitor.h"

namespace fs = std::filesystem;

namespace {

class TSmall : public TSuperXalObject {
    XAL_CLASS(TSmall, TSuperXalObject)
public:
    int32_t FPad = 0;
};

// A container that adds the size of its contents.
class TBig : public TSmall {
    XAL_CLASS(TBig, TSmall)
public:
    // The class size plus FExtra, so instances of one class can differ in size and give the census
    // a minimum, a maximum and an average.
    int64_t GetTotalMemorySize() const override { return GetClassMemorySize() + FExtra; }
    int64_t FExtra = 0;
};

class TMonitorRecord : public TSuperXalObjectNoMemCount {
    XAL_CLASS(TMonitorRecord, TSuperXalObjectNoMemCount)
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSmall)
XAL_IMPLEMENT_CLASS(TBig)
XAL_IMPLEMENT_CLASS(TMonitorRecord)

TEST(XalMemMonitor, TotalsPerClassFollowReportsAndRemovals) {
    TSmall* a = XalNew<TSmall>();
    TSmall* b = XalNew<TSmall>();
    TBig* c = XalNew<TBig>();
    TMonitorRecord* r = XalNew<TMonitorRecord>();

    // Nothing counts before counting is on and a monitor exists.
    EXPECT_TRUE(a->RegisterInMemMonitor());
    // Built with true, the monitor gets a counter for each class reported here without AddCounter;
    // built with false, as in the next test, the counters are declared.
    auto* m = XalNew<TXalMemMonitor>(true);
    EXPECT_TRUE(a->RegisterInMemMonitor());
    EXPECT_EQ(m->GetTotalCount(), 0);

    SetXalMemCounting(true);
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(a), static_cast<TSuperXalObject*>(b),
                               static_cast<TSuperXalObject*>(c), static_cast<TSuperXalObject*>(r)})
        EXPECT_TRUE(o->RegisterInMemMonitor());
    a->RegisterInMemMonitor();  // a second report replaces the first

    const int64_t small = int64_t(sizeof(TSmall));
    const int64_t big = int64_t(sizeof(TBig));
    ASSERT_NE(m->FindCounter("TSmall"), nullptr);
    // a reported twice and b once still make 2. TBig inherits from TSmall but has its own counter
    // here, so it is not included.
    EXPECT_EQ(m->FindCounter("TSmall")->GetCount(), 2);
    EXPECT_EQ(m->FindCounter("TSmall")->GetTotalSize(), 2 * small);
    EXPECT_EQ(m->FindCounter("TBig")->GetCount(), 1);
    EXPECT_EQ(m->FindCounter("TBig")->GetTotalSize(), big);
    EXPECT_EQ(m->FindCounter("TMonitorRecord"), nullptr);  // the monitor's own kind never counts
    EXPECT_EQ(m->GetTotalCount(), 3);
    EXPECT_EQ(m->GetTotalSize(), 2 * small + big);

    EXPECT_TRUE(b->UnregisterFromMemMonitor());
    EXPECT_TRUE(b->UnregisterFromMemMonitor());  // unknown now: nothing taken twice
    EXPECT_EQ(m->FindCounter("TSmall")->GetCount(), 1);
    EXPECT_EQ(m->GetTotalSize(), small + big);

    // Lists report the items they hold under their own class.
    TNewList* list = XalNew<TNewList>();
    list->Add(a);
    list->Add(c);
    EXPECT_TRUE(list->RegisterItemInMemMonitor(a));
    EXPECT_TRUE(list->RegisterItemInMemMonitor(c));
    ASSERT_NE(m->FindCounter("TNewList items"), nullptr);
    EXPECT_EQ(m->FindCounter("TNewList items")->GetCount(), 2);
    // An item costs its slot in the list, one pointer, not the size of the object behind it.
    EXPECT_EQ(m->FindCounter("TNewList items")->GetTotalSize(), 2 * int64_t(sizeof(void*)));
    XalFree(list);

    SetXalMemCounting(false);
    // Freeing the monitor also clears the global pointer, so a later report finds no monitor and
    // still returns true.
    XalFree(m);
    EXPECT_EQ(TXalMemMonitor::Global(), nullptr);
    EXPECT_TRUE(c->RegisterInMemMonitor());
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(a), static_cast<TSuperXalObject*>(b),
                               static_cast<TSuperXalObject*>(c), static_cast<TSuperXalObject*>(r)})
        XalFree(o);
}

TEST(XalMemMonitor, DeclaredCountersCountEveryInheritingClass) {
    auto* m = XalNew<TXalMemMonitor>(false);
    SetXalMemCounting(true);
    // A declared counter takes its class and whatever inherits from it: c counts in both counters,
    // a only in the first. Removing c must lower both.
    TXalMemCounter* all = m->AddCounter("Small family", TSmall::StaticClass());
    TXalMemCounter* bigs = m->AddCounter("Big only", TBig::StaticClass());
    TSmall* a = XalNew<TSmall>();
    TBig* c = XalNew<TBig>();
    a->RegisterInMemMonitor();
    c->RegisterInMemMonitor();
    EXPECT_EQ(all->GetCount(), 2);
    EXPECT_EQ(bigs->GetCount(), 1);
    EXPECT_EQ(bigs->GetTotalSize(), int64_t(sizeof(TBig)));
    c->UnregisterFromMemMonitor();
    EXPECT_EQ(all->GetCount(), 1);
    EXPECT_EQ(bigs->GetCount(), 0);
    SetXalMemCounting(false);
    XalFree(m);
    XalFree(a);
    XalFree(c);
}

namespace {

// Redirects XDG_DATA_HOME for its lifetime and puts the earlier state back in the destructor. FHad
// tells an unset variable from an empty one, so a variable that did not exist is removed again.
struct TScopedDataHome {
    explicit TScopedDataHome(const fs::path& p) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) FOld = old, FHad = true;
        setenv("XDG_DATA_HOME", p.c_str(), 1);
    }
    ~TScopedDataHome() {
        if (FHad) setenv("XDG_DATA_HOME", FOld.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    std::string FOld;
    bool FHad = false;
};

// Holds copies of the names and counts, not the TXalClassInfo pointers, so the checks do not
// depend on how long those objects live.
struct TWritten {
    std::string Path;
    int32_t ClassCount = 0;
    std::vector<std::pair<std::string, int32_t>> Classes;
    int32_t Calls = 0;
};
TWritten gWritten;

// Stands in for the QDL text writer: records what it was given and leaves a file.
bool StandInWriter(const std::string& path, THeapStatusAnalysor*, const std::vector<TXalClassInfo*>& infos) {
    ++gWritten.Calls;
    gWritten.Path = path;
    gWritten.Classes.clear();
    for (TXalClassInfo* i : infos) gWritten.Classes.emplace_back(i->FMyClassName, i->FNbInstance);
    std::ofstream(path) << "object Census : THeapStatusAnalysor end\n";
    return true;
}

bool gSwitchOn = false;
int gSwitchReads = 0;
bool StandInSwitch() {
    ++gSwitchReads;
    return gSwitchOn;
}

class HeapCensusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("xal_census_" + std::to_string(::getpid()));
        // Clears what a run that was broken off may have left under the same process id.
        fs::remove_all(Root);
        fs::create_directories(Root / "data");
        Env = std::make_unique<TScopedDataHome>(Root / "data");
        gWritten = {};
        gSwitchReads = 0;
        SetHeapCensusSwitchReader(&StandInSwitch);
        FoundationImports().HeapCensusWriter = &StandInWriter;
    }
    void TearDown() override {
        // The census object remembers that it has read its switch, so it must go before the next
        // test; otherwise that test would get the old answer.
        XalFree(THeapStatusAnalysor::Existing());
        SetHeapCensusSwitchReader(nullptr);
        FoundationImports().HeapCensusWriter = nullptr;
        SetCensusInstanceSource(nullptr);
        SetTrackedBlockWalker(nullptr);
        SetHeapStatsSource(nullptr);
        Env.reset();
        fs::remove_all(Root);
    }
    fs::path Folder() const { return Root / "data" / "VargantsArena" / "HeapStatusAnalysor"; }
    fs::path Root;
    std::unique_ptr<TScopedDataHome> Env;
};

}  // namespace

TEST_F(HeapCensusTest, SwitchOffReadsOnceAndWritesNothing) {
    gSwitchOn = false;
    THeapStatusAnalysor* a = THeapStatusAnalysor::Get();
    EXPECT_EQ(THeapStatusAnalysor::Get(), a);
    a->TakeCensus("c:\\HeapStatusAnalysor\\0000_TFirst_HeapObjectList.qdl");
    a->TakeCensus("c:\\HeapStatusAnalysor\\0000_TSecond_HeapObjectList.qdl");
    // Two censuses, one read: the first answer is kept, also when it is off.
    EXPECT_EQ(gSwitchReads, 1);
    EXPECT_TRUE(a->IsChecked());
    EXPECT_FALSE(a->IsCensusOn());
    EXPECT_EQ(gWritten.Calls, 0);
    EXPECT_EQ(a->GetCensusCount(), 0);
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(HeapCensusTest, FirstCensusEmptiesOnlyItsOwnFolderThenWritesThere) {
    // Leftovers of an earlier run, a sub-folder and a file beside the folder.
    fs::create_directories(Folder() / "keep");
    std::ofstream(Folder() / "0003_TOld_HeapObjectList.qdl") << "old";
    std::ofstream(Folder() / "notes") << "old";
    std::ofstream(Folder() / "keep" / "inside.txt") << "keep";
    std::ofstream(Root / "data" / "VargantsArena" / "settings.qdl") << "keep";
    std::ofstream(Root / "outside.qdl") << "keep";

    gSwitchOn = true;
    SetCensusInstanceSource(nullptr);
    THeapStatusAnalysor* a = THeapStatusAnalysor::Get();
    const std::string name = a->ModuleCensusFileName("TModuleFoundation");
    EXPECT_EQ(name, "0000_TModuleFoundation_HeapObjectList.qdl");
    // The path is written in the DOS style; only its last part is used, inside the census folder.
    a->TakeCensus("c:\\HeapStatusAnalysor\\" + name);

    EXPECT_FALSE(fs::exists(Folder() / "0003_TOld_HeapObjectList.qdl"));
    EXPECT_FALSE(fs::exists(Folder() / "notes"));
    EXPECT_TRUE(fs::exists(Folder() / "keep" / "inside.txt"));
    EXPECT_TRUE(fs::exists(Root / "data" / "VargantsArena" / "settings.qdl"));
    EXPECT_TRUE(fs::exists(Root / "outside.qdl"));

    EXPECT_EQ(gWritten.Path, (Folder() / name).string());
    EXPECT_TRUE(fs::exists(Folder() / name));
    EXPECT_TRUE(fs::exists(Folder() / "HeapAnalysor_SuperXalObject.txt"));
    EXPECT_TRUE(fs::exists(Folder() / "HeapAnalysor_Other.txt"));
    EXPECT_EQ(a->GetCensusCount(), 1);
    ASSERT_NE(a->GetDougLeaMallocInfo(), nullptr);

    // Later censuses leave the earlier files; names that try to leave the folder stay in it.
    const std::string second = a->ModuleCensusFileName("TModuleQDL");
    // The number moves on by one, so the second file does not replace the first.
    EXPECT_EQ(second, "0001_TModuleQDL_HeapObjectList.qdl");
    a->TakeCensus(second);
    EXPECT_TRUE(fs::exists(Folder() / name));
    a->TakeCensus("../../escape.qdl");
    EXPECT_EQ(gWritten.Path, (Folder() / "escape.qdl").string());
    EXPECT_FALSE(fs::exists(Root / "data" / "escape.qdl"));
    const int calls = gWritten.Calls;
    // Here the last part is .. which names no file, so WriteCensus fails before it calls the
    // writer.
    EXPECT_FALSE(a->WriteCensus("c:\\HeapStatusAnalysor\\.."));
    EXPECT_EQ(gWritten.Calls, calls);

    THeapStatusAnalysor::WriteObjectListCensus();
    EXPECT_TRUE(fs::exists(Folder() / "HeapStatus_ObjectList.qdl"));
}

TEST_F(HeapCensusTest, ALinkedCensusFolderIsNeverUsed) {
    fs::create_directories(Root / "elsewhere");
    std::ofstream(Root / "elsewhere" / "precious.txt") << "keep";
    // Only the parent folder is created, so the link can take the census folder's place. Emptying
    // the folder through the link would delete precious.txt, which is why a linked folder is
    // refused both for cleaning and for writing.
    fs::create_directories(Folder().parent_path());
    fs::create_directory_symlink(Root / "elsewhere", Folder());
    gSwitchOn = true;
    THeapStatusAnalysor::Get()->TakeCensus("0000_T_HeapObjectList.qdl");
    EXPECT_TRUE(fs::exists(Root / "elsewhere" / "precious.txt"));
    EXPECT_EQ(gWritten.Calls, 0);
}

TEST_F(HeapCensusTest, ClassSummaryAndStatistics) {
    std::vector<TSuperXalObject*> objs;
    for (int i = 0; i < 3; ++i) objs.push_back(XalNew<TSmall>());
    for (int i = 0; i < 2; ++i) {
        TBig* b = XalNew<TBig>();
        b->FExtra = 100 * (i + 1);
        objs.push_back(b);
    }
    // A static can be used in a lambda without capture, which lets the source be a plain function.
    // It points at the local objs, so the source may not be called after this test; TearDown
    // removes it.
    static std::vector<TSuperXalObject*>* gObjs = nullptr;
    gObjs = &objs;
    SetCensusInstanceSource([](const std::function<void(TSuperXalObject*)>& visit) {
        for (TSuperXalObject* o : *gObjs) visit(o);
    });
    SetHeapStatsSource([] {
        TXalMallocStats s;
        s.Arena = 1 << 20;
        s.TotalAllocated = 4096;
        s.Keepcost = 7;
        return s;
    });
    // Tracked blocks, when an allocator records them, are counted and grouped by call stack.
    SetTrackedBlockWalker([](int arena, const std::function<void(TXalTrackedBlock&)>& visit) {
        static TXalTrackedBlock blocks[3];
        // The first two blocks share their first four addresses and differ only in the fifth, so
        // they fall into one group of the report.
        blocks[0] = {nullptr, 10, false, {1, 2, 3, 4}};
        blocks[1] = {nullptr, 20, false, {1, 2, 3, 4, 5}};
        blocks[2] = {nullptr, 30, false, {9, 9, 9, 9}};
        // Answers for one arena only; otherwise each further arena asked for would count the same
        // blocks again.
        if (arena == 0)
            for (auto& b : blocks) visit(b);
    });

    gSwitchOn = true;
    THeapStatusAnalysor* a = THeapStatusAnalysor::Get();
    ASSERT_TRUE(a->WriteCensus("census.qdl"));
    ASSERT_EQ(a->ClassInfos().size(), 2u);
    const TXalClassInfo* first = a->ClassInfos()[0];
    const TXalClassInfo* second = a->ClassInfos()[1];
    EXPECT_EQ(first->FMyClassName, "TSmall");  // most instances first
    EXPECT_EQ(first->FNbInstance, 3);
    EXPECT_EQ(first->FTotalSize, 3 * int32_t(sizeof(TSmall)));
    EXPECT_EQ(second->FMyClassName, "TBig");
    EXPECT_EQ(second->FMinSize, int32_t(sizeof(TBig)) + 100);
    EXPECT_EQ(second->FMaxSize, int32_t(sizeof(TBig)) + 200);
    EXPECT_EQ(second->GetMoyenneSize(), int32_t(sizeof(TBig)) + 150);
    EXPECT_EQ(GetOrdProp(first, "MoyenneSize"), int64_t(sizeof(TSmall)));
    SetOrdProp(const_cast<TXalClassInfo*>(first), "MoyenneSize", 1);  // computed: ignored
    EXPECT_EQ(first->GetMoyenneSize(), int32_t(sizeof(TSmall)));
    ASSERT_EQ(gWritten.Classes.size(), 2u);

    EXPECT_EQ(a->FNbChunk, 3);
    EXPECT_EQ(a->FTotalChunk, 60);
    EXPECT_EQ(a->FNbChunk_SuperXalObject, 0);
    EXPECT_EQ(GetOrdProp(a->GetDougLeaMallocInfo(), "arena"), 1 << 20);
    EXPECT_EQ(GetOrdProp(a->GetDougLeaMallocInfo(), "DL_TotalAllocated"), 4096);
    EXPECT_EQ(GetOrdProp(a->GetDougLeaMallocInfo(), "keepcost"), 7);

    std::ifstream in(Folder() / "HeapAnalysor_Other.txt", std::ios::binary);
    std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each group opens with its number of blocks, then gives the four addresses; the larger group
    // comes first.
    EXPECT_EQ(report,
              "--- 2 -----------------------------------\r\n0x1\r\n0x2\r\n0x3\r\n0x4\r\n"
              "--- 1 -----------------------------------\r\n0x9\r\n0x9\r\n0x9\r\n0x9\r\n");

    // A class with no instance shows an average of 0.
    TXalClassInfo* empty = XalNew<TXalClassInfo>(TSmall::StaticClass());
    EXPECT_EQ(empty->GetMoyenneSize(), 0);
    XalFree(empty);
    for (TSuperXalObject* o : objs) XalFree(o);
}

TEST_F(HeapCensusTest, ModuleCensusesAreNumberedAndNeedTheWriter) {
    gSwitchOn = true;
    FoundationImports().HeapCensusWriter = nullptr;
    THeapStatusAnalysor::TakeModuleCensus("TModuleFoundation");
    // Without a writer the call ends before it creates the census object, so the numbering below
    // still starts at 0000.
    EXPECT_EQ(THeapStatusAnalysor::Existing(), nullptr);
    FoundationImports().HeapCensusWriter = &StandInWriter;
    THeapStatusAnalysor::TakeModuleCensus("TModuleFoundation");
    THeapStatusAnalysor::TakeModuleCensus("TModuleQDL");
    EXPECT_TRUE(fs::exists(Folder() / "0000_TModuleFoundation_HeapObjectList.qdl"));
    EXPECT_TRUE(fs::exists(Folder() / "0001_TModuleQDL_HeapObjectList.qdl"));
}

TEST_F(HeapCensusTest, WithoutTheTextWriterNothingIsWritten) {
    FoundationImports().HeapCensusWriter = nullptr;
    gSwitchOn = true;
    THeapStatusAnalysor* a = THeapStatusAnalysor::Get();
    a->TakeCensus("0000_T_HeapObjectList.qdl");
    // Called directly, the census is counted even though there is no writer, but neither the
    // object list nor the report of other blocks is written.
    EXPECT_EQ(a->GetCensusCount(), 1);
    EXPECT_FALSE(fs::exists(Folder() / "0000_T_HeapObjectList.qdl"));
    EXPECT_FALSE(fs::exists(Folder() / "HeapAnalysor_Other.txt"));
}

TEST_F(HeapCensusTest, TheMemCounterSwitchFeedsTheCensusWithTheObjectsItCounts) {
    // Off: no monitor is made and nothing counts.
    EXPECT_FALSE(ApplyMemCounterSwitch(0));
    EXPECT_FALSE(XalMemCountingOn());
    EXPECT_EQ(TXalMemMonitor::Global(), nullptr);

    ASSERT_TRUE(ApplyMemCounterSwitch(2));
    TXalMemMonitor* m = TXalMemMonitor::Global();
    ASSERT_NE(m, nullptr);
    TSmall* a = XalNew<TSmall>();
    TBig* b = XalNew<TBig>();
    TSmall* gone = XalNew<TSmall>();
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(a), static_cast<TSuperXalObject*>(b),
                               static_cast<TSuperXalObject*>(gone)})
        o->RegisterInMemMonitor();
    // Taken out before it is freed, or the monitor would hand the census a pointer to a dead
    // object.
    gone->UnregisterFromMemMonitor();
    XalFree(gone);

    gSwitchOn = true;
    THeapStatusAnalysor* census = THeapStatusAnalysor::Get();
    // No instance source is set, so the objects come from the monitor: the two still registered,
    // without the one removed above.
    ASSERT_TRUE(census->WriteCensus("census.qdl"));
    ASSERT_EQ(census->ClassInfos().size(), 2u);
    EXPECT_EQ(census->ClassInfos()[0]->FMyClassName, "TBig");  // one each: by name
    EXPECT_EQ(census->ClassInfos()[1]->FMyClassName, "TSmall");
    EXPECT_EQ(census->ClassInfos()[1]->FNbInstance, 1);

    EXPECT_FALSE(ApplyMemCounterSwitch(0));
    // Switching off does not free the monitor; the test does that itself, before it frees the
    // objects that were counted.
    XalFree(m);
    XalFree(a);
    XalFree(b);
}
