/*
 * Checks RtfToText with pairs of RTF input and expected UTF-8 text: well-formed input, damaged
 * input, and output cut at a size limit. The two tables share one row type and the same loop, and
 * a failing row prints its reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/forms/RtfText.h"

namespace {

// The texts are std::string so that a row can hold a nul byte, given with its explicit length of
// 11, or be built thousands of characters long.
struct TRtfCase {
    const char* Why;
    std::string Rtf;
    std::string Text;
};

TEST(RtfText, ControlWordsDropAndTextStays) {
    const TRtfCase cases[] = {
        {"plain paragraphs", "{\\rtf1\\ansi Hello\\par World}", "Hello\nWorld"},
        {"hidden tables and \\* groups", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}{\\*\\generator Pad;}Text}", "Text"},
        {"escapes and symbols", "{\\rtf1 a\\{b\\}c\\\\d\\tab e\\~f}", "a{b}c\\d\te\xC2\xA0" "f"},
        {"Windows-1252 and unicode", "{\\rtf1 \\'e9\\'80 \\u8364?\\uc2\\u-3913xyZ}", "\xC3\xA9\xE2\x82\xAC \xE2\x82\xAC\xEF\x82\xB7Z"},
        {"word delimiter and numbers", "{\\rtf1\\fs24 big\\b0 not bold}", "bignot bold"},
        {"not RTF: plain text, bad UTF-8 as Windows-1252", "caf\xE9\r\nok", "caf\xC3\xA9\nok"},
    };
    for (const auto& c : cases) EXPECT_EQ(RtfToText(c.Rtf), c.Text) << c.Why;
}

TEST(RtfText, DamagedTextGivesWhatCouldBeRead) {
    const TRtfCase cases[] = {
        {"cut inside a group", "{\\rtf1 Hello {\\b wor", "Hello wor"},
        {"cut after a backslash", "{\\rtf1 Hello\\", "Hello"},
        {"cut inside a hex escape", "{\\rtf1 Hi\\'e", "Hi"},
        {"bad hex escape", "{\\rtf1 A\\'zzB}", "AzzB"},
        {"too many closing braces", "{\\rtf1 A}}}}B", "AB"},
        {"huge number", "{\\rtf1 \\u99999999999999999999 x}", "\xEF\xBF\xBD"},
        {"endless control word", "{\\rtf1 \\" + std::string(5000, 'a') + " z}", "z"},
        {"deep nesting", "{\\rtf1 " + std::string(100000, '{') + "deep", "deep"},
        {"a nul byte", std::string("{\\rtf1 a\0b}", 11), "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(RtfToText(c.Rtf), c.Text) << c.Why;
}

TEST(RtfText, OutputStopsAtTheLimit) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i) rtf += "word\\par ";
    const std::string text = RtfToText(rtf, 1000);
    // The whole text would be 500,000 bytes; the result may pass the limit of 1000 by at most
    // four.
    EXPECT_GE(text.size(), 1000u);
    EXPECT_LE(text.size(), 1004u);
    EXPECT_EQ(text.substr(0, 10), "word\nword\n");
}

}  // namespace
