/*
 * Checks the conversions between raw bytes and their text formats: known pairs, round trips at
 * awkward lengths, refused input and changes to the set of registered formats. Formats are found
 * by id in one registry shared by the whole program, so a test that replaces an entry has to put
 * the stock one back.
 */
#include <gtest/gtest.h>

#include <string>

#include "qdl/packs/StringFormat.h"

namespace {

// Repeatable test bytes: the length is the seed, so equal lengths give equal data. The top eight
// bits are taken because the low bits of such a generator repeat quickly.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    uint32_t seed = uint32_t(n);
    for (char& c : s) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    return s;
}

TEST(StringFormat, PublishedEncodings) {
    struct TCase {
        int32_t Id;
        std::string Bytes, Text;
    };
    const TCase cases[] = {
        // RFC 4648
        {kFormatMIME64, "", ""},
        {kFormatMIME64, "f", "Zg=="},
        {kFormatMIME64, "fo", "Zm8="},
        {kFormatMIME64, "foo", "Zm9v"},
        {kFormatMIME64, "foob", "Zm9vYg=="},
        {kFormatMIME64, "foobar", "Zm9vYmFy"},
        {kFormatDefault, "foobar", "Zm9vYmFy"},
        {kFormatHEX, "\x01\xAB\xFF", "01ABFF"},
        {kFormatHEXL, "\x01\xAB\xFF", "01abff"},
        {kFormatCopy, "as is", "as is"},
        // One line led by its length character.
        {kFormatUU, "Cat", "#0V%T"},
        {kFormatXX, "Cat", "1Eq3o"},
    };
    // Each pair is checked in both directions. For UU, the length 3 is written as character 32 +
    // 3, which is '#'.
    for (const TCase& t : cases) {
        EXPECT_EQ(BinaryToFormatText(t.Bytes, t.Id), t.Text) << t.Id;
        EXPECT_EQ(FormatTextToBinary(t.Text, t.Id), t.Bytes) << t.Id;
    }
}

TEST(StringFormat, RoundTripsAcrossLineAndGroupBoundaries) {
    for (int32_t id : {kFormatCopy, kFormatHEX, kFormatHEXL, kFormatMIME64, kFormatUU, kFormatXX}) {
        const TStringFormat* f = FindStringFormat(id);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_EQ(f->GetFormatId(), id);
        // Lengths on both sides of the 3-byte MIME group and the 45-byte UU line, plus the empty
        // input.
        for (size_t n : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 90u, 91u, 200u}) {
            const std::string b = Bytes(n);
            const std::string text = BinaryToFormatText(b, id);
            EXPECT_TRUE(f->IsValid(text, true)) << f->GetName() << " " << n;
            EXPECT_EQ(FormatTextToBinary(text, id), b) << f->GetName() << " " << n;
        }
    }
    // UU lines hold 45 bytes: 91 bytes make three lines.
    const std::string uu = BinaryToFormatText(Bytes(91), kFormatUU);
    EXPECT_EQ(uu.substr(0, 1), "M");
    // 91 is 45 + 45 + 1. A full line has a length character and 60 more, the last line one and 4,
    // with two-character breaks between lines and none at the end.
    EXPECT_EQ(uu.size(), 61u + 2 + 61 + 2 + 1 + 4);
}

TEST(StringFormat, DecodingSkipsSeparatorsAndRejectsForeignText) {
    EXPECT_EQ(FormatTextToBinary("66 6F-6F\r\n", kFormatHEX), "foo");
    EXPECT_EQ(FormatTextToBinary("Zm9v\r\nYmFy", kFormatMIME64), "foobar");
    try {
        FormatTextToBinary("66 6G", kFormatHEX);
        // Without this, a call that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const EStringFormat& e) {
        EXPECT_STREQ(e.what(), "Input is not an valid Hexadecimal Format.");
    }
    try {
        BinaryToFormatText("x", 77);
        ADD_FAILURE() << "no exception";
    } catch (const EStringFormat& e) {
        EXPECT_STREQ(e.what(), "String Format \"77\" not exists.");
    }
    EXPECT_EQ(FindStringFormat(77), nullptr);
    // A cut text keeps what it completed and reads nothing beyond.
    EXPECT_EQ(FormatTextToBinary("#0V", kFormatUU), "");
}

TEST(StringFormat, RegisteringReplacesTheSameIdAndAppendsOthers) {
    struct TReversedHex : TStringFormat_HEX {
        std::string BinaryToText(std::string_view b) const override {
            std::string t = TStringFormat_HEX::BinaryToText(b);
            return std::string(t.rbegin(), t.rend());
        }
    };
    struct TNewFormat : TStringFormat {
        int32_t GetFormatId() const override { return 4242; }
    };
    // Static because lookups hand back these very objects and the test never takes the added one
    // out again.
    static const TReversedHex reversed;
    static const TNewFormat added;
    RegisterStringFormats({&reversed, &added});
    EXPECT_EQ(BinaryToFormatText("\x12", kFormatHEX), "21");
    EXPECT_EQ(FindStringFormat(4242), &added);
    // Puts the stock format back; later hex conversions in this process would otherwise come out
    // reversed.
    RegisterStringFormats({&TStringFormat_HEX::Instance()});
    EXPECT_EQ(BinaryToFormatText("\x12", kFormatHEX), "12");
}

}  // namespace
