// The refusal log on a clock the test moves: one line per peer and kind a second at most, the
// rest counted and told, and a bounded number of pairs whatever a peer sends.
#include <gtest/gtest.h>

#include "platform/net/RefusalLog.h"

namespace {

struct TClockedLog {
    uint64_t Now = 1000;
    std::vector<std::string> Sunk;
    platform::TRefusalLog Log{[this] { return Now; }, [this](const std::string& l) { Sunk.push_back(l); }};
};

}  // namespace

TEST(RefusalLog, OneLinePerPeerAndKindASecondThenTheCount) {
    TClockedLog c;
    // A thousand of one kind within the second: one line, the peer and the kind named.
    for (int i = 0; i < 1000; ++i) c.Log.Refuse("player 2", "class [TEffetChangeMap] is not allowed here", "batch");
    ASSERT_EQ(c.Sunk.size(), 1u);
    EXPECT_EQ(c.Sunk[0], "refused from player 2: class [TEffetChangeMap] is not allowed here (batch)");
    // Another kind, and the same kind from another peer, each have their own line at once.
    c.Log.Refuse("player 2", "position for a unit of player 1");
    c.Log.Refuse("player 3", "class [TEffetChangeMap] is not allowed here");
    EXPECT_EQ(c.Sunk.size(), 3u);
    // Before the second is over, Flush tells nothing; after it, the 999 untold ones.
    c.Now += 500;
    c.Log.Flush();
    EXPECT_EQ(c.Sunk.size(), 3u);
    c.Now += 600;
    c.Log.Flush();
    ASSERT_EQ(c.Sunk.size(), 4u);
    EXPECT_EQ(c.Sunk[3], "refused from player 2: class [TEffetChangeMap] is not allowed here, 999 more times");
    // The next one, a second later still, has its line; one right after it is counted and told
    // with the line that follows a second on.
    c.Now += 1000;
    c.Log.Refuse("player 2", "class [TEffetChangeMap] is not allowed here");
    c.Log.Refuse("player 2", "class [TEffetChangeMap] is not allowed here");
    c.Now += 1000;
    c.Log.Refuse("player 2", "class [TEffetChangeMap] is not allowed here");
    ASSERT_EQ(c.Sunk.size(), 6u);
    EXPECT_EQ(c.Sunk[5], "refused from player 2: class [TEffetChangeMap] is not allowed here, and 1 more before it");
    EXPECT_EQ(c.Log.GetCount("player 2", "class [TEffetChangeMap] is not allowed here"), 1003u);
    EXPECT_EQ(c.Log.GetTotal(), 1005u);
}

TEST(RefusalLog, AGoingPeerIsToldAndForgottenAndPairsStayBounded) {
    TClockedLog c;
    c.Log.Refuse("player 4", "unknown message id 777");
    c.Log.Refuse("player 4", "unknown message id 777");
    c.Log.ForgetPeer("player 4");
    ASSERT_EQ(c.Sunk.size(), 2u);
    EXPECT_EQ(c.Sunk[1], "refused from player 4: unknown message id 777, 1 more time");
    EXPECT_EQ(c.Log.GetCount("player 4", "unknown message id 777"), 0u);

    // A peer inventing kinds: past the bound, new pairs are counted together, then told once.
    c.Sunk.clear();
    for (size_t i = 0; i < platform::TRefusalLog::kMaxPairs + 50; ++i)
        c.Log.Refuse("player 5", "kind " + std::to_string(i));
    EXPECT_EQ(c.Sunk.size(), platform::TRefusalLog::kMaxPairs);
    c.Now += 1500;
    c.Log.Flush();
    ASSERT_EQ(c.Sunk.size(), platform::TRefusalLog::kMaxPairs + 1);
    EXPECT_EQ(c.Sunk.back(), "refused: 50 more refusal(s) of other peers and kinds");
    // Once their second is over, old pairs make room for new ones.
    c.Log.Refuse("player 6", "a new kind");
    EXPECT_EQ(c.Sunk.back(), "refused from player 6: a new kind");
    EXPECT_LE(c.Log.GetLines().size(), platform::TRefusalLog::kMaxKept);
}
