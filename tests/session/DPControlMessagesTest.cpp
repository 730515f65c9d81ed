// The transport's control messages: exact layouts in, a reason out for everything else.
#include <gtest/gtest.h>

#include "session/net/DPControlMessages.h"

namespace {
// Spells a message out byte by byte, for lengths and kinds that are simpler to write by hand than
// to get from the encoders. The kind comes first, low byte first, so 2, 0, 0, 0 is kind 2.
std::vector<uint8_t> Raw(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }
}  // namespace

TEST(DPControlMessages, RoundTrips) {
    TDPControlMessage c;
    std::string why;
    // Each decode in this test writes into the same message and reason, so a check can also catch
    // a value left over from the decode before.
    auto decode = [&](const std::vector<uint8_t>& b) { return DecodeDPControlMessage(b.data(), b.size(), c, why); };

    // The four bytes of the id all differ, so a byte dropped or misplaced by one side only would
    // change the result.
    ASSERT_EQ(decode(EncodeDPIdMessage(kDPPlayerLeft, 0x11223344)), TDPDecodeResult::Control);
    EXPECT_EQ(c.Kind, kDPPlayerLeft);
    EXPECT_EQ(c.PlayerId, 0x11223344u);

    const auto info = EncodeDPPlayerInfo(7, "Ulric");
    ASSERT_EQ(info.size(), 268u);
    ASSERT_EQ(decode(info), TDPDecodeResult::Control);
    EXPECT_EQ(c.PlayerId, 7u);
    EXPECT_EQ(c.Name, "Ulric");
    // A name too long for its field is cut at 255 bytes.
    ASSERT_EQ(decode(EncodeDPPlayerInfo(7, std::string(300, 'n'))), TDPDecodeResult::Control);
    EXPECT_EQ(c.Name.size(), 255u);

    ASSERT_EQ(EncodeDPAskPlayerInfo().size(), 8u);
    ASSERT_EQ(decode(EncodeDPAskPlayerInfo()), TDPDecodeResult::Control);

    // '#' parts an id from its name and '|' parts one player from the next, so neither may survive
    // inside a name: both come back as spaces, and the list still splits into two players.
    const auto list = EncodeDPTextMessage(kDPPlayerList, DPPlayerListText({{5, "A#b"}, {9, "C|d"}}));
    ASSERT_EQ(decode(list), TDPDecodeResult::Control) << why;
    ASSERT_EQ(c.Players.size(), 2u);
    EXPECT_EQ(c.Players[0], std::make_pair(5u, std::string("A b")));
    EXPECT_EQ(c.Players[1], std::make_pair(9u, std::string("C d")));
    // A text message is its text, a zero, and 8 bytes of head.
    EXPECT_EQ(list.size(), DPPlayerListText({{5, "A#b"}, {9, "C|d"}}).size() + 9);

    // An empty list is just its count. The message still holds the two players decoded above, so
    // this also shows that decoding clears them.
    ASSERT_EQ(decode(EncodeDPTextMessage(kDPPlayerList, "0")), TDPDecodeResult::Control);
    EXPECT_TRUE(c.Players.empty());

    ASSERT_EQ(decode(EncodeDPTextMessage(kDPNameChanged, DPNameChangedText(12, "Kar#dun"))), TDPDecodeResult::Control);
    EXPECT_EQ(c.PlayerId, 12u);
    EXPECT_EQ(c.Name, "Kar dun");
}

TEST(DPControlMessages, RefusesMalformed) {
    // Bad text goes through the real encoder, so the head and the closing zero are right and only
    // the text can cause the refusal.
    auto text = [](int32_t kind, const std::string& s) { return EncodeDPTextMessage(kind, s); };
    std::vector<uint8_t> noZero = text(kDPNameChanged, "1#x");
    noZero.pop_back();
    std::vector<uint8_t> shortInfo = EncodeDPPlayerInfo(1, "x");
    shortInfo.pop_back();
    std::vector<uint8_t> longId = EncodeDPIdMessage(kDPPlayerJoined, 1);
    longId.push_back(0);
    // Byte 14 falls within the three letters of the name, so the size stays right and only the
    // content is wrong.
    std::vector<uint8_t> zeroInName = EncodeDPPlayerInfo(1, "abc");
    zeroInName[14] = 0;
    // Sizes are exact: one byte more or less is refused. A changed name of 256 bytes is refused
    // too, where the player info encoder cuts to 255. The stray zero case gives its length, 5,
    // because a plain literal would end at the zero and lose the fault.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"joined too long", longId},
        {"left too short", Raw({2, 0, 0, 0, 0, 0, 0, 0})},
        {"ask too long", Raw({4, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"info too short", shortInfo},
        {"zero inside a name", zeroInName},
        {"text without zero", noZero},
        {"text too short", Raw({6, 0, 0, 0, 0, 0, 0, 0})},
        {"stray zero", text(kDPNameChanged, std::string("1#a\0b", 5))},
        {"name change without #", text(kDPNameChanged, "12")},
        {"name change id not a number", text(kDPNameChanged, "1x#a")},
        {"name change id too big", text(kDPNameChanged, "99999999999#a")},
        {"name too long", text(kDPNameChanged, "1#" + std::string(256, 'a'))},
        {"list count missing", text(kDPPlayerList, "|1#a")},
        {"list count too big", text(kDPPlayerList, "5000")},
        {"fewer players than counted", text(kDPPlayerList, "2|1#a")},
        {"more players than counted", text(kDPPlayerList, "1|1#a|2#b")},
        {"player without #", text(kDPPlayerList, "1|1a")},
        {"empty player id", text(kDPPlayerList, "1|#a")},
        {"negative count", text(kDPPlayerList, "-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a reason found below cannot come from an earlier refusal.
        TDPControlMessage m;
        std::string why;
        EXPECT_EQ(DecodeDPControlMessage(c.bytes.data(), c.bytes.size(), m, why), TDPDecodeResult::Refused);
        EXPECT_NE(why.find("control message"), std::string::npos) << why;
    }
    // Not the transport's: left to the applications.
    TDPControlMessage m;
    std::string why;
    // Too short to hold a four-byte kind (nothing, or two bytes), or whole but of a kind the
    // transport does not use, such as 0 and 7. These must not be reported as refused, since they
    // may be an application's own messages.
    for (const auto& b : {Raw({}), Raw({1, 0}), Raw({0x3A, 0x4E, 0, 0, 1, 2}), Raw({7, 0, 0, 0}), Raw({0, 0, 0, 0})})
        EXPECT_EQ(DecodeDPControlMessage(b.data(), b.size(), m, why), TDPDecodeResult::NotControl);
}

TEST(DPControlMessages, ExtractFieldAndSanitize) {
    EXPECT_EQ(ExtractField("3|1#a|2#b", '|', 1), "3");
    // Fields count from 1: here 1 is "3", 2 is "1#a" and 3 is "2#b".
    EXPECT_EQ(ExtractField("3|1#a|2#b", '|', 3), "2#b");
    // A field past the last gives an empty string, as does a field that is there but empty, like
    // the one between the two '#' below; a caller cannot tell them apart by the result.
    EXPECT_EQ(ExtractField("3|1#a", '|', 3), "");
    EXPECT_EQ(ExtractField("a##b", '#', 2), "");
    EXPECT_EQ(ExtractField("abc", '#', 1), "abc");
    EXPECT_EQ(ExtractField("abc", '#', 0), "");
    EXPECT_EQ(SanitizePlayerName("a#b|c"), "a b c");
}
