/*
 * Follows objects from Kill to their release. Kill runs OnKill, marks the object dead and queues
 * it in the kill collector, whose second step from then on releases it through the ordinary
 * collectors. The fixture uses modes in which that release also destroys the object, so the
 * probes' static counters show both at once; one test uses deferred mode to show that the two
 * waits add up. The others cover double kills, kills and failures during a step, the database hook
 * and the size of the slots.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/services/FoundationImports.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"

namespace {

class TKillProbe : public TKillableXalObject {
    XAL_CLASS(TKillProbe, TKillableXalObject)
public:
    ~TKillProbe() override { ++Destroyed; }
    void OnKill() override {
        ++Kills;
        // Taken before the base call, to show that the object is not yet marked dead while OnKill
        // runs.
        SawDeadInOnKill = IsXalDead();
        TKillableXalObject::OnKill();
    }
    void ReleaseResources() override {
        ++Released;
        // Kills another object from inside a release, that is, while the kill collector is in the
        // middle of a step.
        if (KillOnRelease) KillOnRelease->Kill();
        const bool fail = FailOnRelease;
        TKillableXalObject::ReleaseResources();
        if (fail) throw std::runtime_error("release failed");
    }
    TKillableXalObject* KillOnRelease = nullptr;
    bool FailOnRelease = false;
    // Starts as true, so a test that reads false knows OnKill has run.
    bool SawDeadInOnKill = true;
    int Kills = 0;
    static inline int Released = 0;
    static inline int Destroyed = 0;
};

// Killable through the other base class, to show that a second Kill is ignored there as well.
class TKillSuperProbe : public TKillableSuperXalObject {
    XAL_CLASS(TKillSuperProbe, TKillableSuperXalObject)
public:
    void OnKill() override { ++Kills; }
    int Kills = 0;
};

// A stand-in for the object database: entries in registration order, the newest wins.
struct TStandInDatabase {
    std::vector<std::pair<std::string, TSuperXalObject*>> Entries;
    int Forgets = 0;

    void Add(const std::string& name, TSuperXalObject* o) {
        Entries.emplace_back(name, o);
        // Marks the object as registered. A kill is expected to clear the mark and to remove the
        // entry through the hook.
        o->SetInQDLDatabase(true);
    }
    TSuperXalObject* Find(const std::string& name) const {
        for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
            if (it->first == name) return it->second;
        return nullptr;
    }
    // The hook contract: only the entries that hold this very object go.
    static void Forget(TSuperXalObject* o, void* ctx) {
        auto* db = static_cast<TStandInDatabase*>(ctx);
        // Counts every call, even one that removes nothing, so a repeated forget shows up.
        ++db->Forgets;
        std::erase_if(db->Entries, [o](const auto& e) { return e.second == o; });
    }
};

// Immediate release, so an object released by the kill collector is destroyed at once.
class KillableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No mode word is selected after the reset; these default modes are the ones that free at
        // once.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        TKillProbe::Released = TKillProbe::Destroyed = 0;
    }
    void TearDown() override {
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TXalGC_ForKillObject* KillGC() { return XalGC_ForKillObjectInstance(); }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TKillProbe)
XAL_IMPLEMENT_CLASS(TKillSuperProbe)

TEST_F(KillableTest, KilledObjectIsReleasedByTheSecondStep) {
    KillGC()->Step();  // any cursor position will do
    auto* o = XalNew<TKillProbe>();
    o->Kill();
    EXPECT_TRUE(o->IsXalDead());
    EXPECT_FALSE(o->IsXalAlive());
    EXPECT_TRUE(o->IsDying());
    EXPECT_FALSE(o->SawDeadInOnKill);  // bit 1 comes after OnKill
    EXPECT_EQ(KillGC()->Waiting(), 1);
    StepXalGCForKillObject();
    EXPECT_EQ(TKillProbe::Released, 0);
    EXPECT_EQ(o->Kills, 1);  // still readable
    // Destroys o, so from here on only the static counters may be read.
    StepXalGCForKillObject();
    EXPECT_EQ(TKillProbe::Released, 1);
    EXPECT_EQ(TKillProbe::Destroyed, 1);
    EXPECT_EQ(KillGC()->Waiting(), 0);
    EXPECT_EQ(KillGC()->ReleasedLastStep(), 1);
}

TEST_F(KillableTest, KillingTwiceQueuesAndReleasesOnce) {
    auto* o = XalNew<TKillProbe>();
    auto* s = XalNew<TKillSuperProbe>();
    o->Kill();
    o->Kill();
    s->Kill();
    s->Kill();
    EXPECT_EQ(o->Kills, 1);
    EXPECT_EQ(s->Kills, 1);
    EXPECT_TRUE(s->IsXalDead());
    EXPECT_EQ(KillGC()->Waiting(), 2);
    // Far more than the two steps a release needs: a second queue entry in a later slot would show
    // as a second release.
    for (int i = 0; i < 400; ++i) KillGC()->Step();
    EXPECT_EQ(TKillProbe::Released, 1);
    EXPECT_EQ(TKillProbe::Destroyed, 1);
}

// The two waits follow each other: two kill collector steps release the resources, and only then
// do the 200 runs up to the destruction begin.
TEST(KillableDeferredTest, KilledThenDeferredReleaseTiming) {
    XalGCModes() = TXalGCModes{};
    SelectXalGCMode("deferred");
    CreateXalGCSingletons();
    TKillProbe::Released = TKillProbe::Destroyed = 0;
    auto* o = XalNew<TKillProbe>();
    o->Kill();
    StepXalGCForKillObject();
    StepXalGCForKillObject();
    EXPECT_EQ(TKillProbe::Released, 1);  // resources two steps after the kill
    for (int run = 1; run < 200; ++run) RunXalGCTask();
    EXPECT_EQ(TKillProbe::Destroyed, 0);
    RunXalGCTask();  // the memory 200 collector runs after the release
    EXPECT_EQ(TKillProbe::Destroyed, 1);
    ReleaseXalGCSingletons();
    XalGCModes() = TXalGCModes{};
}

TEST_F(KillableTest, KilledListNodeStaysLinkedUntilReleased) {
    auto* list = XalNew<TXalList>();
    auto* node = XalNew<TKillableXalListNode>();
    list->AddFirst(node);
    node->Kill();
    // The second Kill does not queue the node again, so one object is waiting below.
    node->Kill();
    EXPECT_TRUE(node->IsXalDead());
    EXPECT_EQ(list->GetCount(), 1);  // leaving the list is the subclass's OnKill
    EXPECT_EQ(KillGC()->Waiting(), 1);
    KillGC()->Step();
    KillGC()->Step();
    EXPECT_EQ(list->GetCount(), 0);  // the release unlinked it
    XalFree(list);
}

TEST_F(KillableTest, ObjectsKilledDuringAStepWaitTheirOwnTwoSteps) {
    auto* first = XalNew<TKillProbe>();
    auto* second = XalNew<TKillProbe>();
    first->KillOnRelease = second;
    first->Kill();
    KillGC()->Step();
    KillGC()->Step();  // releases first, which kills second
    EXPECT_EQ(TKillProbe::Released, 1);
    EXPECT_TRUE(second->IsXalDead());
    // Second was killed during step 2, so this third step is only its first; the fourth releases
    // it.
    KillGC()->Step();
    EXPECT_EQ(TKillProbe::Released, 1);
    KillGC()->Step();
    EXPECT_EQ(TKillProbe::Released, 2);
}

TEST_F(KillableTest, FailedReleaseLeavesNoReleasedObjectInTheSlot) {
    TKillProbe* o[3];
    for (auto*& p : o) p = XalNew<TKillProbe>();
    o[1]->FailOnRelease = true;
    for (auto* p : o) p->Kill();
    KillGC()->Step();
    // The step releases o[0], then o[1] counts itself and throws. Released is 2, and o[2] stays in
    // the slot as the one object waiting.
    EXPECT_THROW(KillGC()->Step(), std::runtime_error);
    EXPECT_EQ(TKillProbe::Released, 2);
    EXPECT_EQ(KillGC()->Waiting(), 1);
    // Only o[2] is left to release, so the count ends at 3: neither o[0] nor o[1] is released
    // again.
    for (int i = 0; i < 200; ++i) KillGC()->Step();  // the slot comes round again
    EXPECT_EQ(TKillProbe::Released, 3);
    EXPECT_EQ(KillGC()->Waiting(), 0);
    o[1]->Free();  // a release that raised stopped before freeing its object
}

TEST_F(KillableTest, ForgettingByNameLeavesANewerRegistrationOfTheName) {
    TStandInDatabase db;
    // The hook and its context are global and point at a local database, so both are cleared
    // before the test ends.
    FoundationImports().QDLForgetHook = &TStandInDatabase::Forget;
    FoundationImports().QDLForgetContext = &db;
    auto* older = XalNew<TKillProbe>();
    auto* newer = XalNew<TKillProbe>();
    TSuperXalObject* plain = TSuperXalObject::StaticClass()->Create();
    db.Add("Units/Chef", older);
    db.Add("Units/Chef", newer);
    db.Add("Units/Plain", plain);

    older->Kill();
    EXPECT_FALSE(older->IsInQDLDatabase());
    EXPECT_EQ(db.Find("Units/Chef"), newer);
    EXPECT_EQ(db.Forgets, 1);

    newer->Kill();
    EXPECT_EQ(db.Find("Units/Chef"), nullptr);  // the older entry did not resurface
    // Freeing a registered object without killing it also calls the hook, which makes the third
    // call after older and newer.
    XalFree(plain);
    EXPECT_EQ(db.Find("Units/Plain"), nullptr);
    EXPECT_EQ(db.Forgets, 3);

    for (int i = 0; i < 2; ++i) KillGC()->Step();
    EXPECT_EQ(db.Forgets, 3);  // the release does not forget a second time
    EXPECT_TRUE(db.Entries.empty());
    FoundationImports().QDLForgetHook = nullptr;
    FoundationImports().QDLForgetContext = nullptr;
}

// The world killed at each match's end lands in whatever slot is current then: once released,
// every slot is back to its first size, so matches played one after another leave no slot wider.
TEST_F(KillableTest, ABurstOfKillsLeavesNoSlotWiderOnceReleased) {
    TXalGC_ForKillObject* gc = KillGC();
    // Adds up the room of all slots, not their contents, so a slot that stayed enlarged shows even
    // when it is empty.
    auto totalCapacity = [gc] {
        int total = 0;
        for (int k = 0; k < gc->GetSize(); ++k) total += gc->GetRelativeList(k)->GetCapacity();
        return total;
    };
    const int before = totalCapacity();
    EXPECT_EQ(before, gc->GetSize() * TXalGC_ForKillObject::kSlotCapacity);
    for (int match = 0; match < 3; ++match) {
        // No step runs in between, so all 1000 objects fall into the same slot and push it past
        // its first capacity.
        for (int i = 0; i < 1000; ++i) XalNew<TKillProbe>()->Kill();
        EXPECT_GT(totalCapacity(), before);
        // Two steps release the burst; the other five move the cursor further on before the next
        // one.
        for (int step = 0; step < 7; ++step) StepXalGCForKillObject();
        EXPECT_EQ(gc->Waiting(), 0);
        EXPECT_EQ(totalCapacity(), before) << "after burst " << match;
    }
    EXPECT_EQ(TKillProbe::Destroyed, 3000);
}
