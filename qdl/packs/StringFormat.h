#pragma once
// String formats that turn bytes into text and back: a copy, hexadecimal (upper and lower
// case), MIME Base64, UUencode and XXencode. A format is used as a class: one constant
// instance each, found by its id in a registry that other formats may join or replace.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/object/XalException.h"

// Unknown format id, or a text or data the format cannot take.
class EStringFormat : public EXalError {
public:
    using EXalError::EXalError;
};

// Ids of the built-in formats.
enum : int32_t {
    kFormatCopy = 1,
    kFormatHEX = 16,
    kFormatHEXL = 1016,
    kFormatMIME64 = 4196,
    kFormatUU = 21845,
    kFormatXX = 22616,
    // The lookups read -1 as the default format, MIME Base64.
    kFormatDefault = -1,
};

// The base format copies bytes unchanged.
class TStringFormat {
public:
    virtual ~TStringFormat() = default;
    TStringFormat() = default;
    TStringFormat(const TStringFormat&) = delete;
    TStringFormat& operator=(const TStringFormat&) = delete;

    // Bytes of a text in this format; characters outside the alphabet are skipped.
    virtual std::string TextToBinary(std::string_view text) const;
    virtual std::string BinaryToText(std::string_view bytes) const;
    virtual std::string GetName() const { return "copy Input to Output"; }
    virtual int32_t GetFormatId() const { return kFormatCopy; }
    // fromText: the data is a text to decode, valid when made only of table characters;
    // otherwise bytes to encode, which every format accepts.
    virtual bool IsValid(std::string_view data, bool fromText) const;
    // The alphabet followed by the separators the decoder skips; empty for the copy.
    virtual std::string CharTable() const { return {}; }

    static const TStringFormat& Instance();
};

class TStringFormat_HEX : public TStringFormat {
public:
    std::string TextToBinary(std::string_view text) const override;
    std::string BinaryToText(std::string_view bytes) const override;
    std::string GetName() const override { return "Hexadecimal"; }
    int32_t GetFormatId() const override { return kFormatHEX; }
    bool IsValid(std::string_view data, bool fromText) const override;
    std::string CharTable() const override;
    static const TStringFormat& Instance();

protected:
    // The 16 digits, then (from the 17th character) the alphabet's own extras.
    virtual std::string_view Alphabet() const { return "0123456789ABCDEF"; }
};

class TStringFormat_HEXL : public TStringFormat_HEX {
public:
    std::string GetName() const override { return "Hexadecimal lowercase"; }
    int32_t GetFormatId() const override { return kFormatHEXL; }
    static const TStringFormat& Instance();

protected:
    std::string_view Alphabet() const override { return "0123456789abcdef"; }
};

class TStringFormat_MIME64 : public TStringFormat_HEX {
public:
    std::string TextToBinary(std::string_view text) const override;
    std::string BinaryToText(std::string_view bytes) const override;
    std::string GetName() const override { return "MIME Base 64"; }
    int32_t GetFormatId() const override { return kFormatMIME64; }
    static const TStringFormat& Instance();

protected:
    std::string_view Alphabet() const override {
        return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    }
};

// Lines of at most 45 bytes, each led by the character of its length, joined by CR LF.
class TStringFormat_UU : public TStringFormat {
public:
    std::string TextToBinary(std::string_view text) const override;
    std::string BinaryToText(std::string_view bytes) const override;
    std::string GetName() const override { return "UU Coding"; }
    int32_t GetFormatId() const override { return kFormatUU; }
    bool IsValid(std::string_view data, bool fromText) const override;
    std::string CharTable() const override;
    static const TStringFormat& Instance();

protected:
    virtual std::string_view Alphabet() const {
        return "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
    }
};

class TStringFormat_XX : public TStringFormat_UU {
public:
    std::string GetName() const override { return "XX Coding"; }
    int32_t GetFormatId() const override { return kFormatXX; }
    static const TStringFormat& Instance();

protected:
    std::string_view Alphabet() const override {
        return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    }
};

// nil when no format has the id; -1 is the default format.
const TStringFormat* FindStringFormat(int32_t id);
// EStringFormat for an unknown id or a text the format rejects.
std::string BinaryToFormatText(std::string_view bytes, int32_t id = kFormatDefault);
std::string FormatTextToBinary(std::string_view text, int32_t id = kFormatDefault);
// A format replaces the registered one of the same id; others are appended.
void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats);
