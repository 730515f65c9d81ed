#pragma once
// Reads one 3ds Max ASCII export into the in-memory model. The lexer and parse tables are made
// from grammar/ASE.lex and grammar/ASE.grammar at build time and travel inside the library as
// the items "vp\ase.dfa" and "vp\ase.llr"; they are loaded once per run.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/XalException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSYacc.h"

class TMemASE;

// A file that is no ASE export the model can take: the message names the file and the line.
class EASEParseError : public EXalException {
public:
    EASEParseError(const std::string& file, int line, const std::string& what);
    const std::string& File() const { return FFile; }
    int Line() const { return FLine; }

private:
    std::string FFile;
    int FLine;
};

// One value of a property line.
struct TASEValue {
    enum class TKind : uint8_t { Integer, Float, String, Name, Label, Punct };
    TKind Kind = TKind::Punct;
    int32_t Int = 0;
    float Float = 0;
    std::string Text;  // strings without quotes, bare words, labels ("A", "AB"...), ":" and ","
};

// A keyword and the values that follow it on its line.
struct TASEProp {
    int32_t Token = 0;
    int32_t Line = 0;
    std::vector<TASEValue> Values;
};

// A line: its properties and, for a block, the lines between "{" and "}".
struct TASEEntry {
    std::vector<TASEProp> Props;
    bool Block = false;
    std::vector<TASEEntry> Children;
};

class ASELexClass : public SSLex {
    XAL_CLASS(ASELexClass, SSLex)
public:
    // The name of a token number; "Token Not Found" outside the table.
    bool TokenName(int32_t token, std::string& name) const override;
    static std::string NameOfToken(int32_t token);
};

class TASEYaccStackElement : public SSYaccStackElement {
    XAL_CLASS(TASEYaccStackElement, SSYaccStackElement)
public:
    void ResetForReuse() override;

    std::vector<TASEEntry> Entries;
    TASEEntry Entry;
    bool EmptyLine = false;
    std::vector<TASEProp> Props;
    TASEProp Prop;
    std::vector<TASEValue> Values;
    TASEValue Value;
    int32_t Token = 0;
};

class TASEYaccClass : public SSYacc {
    XAL_CLASS(TASEYaccClass, SSYacc)
public:
    void ReleaseResources() override;
    // Elements come from the parser's own spare list: those of a reduction's right-hand side
    // are handed out again, so a large file does not keep one element per symbol to the end.
    SSYaccStackElement* NewElement() override;
    SSYaccStackElement* Reduce(int32_t production, int32_t length) override;
    bool OnError(int32_t state, SSLexLexeme* lookahead) override;
    // Counts blocks as they open: one nested past the data language's limit ends the parse.
    int FilterLexeme(SSLexLexeme* l) override;

    // The production being reduced.
    int32_t CurrentProduction() const { return FCurrent; }
    // The file's lines, once the parse has accepted it.
    std::vector<TASEEntry>& Root() { return FRoot; }

private:
    TASEYaccStackElement* Elem(int32_t i) const { return static_cast<TASEYaccStackElement*>(ElementFromProduction(i)); }
    void Recycle(TASEYaccStackElement* e);
    int32_t FCurrent = 0;
    int FDepth = 0;
    std::vector<TASEEntry> FRoot;
    std::vector<TASEYaccStackElement*> FMade;   // every element it made, released with it
    std::vector<TASEYaccStackElement*> FSpare;  // reset, ready to be handed out again
};

// The same lines laid flat, as the scanner writes them: every value, property and line in one
// array each, in file order, so reading a large mesh allocates a few arrays rather than a few
// objects per line. Texts are ranges of `Text`: the scanned bytes, or `Owned` for lines taken
// over from the grammar's parse.
struct TASETapeValue {
    TASEValue::TKind Kind = TASEValue::TKind::Punct;
    uint8_t Label = 0;  // for a label: 1..6 for A, B, C, AB, BC, CA
    // A number, or where a text starts: twelve bytes a value, since a mesh holds millions.
    union {
        int32_t IntValue = 0;
        float FloatValue;
        uint32_t Text;
    };
    uint32_t Length = 0;  // a text's

    // As TASEValue keeps them: an integer also as a float, a float's integer 0.
    int32_t Int() const { return Kind == TASEValue::TKind::Integer ? IntValue : 0; }
    float Float() const {
        return Kind == TASEValue::TKind::Integer ? float(IntValue) : Kind == TASEValue::TKind::Float ? FloatValue : 0.0f;
    }
};
// Its values are Values[FirstValue, FirstValue + ValueCount), or on a tape whose values stay in
// the text the bytes Text[FirstValue, FirstValue + ValueCount): read them with ASEValuesOf.
struct TASETapeProp {
    int32_t Token = 0;
    int32_t Line = 0;
    uint32_t FirstValue = 0, ValueCount = 0;
};
// A line's children are the lines after it up to `End`; its next sibling is at `End`.
struct TASETapeLine {
    uint32_t FirstProp = 0, PropCount = 0;
    uint32_t End = 0;
    bool Block = false;
};
struct TASETape {
    std::string_view Text;
    std::string Owned;
    // The scanner's tapes keep no values: a large mesh's would take more memory than its text,
    // and each page of it costs a fault to touch; its builder reads each line's values again,
    // once, from the bytes the scanner checked.
    bool ValuesInText = false;
    std::vector<TASETapeValue> Values;
    std::vector<TASETapeProp> Props;
    std::vector<TASETapeLine> Lines;

    void Clear() {
        Text = {};
        ValuesInText = false;
        Owned.clear();
        Values.clear();
        Props.clear();
        Lines.clear();
    }
    // Empty for a number (it keeps no text).
    std::string_view TextOf(const TASETapeValue& v) const {
        if (v.Kind == TASEValue::TKind::Integer || v.Kind == TASEValue::TKind::Float) return {};
        const std::string_view all = Owned.empty() ? Text : std::string_view(Owned);
        return all.substr(v.Text, v.Length);
    }
};

// A face corner's label as a number: 1..6 for A, B, C, AB, BC, CA; 0 for any other word.
inline uint8_t ASELabelCode(std::string_view s) {
    if (s.size() == 1) return s[0] == 'A' ? 1 : s[0] == 'B' ? 2 : s[0] == 'C' ? 3 : 0;
    if (s == "AB") return 4;
    if (s == "BC") return 5;
    if (s == "CA") return 6;
    return 0;
}

// The values of a property of `tape` and their count: where they lie on the tape, or read from
// its text into `scratch` (valid until its next use).
const TASETapeValue* ASEValuesOf(const TASETape& tape, const TASETapeProp& prop, std::vector<TASETapeValue>& scratch, uint32_t& count);

// The lines of a text on a tape, read by the hand-written scanner: false (and `tape` empty) for
// any text the grammar would refuse. The tape's texts and values stay in `text`, which must
// outlive it (a string: its terminating NUL ends the scanner's runs).
bool ScanASETape(const std::string& text, TASETape& tape);
bool ScanASETape(std::string&& text, TASETape& tape) = delete;  // the tape would outlive its text
// Lines as the grammar keeps them, laid on a tape (texts copied), and back.
void ASETapeFromEntries(const std::vector<TASEEntry>& root, TASETape& tape);
void ASEEntriesFromTape(const TASETape& tape, std::vector<TASEEntry>& root);

// The model of parsed lines (the reduce actions keep the shape, this gives the meaning).
TMemASE* BuildASEModel(const TASETape& tape, const std::string& file);
TMemASE* BuildASEModel(std::vector<TASEEntry>& root, const std::string& file);

// The lines of a text as the grammar keeps them, read by the hand-written scanner: false (and
// `root` empty) for any text the grammar would refuse; the grammar's parse says why.
bool ScanASEEntries(const std::string& text, std::vector<TASEEntry>& root);
// The same lines through the grammar's lexer and parser (EASEParseError for a refused text).
std::vector<TASEEntry> ParseASEEntriesWithGrammar(const std::string& text, const std::string& name = "<text>");
// Equal lines, properties and values (floats bit for bit).
bool SameASEEntries(const std::vector<TASEEntry>& a, const std::vector<TASEEntry>& b);

// Parses a file (read through the data folders' file system) into a new model the caller owns.
TMemASE* ParseASEFile(const std::string& fileName);
// The same for a text in memory; `name` stands for the file in messages.
TMemASE* ParseASEText(const std::string& text, const std::string& name = "<text>");
