/*
 * Turns each character into its index in the alphabet, written as a fixed-width code, with an
 * escape for characters outside it and a closing end code. The case-insensitive variant
 * upper-cases first and then uses the same writer. The identifier encoder registers itself in a
 * global pointer when constructed, so Instance answers nil until one exists.
 */
#include "foundation/text/StringNibbleEncoding.h"

#include <utility>

#include "foundation/text/TextCase.h"

XAL_IMPLEMENT_CLASS(TStringNibbleEncoding)
XAL_IMPLEMENT_CLASS(TStringNibbleEncoding_NoCase)
XAL_IMPLEMENT_CLASS(TStringNibbleEncoding_Identifier)

namespace {
TStringNibbleEncoding_Identifier* gIdentifierEncoding = nullptr;
}

// The width is computed from FAlphabet, not from the argument, which has already been moved from;
// FAlphabet must therefore stay declared before FCodeBits.
TStringNibbleEncoding::TStringNibbleEncoding(std::string alphabet)
    : FAlphabet(std::move(alphabet)), FCodeBits(TXalStBits::BitsFor(uint32_t(FAlphabet.size()) + 2)) {}

// With the identifier alphabet of 29 characters, the escape is 29 and the end 30. "A2" writes 0,
// then 29 and the 8 bits of "2", then 30: 5 + 5 + 8 + 5 = 23 bits. A following text can start at
// position plus the result.
int TStringNibbleEncoding::Encode(std::string_view text, TXalStBits& bits, int position) {
    int p = position;
    for (char c : text) {
        const size_t k = FAlphabet.find(c);
        if (k != std::string::npos) {
            TXalStBits::WriteBits(bits, p, uint32_t(k), FCodeBits);
            p += FCodeBits;
        } else {
            TXalStBits::WriteBits(bits, p, uint32_t(EscapeCode()), FCodeBits);
            p += FCodeBits;
            p += TXalStBits::WriteByte(bits, p, static_cast<unsigned char>(c));
        }
    }
    TXalStBits::WriteBits(bits, p, uint32_t(EndCode()), FCodeBits);
    p += FCodeBits;
    return p - position;
}

bool TStringNibbleEncoding::EncodeAt(TXalStBits& bits, std::string_view text) {
    Encode(text, bits, 0);
    return true;
}

int TStringNibbleEncoding_NoCase::Encode(std::string_view text, TXalStBits& bits, int position) {
    // The qualified name calls the base writer directly; a virtual call would come back here
    // endlessly.
    return TStringNibbleEncoding::Encode(XalUpperAZ(text), bits, position);
}

TStringNibbleEncoding_Identifier::TStringNibbleEncoding_Identifier()
    : TStringNibbleEncoding_NoCase(IDENTIFIER_ALPHABET) {
    gIdentifierEncoding = this;
}

TStringNibbleEncoding_Identifier::~TStringNibbleEncoding_Identifier() {
    // An older instance being destroyed must not clear the pointer to a newer one. When the newest
    // goes, the pointer becomes nil, even if an older one is still alive.
    if (gIdentifierEncoding == this) gIdentifierEncoding = nullptr;
}

TStringNibbleEncoding_Identifier* TStringNibbleEncoding_Identifier::Instance() { return gIdentifierEncoding; }
