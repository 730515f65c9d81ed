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

    // The fast ways through the long lists of a mesh, whose lines all have one of two shapes.
    // Each reads the next line (blank lines before it included) only when it has its shape,
    // keeping its values as Next would; else it reads nothing and answers false, and Next
    // reads the line as any other.
    // One of the keywords `a` or `b` followed by numbers only and its end of line.
    struct TNumbersLine {
        static constexpr uint32_t kMax = 12;
        int32_t Token = 0, Line = 0;
        uint32_t Count = 0;
        TASETapeValue Values[kMax];
    };
    bool NextNumbers(int32_t a, int32_t b, TNumbersLine& out);
    // A face as exports write it: `face` with its corners' labels and numbers ("0: A: 0 B: 1
    // C: 2 AB: 1 ..."; A, B and C each at least once), then at most once each `smoothing` with
    // its groups (integers, commas between them) and `material` with one integer, and its end of
    // line. A corner named twice keeps its last number.
    struct TFaceLine {
        int32_t Line = 0;
        int32_t Corners[6] = {};  // A, B, C, AB, BC, CA
        bool Seen[6] = {};
        uint32_t SmoothingCount = 0;
        int32_t Smoothing[24] = {};
        bool HasMaterial = false;
        int32_t Material = 0;
    };
    bool NextFace(int32_t face, int32_t smoothing, int32_t material, TFaceLine& out);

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
