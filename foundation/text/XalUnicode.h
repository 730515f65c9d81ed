#pragma once
// UTF-7 (RFC 2152) decoding into UTF-16 units, for the translation dictionaries that store
// their texts in that form.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TXalUnicode : public TSuperXalObject {
    XAL_CLASS(TXalUnicode, TSuperXalObject)
public:
    TXalUnicode();
    // Appends the UTF-16 units of `text` to `wide`. Never fails: bytes outside a base64 run
    // are taken as they are, bits left over at the end of a run are dropped.
    void DecodeUTF7(std::string_view text, std::u16string& wide);

private:
    enum : uint8_t { CLASS_PLAIN = 0, CLASS_BASE64 = 1 };
    int8_t FDigit[256];    // base64 value, -1 outside the alphabet
    uint8_t FClass[256];
    uint32_t FBits = 0;
    int FBitCount = 0;
};

// A decoder for one call.
void DecodeUTF7(std::string_view text, std::u16string& wide);
