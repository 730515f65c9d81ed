/*
 * Turns export text into a TMemASE, trying a one-pass builder first and a table-driven parser when
 * that fails. In the second route RunParse joins consumer, lexer and parser; each reduction moves
 * the parts of its right-hand side into one stack element, so lines and blocks grow from the
 * inside out until the file production hands them to FRoot, and BuildASEModel then gives them
 * meaning. The tables and the flag that bars a second parse live in the shared RenderSceneContext,
 * so the tables are loaded at the first grammar parse and kept for later ones.
 */
#include "render/scene/ase/ASEParse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/binary/RessourceStore.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLexConsumer.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSYaccTable.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/ase/ASEStream.h"
#include "render/scene/ase/ASETokens.h"
#include "render/scene/ase/MemASE.h"

// Written by the table generator (ASEParseTables.cpp in the build folder).
struct TPackedItemImage {
    const char* Name;
    const char* FullFileName;
    const uint8_t* ResData;
    size_t ResDataSize;
};
// LoadTables asks for these two items by the names "vp\ase.dfa" and "vp\ase.llr", so the generated
// names must match those strings.
extern const TPackedItemImage kMD_ASEItems[2];

XAL_IMPLEMENT_CLASS(ASELexClass)
XAL_IMPLEMENT_CLASS(TASEYaccStackElement)
XAL_IMPLEMENT_CLASS(TASEYaccClass)
XAL_MARK_INTERNAL(ASELexClass)
XAL_MARK_INTERNAL(TASEYaccStackElement)
XAL_MARK_INTERNAL(TASEYaccClass)

EASEParseError::EASEParseError(const std::string& file, int line, const std::string& what)
    : EXalException(file + (line > 0 ? "(" + std::to_string(line) + ")" : std::string()) + ": " + what), FFile(file), FLine(line) {}

// ---- tokens ----
namespace tok {
// These numbers must agree with the generated lexer table: FilterLexeme and OnError compare them
// with the tokens the lexer delivers.
enum : int32_t {
    Minus = 54, Plus = 55, Integer = 56, Float = 57, Eol = 58, Colon = 59, String = 60, Name = 52, Open = 110, Close = 111,
    Comma = 217,
};
}

std::string ASELexClass::NameOfToken(int32_t token) {
    for (const TASETokenName& t : kASETokenNames)
        if (t.Token == token) return t.Name;
    return "Token Not Found";
}
// Returns true even for an unknown number, whose name is then "Token Not Found".
bool ASELexClass::TokenName(int32_t token, std::string& name) const {
    name = NameOfToken(token);
    return true;
}

// Every field a reduction may fill has to be reset here, including those whose contents were moved
// away. A stale EmptyLine, for example, would make kLinesMore drop the line of the next element
// that reuses this object. A new field needs its own reset.
void TASEYaccStackElement::ResetForReuse() {
    inherited::ResetForReuse();
    Entries.clear();
    Entry = {};
    EmptyLine = false;
    Props.clear();
    Prop = {};
    Values.clear();
    Value = {};
    Token = 0;
}

// ---- the parser's reductions: they keep the file's shape ----
namespace {
// Production numbers in the grammar's own order, so inserting or moving a rule there shifts the
// values here. Counting from 1, kLabelFirst is 22 and kLabelLast 27, one for each of the six
// corner labels; from 28 on each production is a keyword.
enum : int32_t {
    kFile = 1, kLinesEmpty, kLinesMore, kLineEmpty, kLineProps, kLineBlock, kPropsOne, kPropsMore, kProp, kValuesEmpty,
    kValuesMore, kInt, kNegInt, kPosInt, kFloat, kNegFloat, kPosFloat, kString, kName, kColon, kComma, kLabelFirst,
    kLabelLast = kLabelFirst + 5, kKeywordFirst
};

// Gives 0 when there is no lexeme, which EASEParseError takes as "no line" and leaves out of its
// message.
int LineOf(const SSYaccStackElement* e) { return e && e->GetLexeme() ? e->GetLexeme()->Line : 0; }

// The sign is a token of its own, so the lexeme holds digits only and the caller passes the sign
// in. Reading into 64 bits and negating before the range test lets "-2147483648" through while
// "2147483648" without a sign is refused. Digits too long even for 64 bits are caught by r.ec.
TASEValue IntegerValue(const SSLexLexeme* l, bool negative, const std::string& file) {
    int64_t v = 0;
    const char* b = l->Text.data();
    const auto r = std::from_chars(b, b + l->Text.size(), v);
    if (negative) v = -v;
    if (r.ec != std::errc() || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EASEParseError(file, l->Line, "integer out of range: " + std::string(negative ? "-" : "") + l->Text);
    TASEValue out;
    out.Kind = TASEValue::TKind::Integer;
    out.Int = int32_t(v);
    out.Float = float(v);
    return out;
}

// Reads a double first, then tests it against the range of a float: "1e39" is a valid double but
// is refused here, where the cast to float could not hold it.
TASEValue FloatValue(const SSLexLexeme* l, bool negative, const std::string& file) {
    double v = 0;
    const char* b = l->Text.data();
    // from_chars reads "." as the decimal separator whatever the locale.
    const auto r = std::from_chars(b, b + l->Text.size(), v);
    if (negative) v = -v;
    if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        throw EASEParseError(file, l->Line, "number out of range: " + std::string(negative ? "-" : "") + l->Text);
    TASEValue out;
    out.Kind = TASEValue::TKind::Float;
    out.Float = float(v);
    out.Int = 0;
    return out;
}
}  // namespace

SSYaccStackElement* TASEYaccClass::NewElement() {
    TASEYaccStackElement* e = nullptr;
    if (!FSpare.empty()) {
        e = FSpare.back();
        FSpare.pop_back();
    } else {
        // If XalNew throws, the null entry stays in FMade, which is why ReleaseResources tests
        // each pointer before freeing it.
        FMade.push_back(nullptr);  // room first: a made element is never lost
        e = XalNew<TASEYaccStackElement>();
        FMade.back() = e;
    }
    e->SetClaimed(true);  // released by this parser, not by the generic one
    return e;
}

// The element stays listed in FMade as well: FSpare only lends it out, and FMade alone decides
// what is freed.
void TASEYaccClass::Recycle(TASEYaccStackElement* e) {
    e->ResetForReuse();
    FSpare.push_back(e);
}

void TASEYaccClass::ReleaseResources() {
    // The generic parser first: its stack and lexemes; the elements it never owned go after.
    inherited::ReleaseResources();
    // The spare elements are also in FMade, so this list is dropped without freeing; freeing from
    // both would release them twice.
    FSpare.clear();
    std::vector<TASEYaccStackElement*> made;
    // FMade is emptied before the first element is freed, so a repeated call finds nothing left to
    // release.
    made.swap(FMade);
    for (TASEYaccStackElement* e : made)
        if (e) XalFree(e);
}

int TASEYaccClass::FilterLexeme(SSLexLexeme* l) {
    // The depth is raised before the test, so a block at exactly kQDLMaxNesting passes and the
    // next one inside it throws. A "}" with no block open leaves the count at 0 rather than below
    // it. The count is never reset, which suits RunParse's new parser for each text.
    if (l->Token == tok::Open && ++FDepth > kQDLMaxNesting)
        throw EASEParseError(GetFileName(), l->Line, "blocks nested deeper than " + std::to_string(kQDLMaxNesting));
    if (l->Token == tok::Close && FDepth > 0) --FDepth;
    return 0;
}

// Records the message and position instead of throwing; RunParse finds the error flag after Parse
// and throws from there. Without a lookahead the line is 0 and the message names no line.
bool TASEYaccClass::OnError(int32_t state, SSLexLexeme* lookahead) {
    const int line = lookahead ? lookahead->Line : 0;
    SetErrorPosition(line, lookahead ? lookahead->Offset : 0);
    std::string found = lookahead ? ASELexClass::NameOfToken(lookahead->Token) : std::string("end of text");
    if (lookahead && lookahead->Token == kEndOfTextToken) found = "end of text";
    else if (lookahead && lookahead->Token == tok::Eol) found = "end of line";
    else if (lookahead) found = "\"" + lookahead->Text + "\"";
    // Most places take any keyword: the list then says so instead of naming them all.
    std::string expected = ExpectedSymbols(state);
    if (expected.size() > 300) {
        expected = "Symbols attendus : a keyword, \"}\" or the end of the line";
    } else {
        // Keeps the message on one line. The replacement is a backslash and the letter n, with no
        // newline in it, so the search ends.
        for (size_t i; (i = expected.find('\n')) != std::string::npos;) expected.replace(i, 1, "\\n");
    }
    SetMessageText("Parse error in expression: " + found + " found. " + expected);
    SetError(true);
    return true;
}

// Builds the element for the left-hand side out of Elem(0) to Elem(length - 1). Contents are moved
// rather than copied, since those elements are recycled at the end; nothing may read them after
// that. Passing the growing lists along this way avoids copying all earlier lines for each new
// one.
SSYaccStackElement* TASEYaccClass::Reduce(int32_t production, int32_t length) {
    FCurrent = production;
    auto* e = static_cast<TASEYaccStackElement*>(NewElement());
    try {
        switch (production) {
            case kFile: FRoot = std::move(Elem(0)->Entries); break;
            case kLinesEmpty: break;
            case kLinesMore: {
                e->Entries = std::move(Elem(0)->Entries);
                TASEYaccStackElement* line = Elem(1);
                // Blank lines leave no entry, which matches the scanner, where they only advance
                // the line count.
                if (!line->EmptyLine) e->Entries.push_back(std::move(line->Entry));
                break;
            }
            case kLineEmpty: e->EmptyLine = true; break;
            case kLineProps: e->Entry.Props = std::move(Elem(0)->Props); break;
            case kLineBlock:
                e->Entry.Props = std::move(Elem(0)->Props);
                e->Entry.Block = true;
                // Elem(1) is the opening brace, so the block's lines are the third symbol.
                e->Entry.Children = std::move(Elem(2)->Entries);
                break;
            case kPropsOne: e->Props.push_back(std::move(Elem(0)->Prop)); break;
            case kPropsMore:
                e->Props = std::move(Elem(0)->Props);
                e->Props.push_back(std::move(Elem(1)->Prop));
                break;
            case kProp:
                e->Prop.Token = Elem(0)->Token;
                // The line comes from the lexeme that the keyword reduction below attached to its
                // element; without that SetLexeme it would be 0.
                e->Prop.Line = LineOf(Elem(0));
                e->Prop.Values = std::move(Elem(1)->Values);
                break;
            case kValuesEmpty: break;
            case kValuesMore:
                e->Values = std::move(Elem(0)->Values);
                e->Values.push_back(std::move(Elem(1)->Value));
                break;
            case kInt: e->Value = IntegerValue(Elem(0)->GetLexeme(), false, GetFileName()); break;
            case kNegInt: e->Value = IntegerValue(Elem(1)->GetLexeme(), true, GetFileName()); break;
            case kPosInt: e->Value = IntegerValue(Elem(1)->GetLexeme(), false, GetFileName()); break;
            case kFloat: e->Value = FloatValue(Elem(0)->GetLexeme(), false, GetFileName()); break;
            case kNegFloat: e->Value = FloatValue(Elem(1)->GetLexeme(), true, GetFileName()); break;
            case kPosFloat: e->Value = FloatValue(Elem(1)->GetLexeme(), false, GetFileName()); break;
            case kString: {
                const std::string& t = Elem(0)->GetLexeme()->Text;
                e->Value.Kind = TASEValue::TKind::String;
                // Drops the two quotes: a lexeme of four characters, "ab" with its quotes, gives
                // substr(1, 2), which is ab.
                e->Value.Text = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
                break;
            }
            case kName:
                e->Value.Kind = TASEValue::TKind::Name;
                e->Value.Text = Elem(0)->GetLexeme()->Text;
                break;
            case kColon:
            case kComma:
                e->Value.Kind = TASEValue::TKind::Punct;
                e->Value.Text = Elem(0)->GetLexeme()->Text;
                break;
            default:
                if (production >= kLabelFirst && production <= kLabelLast) {
                    e->Value.Kind = TASEValue::TKind::Label;
                    e->Value.Text = Elem(0)->GetLexeme()->Text;
                } else {
                    // A keyword: the token itself says which.
                    e->Token = Elem(0)->GetLexeme()->Token;
                    e->SetLexeme(Elem(0)->GetLexeme());
                }
        }
    } catch (...) {
        // The new element has not been returned to the generic parser yet, so it goes back to the
        // spare list here.
        Recycle(e);
        throw;
    }
    // The right-hand side is spent: the generic parser pops it next, and the next element
    // asked for reuses it.
    for (int32_t i = 0; i < length; ++i) Recycle(Elem(i));
    return e;
}

// ---- tables ----
namespace {
// Both tables are held by local owners until the second has loaded. An exception on the way frees
// what was made and leaves the context without tables, so the next parse tries again.
void LoadTables() {
    TRenderSceneContext& rs = RenderScene();
    if (rs.ASELexTable && rs.ASEYaccTable) return;
    struct TStoreDeleter {
        void operator()(TSuperXalObject* o) const { XalFree(o); }
    };
    std::unique_ptr<TRessourceStore, TStoreDeleter> store(XalNew<TRessourceStore>());
    for (const TPackedItemImage& image : kMD_ASEItems) {
        TPackedItem* item = store->GetItems()->Add();
        item->SetName(image.Name);
        item->SetFullFileName(image.FullFileName);
        item->ReadResData(image.ResData, image.ResDataSize);
    }
    const TXalMemoryStream* l = store->ItemByName("vp\\ase.dfa")->GetStream();
    const TXalMemoryStream* y = store->ItemByName("vp\\ase.llr")->GetStream();
    std::unique_ptr<SSLexTable, TStoreDeleter> lt(XalNew<SSLexTable>());
    lt->Load(static_cast<const uint8_t*>(l->Memory()), size_t(l->GetSize()));
    std::unique_ptr<SSYaccTable, TStoreDeleter> yt(XalNew<SSYaccTable>());
    yt->Load(static_cast<const uint8_t*>(y->Memory()), size_t(y->GetSize()));
    rs.ASELexTable = lt.release();
    rs.ASEYaccTable = yt.release();
}

struct TXalDeleter {
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
template <class T> using TXalPtr = std::unique_ptr<T, TXalDeleter>;



// Every object of the parse (consumer, lexer, parser) is released on every path, an error
// included.
std::vector<TASEEntry> RunParse(SSLexConsumer* rawConsumer, const std::string& file) {
    // Takes ownership before anything can throw. The three owners are destroyed in reverse order,
    // parser, lexer, consumer, so each object goes before the one it was opened on.
    TXalPtr<SSLexConsumer> consumer(rawConsumer);
    TRenderSceneContext& rs = RenderScene();
    LoadTables();
    TXalPtr<ASELexClass> lexer(XalNew<ASELexClass>());
    lexer->Open(consumer.get(), rs.ASELexTable);
    TXalPtr<TASEYaccClass> parser(XalNew<TASEYaccClass>());
    parser->Open(lexer.get(), rs.ASEYaccTable);
    parser->SetShowDialogs(false);
    parser->SetFileName(file);
    try {
        parser->Parse();
    } catch (const EASEParseError&) {
        // Already names the file and line, as those from IntegerValue and FilterLexeme do, so it
        // passes unchanged; the clauses below add both to other errors.
        throw;
    } catch (const SSException& e) {
        throw EASEParseError(file, e.GetLine(), e.what());
    } catch (const std::exception& e) {
        const SSLexLexeme* la = parser->GetLookahead();
        throw EASEParseError(file, la ? la->Line : 0, e.what());
    }
    if (parser->GetError()) {
        std::string message = parser->GetMessageText();
        if (message.empty()) message = "Parse error in expression";
        throw EASEParseError(file, parser->GetErrorLine(), message);
    }
    // Root returns a reference, so without the move the whole tree would be copied just before the
    // parser is destroyed.
    return std::move(parser->Root());
}

// One parse at a time per context (the tables and the model's registries are shared).
class TParsingFlag {
public:
    explicit TParsingFlag(const std::string& file) {
        // Throws before setting the flag. A constructor that throws has no destructor run, so the
        // flag of the parse already under way stays set.
        if (RenderScene().ASEParsing) throw EASEParseError(file, 0, "a mesh source is already being parsed");
        RenderScene().ASEParsing = true;
    }
    ~TParsingFlag() { RenderScene().ASEParsing = false; }
    TParsingFlag(const TParsingFlag&) = delete;
    TParsingFlag& operator=(const TParsingFlag&) = delete;
};

// The model is built as the scanner reads the text, in one pass. A text the scanner refuses
// goes through the grammar, which names the error and its line; so does one whose lines the
// model refused before the scanner had read it all, since a syntax error anywhere comes first.
TMemASE* ParseModel(const std::string& text, const std::string& file) {
    TParsingFlag flag(file);
    try {
        return BuildASEModelOnePass(text, file);
    } catch (const EASERefused&) {
    } catch (const EASEParseError&) {
        TASETape tape;
        if (ScanASETape(text, tape)) throw;
    }
    std::vector<TASEEntry> root = ParseASEEntriesWithGrammar(text, file);
    // Only reached when the grammar accepts the text; a refusal has already left as an exception.
    return BuildASEModel(root, file);
}
}  // namespace

// Does not take the parsing flag: ParseModel already holds it when calling, and taking it twice
// would throw.
std::vector<TASEEntry> ParseASEEntriesWithGrammar(const std::string& text, const std::string& name) {
    auto* consumer = XalNew<SSLexStringConsumer>();
    consumer->SetText(text);
    return RunParse(consumer, name);
}

TMemASE* ParseASEFile(const std::string& fileName) {
    std::string text;
    if (!platform::ReadWholeFile(fileName, text)) throw EASEParseError(fileName, 0, "Cannot open the file \"" + fileName + "\"");
    // Carriage returns and end-of-file marks of old editors are not part of the text.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == 13 || c == 26; }), text.end());
    return ParseModel(text, fileName);
}

// Passes the text on as it is; the removal of carriage returns and end-of-file marks belongs to
// ParseASEFile only.
TMemASE* ParseASEText(const std::string& text, const std::string& name) { return ParseModel(text, name); }
