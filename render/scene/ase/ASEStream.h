#pragma once
// ASE text read in one pass: the model's builder asks for one line at a time, and each value is
// converted once, where it lies, by the same code that checks it (ASEScan.cpp). Internal to the
// mesh source parse.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/scene/ase/ASEParse.h"

// Raised by the one-pass reader on any text the grammar refuses: the parse then lets the grammar
// name the error and its line.
struct EASERefused {};

class TASEStream {
public:
    // A string: its terminating NUL ends the scanner's runs.
    explicit TASEStream(const std::string& text) : FText(text) {}

    enum class TStep : uint8_t { Line, Close, End, Refused };
    struct TLineRead {
        uint32_t FirstProp = 0, PropCount = 0;
        bool Block = false;
    };
    // What comes next: a line, its properties appended to Props and, with `keep`, their values to
    // Values (a property's FirstValue and ValueCount index them); a "}" (consumed); the end of
    // the text; or a text the grammar refuses. A line ends with its end of line or its block's
    // "{", consumed; the place after a "{" is where the block's lines start.
    TStep Next(TLineRead& line, bool keep);

    uint32_t Position() const { return FPos; }
    int32_t LineNumber() const { return FLine; }
    void Seek(uint32_t pos, int32_t line) {
        FPos = pos;
        FLine = line;
    }
    size_t Remaining() const { return FText.size() - FPos; }
    std::string_view TextOf(const TASETapeValue& v) const {
        if (v.Kind == TASEValue::TKind::Integer || v.Kind == TASEValue::TKind::Float) return {};
        return FText.substr(v.Text, v.Length);
    }

    std::vector<TASETapeProp> Props;
    std::vector<TASETapeValue> Values;

private:
    std::string_view FText;
    uint32_t FPos = 0;
    int32_t FLine = 1;
};

// The model built as the text is read, in one pass (EASERefused for a text the grammar refuses;
// EASEParseError for lines the model cannot take).
TMemASE* BuildASEModelOnePass(const std::string& text, const std::string& file);
