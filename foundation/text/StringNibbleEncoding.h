#pragma once
// Compact bit encoding of short texts such as identifiers: a character of the alphabet is
// one fixed-width code, any other character an escape code followed by its 8 bits, and the
// text ends with an end code. With L alphabet characters, codes 0..L-1 are the characters,
// L the escape and L+1 the end; every code takes BitsFor(L + 2) bits.

#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"
#include "foundation/containers/XalStBits.h"

class TStringNibbleEncoding : public TSuperXalObject {
    XAL_CLASS(TStringNibbleEncoding, TSuperXalObject)
public:
    explicit TStringNibbleEncoding(std::string alphabet = std::string());

    // Writes the codes of the text from bit `position`; answers the number of bits written.
    virtual int Encode(std::string_view text, TXalStBits& bits, int position);
    // Encode from bit 0.
    virtual bool EncodeAt(TXalStBits& bits, std::string_view text);

    const std::string& GetAlphabet() const { return FAlphabet; }
    int GetCodeBits() const { return FCodeBits; }
    int EscapeCode() const { return int(FAlphabet.size()); }
    int EndCode() const { return int(FAlphabet.size()) + 1; }

private:
    std::string FAlphabet;
    int FCodeBits;
};

// The same after upper-casing a to z.
class TStringNibbleEncoding_NoCase : public TStringNibbleEncoding {
    XAL_CLASS(TStringNibbleEncoding_NoCase, TStringNibbleEncoding)
public:
    explicit TStringNibbleEncoding_NoCase(std::string alphabet = std::string())
        : TStringNibbleEncoding(std::move(alphabet)) {}
    int Encode(std::string_view text, TXalStBits& bits, int position) override;
    bool EncodeAt(TXalStBits& bits, std::string_view text) override { return Encode(text, bits, 0), true; }
};

// The identifier encoder: 5 bits per code over "ABCDEFGHIJKLMNOPQRSTUVWXYZ_01". The newest
// instance is the global one.
class TStringNibbleEncoding_Identifier : public TStringNibbleEncoding_NoCase {
    XAL_CLASS(TStringNibbleEncoding_Identifier, TStringNibbleEncoding_NoCase)
public:
    static constexpr const char* IDENTIFIER_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_01";
    TStringNibbleEncoding_Identifier();
    ~TStringNibbleEncoding_Identifier() override;
    int Encode(std::string_view text, TXalStBits& bits, int position) override {
        return TStringNibbleEncoding_NoCase::Encode(text, bits, position);
    }
    static TStringNibbleEncoding_Identifier* Instance();
};
