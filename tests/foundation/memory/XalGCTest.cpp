/*
 * Checks when objects passed to XalFree lose their resources and when they are destroyed, under
 * the different collector modes. A probe class counts both events in static counters; the tests
 * free probes, run the collector task an exact number of times, and compare those counters with
 * the collectors' own counts. The modes are global state, so the fixture resets them and picks one
 * before it creates the collectors, and resets them again after releasing them. A last test covers
 * the nesting of the separate transaction manager.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/services/XalTransactionManager.h"
#include "platform/Dialog.h"

namespace {

// Counts its releases and destructions; can be told to fail while it is freed.
class TGCProbe : public TSuperXalObject {
    XAL_CLASS(TGCProbe, TSuperXalObject)
public:
    ~TGCProbe() override { ++Destroyed; }
    void ReleaseResources() override {
        ++Released;
        TSuperXalObject::ReleaseResources();
    }
    void Free() override {
        // The flag is copied first because the base Free destroys this object, and no member can
        // be read after that. The throw therefore comes when the destructor has already counted,
        // so a failing probe still adds to Destroyed.
        const bool fail = FailOnFree;
        TSuperXalObject::Free();
        if (fail) throw std::runtime_error("destruction failed");
    }
    bool FailOnFree = false;
    // Static, so the counts can still be read once the probes are gone.
    static inline int Released = 0;
    static inline int Destroyed = 0;
};

// A class of its own, because the error messages name the class of the object that failed.
class TGCProbeFailing : public TGCProbe {
    XAL_CLASS(TGCProbeFailing, TGCProbe)
public:
    TGCProbeFailing() { FailOnFree = true; }
};

// Deferred release with rings, fresh collectors for every test.
class XalGCTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from default modes whatever the previous test left behind, then chooses the mode
        // before the collectors are created.
        XalGCModes() = TXalGCModes{};
        SelectXalGCMode("deferred");
        CreateXalGCSingletons();
        TGCProbe::Released = TGCProbe::Destroyed = 0;
    }
    void TearDown() override {
        // Switched off before the collectors are released, so that their release does not run in
        // never-free mode.
        XalGCModes().NeverFree = false;
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    // Lives as long as the test; messages raised meanwhile can be read from its Headless part.
    platform::TScopedDialogs FDialogs;
    static TGCProbe* NewProbe() { return XalNew<TGCProbe>(); }
    static TXalGC_SuperXalObject* Root() { return XalGC_SuperXalObjectInstance(); }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TGCProbe)
XAL_IMPLEMENT_CLASS(TGCProbeFailing)

TEST_F(XalGCTest, ReleasedObjectIsFreedByThe200thCollectorRun) {
    RunXalGCTask();  // any cursor position will do
    TGCProbe* o = NewProbe();
    XalFree(o);
    EXPECT_EQ(TGCProbe::Released, 1);  // resources at once
    EXPECT_EQ(TGCProbe::Destroyed, 0);
    EXPECT_EQ(Root()->Count(), 1);
    EXPECT_EQ(Root()->RingCount(), 1);
    // Runs 1 to 199 must leave the shell in place. The separate call below is the 200th, which
    // pins the exact run and not just an upper bound.
    for (int run = 1; run < 200; ++run) RunXalGCTask();
    EXPECT_EQ(TGCProbe::Destroyed, 0);
    EXPECT_EQ(o->GetClassType(), TGCProbe::StaticClass());  // the shell still reads sane values
    RunXalGCTask();
    EXPECT_EQ(TGCProbe::Destroyed, 1);
    // Still 1: the resources went in XalFree, and the destruction does not release them again.
    EXPECT_EQ(TGCProbe::Released, 1);
    EXPECT_EQ(Root()->Count(), 0);
    EXPECT_EQ(Root()->FreedLastStep(), 1);
}

TEST_F(XalGCTest, NestedTransactionsFreeAtTheOutermostEnd) {
    TXalGCCommun* gc = Root();
    // This probe waits in the ring only, so it outlives both transaction ends: Count is 1 + 2 = 3
    // inside them and 1 afterwards.
    XalFree(NewProbe());
    EXPECT_EQ(gc->PendingCount(), 0);  // outside transactions nothing goes to the side list
    gc->BeginTransaction();
    gc->BeginTransaction();
    XalFree(NewProbe());
    XalFree(NewProbe());
    EXPECT_EQ(gc->PendingCount(), 2);
    EXPECT_EQ(gc->Count(), 3);
    // Only lowers the depth from 2 to 1; the two pending probes wait for the outer end.
    gc->EndTransaction();
    EXPECT_EQ(TGCProbe::Destroyed, 0);
    gc->EndTransaction();
    EXPECT_EQ(TGCProbe::Destroyed, 2);
    EXPECT_EQ(gc->PendingCount(), 0);
    EXPECT_EQ(gc->Count(), 1);
    gc->EndTransaction();  // unbalanced: nothing happens
    EXPECT_EQ(gc->TransactionDepth(), 0);
}

TEST_F(XalGCTest, TransactorOpensTransactionsOnlyWithGclite) {
    TXalGCTransactor* t = XalGCTransactorInstance();
    ASSERT_NE(t, nullptr);
    t->BeginTransaction();
    EXPECT_EQ(Root()->TransactionDepth(), 0);
    t->EndTransaction();

    // Turns on TransactionsOnLoad, the switch without which the transactor's Begin above left the
    // depth at 0. From here one Begin opens a transaction in both collectors.
    ApplyModeDesalloc("GCLITE");
    ASSERT_TRUE(XalGCModes().TransactionsOnLoad);
    t->BeginTransaction();
    EXPECT_EQ(Root()->TransactionDepth(), 1);
    EXPECT_EQ(XalGCInstance()->TransactionDepth(), 1);
    XalFree(NewProbe());
    // This end is the outermost one, so the probe is destroyed without any collector run.
    t->EndTransaction();
    EXPECT_EQ(TGCProbe::Destroyed, 1);
}

TEST(XalGCModesTest, ModeWordsAndModeDesalloc) {
    struct Case {
        const char* word;
        bool noRing, immediate;
    } cases[] = {
        {"NoGC", true, true}, {"nogc", true, true}, {"GCIMMEDIATE", false, true},
        {"deferred", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        XalGCModes() = TXalGCModes{};
        SelectXalGCMode(c.word);
        EXPECT_EQ(XalGCModes().NoRing, c.noRing) << c.word;
        EXPECT_EQ(XalGCModes().ImmediateFree, c.immediate) << c.word;
        // The task is wanted as long as there is a ring, so GCIMMEDIATE still wants it although it
        // frees at once.
        EXPECT_EQ(XalGCTaskWanted(), !c.noRing) << c.word;
        // Takes effect only where freeing is deferred: after "deferred" it turns transactions on,
        // after "NoGC" or "GCIMMEDIATE" it does not.
        ApplyModeDesalloc("gclite");
        EXPECT_EQ(XalGCModes().TransactionsOnLoad, !c.immediate) << c.word;
    }
    XalGCModes() = TXalGCModes{};
    ApplyModeDesalloc("NeverCleanGC");
    EXPECT_TRUE(XalGCModes().NeverFree);
    ApplyModeDesalloc("gcafterloading");
    EXPECT_TRUE(XalGCModes().CollectAfterLoading);
    XalGCModes() = TXalGCModes{};
}

TEST(XalGCModesTest, DefaultAndImmediateModesFreeAtOnce) {
    for (const char* word : {"NoGC", "GCImmediate"}) {
        XalGCModes() = TXalGCModes{};
        SelectXalGCMode(word);
        CreateXalGCSingletons();
        // The two words differ here: NoGC has no ring, while GCImmediate has one that stays empty.
        EXPECT_EQ(XalGC_SuperXalObjectInstance()->HasRing(), !XalGCModes().NoRing) << word;
        TGCProbe::Released = TGCProbe::Destroyed = 0;
        XalFree(XalNew<TGCProbe>());
        EXPECT_EQ(TGCProbe::Released, 1) << word;
        EXPECT_EQ(TGCProbe::Destroyed, 1) << word;
        EXPECT_EQ(XalGC_SuperXalObjectInstance()->Count(), 0) << word;
        ReleaseXalGCSingletons();
    }
    XalGCModes() = TXalGCModes{};
}

TEST_F(XalGCTest, NeverFreeEmptiesListsWithoutDestroying) {
    // Keeps the pointers, since the collector drops the probes without freeing them and nothing
    // else would lead back to them.
    std::vector<TGCProbe*> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(NewProbe());
        XalFree(kept.back());
    }
    XalGCModes().NeverFree = true;
    // 200 runs bring the cursor once round the ring, so the slot holding the three probes has been
    // emptied.
    for (int run = 0; run < 200; ++run) RunXalGCTask();
    EXPECT_EQ(TGCProbe::Destroyed, 0);
    EXPECT_EQ(Root()->Count(), 3);  // only objects actually freed leave the counters
    EXPECT_EQ(Root()->SlotCount(Root()->CurrentSlot()), 0);
    for (TGCProbe* o : kept) o->Free();  // the test owns what never-free mode dropped
}

TEST_F(XalGCTest, FlushRequestFreesEverySlotAndKeepsTheCursor) {
    // Moves the cursor from slot 0 to slot 7, so a flush that reset it would be noticed.
    for (int run = 0; run < 7; ++run) RunXalGCTask();
    TGCProbe* o = NewProbe();
    XalFree(o);
    XalFree(new TXalMemoryStream(16));  // streams go to TXalGC
    EXPECT_EQ(XalGCInstance()->Count(), 1);
    // Without a request this call leaves the stream waiting.
    FlushXalGCIfRequested();
    EXPECT_EQ(XalGCInstance()->Count(), 1);
    XalGCModes().FlushRequested = true;
    FlushXalGCIfRequested();
    EXPECT_FALSE(XalGCModes().FlushRequested);
    EXPECT_EQ(XalGCInstance()->Count(), 0);
    EXPECT_EQ(TGCProbe::Destroyed, 0);  // only TXalGC is flushed
    EXPECT_EQ(XalGCInstance()->CurrentSlot(), 7);
    Root()->FreeAllSlots();
    EXPECT_EQ(TGCProbe::Destroyed, 1);
    EXPECT_EQ(Root()->CurrentSlot(), 7);
}

TEST_F(XalGCTest, FailedDestructionIsReportedAndNothingIsFreedTwice) {
    // Slot order: a, failing, c in the root collector; another object in TXalGC's same slot.
    TGCProbe* a = NewProbe();
    TGCProbe* failing = XalNew<TGCProbeFailing>();
    TGCProbe* c = NewProbe();
    XalFree(a);
    XalFree(failing);
    XalFree(c);
    TGCProbe* other = XalNew<TGCProbeFailing>();
    // Add puts the object straight into TXalGC's ring and bypasses XalFree, so its resources are
    // released by hand first.
    other->ReleaseResources();
    XalGCInstance()->Add(other);
    TGCProbe* after = NewProbe();
    // On the 200th run each collector meets its failing object. Both messages appear, TXalGC's
    // first, so a failure in one collector does not keep the other from running.
    for (int run = 0; run < 200; ++run) RunXalGCTask();

    const auto& shown = FDialogs.Headless.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "Erreur dans XalGC.FreeObject sur la classe: TGCProbeFailing");
    EXPECT_EQ(shown[1].Text, "Erreur dans XalGC_SuperXalObject.FreeObject sur la classe: TGCProbeFailing");
    EXPECT_EQ(TGCProbe::Destroyed, 3);  // a and both failing ones; c is still waiting
    EXPECT_EQ(Root()->Count(), 1);
    EXPECT_EQ(Root()->SlotCount(Root()->CurrentSlot()), 1);

    // The slot comes round again: c goes, a and the failing object are not touched again.
    XalFree(after);
    // 200 runs would do for both c and after; three more show that nothing further happens.
    // Destroyed goes from 3 to 5.
    for (int run = 0; run < 203; ++run) RunXalGCTask();
    EXPECT_EQ(TGCProbe::Destroyed, 5);
    EXPECT_EQ(Root()->Count(), 0);
    EXPECT_EQ(shown.size(), 2u);
}

namespace {
class TCountingTransactions : public TXalTransactionManager {
    XAL_CLASS(TCountingTransactions, TXalTransactionManager)
public:
    void OnTransactionEnd() override { ++Ends; }
    int Ends = 0;
};
}  // namespace
XAL_IMPLEMENT_CLASS(TCountingTransactions)

TEST(XalTransactionManagerTest, OuterEndRunsTheHookOnce) {
    auto* p = XalNew<TCountingTransactions>();
    TCountingTransactions& m = *p;
    m.BeginTransaction();
    m.BeginTransaction();
    EXPECT_TRUE(m.InTransaction());
    m.EndTransaction();
    EXPECT_EQ(m.Ends, 0);
    m.EndTransaction();
    EXPECT_EQ(m.Ends, 1);
    EXPECT_FALSE(m.InTransaction());
    // One end too many: the hook does not run again and the depth stays at 0 instead of going
    // negative.
    m.EndTransaction();
    EXPECT_EQ(m.Ends, 1);
    EXPECT_EQ(m.Depth(), 0);
    XalFree(p);
}
