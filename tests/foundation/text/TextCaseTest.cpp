#include <gtest/gtest.h>

#include "foundation/text/TextCase.h"

// Only a to z fold: the letters either side of them, digits and bytes above 127 (UTF-8 text,
// Latin-1 accents) stay as they are, whatever the locale.
TEST(TextCase, FoldsOnlyTheLettersAToZ) {
    struct TCase {
        char In, Upper, Lower;
    } cases[] = {
        {'a', 'A', 'a'}, {'z', 'Z', 'z'}, {'A', 'A', 'a'}, {'Z', 'Z', 'z'},
        {'`', '`', '`'}, {'{', '{', '{'}, {'@', '@', '@'}, {'[', '[', '['},
        {'5', '5', '5'}, {'\xE9', '\xE9', '\xE9'}, {'\xC9', '\xC9', '\xC9'}, {'\0', '\0', '\0'},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(XalUpperAZ(c.In), c.Upper) << int(c.In);
        EXPECT_EQ(XalLowerAZ(c.In), c.Lower) << int(c.In);
    }
    EXPECT_EQ(XalUpperAZ("gcLite-\xC3\xA9t\xC3\xA9"), "GCLITE-\xC3\xA9T\xC3\xA9");
}

TEST(TextCase, ComparesWithoutRegardToCase) {
    struct TCase {
        const char* A;
        const char* B;
        int Sign;
    } cases[] = {
        {"GCAfterLoading", "gcafterloading", 0},
        {"", "", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "ABC", -1},        // a text that begins the other sorts first
        {"abc", "", 1},
        {"_", "a", 1},            // "_" (95) sorts after "A" (65): both sides are upper-cased
        {"\xE9", "\xC9", 1},      // accents do not fold; bytes compare unsigned
        {"\xE9", "z", 1},
    };
    for (const TCase& c : cases) {
        const int r = XalCompareTextAZ(c.A, c.B);
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " / " << c.B;
        EXPECT_EQ(XalSameTextAZ(c.A, c.B), c.Sign == 0) << c.A << " / " << c.B;
    }
    // Embedded zero bytes are part of the text, not its end.
    EXPECT_FALSE(XalSameTextAZ(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
    static_assert(XalSameTextAZ("NoGC", "nogc") && XalCompareTextAZ("a", "B") < 0);
}
