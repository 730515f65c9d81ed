/*
 * Checks the life cycle of a tree of modules: building, running, starting and shutting down.
 * Recording modules append each phase with their name to one global trace, and the tests compare
 * that trace with the expected order. Building already writes to it, so tests interested in a
 * later phase clear it first. The fixture frees the tree through Root, which a test sets as soon
 * as it has made its module.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/modules/XalCluster.h"

namespace {

// Shared by the modules of a test, because only one common list can show the order between them.
std::vector<std::string> gTrace;

// A module that writes every phase it goes through, with its name, into the trace.
class TRecordingModule : public TXalCluster {
    XAL_CLASS(TRecordingModule, TXalCluster)
public:
    TRecordingModule() = default;
    // Writes its entry before DeclareSubClusters adds the children, which puts "build m1" ahead of
    // "build m1.1".
    TRecordingModule(std::string name, int children, bool once = false)
        : Name(std::move(name)), ChildCount(children), Once(once) {
        gTrace.push_back("build " + Name);
    }
    void DeclareSubClusters() override {
        // Children get a count of 0, so the tree ends one level down; numbering starts at 1, as in
        // "m1.1" and "m1.2".
        for (int i = 1; i <= ChildCount; ++i) AddSubCluster(XalNew<TRecordingModule>(Name + "." + std::to_string(i), 0));
    }
    void PreRun() override { gTrace.push_back("prerun " + Name); }
    void BeforeSubClusters() override { gTrace.push_back("before " + Name); }
    void Initialise() override {
        gTrace.push_back("init " + Name);
        // Thrown after the trace entry, so a failed attempt is still recorded.
        if (Fail) throw std::runtime_error("init failed");
    }
    void SecondPhase() override { gTrace.push_back("second " + Name); }
    void BeforeShutdown() override { gTrace.push_back("beforeshut " + Name); }
    void AfterShutdown() override {
        gTrace.push_back("aftershut " + Name);
        inherited::AfterShutdown();
    }
    bool InitialiseOnce() const override { return Once; }

    std::string Name;
    int ChildCount = 0;
    bool Once = false;
    bool Fail = false;
};
XAL_IMPLEMENT_CLASS(TRecordingModule)

// A root with four children of two sub-modules each.
class TRootOfFour : public TRecordingModule {
    XAL_CLASS(TRootOfFour, TRecordingModule)
public:
    // Passes 0 because the override below declares the children: 4 modules with 2 each, 13 modules
    // with the root.
    TRootOfFour() : TRecordingModule("root", 0) {}
    void DeclareSubClusters() override {
        for (int i = 1; i <= 4; ++i) AddSubCluster(XalNew<TRecordingModule>("m" + std::to_string(i), 2));
    }
    // Counts from 1 like the names: Child(2) is "m2", at index 1.
    TRecordingModule* Child(int i) const { return static_cast<TRecordingModule*>(SubClusters()[size_t(i - 1)]); }
};
XAL_IMPLEMENT_CLASS(TRootOfFour)

class XalCluster : public ::testing::Test {
protected:
    void SetUp() override { gTrace.clear(); }
    void TearDown() override {
        FreeClusterTree(Root);
        gTrace.clear();
    }
    // Picks one phase and drops its prefix, keeping the order: "init once.1" gives "once.1" for
    // "init ". The space in the prefix belongs to it, or the names would start with one.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> r;
        for (const auto& t : gTrace)
            if (t.rfind(prefix, 0) == 0) r.push_back(t.substr(prefix.size()));
        return r;
    }
    TXalCluster* Root = nullptr;
};

TEST_F(XalCluster, BuildingTheRootBuildsTheTreeInOrderAndRunsNothing) {
    auto* root = XalNew<TRootOfFour>();
    Root = root;
    EXPECT_EQ(gTrace, (std::vector<std::string>{"build root", "build m1", "build m1.1", "build m1.2", "build m2",
                                                "build m2.1", "build m2.2", "build m3", "build m3.1", "build m3.2",
                                                "build m4", "build m4.1", "build m4.2"}));
    EXPECT_EQ(root->Child(2)->GetParent(), root);
    EXPECT_EQ(root->GetRunCount(), 0);
}

TEST_F(XalCluster, RunIsDepthFirstWithInitialiseAfterTheSubModules) {
    auto* root = XalNew<TRecordingModule>("r", 2);
    Root = root;
    gTrace.clear();
    root->Run();
    // Each module goes through prerun and before on the way down, but "init r" waits until both
    // sub-modules are initialised.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"prerun r", "before r", "prerun r.1", "before r.1", "init r.1",
                                                "prerun r.2", "before r.2", "init r.2", "init r"}));
    EXPECT_TRUE(root->IsStarted());
    EXPECT_FALSE(root->IsRunning());
    EXPECT_EQ(root->GetRunCount(), 1);
    gTrace.clear();
    root->Start();
    EXPECT_EQ(gTrace, (std::vector<std::string>{"second r.1", "second r.2", "second r"}));
}

TEST_F(XalCluster, OnceOnlyModuleInitialisesOnFirstRunOnly) {
    auto* m = XalNew<TRecordingModule>("once", 1, true);
    Root = m;
    for (int i = 0; i < 3; ++i) {
        m->Run();
        m->Shutdown();
    }
    EXPECT_EQ(Only("prerun ").size(), 6u);  // the module and its sub-module, three times each
    EXPECT_EQ(Only("before ").size(), 6u);
    // The first run initialises the sub-module and then the module. Runs two and three add only
    // "once.1", since the sub-module is not marked once-only.
    EXPECT_EQ(Only("init "), (std::vector<std::string>{"once.1", "once", "once.1", "once.1"}));
    EXPECT_EQ(m->GetRunCount(), 3);
}

TEST_F(XalCluster, ShuttingTheSecondOfFourShutsTheLaterOnesFirst) {
    auto* root = XalNew<TRootOfFour>();
    Root = root;
    root->Run();
    gTrace.clear();
    root->Child(2)->Shutdown();
    // Shutting m2 takes m4 and m3 down first, and within each module the sub-modules go in reverse
    // too: m4.2 before m4.1. m1 is earlier than m2 and keeps running.
    EXPECT_EQ(gTrace, (std::vector<std::string>{
                          "beforeshut m4", "beforeshut m4.2", "aftershut m4.2", "beforeshut m4.1", "aftershut m4.1",
                          "aftershut m4", "beforeshut m3", "beforeshut m3.2", "aftershut m3.2", "beforeshut m3.1",
                          "aftershut m3.1", "aftershut m3", "beforeshut m2", "beforeshut m2.2", "aftershut m2.2",
                          "beforeshut m2.1", "aftershut m2.1", "aftershut m2"}));
    EXPECT_TRUE(root->Child(1)->IsStarted());
    EXPECT_TRUE(root->Child(2)->IsStopped());
    EXPECT_FALSE(root->Child(2)->IsStarted());
}

TEST_F(XalCluster, ShutdownTwiceOrBeforeAnyRunDoesNothingMore) {
    auto* m = XalNew<TRecordingModule>("m", 1);
    Root = m;
    m->Shutdown();
    EXPECT_TRUE(Only("beforeshut ").empty());
    m->Run();
    m->Shutdown();
    m->Shutdown();
    // One entry each from three calls: the one before the run and the repeated one left no trace.
    EXPECT_EQ(Only("beforeshut "), (std::vector<std::string>{"m", "m.1"}));
    // Shut down, it can run again.
    m->Run();
    EXPECT_TRUE(m->IsStarted());
    EXPECT_FALSE(m->IsStopped());
}

TEST_F(XalCluster, FailureLeavesTheRunUncountedAndReachesTheCaller) {
    auto* m = XalNew<TRecordingModule>("m", 0);
    Root = m;
    m->Fail = true;
    EXPECT_THROW(m->Run(), std::runtime_error);
    // The exception leaves the module marked as running, neither started nor counted, and TearDown
    // frees it in that state.
    EXPECT_TRUE(m->IsRunning());
    EXPECT_EQ(m->GetRunCount(), 0);
    EXPECT_FALSE(m->IsStarted());
}

}  // namespace
