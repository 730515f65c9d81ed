// Lists of editable objects follow the objects behind their entries: a death blanks the entries
// or, for a list that asks it, empties the list.

#include <gtest/gtest.h>

#include "foundation/memory/XalGC.h"
#include "world/units/Editable.h"

namespace {
class TEditableProbe : public TKillableXalObject, public IIEditable {
    XAL_CLASS(TEditableProbe, TKillableXalObject)
};
}  // namespace

XAL_IMPLEMENT_CLASS(TEditableProbe)

class EditableList : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        for (auto*& p : Probes) p = XalNew<TEditableProbe>();
    }
    void TearDown() override {
        for (auto* p : Probes)
            if (!p->IsXalDead()) p->Kill();
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
    }
    TEditableProbe* Probes[3] = {};
};

TEST_F(EditableList, AddTwiceRemoveOnceAndClear) {
    auto* l = XalNew<TNewListIIEditable>();
    IIEditable* a = Probes[0];
    IIEditable* b = Probes[1];
    l->Add(a);
    l->Add(b);
    l->Add(a);
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->Mirror()->Count(), 2) << "one mirror member per object";
    l->AddIfAbsent(a);
    EXPECT_EQ(l->GetCount(), 3);
    l->Remove(a);
    ASSERT_EQ(l->GetCount(), 2);
    EXPECT_EQ(l->GetEditable(0), b) << "the first entry went";
    EXPECT_EQ(l->GetEditable(1), a);
    l->Remove(Probes[2]);  // absent: nothing
    EXPECT_EQ(l->GetCount(), 2);
    EXPECT_EQ(l->GetEditable(5), nullptr);
    l->Clear();
    EXPECT_EQ(l->GetCount(), 0);
    EXPECT_EQ(l->Mirror()->Count(), 0);
    XalFree(l);
}

TEST_F(EditableList, ADeathBlanksOrClears) {
    for (bool clearOnDeath : {false, true}) {
        SCOPED_TRACE(clearOnDeath ? "clear on death" : "blank on death");
        auto* l = XalNew<TNewListIIEditable>();
        l->ClearOnDeath = clearOnDeath;
        auto* dying = XalNew<TEditableProbe>();
        l->Add(static_cast<IIEditable*>(Probes[0]));
        l->Add(static_cast<IIEditable*>(dying));
        l->Add(static_cast<IIEditable*>(Probes[1]));
        l->Add(static_cast<IIEditable*>(dying));
        dying->Kill();
        if (clearOnDeath) {
            EXPECT_EQ(l->GetCount(), 0);
            EXPECT_FALSE(l->HasHoles);
            EXPECT_EQ(l->Mirror()->Count(), 0);
        } else {
            ASSERT_EQ(l->GetCount(), 4);
            EXPECT_TRUE(l->HasHoles);
            EXPECT_EQ(l->GetEditable(1), nullptr);
            EXPECT_EQ(l->GetEditable(3), nullptr);
            EXPECT_EQ(l->GetEditable(2), static_cast<IIEditable*>(Probes[1]));
            EXPECT_EQ(l->CountValid(), 2);
            // Emptied by removals, the list has no holes any more.
            l->DeleteAt(3);
            l->DeleteAt(1);
            l->Remove(static_cast<IIEditable*>(Probes[0]));
            l->Remove(static_cast<IIEditable*>(Probes[1]));
            EXPECT_FALSE(l->HasHoles);
        }
        XalFree(l);
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
}

TEST_F(EditableList, ListFreedBeforeItsObjectsLetsThemLiveOn) {
    auto* l = XalNew<TNewListIIEditable>();
    l->ClearOnDeath = true;
    l->Add(static_cast<IIEditable*>(Probes[0]));
    XalFree(l);
    Probes[0]->Kill();  // no list left to tell
    SUCCEED();
}

// Removing one of two entries of an object keeps it watched: its death still blanks the other,
// which would otherwise be left pointing at a freed object.
TEST_F(EditableList, RemovingOneOfTwoEntriesKeepsTheObjectWatchedUntilTheLast) {
    auto* l = XalNew<TNewListIIEditable>();
    auto* dying = XalNew<TEditableProbe>();
    IIEditable* d = dying;
    l->Add(d);
    l->Add(static_cast<IIEditable*>(Probes[0]));
    l->Add(d);
    l->Remove(d);
    ASSERT_EQ(l->GetCount(), 2);
    EXPECT_EQ(l->Mirror()->Count(), 2) << "its second entry still holds it";
    dying->Kill();
    EXPECT_EQ(l->GetEditable(1), nullptr);
    EXPECT_TRUE(l->HasHoles);
    EXPECT_EQ(l->GetEditable(0), static_cast<IIEditable*>(Probes[0]));
    // The last entry of an object takes it out of the mirror.
    l->Remove(static_cast<IIEditable*>(Probes[0]));
    EXPECT_EQ(l->Mirror()->Count(), 0);
    XalFree(l);
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
}
