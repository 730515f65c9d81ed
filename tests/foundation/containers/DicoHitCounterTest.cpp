/*
 * Checks a dictionary that counts hits per key and writes a report to the debug output when its
 * total crosses a multiple of a period. The fixture sends that output to gLines and sets the game
 * time by hand, which makes the report text and its elapsed time exact. The last test covers the
 * manager of named operation counters, which is reachable through a global function only while it
 * exists.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/containers/DicoHitCounter.h"
#include "foundation/text/NewStringList.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalOperationCounterManager.h"
#include "platform/DebugOutput.h"

namespace {

std::vector<std::string> gLines;
// Copies the text, because the view need not stay valid after the call and the lines are compared
// later.
void Capture(std::string_view, std::string_view text, void*) { gLines.emplace_back(text); }

class DicoHitCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        // Flags stays null when flags already exist, so TearDown does not release an object made
        // elsewhere.
        Flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        CFFlags()->FGameTime = 10.0;
        SetDebugMessagesOn(true);
        platform::SetDebugSink(&Capture, nullptr);
    }
    void TearDown() override {
        platform::SetDebugSink(nullptr, nullptr);
        SetDebugMessagesOn(false);
        XalFree(Flags);
    }
    TCFFlags* Flags = nullptr;
};

}  // namespace

TEST_F(DicoHitCounterTest, CountsKeysAndListsThemByCount) {
    auto* h = XalNew<TDicoHitCounter>(31, 0, 0, false);
    h->Hit("b", 2);
    h->Hit("a");
    h->Hit("c", 5);
    h->Hit("b");
    EXPECT_EQ(h->GetTotal(), 9);
    EXPECT_EQ(h->GetCount("b"), 3);
    EXPECT_EQ(h->GetCount("never"), 0);
    // Sorted by rising count: A with 1, B with 3, C with 5. The caller frees the list.
    TNewStringList* keys = h->KeysByCount();
    ASSERT_EQ(keys->GetCount(), 3);
    // Keys come back as the dictionary keeps them: a to z folded to upper case.
    EXPECT_EQ(keys->GetString(0), "A");
    EXPECT_EQ(keys->GetString(2), "C");
    EXPECT_EQ(h->GetCount("B"), 3);
    XalFree(keys);
    EXPECT_TRUE(gLines.empty());  // no period: no report
    h->Reset();
    EXPECT_EQ(h->GetTotal(), 0);
    EXPECT_EQ(h->GetCount("b"), 0);
    XalFree(h);
}

TEST_F(DicoHitCounterTest, ReportsWhenTheTotalCrossesAMultipleOfThePeriod) {
    struct TCase { std::vector<int32_t> Hits; size_t Reports; };
    const TCase cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},     // 9: not yet
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1},  // 9 -> 10
        {{4, 4, 3}, 1},                       // 8 -> 11 in one hit of 3
        {{25}, 1},                            // one report however many multiples are crossed
    };
    for (const TCase& c : cases) {
        gLines.clear();
        // A new counter for each case starts the total at 0, so crossings do not depend on the
        // case before.
        auto* h = XalNew<TDicoHitCounter>(31, 10, 0, false);
        for (int32_t n : c.Hits) h->Hit("k", n);
        size_t reports = 0;
        // A report holds one total line, so counting those lines counts the reports.
        for (const std::string& l : gLines)
            if (l.rfind("NbHitTotal = ", 0) == 0) ++reports;
        EXPECT_EQ(reports, c.Reports);
        XalFree(h);
    }
}

TEST_F(DicoHitCounterTest, ReportLinesAndResetAfterReport) {
    auto* h = XalNew<TDicoHitCounter>(31, 10, 2, true);
    h->Hit("rare", 1);
    // Moved before the hit that triggers the report: 12.5 less the starting 10.0 gives the 2.50
    // expected below.
    CFFlags()->FGameTime = 12.5;
    h->Hit("often", 6);
    h->Hit("mid", 3);  // total 10: report, then reset
    // Keys come by rising count. RARE gets no line, yet its hit is part of the total: 1 + 6 + 3 =
    // 10.
    const std::vector<std::string> expected = {
        "************************************", "3 MID", "6 OFTEN", "NbHitTotal = 10", "TempsTotal = 2.50",
        "************************************"};
    EXPECT_EQ(gLines, expected);
    EXPECT_EQ(h->GetTotal(), 0);
    EXPECT_EQ(h->GetCount("often"), 0);
    XalFree(h);
}

TEST(XalOperationCounterManager, HoldsTheNineEngineCounters) {
    EXPECT_EQ(XalOperationCounterManager(), nullptr);
    {
        TXalOperationCounterManager m;
        EXPECT_EQ(XalOperationCounterManager(), &m);
        // Stops the test here on a wrong size, since the lines below index up to 8.
        ASSERT_EQ(m.Counters().size(), 9u);
        EXPECT_EQ(m.Counters()[0]->GetName(), "FL Add");
        EXPECT_EQ(m.Counters()[8]->GetName(), "Draw Primitive");
        ASSERT_NE(m.Find("Profile Actv"), nullptr);
        m.Find("Profile Actv")->Add(3);
        EXPECT_EQ(m.Find("Profile Actv")->GetCount(), 3);
        EXPECT_EQ(m.Find("Missing"), nullptr);
    }
    EXPECT_EQ(XalOperationCounterManager(), nullptr);
}
