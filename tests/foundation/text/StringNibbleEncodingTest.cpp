#include <gtest/gtest.h>

#include <vector>

#include "foundation/text/StringNibbleEncoding.h"

namespace {
// The codes of an encoding read back, escaped characters as their byte value + 1000; a set
// that ends before its end code gives what it holds (and so fails the comparison, not the run).
std::vector<int> Codes(const TXalStBits& bits, int width, int escape, int end) {
    std::vector<int> codes;
    int p = 0;
    while (p < bits.GetSize()) {
        const int c = int(TXalStBits::ReadBits(bits, p, width));
        p += width;
        if (c == escape) {
            codes.push_back(1000 + int(TXalStBits::ReadBits(bits, p, 8)));
            p += 8;
            continue;
        }
        codes.push_back(c);
        if (c == end) return codes;
    }
    return codes;
}
}  // namespace

TEST(StringNibbleEncoding, IdentifierCodesEscapesAndEnd) {
    auto* id = XalNew<TStringNibbleEncoding_Identifier>();
    EXPECT_EQ(TStringNibbleEncoding_Identifier::Instance(), id);
    EXPECT_EQ(id->GetCodeBits(), 5);

    TXalStBits empty;
    EXPECT_EQ(id->Encode("", empty, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(empty.Bit(i), i != 0) << i;  // 30: 0,1,1,1,1

    TXalStBits lower, upper;
    EXPECT_EQ(id->Encode("ab", lower, 0), 15);
    EXPECT_TRUE(id->EncodeAt(upper, "AB"));
    EXPECT_EQ(Codes(lower, 5, 29, 30), (std::vector<int>{0, 1, 30}));
    EXPECT_EQ(Codes(upper, 5, 29, 30), (std::vector<int>{0, 1, 30}));

    TXalStBits two;
    EXPECT_EQ(id->Encode("2", two, 0), 18);
    EXPECT_EQ(Codes(two, 5, 29, 30), (std::vector<int>{1000 + '2', 30}));

    // Written from a later position, the earlier bits stay as they were.
    TXalStBits at;
    at.SetBit(0, true);
    EXPECT_EQ(id->Encode("z_1\xC3\xA9", at, 3), 5 * 6 + 2 * 8);  // 3 codes, 2 escapes, the end
    EXPECT_TRUE(at.Bit(0));
    EXPECT_EQ(TXalStBits::ReadBits(at, 3, 5), 25u);  // 'Z'
    XalFree(id);
    EXPECT_EQ(TStringNibbleEncoding_Identifier::Instance(), nullptr);
}

TEST(StringNibbleEncoding, PlainEncoderIsCaseSensitive) {
    auto* ab = XalNew<TStringNibbleEncoding>("AB");
    EXPECT_EQ(ab->GetCodeBits(), 2);  // BitsFor(4)
    TXalStBits bits;
    EXPECT_EQ(ab->Encode("aB", bits, 0), 2 + 8 + 2 + 2);
    EXPECT_EQ(Codes(bits, 2, 2, 3), (std::vector<int>{1000 + 'a', 1, 3}));
    XalFree(ab);
}
