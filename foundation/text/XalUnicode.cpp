/*
 * Turns UTF-7 into UTF-16 units in one pass that switches between plain bytes and base64 runs. The
 * constructor fills the lookup tables the pass reads. The bit accumulator is a member but is
 * cleared wherever a run starts or ends, so no bits pass from one call to the next.
 */
#include "foundation/text/XalUnicode.h"

#include <cstring>

XAL_IMPLEMENT_CLASS(TXalUnicode)

TXalUnicode::TXalUnicode() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::memset(FDigit, -1, sizeof FDigit);
    std::memset(FClass, CLASS_PLAIN, sizeof FClass);
    for (int i = 0; i < 64; ++i) {
        FDigit[uint8_t(kAlphabet[i])] = int8_t(i);
        FClass[uint8_t(kAlphabet[i])] = CLASS_BASE64;
    }
}

void TXalUnicode::DecodeUTF7(std::string_view text, std::u16string& wide) {
    bool inRun = false;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t c = uint8_t(text[i]);
        if (inRun) {
            if (FClass[c] == CLASS_BASE64) {
                FBits = (FBits << 6) | uint32_t(FDigit[c]);
                FBitCount += 6;
                // Each digit adds 6 bits and a unit leaves once 16 are there. "+AOk-" has digits
                // 0, 14 and 36: 18 bits worth 932, and 932 >> 2 is 0xE9.
                if (FBitCount >= 16) {
                    FBitCount -= 16;
                    wide.push_back(char16_t((FBits >> FBitCount) & 0xFFFF));
                    FBits &= (1u << FBitCount) - 1;
                }
                ++i;
                continue;
            }
            // The run ends; leftover bits are padding.
            inRun = false;
            FBits = 0;
            FBitCount = 0;
            // Only "-" is swallowed; another byte falls through and is handled as plain text.
            if (c == '-') {
                ++i;
                continue;
            }
        }
        if (c == '+') {
            if (i + 1 < text.size() && text[i + 1] == '-') {
                wide.push_back(u'+');
                i += 2;
            } else {
                inRun = true;
                FBits = 0;
                FBitCount = 0;
                ++i;
            }
            continue;
        }
        wide.push_back(char16_t(c));
        ++i;
    }
    FBits = 0;
    FBitCount = 0;
}

void DecodeUTF7(std::string_view text, std::u16string& wide) {
    TXalUnicode* decoder = XalNew<TXalUnicode>();
    decoder->DecodeUTF7(text, wide);
    XalFree(decoder);
}
