#include "qdl/db/QDLPlainText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalClass.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLOperators.h"
#include "qdl/model/XALBBase.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/model/QDLTables.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLParser.h"

namespace {
bool gEnabled = true;

// Deeper texts go to the parser, which bounds nesting with its own message.
constexpr int kMaxObjectDepth = 100;

struct TSpan {
    const char* Data = nullptr;
    uint32_t Len = 0;
    std::string_view View() const { return {Data, Len}; }
};

// Character classes of the lexer's name and number tokens, one table look-up each.
enum : uint8_t {
    kClassDigit = 1, kClassAlpha = 2, kClassNameStart = 4, kClassName = 8, kClassPlainName = 16,
    kClassSpaceStart = 32,  // what may start blanks or a comment
    kClassSkipped = 64,     // what the lexer skips wherever it stands alone
    kClassHexDigit = 128
};
struct TCharClasses {
    uint8_t Of[256] = {};
    constexpr TCharClasses() {
        for (int c = '0'; c <= '9'; ++c) Of[c] = kClassDigit | kClassName;
        for (int c = 'A'; c <= 'Z'; ++c) Of[c] = kClassAlpha | kClassNameStart | kClassName;
        for (int c = 'a'; c <= 'z'; ++c) Of[c] = kClassAlpha | kClassNameStart | kClassName;
        for (char c : {'_', '.', '<'}) Of[uint8_t(c)] = kClassNameStart | kClassName;
        for (char c : {'/', '>'}) Of[uint8_t(c)] = kClassName;
        for (char c : {' ', '\t', '\r', '\n', '{'}) Of[uint8_t(c)] = kClassSpaceStart;
        // The lexer's other skipped characters: controls, the punctuation no token uses, the
        // bytes beyond ASCII, and a "$", "/" or "@" that starts no longer token.
        for (int c = 0; c < 0x20; ++c)
            if (c != '\n') Of[c] |= kClassSpaceStart | kClassSkipped;
        for (int c = 0x7f; c < 256; ++c) Of[c] |= kClassSpaceStart | kClassSkipped;
        for (char c : {' ', '!', '#', '&', ';', '>', '?', '\\', '^', '`', '|', '}', '~'})
            Of[uint8_t(c)] |= kClassSpaceStart | kClassSkipped;
        for (char c : {'$', '/', '@'}) Of[uint8_t(c)] |= kClassSpaceStart;
        for (int c = '0'; c <= '9'; ++c) Of[c] |= kClassHexDigit;
        for (int c = 'A'; c <= 'F'; ++c) Of[c] |= kClassHexDigit;
        for (int c = 'a'; c <= 'f'; ++c) Of[c] |= kClassHexDigit;
        // Name characters other than the template parameters' angle brackets.
        for (int c = 0; c < 256; ++c)
            if ((Of[c] & kClassName) && c != '<' && c != '>') Of[c] |= kClassPlainName;
    }
};
constexpr TCharClasses kCharClasses;
bool Is(char c, uint8_t cls) { return (kCharClasses.Of[uint8_t(c)] & cls) != 0; }
bool IsDigit(char c) { return Is(c, kClassDigit); }
bool IsAlpha(char c) { return Is(c, kClassAlpha); }
bool IsNameStart(char c) { return Is(c, kClassNameStart); }
bool IsNameChar(char c) { return Is(c, kClassName); }

// The first character from `p` on outside the class. The scans run on a local pointer: on the
// reader's own, every character would be stored and read back (a char may alias it).
const char* SkipClass(const char* p, const char* end, uint8_t cls) {
    while (p < end && Is(*p, cls)) ++p;
    return p;
}

// The words the lexer reads as keywords rather than names.
enum class TWord : uint8_t {
    Name, Object, End, True, False, Vector, IntegerList, SingleList, StringList, Map, Namespace, Public, Private,
    Or, And, Div, Not, Template, Prototype, Inherited, Const, Header, Nil, Rgb, Rgba, D3DRgb, D3DRgba, Matrix4x4,
    TripleInt, BytePacket, OtherKeyword
};

struct TKeyword {
    std::string_view Text;
    bool AnyCase;
    TWord Word;
};
constexpr TKeyword kKeywords[] = {
    {"object", true, TWord::Object},         {"end", true, TWord::End},
    {"TRUE", true, TWord::True},             {"FALSE", true, TWord::False},
    {"VECTOR", false, TWord::Vector},        {"INTEGERLIST", false, TWord::IntegerList},
    {"NAMESPACE", true, TWord::Namespace},   {"PUBLIC", true, TWord::Public},
    {"PRIVATE", true, TWord::Private},       {"or", true, TWord::Or},
    {"and", true, TWord::And},      {"not", true, TWord::Not},
    {"div", true, TWord::Div},      {"HEADER", true, TWord::Header},
    {"DATE", true, TWord::OtherKeyword},     {"AUTEURS", true, TWord::OtherKeyword},
    {"COMMENTAIRE", true, TWord::OtherKeyword}, {"VERSION", true, TWord::OtherKeyword},
    {"CONST", true, TWord::Const},    {"prototype", true, TWord::Prototype},
    {"STRINGLIST", true, TWord::StringList}, {"template", true, TWord::Template},
    {"map", true, TWord::Map},      {"GroupPrototype", true, TWord::OtherKeyword},
    {"inherited", true, TWord::Inherited}, {"nil", true, TWord::Nil},
    {"VERTEX", false, TWord::OtherKeyword},  {"RGB", false, TWord::Rgb},
    {"RGBA", false, TWord::Rgba},            {"D3DRGB", false, TWord::D3DRgb},
    {"D3DRGBA", false, TWord::D3DRgba},      {"SINGLELIST", false, TWord::SingleList},
    {"MATRIX_3x3", false, TWord::OtherKeyword}, {"MATRIX_4x4", false, TWord::Matrix4x4},
    {"BYTEPACKET", false, TWord::BytePacket}, {"TRIPLEINT", false, TWord::TripleInt},
    {"GROUPE_SEMANTIQUE", false, TWord::OtherKeyword},
};
constexpr size_t kLongest = 17;

// The keywords' first letters (A to Z, either case) by length: most words are names that no
// keyword of their length begins like, told without the call that compares whole words.
struct TKeywordFirsts {
    uint32_t Of[kLongest + 1] = {};
    constexpr TKeywordFirsts() {
        for (const TKeyword& k : kKeywords) Of[k.Text.size()] |= 1u << ((k.Text[0] & 0xDF) - 'A');
    }
};
constexpr TKeywordFirsts kKeywordFirsts;

// A word of 2 to kLongest characters whose first letter begins a keyword of its length.
// `end`: how far the bytes after the word may be read.
[[gnu::noinline]] TWord ClassifyKeyword(std::string_view w, const char* end) {
    // Every word of the text is asked: the keywords of each length, each held as its bytes in
    // three words, as written and folded, so a word is told by a few compares of whole words.
    // Folding clears bit 5 of each byte: on the characters a word is made of (letters, digits,
    // "_", ".", "/", "<", ">") that folds a to z alone and keeps the others apart.
    constexpr uint64_t kFold = 0xDFDFDFDFDFDFDFDFull;
    struct TPacked {
        uint64_t W[3] = {};
        explicit TPacked(std::string_view t) {
            if (!t.empty()) std::memcpy(W, t.data(), t.size());
        }
        // The word read in whole words when 24 bytes can be read from its start (before `end`),
        // its length's bytes kept: filled byte by byte, the words would be read back stalled.
        TPacked(std::string_view t, const char* end) {
            if (end - t.data() < 24) {
                std::memcpy(W, t.data(), t.size());
                return;
            }
            static_assert(std::endian::native == std::endian::little);
            std::memcpy(W, t.data(), 24);
            const size_t n = t.size();
            for (size_t i = 0; i < 3; ++i) {
                const size_t kept = n > 8 * i ? n - 8 * i : 0;
                if (kept < 8) W[i] &= kept ? ~uint64_t(0) >> (64 - 8 * kept) : 0;
            }
        }
        bool Same(const TPacked& o) const { return W[0] == o.W[0] && W[1] == o.W[1] && W[2] == o.W[2]; }
        bool SameFolded(const TPacked& o) const {
            return (W[0] & kFold) == o.W[0] && (W[1] & kFold) == o.W[1] && (W[2] & kFold) == o.W[2];
        }
    };
    struct TPackedKeyword {
        TPacked Text{std::string_view()};
        bool AnyCase = false;
        TWord Word = TWord::Name;
    };
    struct TByLength {
        TPackedKeyword Of[kLongest + 1][8];
        uint8_t Count[kLongest + 1] = {};
        TByLength() {
            for (const TKeyword& k : kKeywords) {
                if (Count[k.Text.size()] == 8) continue;  // never: at most seven of a length
                TPackedKeyword& slot = Of[k.Text.size()][Count[k.Text.size()]++];
                slot.Text = TPacked(k.Text);
                if (k.AnyCase)
                    for (uint64_t& x : slot.Text.W) x &= kFold;
                slot.AnyCase = k.AnyCase;
                slot.Word = k.Word;
            }
        }
    };
    static const TByLength byLength;
    const TPacked word(w, end);
    const TPackedKeyword* k = byLength.Of[w.size()];
    for (const TPackedKeyword* const end = k + byLength.Count[w.size()]; k < end; ++k)
        if (k->AnyCase ? word.SameFolded(k->Text) : word.Same(k->Text)) return k->Word;
    return TWord::Name;
}

// `end`: how far the bytes after the word may be read.
TWord ClassifyWord(std::string_view w, const char* end) {
    if (w.size() < 2 || w.size() > kLongest || !IsAlpha(w[0])) return TWord::Name;
    if (!((kKeywordFirsts.Of[w.size()] >> ((w[0] & 0xDF) - 'A')) & 1)) return TWord::Name;
    return ClassifyKeyword(w, end);
}

// Reads a plain text twice: first to check that all of it is plain, touching nothing else, then
// to build its objects while reading it again, in the order the parser's model would build
// them. Building uses the memory phase's own routines.
class TPlainReader {
public:
    explicit TPlainReader(const std::string& text) : FBegin(text.data()), FEnd(text.data() + text.size()) {}

    bool Check() {
        if (size_t(FEnd - FBegin) >= std::numeric_limits<uint32_t>::max()) return false;
        Rewind();
        FChecking = true;
        const bool plain = Items();
        FChecking = false;
        return plain;
    }

    void Build(TQDLDatabase* db, TQDLLoadInstance* instance) {
        FDb = db;
        FInstance = instance;
        FBuilding = true;
        Rewind();
        TQDLTopLevelObjects objects(db, instance, FTopLevelNames);
        objects.SetChildNames(&FChildStart, &FChildNames);
        FTopLevel = &objects;
        // The namespace a declaration set ends with the text, however the building ends: its
        // node goes with the parse's nodes.
        struct TEnd {
            TPlainReader* Reader;
            ~TEnd() {
                Reader->FTopLevel = nullptr;
                Reader->FDb->ResetCurrentNamespace();
            }
        } end{this};
        Items();
    }

private:
    struct TMark {
        const char* At = nullptr;
        int32_t Line = 0;
        int Depth = 0;
    };

    // An expression as far as it is read: a literal (the parser folds operations on literals as
    // it reads them), a lone name, or an operation on names the memory phase evaluates (its
    // in-memory node, built only when building).
    struct TExpr {
        TQDLOperand Literal;
        TSpan Name;
        TSuperXalObject* Node = nullptr;
        bool Operation = false;
        bool Nil = false;
        int Depth = 0;  // of the operation tree, as the parser bounds it
    };

    // An item of a list or map filled straight.
    struct TDirectItem {
        TExpr Key, Value;
        TMark Object;  // where an object item's header starts, after "object"
        bool IsObject = false;
    };

    // What an object's header said, and whether its members were read.
    struct THeader {
        explicit THeader(TPlainReader* r) : Reader(r) {}
        TPlainReader* Reader;
        TSpan Name, Class;
        int32_t Line = 0;  // of the class name, as the parser reports it
        TMark Body;
        bool Read = false;
    };

    // The keywords no plain value or member begins with are names to the building reading,
    // which meets only what the checking reading took.
    TWord Classify(std::string_view w) const {
        const TWord k = ClassifyWord(w, FEnd);
        if (!FBuilding) return k;
        return k == TWord::Public || k == TWord::Private || k == TWord::OtherKeyword ? TWord::Name : k;
    }

    void Rewind() {
        FConstants.clear();
        FAt = FBegin;
        FLine = 1;
        FDepth = 0;
    }

    TMark Mark() const { return {FAt, FLine, FDepth}; }
    // Back to a mark, with the nesting count it had: a walk left by an exception has not counted
    // its levels down.
    void Seek(TMark m) {
        FAt = m.At;
        FLine = m.Line;
        FDepth = m.Depth;
    }

    bool Items() {
        for (;;) {
            if (!Space()) return false;
            if (FAt == FEnd) return true;
            TSpan w;
            if (!Word(w)) return false;
            switch (Classify(w.View())) {
            case TWord::Object:
                if (!TopLevelObject()) return false;
                break;
            case TWord::Namespace:
                if (!NamespaceDecl()) return false;
                break;
            case TWord::Inherited:
                if (!TopLevelNode(TWord::Inherited)) return false;
                break;
            case TWord::Template:
                if (!TemplateDecl()) return false;
                break;
            case TWord::Const:
                if (!ConstBlock()) return false;
                break;
            case TWord::Header:
                if (!HeaderBlock()) return false;
                break;
            default:
                return false;
            }
        }
    }

    // Skips blanks and comments, counting lines. Most calls stand on a token already.
    bool Space() {
        if (FAt == FEnd || !Is(*FAt, kClassSpaceStart)) return true;
        // One blank between two tokens, the commonest case, is stepped over without the call.
        if (*FAt == ' ' && FAt + 1 < FEnd && !Is(FAt[1], kClassSpaceStart)) {
            ++FAt;
            return true;
        }
        return SkipSpace();
    }

    [[gnu::noinline]] bool SkipSpace() {
        const char* p = FAt;
        const char* const end = FEnd;
        int lines = 0;
        bool closed = true;
        while (p < end) {
            const char c = *p;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p;
            } else if (c == '\n') {
                ++lines;
                ++p;
            } else if (c == '{') {
                const char* close = static_cast<const char*>(std::memchr(p, '}', size_t(end - p)));
                if (!close) {
                    closed = false;
                    break;
                }
                CountLines(p, close);
                p = close + 1;
            } else if (c == '/') {
                if (p + 1 < end && p[1] == '/') {
                    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                    p = nl ? nl : end;
                } else {
                    ++p;  // a lone slash starts no token
                }
            } else if (Is(c, kClassSkipped) || (c == '$' && (p + 1 == end || !Is(p[1], kClassHexDigit))) ||
                       (c == '@' && !FatherLinkAt(p, end))) {
                ++p;
            } else {
                break;
            }
        }
        FAt = p;
        FLine += lines;
        return closed;
    }

    // "@FATHERLINK@", a token of its own (any case).
    static bool FatherLinkAt(const char* p, const char* end) {
        return end - p >= 12 && p[11] == '@' && XalSameTextAZ(std::string_view(p + 1, 10), "FATHERLINK");
    }

    void CountLines(const char* from, const char* to) {
        for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(to - p)))) != nullptr; ++p) ++FLine;
    }

    bool Word(TSpan& out) {
        if (FAt == FEnd || !IsNameStart(*FAt)) return false;
        const char* start = FAt;
        // Angle brackets are template parameters: names in the nodes of a template or an instance
        // (whose copies replace them) take them; the direct building does not.
        FAt = SkipClass(FAt, FEnd, FNodes ? kClassName : kClassPlainName);
        if (!FNodes && FAt < FEnd && (*FAt == '<' || *FAt == '>')) return false;
        out = {start, uint32_t(FAt - start)};
        return true;
    }

    bool Punct(char c) {
        if (!Space() || FAt == FEnd || *FAt != c) return false;
        ++FAt;
        return true;
    }

    bool NamespaceDecl() {
        TSpan w;
        if (!Space() || !Word(w)) return false;
        const TWord v = ClassifyWord(w.View(), FEnd);
        if (v != TWord::Public && v != TWord::Private) return false;
        TSpan name;
        if (!Space() || !Word(name) || ClassifyWord(name.View(), FEnd) != TWord::Name) return false;
        if (FBuilding) {
            // A namespace declaration puts the objects after it in that namespace; the node goes
            // with the load's other parse nodes, which take it only while a parse or an
            // adoption runs.
            TAdoptIntoParseCleanup adoption;
            auto* ns = XalNew<TMemQDLNamespace>();
            ns->Name = std::string(name.View());
            ns->Visibility = v == TWord::Private ? 1 : 0;
            FDb->SetNamespaceNode(ns);
        }
        return true;
    }

    // After "object": [name] ":" class.
    bool Header(THeader& h) {
        if (!Space() || FAt == FEnd) return false;
        if (*FAt != ':' && (!Word(h.Name) || Classify(h.Name.View()) != TWord::Name)) return false;
        if (!Punct(':') || !Space() || !Word(h.Class) || Classify(h.Class.View()) != TWord::Name) return false;
        h.Line = FLine;
        h.Body = Mark();
        return true;
    }

    bool TopLevelObject() {
        const TMark start = Mark();
        THeader h(this);
        if (!Header(h)) {
            // A class written "prototype(...)" or "template(...)": the object in node form.
            Seek(start);
            return NodeFormAhead() && TopLevelNode(TWord::Object);
        }
        if (!FBuilding) {
            FTopLevelNames.push_back(h.Name.View());
            FChildStart.push_back(uint32_t(FChildNames.size()));
            return Members(nullptr, nullptr, std::string());
        }
        FTopLevel->BuildNext(BuildObject, &h);
        return SkipUnread(h);
    }

    // The members of an object that was refused or whose building stopped half-way are read
    // again, without building.
    bool SkipUnread(const THeader& h) {
        if (h.Read) return true;
        Seek(h.Body);
        return WithoutBuilding([&] { return Members(nullptr, nullptr, std::string()); });
    }

    // Reads on with building off, then puts it back.
    template <class F> bool WithoutBuilding(F&& read) {
        struct TRestore {
            bool& Flag;
            bool Was;
            ~TRestore() { Flag = Was; }
        } restore{FBuilding, std::exchange(FBuilding, false)};
        return read();
    }

    static TBuiltObject BuildObject(void* context) {
        auto* h = static_cast<THeader*>(context);
        return h->Reader->Object(*h);
    }

    TBuiltObject Object(THeader& h) {
        const std::string name(h.Name.View());
        TXalClassRef cls = FindRegisteredClass(h.Class.View());
        if (!cls) {
            const std::string why = WhyNotCreatable(h.Class.View());
            ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(FInstance ? FInstance->FileName : std::string(), h.Line) +
                                 "L'objet [" + name + "] : " + (why.empty() ? "classe inconnue" : why));
            return {};
        }
        TBuiltObject o = TBuiltObject::Owned(cls->CreateForCopy());
        // A named object's index slot is written once its members are read: asked for now.
        if (h.Name.Len > 0) FDb->PrefetchObject(o.Get());
        MarkKept(o.Get());
        if (Members(o.Get(), cls, name)) h.Read = true;
        return o;
    }

    // ---- constants and the header ----
    // "CONST" members "end": each assignment names a value the rest of the text uses as its
    // literal. Constants of other values (names, lists, objects), a constant given twice and
    // other members are left to the parser.
    bool ConstBlock() {
        for (;;) {
            TSpan w;
            if (!Space() || !Word(w)) return false;
            const TWord kind = Classify(w.View());
            if (kind == TWord::End) return true;
            if (kind != TWord::Name || !Punct('=') || !Space() || FAt == FEnd || *FAt == '[') return false;
            TExpr e;
            if (!Expression(e)) return false;
            const TQDLOperand& v = e.Literal;
            if (v.Kind == TQDLOperand::Other || (v.Kind == TQDLOperand::Integer && !v.FitsInt32()) || FindConstant(w))
                return false;
            FConstants.emplace_back(w.View(), v);
        }
    }

    const TQDLOperand* FindConstant(TSpan w) const {
        for (const auto& [name, value] : FConstants)
            if (XalSameTextAZ(name, w.View())) return &value;
        return nullptr;
    }

    static bool ValidDate(int y, int m, int d) {
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    }

    // "HEADER" entries "end". The memory phase makes nothing of a header: it is only read, as
    // strictly as the parser reads it (a date the calendar refuses fails the parse: left to it).
    bool HeaderBlock() {
        for (;;) {
            TSpan w;
            if (!Space() || !Word(w)) return false;
            const std::string_view k = w.View();
            if (XalSameTextAZ(k, "end")) return true;
            if (!Punct('=') || !Space() || FAt == FEnd) return false;
            if (XalSameTextAZ(k, "DATE")) {
                TSpan d;
                if (!Word(d) || !XalSameTextAZ(d.View(), "DATE") || !Punct('[')) return false;
                int v[6] = {};
                int n = 0;
                for (;;) {
                    bool isFloat = false;
                    int64_t i = 0;
                    long double f = 0;
                    if (n == 6 || !Space() || FAt == FEnd || !IsDigit(*FAt) || !Number(isFloat, i, f) || isFloat || i > 9999)
                        return false;
                    v[n++] = int(i);
                    if (!Space() || FAt == FEnd) return false;
                    if (*FAt == ']') break;
                    if (*FAt != ',') return false;
                    ++FAt;
                }
                ++FAt;
                if ((n != 3 && n != 6) || !ValidDate(v[2], v[1], v[0]) || (n == 6 && (v[3] > 23 || v[4] > 59 || v[5] > 59)))
                    return false;
            } else if (XalSameTextAZ(k, "VERSION")) {
                bool isFloat = false;
                int64_t i = 0;
                long double f = 0;
                if (!IsDigit(*FAt) || !Number(isFloat, i, f) || !isFloat) return false;
            } else if (XalSameTextAZ(k, "COMMENTAIRE")) {
                for (;;) {
                    if (FAt == FEnd || (*FAt != '"' && *FAt != '\'') || !String(nullptr) || !Space()) return false;
                    if (FAt == FEnd || *FAt != '+') break;
                    ++FAt;
                    if (!Space()) return false;
                }
            } else if (XalSameTextAZ(k, "AUTEURS")) {
                TSpan l;
                if (!Word(l) || !XalSameTextAZ(l.View(), "STRINGLIST") || !StringListBody(nullptr)) return false;
            } else {
                return false;
            }
        }
    }

    // ---- items built from the parser's in-memory nodes ----
    // Templates, objects made from a template or a prototype and inherited blocks are read into
    // the nodes the parser's reductions make of them; the memory phase then builds from those
    // exactly as after a parse (a template's expansion works on its node tree).

    // After "object": whether the class is written "prototype(...)" or "template(...)".
    bool NodeFormAhead() {
        const TMark m = Mark();
        TSpan w;
        bool node = false;
        if (Space() && FAt < FEnd && (*FAt == ':' || (Word(w) && Space())) && FAt < FEnd && *FAt == ':') {
            ++FAt;
            if (Space() && Word(w)) {
                const TWord k = Classify(w.View());
                node = k == TWord::Prototype || k == TWord::Template;
            }
        }
        Seek(m);
        return node;
    }

    // Makes the names read while it lives take angle brackets.
    struct TNodeScope {
        explicit TNodeScope(TPlainReader* r) : Reader(r), Was(std::exchange(r->FNodes, true)) {}
        ~TNodeScope() { Reader->FNodes = Was; }
        TPlainReader* Reader;
        bool Was;
    };

    struct TNodeBuild {
        TMemQDLObject* Node;
        TQDLLoadInstance* Instance;
    };
    static TBuiltObject BuildFromNode(void* context) {
        auto* c = static_cast<TNodeBuild*>(context);
        return c->Node->BuildObject(nullptr, c->Instance);
    }

    // A top-level object in node form, after its keyword ("object" or "inherited").
    bool TopLevelNode(TWord keyword) {
        TNodeScope nodes(this);
        TSpan name;
        if (!FBuilding) {
            if (!NodeObject(keyword, nullptr, &name)) return false;
            FTopLevelNames.push_back(name.View());
            FChildStart.push_back(uint32_t(FChildNames.size()));
            return true;
        }
        TMemQDLObject* node = nullptr;
        {
            TAdoptIntoParseCleanup adoption;
            if (!NodeObject(keyword, &node, &name)) return false;
        }
        TNodeBuild c{node, FInstance};
        FTopLevel->BuildNext(BuildFromNode, &c);
        return true;
    }

    // A child object of a plain object in node form, built as the memory phase builds a body's
    // child objects (when building and `target` is set).
    bool MemberNode(TWord keyword, TSuperXalObject* target) {
        TNodeScope nodes(this);
        if (!FBuilding || !target) return WithoutBuilding([&] { return NodeObject(keyword, nullptr, nullptr); });
        TMemQDLObject* node = nullptr;
        {
            TAdoptIntoParseCleanup adoption;
            if (!NodeObject(keyword, &node, nullptr)) return false;
        }
        try {
            // A named member object belongs to the database, an anonymous one to the load.
            HeldByLoad(FDb->BuildNamedObject(node, FInstance, false), FInstance).Release();
        } catch (const std::exception&) {
        }
        return true;
    }

    // A value in node form, which assigns itself as the memory phase's does (when `a` is set).
    bool ValueNode(TWord keyword, const TQDLAssignment* a) {
        TNodeScope nodes(this);
        if (!a) return NodeObject(keyword, nullptr, nullptr);
        TMemQDLObject* node = nullptr;
        {
            TAdoptIntoParseCleanup adoption;
            if (!NodeObject(keyword, &node, nullptr)) return false;
        }
        node->AssignToProperty(*a);
        return true;
    }

    // "prototype(" or "template(" (the keyword read), a name, ")".
    bool NamedForm(TSpan& name, int32_t& line) {
        if (!Punct('(') || !Space() || !Word(name) || Classify(name.View()) != TWord::Name) return false;
        line = FLine;
        return Punct(')');
    }

    // After "object" or "inherited": the object's node (made when `out` is set) and its name.
    bool NodeObject(TWord keyword, TMemQDLObject** out, TSpan* nameOut) {
        TSpan name, cls, from;
        TWord form = TWord::Inherited;
        int32_t line = 0;
        if (keyword == TWord::Object) {
            if (!Space() || FAt == FEnd) return false;
            if (*FAt != ':' && (!Word(name) || Classify(name.View()) != TWord::Name)) return false;
            if (!Punct(':') || !Space() || !Word(cls)) return false;
            line = FLine;
            form = Classify(cls.View());
            if (form == TWord::Prototype || form == TWord::Template) {
                if (!NamedForm(from, line)) return false;
                // A semantic group's prototype is copied by the parser as it reads.
                if (form == TWord::Prototype && !FBuilding && FindSemanticGroup(std::string(from.View()))) return false;
            } else if (form != TWord::Name) {
                return false;
            }
        }
        if (nameOut) *nameOut = name;
        TMemQDLObjectContent* body = out ? XalNew<TMemQDLObjectContent>() : nullptr;
        if (!NodeMembers(body)) return false;
        if (!out) return true;
        TMemQDLObject* o = nullptr;
        switch (form) {
        case TWord::Name:
            o = XalNew<TMemQDLObject>();
            o->SetNameOfClass(std::string(cls.View()));
            break;
        case TWord::Prototype: {
            auto* p = XalNew<TMemQDLObjectWithPrototype>();
            p->NameOfPrototype = std::string(from.View());
            o = p;
            break;
        }
        case TWord::Template: {
            auto* t = XalNew<TMemQDLObjectWithTemplate>();
            t->NameOfTemplate = std::string(from.View());
            o = t;
            break;
        }
        default:
            o = XalNew<TMemQDLInheritedObject>();
            break;
        }
        o->SetName(std::string(name.View()));
        o->Line = line;
        o->SetObjectContent(body);
        *out = o;
        return true;
    }

    // Members up to "end" as nodes: assignments and child objects, appended to `into` when set.
    bool NodeMembers(TMemQDLObjectContent* into) {
        if (++FDepth > kMaxObjectDepth) return false;
        for (;;) {
            TSpan w;
            if (!Space() || !Word(w)) return false;
            const int32_t line = FLine;
            const TWord kind = Classify(w.View());
            if (kind == TWord::End) break;
            if (kind == TWord::Object || kind == TWord::Inherited) {
                TMemQDLObject* child = nullptr;
                if (!NodeObject(kind, into ? &child : nullptr, nullptr)) return false;
                if (into) into->ElementList->Add(child);
                continue;
            }
            if (kind != TWord::Name || !Punct('=')) return false;
            TSuperXalObject* value = nullptr;
            if (!NodeValue(into ? &value : nullptr)) return false;
            if (into) {
                auto* e = XalNew<TMemQDLElement>();
                e->Name = std::string(w.View());
                e->Value = value;
                e->Line = line;
                into->ElementList->Add(e);
            }
        }
        --FDepth;
        return true;
    }

    // A value as its node (made when `out` is set).
    bool NodeValue(TSuperXalObject** out) {
        if (!Space() || FAt == FEnd) return false;
        if (*FAt == '[') {
            TMemAnyList* l = out ? XalNew<TMemAnyList>() : nullptr;
            if (out) *out = l;
            return ListBody(l);
        }
        if (IsNameStart(*FAt)) {
            TSpan w;
            if (!Word(w)) return false;
            const TWord k = Classify(w.View());
            switch (k) {
            case TWord::Object:
            case TWord::Inherited: {
                TNodeScope nodes(this);
                TMemQDLObject* o = nullptr;
                if (!NodeObject(k, out ? &o : nullptr, nullptr)) return false;
                if (out) *out = o;
                return true;
            }
            case TWord::Rgb: case TWord::Rgba: case TWord::D3DRgb: case TWord::D3DRgba: case TWord::Matrix4x4:
            case TWord::TripleInt: case TWord::BytePacket: {
                TSuperXalObject* v = nullptr;
                if (!TypedValue(k, out ? &v : nullptr)) return false;
                if (out) *out = v;
                return true;
            }
            case TWord::Vector: {
                float v[3];
                if (!VectorBody(v)) return false;
                if (out) {
                    auto* n = XalNew<TMemXALBVector>();
                    n->FValue.x = v[0];
                    n->FValue.y = v[1];
                    n->FValue.z = v[2];
                    *out = n;
                }
                return true;
            }
            case TWord::IntegerList: {
                TMemIntegerList* l = out ? XalNew<TMemIntegerList>() : nullptr;
                if (out) *out = l;
                return IntegerItems([&](int32_t i) {
                    if (l) l->Items()->Add(i);
                });
            }
            case TWord::SingleList: {
                TMemSingleList* l = out ? XalNew<TMemSingleList>() : nullptr;
                if (out) *out = l;
                return SingleListBody(l);
            }
            case TWord::StringList: {
                TMemStringList* l = out ? XalNew<TMemStringList>() : nullptr;
                if (out) *out = l;
                return StringListBody(l);
            }
            case TWord::Map: {
                TMemDoubletList* m = out ? XalNew<TMemDoubletList>() : nullptr;
                if (out) *out = m;
                return MapBody(m);
            }
            default: {
                // The word read is the expression's first operand (read and classified once).
                TExpr e;
                if (!Expression(e, 1, &w, k)) return false;
                if (out) *out = MemNodeOf(e);
                return true;
            }
            }
        }
        TExpr e;
        if (!Expression(e)) return false;
        if (out) *out = MemNodeOf(e);
        return true;
    }

    // "template" Name [parameters] ":" class, "prototype(...)" or "template(...)", members, "end".
    bool TemplateDecl() {
        // The parser records a text's templates before it builds any of its objects: a
        // template after an object is left to it.
        if (!FBuilding && !FTopLevelNames.empty()) return false;
        TNodeScope nodes(this);
        TSpan name, cls, from;
        if (!Space() || !Word(name) || Classify(name.View()) != TWord::Name || !Space() || FAt == FEnd) return false;
        std::vector<std::pair<TSpan, TSuperXalObject*>> params;
        TAdoptIntoParseCleanup adoption;
        if (*FAt == '[') {
            ++FAt;
            if (!Space() || FAt == FEnd) return false;
            if (*FAt != ']') {
                for (;;) {
                    TSpan p;
                    TSuperXalObject* def = nullptr;
                    if (!Space() || !Word(p) || Classify(p.View()) != TWord::Name || !Space() || FAt == FEnd) return false;
                    if (*FAt == '=') {
                        ++FAt;
                        if (!NodeValue(FBuilding ? &def : nullptr)) return false;
                    }
                    params.emplace_back(p, def);
                    if (!Space() || FAt == FEnd) return false;
                    if (*FAt == ']') break;
                    if (*FAt != ',') return false;
                    ++FAt;
                }
            }
            ++FAt;
        }
        if (!Punct(':') || !Space() || !Word(cls)) return false;
        const TWord form = Classify(cls.View());
        int32_t line = 0;
        if (form == TWord::Prototype || form == TWord::Template) {
            if (!NamedForm(from, line)) return false;
        } else if (form != TWord::Name) {
            return false;
        }
        TMemQDLObjectContent* body = FBuilding ? XalNew<TMemQDLObjectContent>() : nullptr;
        if (!NodeMembers(body)) return false;
        if (!FBuilding) return true;
        TMemQDLTemplate* t = nullptr;
        if (form == TWord::Prototype) {
            auto* p = XalNew<TMemQDLTemplateWithPrototype>();
            p->NameOfPrototype = std::string(from.View());
            t = p;
        } else if (form == TWord::Template) {
            auto* d = XalNew<TMemQDLTemplateWithTemplate>();
            d->NameOfTemplate = std::string(from.View());
            t = d;
        } else {
            t = XalNew<TMemQDLTemplate>();
        }
        t->SetName(std::string(name.View()));
        t->SetNameOfClass(form == TWord::Name ? std::string(cls.View()) : std::string());
        t->SetObjectContent(body);
        for (const auto& [p, def] : params) t->NameListWithOptValue->AddObject(std::string(p.View()), def);
        // A template exists as soon as it is read, with the file it came from.
        AddTemplateDependency(t, FInstance);
        // As the memory phase takes a text's templates: a name the text gave before is refused.
        for (std::string_view seen : FTemplateNames)
            if (!name.View().empty() && XalSameTextAZ(seen, name.View())) {
                ShowMemoryPhaseError("[Phase mémoire]\rLe template : \"" + t->GetName() + "\" est défini plusieurs fois\"");
                // Nobody holds the skipped template: it goes with the parse's other nodes.
                DropKeepAfterParse(t);
                return true;
            }
        FTemplateNames.push_back(name.View());
        if (FInstance) FInstance->AddTopLevelObject(t);
        TQDLTemplateTable::Ensure()->Add(t->GetName(), t);
        return true;
    }

    // A nested object after its "object" keyword, registered under its name when it has one;
    // nil when it was not built.
    bool Nested(TBuiltObject& out) {
        THeader h(this);
        if (!Header(h)) return false;
        if (!FBuilding) {
            // The checking reading notes the names right inside a top-level object, whose
            // registrations the building reading asks for ahead.
            if (FChecking && FDepth == 1 && h.Name.Len > 0) FChildNames.push_back(h.Name.View());
            return Members(nullptr, nullptr, std::string());
        }
        try {
            out = HeldByLoad(FDb->BuildNamed(std::string(h.Name.View()), FInstance, false, BuildObject, &h), FInstance);
        } catch (...) {
            SkipUnread(h);
            throw;
        }
        return SkipUnread(h);
    }

    // Members up to "end"; built into `target` when building and `target` is not nil.
    bool Members(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName) {
        if (++FDepth > kMaxObjectDepth) return false;
        for (;;) {
            TSpan w;
            if (!Space() || !Word(w)) return false;
            const int32_t line = FLine;
            const TWord kind = Classify(w.View());
            if (kind == TWord::End) break;
            if (kind == TWord::Inherited || (kind == TWord::Object && NodeFormAhead())) {
                if (!MemberNode(kind, target)) return false;
                continue;
            }
            if (kind == TWord::Object) {
                TBuiltObject member;
                if (!FBuilding || !target) {
                    if (!WithoutBuilding([&] { return Nested(member); })) return false;
                    continue;
                }
                try {
                    // A named member object belongs to the database, an anonymous one to the load.
                    if (!Nested(member)) return false;
                    member.Release();
                } catch (const std::exception&) {
                }
                continue;
            }
            if (kind != TWord::Name || !Punct('=')) return false;
            if (!FBuilding || !target) {
                if (!WithoutBuilding([&] { return Value(nullptr); })) return false;
                continue;
            }
            const TQDLAssignment a{target, cls, std::string(w.View()), objectName, nullptr, FInstance, line};
            // One failing assignment is shown and leaves its property as it was; the others are
            // still made.
            try {
                if (!Value(&a)) return false;
            } catch (const std::exception& x) {
                ShowAssignmentError(a, x);
            }
        }
        --FDepth;
        return true;
    }

    // A number with an optional sign written against it. The lexer's longest match decides what
    // follows: a name character right after a number would start another token.
    bool Number(bool& isFloat, int64_t& integer, long double& real) {
        const bool negative = *FAt == '-';
        if (*FAt == '-' || *FAt == '+') ++FAt;
        if (*FAt == '$') return HexNumber(negative, isFloat, integer);
        const char* digits = FAt;
        FAt = SkipClass(FAt, FEnd, kClassDigit);
        if (FAt == digits) return false;
        isFloat = false;
        if (FAt + 1 < FEnd && *FAt == '.' && IsDigit(FAt[1])) {
            FAt += 2;
            FAt = SkipClass(FAt, FEnd, kClassDigit);
            isFloat = true;
        }
        if (FAt < FEnd && (*FAt == 'E' || *FAt == 'e')) {
            const char* q = FAt + 1;
            if (q < FEnd && (*q == '+' || *q == '-')) ++q;
            if (q >= FEnd || !IsDigit(*q)) return false;
            while (q < FEnd && IsDigit(*q)) ++q;
            FAt = q;
            isFloat = true;
        }
        if (FAt < FEnd && (IsNameChar(*FAt) || *FAt == '$' || *FAt == '@' || *FAt == '"' || *FAt == '\'')) return false;
        if (isFloat) {
            long double v = 0;
            if (!ShortDecimal(digits, FAt, v)) {
                // Out of the extended range: the parser refuses it.
                const auto r = std::from_chars(digits, FAt, v, std::chars_format::general);
                if (r.ec != std::errc() || r.ptr != FAt) return false;
            }
            real = negative ? -v : v;
            return true;
        }
        // The smallest 64-bit integer is written as a sign and 2^63.
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        uint64_t v = 0;
        for (const char* p = digits; p < FAt; ++p) {
            if (v > (limit - uint64_t(*p - '0')) / 10) return false;  // the parser says why
            v = v * 10 + uint64_t(*p - '0');
        }
        integer = negative ? int64_t(0 - v) : int64_t(v);
        return true;
    }

    // "$" and up to eight hexadecimal digits: a 32-bit word, read as a signed integer (the sign
    // written before it applies to that). Longer ones are the parser's to refuse.
    bool HexNumber(bool negative, bool& isFloat, int64_t& integer) {
        const char* digits = ++FAt;
        FAt = SkipClass(FAt, FEnd, kClassHexDigit);
        if (FAt == digits || FAt - digits > 8) return false;
        if (FAt < FEnd && (IsNameChar(*FAt) || *FAt == '$' || *FAt == '@' || *FAt == '"' || *FAt == '\'')) return false;
        uint32_t v = 0;
        for (const char* p = digits; p < FAt; ++p) v = v * 16 + uint32_t(IsDigit(*p) ? *p - '0' : (*p & ~0x20) - 'A' + 10);
        isFloat = false;
        integer = negative ? -int64_t(int32_t(v)) : int64_t(int32_t(v));
        return true;
    }

    // "digits.digits" of at most 19 digits, without exponent: the digits as an integer over a
    // power of ten, both exact in the extended type, so the one division rounds correctly, as
    // the general reading does.
    static bool ShortDecimal(const char* from, const char* to, long double& out) {
        static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L,
                                                  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
        uint64_t mantissa = 0;
        int digits = 0, fraction = -1;
        for (const char* p = from; p < to; ++p) {
            if (*p == '.') {
                fraction = 0;
                continue;
            }
            if (!IsDigit(*p) || ++digits > 19) return false;
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            if (fraction >= 0) ++fraction;
        }
        if (fraction < 0) return false;
        out = static_cast<long double>(mantissa) / kPowers[fraction];
        return true;
    }

    // A number's first digit, or a hexadecimal one's "$", with a sign written against it.
    bool NumberAhead() const {
        const char* p = FAt;
        if (p < FEnd && (*p == '-' || *p == '+')) ++p;
        if (p >= FEnd) return false;
        return IsDigit(*p) || (*p == '$' && p + 1 < FEnd && Is(p[1], kClassHexDigit));
    }

    bool String(std::string* out) {
        const char quote = *FAt++;
        for (;;) {
            const char* start = FAt;
            const char* q = FAt;
            while (q < FEnd && *q != quote && *q != '\0' && (quote == '\'' || *q != '\n')) ++q;
            FAt = q;
            if (FAt == FEnd || *FAt != quote) return false;
            if (quote == '\'') CountLines(start, FAt);
            if (out) out->append(start, size_t(FAt - start));
            ++FAt;
            // A doubled quote stands for one.
            if (FAt < FEnd && *FAt == quote) {
                if (out) *out += quote;
                ++FAt;
                continue;
            }
            return true;
        }
    }

    // A value after "="; assigned by `a` when building (`a` is nil otherwise).
    bool Value(const TQDLAssignment* a) {
        if (!Space() || FAt == FEnd) return false;
        if (*FAt == '[') return ContainerValue<TMemAnyList>(a, &TPlainReader::ListBody, false);
        // A keyword-led value, or else an expression whose first operand is the word read.
        if (IsNameStart(*FAt)) {
            TSpan w;
            if (!Word(w)) return false;
            const TWord kind = Classify(w.View());
            switch (kind) {
            case TWord::Inherited:
                return ValueNode(TWord::Inherited, a);
            case TWord::Object:
                if (NodeFormAhead()) return ValueNode(TWord::Object, a);
                return KeywordValue(TWord::Object, a);
            case TWord::Vector:
            case TWord::IntegerList:
            case TWord::SingleList:
            case TWord::StringList:
            case TWord::Map:
                return KeywordValue(kind, a);
            case TWord::Rgb: case TWord::Rgba: case TWord::D3DRgb: case TWord::D3DRgba: case TWord::Matrix4x4:
            case TWord::TripleInt: case TWord::BytePacket: {
                if (!a) return TypedValue(kind, nullptr);
                TSuperXalObject* v = nullptr;
                {
                    TAdoptIntoParseCleanup adoption;
                    if (!TypedValue(kind, &v)) return false;
                }
                static_cast<const TXALBBase*>(v)->SetToProperty(a->Target, a->PropName, a->ObjectName);
                return true;
            }
            default: {
                TExpr e;
                if (!Expression(e, 1, &w, kind)) return false;
                if (a) AssignExpression(e, *a);
                return true;
            }
            }
        }
        TExpr e;
        if (!Expression(e)) return false;
        if (a) AssignExpression(e, *a);
        return true;
    }

    // What an expression's value is assigned as: a literal (folded) by its kind, a lone name as a
    // reference, an operation on names by the memory phase, as the parser's model would.
    void AssignExpression(TExpr& e, const TQDLAssignment& a) {
        const TQDLOperand& v = e.Literal;
        if (v.Kind != TQDLOperand::Other && AssignPlainLiteral(v, a)) return;
        switch (v.Kind) {
        case TQDLOperand::Integer:
            if (v.FitsInt32()) SetIntegerPropertyChecked(a.Target, a.PropName, int32_t(v.Int), a.ObjectName);
            else SetInt64PropertyChecked(a.Target, a.PropName, v.Int, a.ObjectName);
            return;
        case TQDLOperand::Float: SetFloatPropertyChecked(a.Target, a.PropName, v.FloatValue, a.ObjectName); return;
        case TQDLOperand::String: SetStringPropertyChecked(a.Target, a.PropName, v.Text, a.ObjectName); return;
        case TQDLOperand::Boolean: SetBooleanPropertyChecked(a.Target, a.PropName, v.Bool, a.ObjectName); return;
        case TQDLOperand::Other: break;
        }
        if (e.Node) {
            static_cast<TMemQDLBase*>(e.Node)->AssignToProperty(a);
        } else if (e.Nil) {
            // Nil into an object property clears it as its node would, without the node; the
            // node assigns (and refuses) every other case.
            const TXalPropInfo* p = PropertyOf(a.Target->GetClassType(), a.PropName);
            if (p && p->Kind == TXalPropKind::Object) StoreObjectProperty(a, p, {});
            else static_cast<TMemQDLBase*>(MemNodeOf(e))->AssignToProperty(a);
        } else {
            AssignNameToProperty(a, std::string(e.Name.View()), false);
        }
    }

    // The class's property of that name, as FindProperty answers it. A text names the same few
    // properties of the same classes record after record: a small table keyed by class and
    // exact spelling answers most of them without hashing the name again.
    const TXalPropInfo* PropertyOf(TXalClassRef cls, const std::string& name) {
        const size_t n = name.size();
        const size_t slot = (n * 31 + (n ? uint8_t(name[0]) * 7 + uint8_t(name[n - 1]) : 0) + (uintptr_t(cls) >> 4)) %
                            kPropCacheSize;
        TPropCacheEntry& e = FPropCache[slot];
        if (e.Class != cls || e.Name != name) {
            e.Class = cls;
            e.Name = name;
            e.Prop = cls->FindProperty(name);
        }
        return e.Prop;
    }

    // A literal into a writable property of the kind that takes it as it stands, through its
    // accessor: one look-up where the checked setters make two. False, with nothing done, for
    // every other case, which the checked setters take (and refuse with their messages).
    bool AssignPlainLiteral(const TQDLOperand& v, const TQDLAssignment& a) {
        const TXalPropInfo* p = PropertyOf(a.Target->GetClassType(), a.PropName);
        if (!p || !p->Accessor) return false;
        const TXalPropKind k = p->Kind;
        switch (v.Kind) {
        case TQDLOperand::Integer:
            if (!v.FitsInt32()) return false;
            if (p->IsFloat()) {
                if (!p->Accessor->CanWrite()) return false;
                p->Accessor->SetFloat(a.Target, double(int32_t(v.Int)));
                return true;
            }
            if (k != TXalPropKind::Integer && k != TXalPropKind::Int64 && k != TXalPropKind::Enumeration &&
                k != TXalPropKind::Boolean && k != TXalPropKind::Char)
                return false;
            if (!p->Accessor->CanWrite()) return false;
            p->Accessor->SetOrd(a.Target, int32_t(v.Int));
            return true;
        case TQDLOperand::Float:
            if (!p->IsFloat() || !p->Accessor->CanWrite()) return false;
            p->Accessor->SetFloat(a.Target, double(v.FloatValue));
            return true;
        case TQDLOperand::String:
            if (k != TXalPropKind::String || !p->Accessor->CanWrite()) return false;
            p->Accessor->SetStr(a.Target, v.Text);
            return true;
        case TQDLOperand::Boolean:
            if ((k != TXalPropKind::Boolean && k != TXalPropKind::Enumeration) || !p->Accessor->CanWrite()) return false;
            p->Accessor->SetOrd(a.Target, v.Bool ? 1 : 0);
            return true;
        case TQDLOperand::Other: break;
        }
        return false;
    }

    bool KeywordValue(TWord word, const TQDLAssignment* a) {
        switch (word) {
        case TWord::Vector: {
            float v[3];
            if (!VectorBody(v)) return false;
            if (a) SetVectorPropertyChecked(a->Target, a->PropName, v, a->ObjectName);
            return true;
        }
        case TWord::IntegerList:
            return IntegerList(a);
        case TWord::SingleList:
            return ListValue<TMemSingleList>(a, &TPlainReader::SingleListBody);
        case TWord::StringList:
            return ListValue<TMemStringList>(a, &TPlainReader::StringListBody);
        case TWord::Map:
            return ContainerValue<TMemDoubletList>(a, &TPlainReader::MapBody, true);
        case TWord::Object: {
            TBuiltObject built;
            if (!Nested(built)) return false;
            if (a) AssignBuiltObjectToProperty(*a, std::move(built));
            return true;
        }
        default:
            return false;
        }
    }

    // A list literal assigned as the parser's memory phase assigns it: its in-memory node, with
    // items as the parser would have made them, assigns itself. The nodes join the text's parse
    // nodes and go with them.
    template <class L> bool ListValue(const TQDLAssignment* a, bool (TPlainReader::*body)(L*)) {
        if (!a) return (this->*body)(nullptr);
        L* list = nullptr;
        {
            TAdoptIntoParseCleanup adoption;
            list = XalNew<L>();
            if (!(this->*body)(list)) return false;
        }
        // What the assignment makes is the property's, not the parse's.
        list->AssignToProperty(*a);
        return true;
    }

    // A list or map literal whose items are all literals and names is filled straight into the
    // container the property declares; any other is read again into nodes.
    template <class L> bool ContainerValue(const TQDLAssignment* a, bool (TPlainReader::*body)(L*), bool map) {
        if (a) {
            if (const TXalPropInfo* p = DirectContainerProperty(*a)) {
                const TMark start = Mark();
                bool simple = true;
                // A list of numbers refuses nil and objects with its own message: the nodes'.
                const bool objects = !p->ObjectClass || (!p->ObjectClass->InheritsFrom(TIntegerList::StaticClass()) &&
                                                         !p->ObjectClass->InheritsFrom(TSingleList::StaticClass()));
                FDirect.clear();
                const bool read = map ? Bracketed([&] {
                    TDirectItem& d = FDirect.emplace_back();
                    if (!Punct('(') || !Space() || FAt == FEnd || !DirectItem(d.Key, simple, nullptr)) return false;
                    // The key's text: a string's own, or the name.
                    if (d.Key.Literal.Kind != TQDLOperand::String && d.Key.Literal.Kind != TQDLOperand::Other) return simple = false;
                    return Punct(',') && Space() && FAt != FEnd && DirectItem(d.Value, simple, objects ? &d : nullptr) && Punct(')');
                })
                                      : Bracketed([&] {
                                            TDirectItem& d = FDirect.emplace_back();
                                            return DirectItem(d.Value, simple, objects ? &d : nullptr);
                                        });
                if (simple) {
                    if (!read) return false;
                    FillDirect(*a, p, map, Mark());
                    return true;
                }
                Seek(start);
            }
        }
        return ListValue<L>(a, body);
    }

    // A literal or a name; with `item` (a value of a container that may hold them) also nil and
    // an object of a registered class, which the filling builds in its turn, reading it again
    // from its mark. Anything else clears `simple`.
    bool DirectItem(TExpr& e, bool& simple, TDirectItem* item) {
        if (*FAt == '[') return simple = false;
        if (IsNameStart(*FAt)) {
            TSpan w;
            if (!Word(w)) return false;
            const TWord k = Classify(w.View());
            if (k == TWord::Object && item && !NodeFormAhead()) {
                item->Object = Mark();
                THeader h(this);
                // Read without building: the class must be one the building finds (the nodes
                // report the others and keep them for a later correction).
                if (!WithoutBuilding([&] {
                        return Header(h) && FindRegisteredClass(h.Class.View()) && Members(nullptr, nullptr, std::string());
                    }))
                    return simple = false;
                item->IsObject = true;
                return true;
            }
            if (ValueKeyword(k)) return simple = false;
            if (!Expression(e, 1, &w, k)) return false;
        } else if (!Expression(e)) {
            return false;
        }
        if (e.Operation || (e.Nil && !item)) return simple = false;
        return true;
    }

    // An object item read again from its mark, built as the nodes' filling builds it: an
    // anonymous one is the container's, a named one the database's.
    TSuperXalObject* DirectObjectItem(const TDirectItem& d, bool& owned) {
        Seek(d.Object);
        TBuiltObject b;
        Nested(b);
        TSuperXalObject* o = b.Get();
        owned = o && (b.IsOwned() || !o->IsInQDLDatabase());
        if (owned && !b.IsOwned() && FInstance) FInstance->NoteOwnedByContainer(o);
        return b.Release();
    }

    // The words that lead a value of their own rather than an expression.
    static bool ValueKeyword(TWord w) {
        switch (w) {
        case TWord::Object: case TWord::Inherited: case TWord::Vector: case TWord::IntegerList: case TWord::SingleList:
        case TWord::StringList: case TWord::Map: case TWord::Rgb: case TWord::Rgba: case TWord::D3DRgb:
        case TWord::D3DRgba: case TWord::Matrix4x4: case TWord::TripleInt: case TWord::BytePacket:
            return true;
        default:
            return false;
        }
    }

    // Fills the container from the items read, in their order, and reads on from `after` (the
    // end of the literal), however the filling ends.
    void FillDirect(const TQDLAssignment& a, const TXalPropInfo* p, bool map, TMark after) {
        // The objects' building reuses the item list: the filling walks it apart, and gives
        // its room back.
        struct TAfter {
            TPlainReader* Reader;
            TMark At;
            std::vector<TDirectItem> Items;
            ~TAfter() {
                Reader->Seek(At);
                Reader->FDirect.swap(Items);
            }
        } atEnd{this, after, {}};
        std::vector<TDirectItem>& items = atEnd.Items;
        items.swap(FDirect);
        TQDLNestingGuard guard;
        if (!map) {
            TBuiltObject built = NewDirectList(p);
            auto* list = static_cast<TNewList*>(built.Get());
            for (TDirectItem& d : items) {
                if (d.IsObject) {
                    bool owned = false;
                    TSuperXalObject* o = DirectObjectItem(d, owned);
                    list->Add(o);
                    if (owned) list->AdoptItem(o);
                } else if (d.Value.Nil) {
                    list->Add(nullptr);
                } else if (d.Value.Literal.Kind != TQDLOperand::Other) {
                    AddLiteralListItem(list, d.Value.Literal);
                } else {
                    AddNamedListItem(list, std::string(d.Value.Name.View()), FInstance);
                }
            }
            StoreDirectContainer(a, p, std::move(built));
            return;
        }
        TBuiltObject built = NewDirectMap(p);
        auto* dico = static_cast<TXalDico*>(built.Get());
        std::string key;
        for (TDirectItem& d : items) {
            if (d.Key.Literal.Kind == TQDLOperand::String) key = d.Key.Literal.Text;
            else key.assign(d.Key.Name.Data, d.Key.Name.Len);
            if (d.IsObject) {
                bool owned = false;
                TSuperXalObject* o = DirectObjectItem(d, owned);
                dico->Add(key, o);
                if (owned) dico->AdoptItem(o);
            } else if (d.Value.Nil) {
                dico->Add(key, nullptr);
            } else if (d.Value.Literal.Kind != TQDLOperand::Other) {
                AddLiteralMapEntry(dico, key, d.Value.Literal);
            } else {
                AddNamedMapEntry(dico, key, std::string(d.Value.Name.View()), FInstance);
            }
        }
        StoreDirectContainer(a, p, std::move(built));
    }

    // "[" items separated by commas "]", each read by `item` (which builds when `into` is set).
    template <class F> bool Bracketed(F&& item) {
        if (!Punct('[') || ++FDepth > kMaxObjectDepth || !Space() || FAt == FEnd) return false;
        if (*FAt != ']') {
            for (;;) {
                if (!Space() || FAt == FEnd || !item()) return false;
                if (!Space() || FAt == FEnd) return false;
                if (*FAt == ']') break;
                if (*FAt != ',') return false;
                ++FAt;
            }
        }
        ++FAt;
        --FDepth;
        return true;
    }

    bool ListBody(TMemAnyList* into) {
        return Bracketed([&] {
            TSuperXalObject* item = nullptr;
            if (!Element(into ? &item : nullptr)) return false;
            if (into) into->Items()->Add(item);
            return true;
        });
    }

    bool MapBody(TMemDoubletList* into) {
        return Bracketed([&] {
            TSuperXalObject *key = nullptr, *value = nullptr;
            if (!Punct('(') || !Space() || FAt == FEnd || !Element(into ? &key : nullptr) || !Punct(',') || !Space() ||
                FAt == FEnd || !Element(into ? &value : nullptr) || !Punct(')'))
                return false;
            if (into) {
                auto* pair = XalNew<TMemQDLDoublet>();
                pair->Key = key;
                pair->Value = value;
                into->Items()->Add(pair);
            }
            return true;
        });
    }

    // Numbers only, each made a single through a double, as the parser does.
    bool SingleListBody(TMemSingleList* into) {
        return Bracketed([&] {
            bool isFloat = false;
            int64_t i = 0;
            long double f = 0;
            if (!NumberAhead() || !Number(isFloat, i, f)) return false;
            // A 64-bit integer is no list item for the parser.
            if (!isFloat && (i < INT32_MIN || i > INT32_MAX)) return false;
            if (into) into->Items()->Add(float(isFloat ? double(f) : double(int32_t(i))));
            return true;
        });
    }

    // Strings and names, the name standing for its text.
    bool StringListBody(TMemStringList* into) {
        return Bracketed([&] {
            if (*FAt == '"' || *FAt == '\'') {
                std::string s;
                if (!String(into ? &s : nullptr)) return false;
                if (into) into->Items()->Add(s);
                return true;
            }
            TSpan w;
            // A constant stands for its value, which such a list takes or skips: the parser's.
            if (!Word(w) || Classify(w.View()) != TWord::Name || SemanticSymbol(w) || FindConstant(w)) return false;
            if (into) into->Items()->Add(std::string(w.View()));
            return true;
        });
    }

    // A semantic group's symbol stands for its value: the parser's business. Asked while
    // checking; the building reading meets only what the checking one took.
    bool SemanticSymbol(TSpan w) const {
        if (FBuilding) return false;
        TGroupeSemantique* g = FindSemanticGroup(std::string(w.View()));
        return g && g->GetData();
    }

    // One item of a list or map as the parser's memory phase holds it: a number, a string, a
    // Boolean, a name, or a nested list or map. Anything else (objects, expressions, nil, other
    // literals) leaves the text to the parser.
    bool Element(TSuperXalObject** out) { return NodeValue(out); }

    // ---- expressions ----
    // Binary operators by level, lowest first, all left-associative: + - or, then * % and div.
    bool ReadOperator(uint8_t& op, int& level) {
        switch (*FAt) {
        case '+': op = OP_PLUS, level = 1, ++FAt; return true;
        case '-': op = OP_MINUS, level = 1, ++FAt; return true;
        case '*':
            // "**" is a token of its own the grammar takes nowhere.
            if (FAt + 1 < FEnd && FAt[1] == '*') return false;
            op = OP_MULT, level = 2, ++FAt;
            return true;
        case '%': op = OP_MOD, level = 2, ++FAt; return true;
        default: break;
        }
        // Word operators; a name of other letters or another length (most often the next
        // member, which the caller reads) is left unread.
        const char c = char(*FAt & ~0x20);
        if (c != 'O' && c != 'A' && c != 'D') return false;
        const ptrdiff_t length = SkipClass(FAt, FEnd, kClassName) - FAt;
        if (length != 2 && length != 3) return false;
        TSpan w;
        if (!Word(w)) return false;
        switch (Classify(w.View())) {
        case TWord::Or: op = OP_OR, level = 1; return true;
        case TWord::And: op = OP_AND, level = 2; return true;
        case TWord::Div: op = OP_DIV, level = 2; return true;
        default: return false;
        }
    }

    // Operators of `minLevel` and above, after a first operand.
    // `first`: the first operand's word when the caller has read it already (and its kind).
    bool Expression(TExpr& e, int minLevel = 1, const TSpan* first = nullptr, TWord firstKind = TWord::Name) {
        if (!(first ? WordOperand(e, *first, firstKind) : Unary(e))) return false;
        for (;;) {
            if (!Space()) return false;
            if (FAt == FEnd) return true;
            const TMark before = Mark();
            uint8_t op = 0;
            int level = 0;
            if (!ReadOperator(op, level) || level < minLevel) {
                Seek(before);
                return true;
            }
            TExpr right;
            if (!Expression(right, level + 1) || !Apply(op, e, &right)) return false;
        }
    }

    // An operand: a number (its sign written against it), a string, a Boolean, a name, "not"
    // and an operand, or an expression in parentheses.
    bool Unary(TExpr& e) {
        if (!Space() || FAt == FEnd) return false;
        if (NumberAhead()) {
            bool isFloat = false;
            int64_t i = 0;
            long double f = 0;
            if (!Number(isFloat, i, f)) return false;
            if (isFloat) {
                e.Literal.Kind = TQDLOperand::Float;
                e.Literal.FloatValue = f;
            } else {
                e.Literal.Kind = TQDLOperand::Integer;
                e.Literal.Int = i;
            }
            return true;
        }
        if (*FAt == '"' || *FAt == '\'') {
            e.Literal.Kind = TQDLOperand::String;
            return String(FBuilding ? &e.Literal.Text : nullptr);
        }
        if (*FAt == '(') {
            ++FAt;
            if (++FDepth > kMaxObjectDepth || !Expression(e) || !Punct(')')) return false;
            --FDepth;
            return true;
        }
        TSpan w;
        if (!Word(w)) return false;
        return WordOperand(e, w, Classify(w.View()));
    }

    // An operand that is a word: a Boolean, a name (a constant's or a symbol's), nil, or "not"
    // and an operand.
    bool WordOperand(TExpr& e, TSpan w, TWord kind) {
        switch (kind) {
        case TWord::True:
        case TWord::False:
            e.Literal.Kind = TQDLOperand::Boolean;
            e.Literal.Bool = kind == TWord::True;
            return true;
        case TWord::Name:
            if (SemanticSymbol(w)) return false;
            if (const TQDLOperand* c = FindConstant(w)) {
                e.Literal = *c;
                return true;
            }
            e.Name = w;
            return true;
        case TWord::Nil:
            e.Nil = true;
            return true;
        case TWord::Not:
            if (++FDepth > kMaxObjectDepth || !Unary(e) || !Apply(OP_NOT, e, nullptr)) return false;
            --FDepth;
            return true;
        default:
            return false;
        }
    }

    // `left` := left op right (right nil for "not"). Literals fold as the parser folds them; an
    // operator error or operands the operator does not take are the parser's to report.
    bool Apply(uint8_t op, TExpr& left, TExpr* right) {
        const bool literals = left.Literal.Kind != TQDLOperand::Other && (!right || right->Literal.Kind != TQDLOperand::Other);
        if (literals && FoldInPlace(op, left.Literal, right ? &right->Literal : nullptr)) return true;
        if (literals) {
            try {
                TQDLOperand r = QDLApplyOperator(op, std::move(left.Literal), right ? right->Literal : TQDLOperand());
                if (r.Kind == TQDLOperand::Other) return false;
                left.Literal = std::move(r);
                return true;
            } catch (const EQDLValueError&) {
                return false;
            }
        }
        const int depth = 1 + std::max(left.Depth, right ? right->Depth : 0);
        if (depth > kMaxObjectDepth) return false;
        TSuperXalObject* node = nullptr;
        if (FBuilding) {
            TAdoptIntoParseCleanup adoption;
            auto* o = XalNew<TMemQDLBinaryOperation>();
            o->OperationKind = op;
            o->Op1 = MemNodeOf(left);
            o->Op2 = right ? MemNodeOf(*right) : nullptr;
            node = o;
        }
        left = TExpr();
        left.Node = node;
        left.Operation = true;
        left.Depth = depth;
        return true;
    }

    // The commonest folds done in place, with QDLApplyOperator's results: + - * on numbers
    // (integers without overflow), div and % on integers and the Boolean operators. False,
    // with nothing changed, for every other case, which QDLApplyOperator takes.
    static bool FoldInPlace(uint8_t op, TQDLOperand& a, const TQDLOperand* b) {
        using K = TQDLOperand;
        if (op == OP_NOT) {
            if (a.Kind != K::Boolean) return false;
            a.Bool = !a.Bool;
            return true;
        }
        if (op == OP_AND || op == OP_OR) {
            if (a.Kind != K::Boolean || b->Kind != K::Boolean) return false;
            a.Bool = op == OP_AND ? (a.Bool && b->Bool) : (a.Bool || b->Bool);
            return true;
        }
        if (op == OP_DIV || op == OP_MOD) {
            // Integers only, and never by zero nor the one overflowing quotient: the operator's
            // own errors say why.
            if (a.Kind != K::Integer || b->Kind != K::Integer || b->Int == 0 || (b->Int == -1 && a.Int == INT64_MIN))
                return false;
            a.Int = op == OP_DIV ? a.Int / b->Int : a.Int % b->Int;
            return true;
        }
        if (op != OP_PLUS && op != OP_MINUS && op != OP_MULT) return false;
        if (a.Kind == K::Integer && b->Kind == K::Integer) {
            int64_t z = 0;
            const bool overflow = op == OP_PLUS    ? __builtin_add_overflow(a.Int, b->Int, &z)
                                  : op == OP_MINUS ? __builtin_sub_overflow(a.Int, b->Int, &z)
                                                   : __builtin_mul_overflow(a.Int, b->Int, &z);
            if (overflow) return false;
            a.Int = z;
            return true;
        }
        const bool numbers = (a.Kind == K::Integer || a.Kind == K::Float) && (b->Kind == K::Integer || b->Kind == K::Float);
        if (!numbers) return false;
        const long double x = a.Kind == K::Float ? a.FloatValue : static_cast<long double>(a.Int);
        const long double y = b->Kind == K::Float ? b->FloatValue : static_cast<long double>(b->Int);
        a.FloatValue = op == OP_PLUS ? x + y : op == OP_MINUS ? x - y : x * y;
        a.Int = 0;
        a.Kind = K::Float;
        return true;
    }

    // The in-memory node the parser would make of the expression; joins the parse's nodes.
    TSuperXalObject* MemNodeOf(TExpr& e) {
        if (e.Node) return e.Node;
        TAdoptIntoParseCleanup adoption;
        if (e.Nil) return XalNew<TMemQDLNil>();
        TQDLOperand& v = e.Literal;
        switch (v.Kind) {
        case TQDLOperand::Integer:
            if (v.FitsInt32()) {
                auto* n = XalNew<TMemXALBInteger>();
                n->FValue = int32_t(v.Int);
                return n;
            } else {
                auto* n = XalNew<TMemXALBInt64>();
                n->FValue = v.Int;
                return n;
            }
        case TQDLOperand::Float: {
            auto* n = XalNew<TMemXALBExtended>();
            n->FValue = v.FloatValue;
            return n;
        }
        case TQDLOperand::String: {
            auto* n = XalNew<TMemXALBString>();
            n->FValue = std::move(v.Text);
            return n;
        }
        case TQDLOperand::Boolean: {
            auto* n = XalNew<TMemXALBBoolean>();
            n->FValue = v.Bool;
            return n;
        }
        case TQDLOperand::Other: break;
        }
        auto* n = XalNew<TMemQDLName>();
        n->Name = std::string(e.Name.View());
        return n;
    }

    // "[" x "," y "," z "]" after VECTOR: each coordinate a number, or an expression of numbers
    // the parser folds.
    bool VectorBody(float v[3]) {
        if (!Punct('[')) return false;
        for (int k = 0; k < 3; ++k) {
            TExpr e;
            if ((k > 0 && !Punct(',')) || !Expression(e)) return false;
            if (e.Literal.Kind == TQDLOperand::Integer) v[k] = float(static_cast<long double>(e.Literal.Int));
            else if (e.Literal.Kind == TQDLOperand::Float) v[k] = float(e.Literal.FloatValue);
            else return false;
        }
        return Punct(']');
    }

    // The typed values of the rarer forms, read as the parser reduces them: colours and the matrix
    // of number operands (folded expressions and constants included), the triple of unsigned
    // literals, the packet of 32-bit integers. The value is made when `out` is set; operands the
    // parser would refuse (names, strings, a float where a byte is read) leave the text to it.
    bool TypedValue(TWord form, TSuperXalObject** out) {
        if (!Punct('[')) return false;
        switch (form) {
        case TWord::Rgb:
        case TWord::Rgba: {
            float c[4] = {0, 0, 0, 1};
            for (int k = 0; k < (form == TWord::Rgb ? 3 : 4); ++k) {
                TExpr e;
                if ((k > 0 && !Punct(',')) || !Expression(e) || !NumberValue(e.Literal, c[k])) return false;
            }
            if (!Punct(']')) return false;
            if (out && form == TWord::Rgb) {
                auto* v = XalNew<TMemXALBRGB>();
                std::copy(c, c + 4, v->FValue);
                *out = v;
            } else if (out) {
                auto* v = XalNew<TMemXALBRGBA>();
                std::copy(c, c + 4, v->FValue);
                *out = v;
            }
            return true;
        }
        case TWord::D3DRgb:
        case TWord::D3DRgba: {
            uint32_t b[4] = {};
            const int n = form == TWord::D3DRgb ? 3 : 4;
            for (int k = 0; k < n; ++k) {
                TExpr e;
                if ((k > 0 && !Punct(',')) || !Expression(e) || e.Literal.Kind != TQDLOperand::Integer) return false;
                b[k] = uint32_t(uint64_t(e.Literal.Int)) & 0xFF;
            }
            if (!Punct(']')) return false;
            if (out) {
                const uint32_t rgb = (b[0] << 16) | (b[1] << 8) | b[2];
                if (form == TWord::D3DRgb) {
                    auto* v = XalNew<TMemXALBD3DRGB>();
                    v->FColor = rgb;
                    *out = v;
                } else {
                    auto* v = XalNew<TMemXALBD3DRGBA>();
                    v->FColor = (b[3] << 24) | rgb;
                    *out = v;
                }
            }
            return true;
        }
        case TWord::Matrix4x4: {
            // Rows of number lists; a matrix of other rows, or of more than four of either, is
            // the parser's.
            float m[4][4] = {};
            int row = 0;
            if (!Space() || FAt == FEnd) return false;
            if (*FAt != ']') {
                for (;; ++row) {
                    if (row == 4 || !Punct('[') || !Space() || FAt == FEnd) return false;
                    if (*FAt != ']') {
                        for (int col = 0;; ++col) {
                            TExpr e;
                            if (col == 4 || !Expression(e) || !MatrixItem(e.Literal, m[row][col]) || !Space() || FAt == FEnd)
                                return false;
                            if (*FAt == ']') break;
                            if (*FAt != ',') return false;
                            ++FAt;
                        }
                    }
                    ++FAt;
                    if (!Space() || FAt == FEnd) return false;
                    if (*FAt == ']') break;
                    if (*FAt != ',') return false;
                    ++FAt;
                }
            }
            ++FAt;
            if (out) {
                auto* v = XalNew<TMemXALBMatrix4x4>();
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) v->FValue.m[i][j] = m[i][j];
                *out = v;
            }
            return true;
        }
        case TWord::TripleInt: {
            int32_t t[3] = {};
            for (int k = 0; k < 3; ++k) {
                bool isFloat = false;
                int64_t i = 0;
                long double f = 0;
                if ((k > 0 && !Punct(',')) || !Space() || FAt == FEnd || (!IsDigit(*FAt) && *FAt != '$') || !NumberAhead() ||
                    !Number(isFloat, i, f) || isFloat || i < INT32_MIN || i > INT32_MAX)
                    return false;
                t[k] = int32_t(i);
            }
            if (!Punct(']')) return false;
            if (out) {
                auto* v = XalNew<TMemXALBTripleInteger>();
                std::copy(t, t + 3, v->FValue);
                *out = v;
            }
            return true;
        }
        case TWord::BytePacket: {
            std::vector<uint8_t> bytes;
            if (!Space() || FAt == FEnd) return false;
            if (*FAt != ']') {
                for (;;) {
                    TExpr e;
                    if (!Expression(e) || e.Literal.Kind != TQDLOperand::Integer || !e.Literal.FitsInt32() || !Space() ||
                        FAt == FEnd)
                        return false;
                    bytes.push_back(uint8_t(e.Literal.Int & 0xFF));
                    if (*FAt == ']') break;
                    if (*FAt != ',') return false;
                    ++FAt;
                }
            }
            ++FAt;
            if (out) {
                auto* v = XalNew<TMemBytePacket>();
                v->AllocBytes(int32_t(bytes.size()));
                if (!bytes.empty()) std::memcpy(v->Bytes(), bytes.data(), bytes.size());
                *out = v;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // A colour component: a number operand, as a float.
    static bool NumberValue(const TQDLOperand& v, float& out) {
        if (v.Kind == TQDLOperand::Integer) out = float(static_cast<long double>(v.Int));
        else if (v.Kind == TQDLOperand::Float) out = float(v.FloatValue);
        else return false;
        return true;
    }

    // A matrix item: what its list item would hold (a 32-bit integer or a float), through a double.
    static bool MatrixItem(const TQDLOperand& v, float& out) {
        if (v.Kind == TQDLOperand::Integer && v.FitsInt32()) out = float(double(int32_t(v.Int)));
        else if (v.Kind == TQDLOperand::Float) out = float(double(v.FloatValue));
        else return false;
        return true;
    }

    // "[" 32-bit integer literals "]" after INTEGERLIST, each given to `add`.
    template <class F> bool IntegerItems(F&& add) {
        if (!Punct('[') || !Space() || FAt == FEnd) return false;
        if (*FAt != ']') {
            for (;;) {
                if (!Space() || !NumberAhead()) return false;
                bool isFloat = false;
                int64_t i = 0;
                long double f = 0;
                if (!Number(isFloat, i, f) || isFloat || i < INT32_MIN || i > INT32_MAX) return false;
                add(int32_t(i));
                if (!Space() || FAt == FEnd) return false;
                if (*FAt == ']') break;
                if (*FAt != ',') return false;
                ++FAt;
            }
        }
        ++FAt;
        return true;
    }

    bool IntegerList(const TQDLAssignment* a) {
        const TXalPropInfo* p = nullptr;
        TIntegerList* l = nullptr;
        TBuiltObject list;
        // The property is looked for before the list is made, as for any built list.
        if (a && (p = PropertyOf(a->Target->GetClassType(), a->PropName)) != nullptr) {
            l = XalNew<TIntegerList>();
            list = TBuiltObject::Owned(l);
        }
        if (!IntegerItems([&](int32_t i) {
                if (l) l->Add(i);
            }))
            return false;
        if (!a) return true;
        if (!p) RefuseUnknownProperty(a->Target, a->PropName, a->ObjectName);
        else StoreObjectProperty(*a, p, std::move(list));
        return true;
    }

    const char* FBegin;
    const char* FEnd;
    const char* FAt = nullptr;
    int32_t FLine = 1;
    int FDepth = 0;
    std::vector<std::string_view> FTopLevelNames;  // of the checking reading
    // The named objects right inside each top-level one, in order, and where each one's start.
    std::vector<std::string_view> FChildNames;
    std::vector<uint32_t> FChildStart;
    bool FChecking = false;
    bool FBuilding = false;
    bool FNodes = false;  // reading into nodes
    // The constants defined so far in the text, by name (without regard to case).
    std::vector<std::pair<std::string_view, TQDLOperand>> FConstants;
    std::vector<std::string_view> FTemplateNames;  // of the building reading
    TQDLDatabase* FDb = nullptr;
    TQDLLoadInstance* FInstance = nullptr;
    TQDLTopLevelObjects* FTopLevel = nullptr;
    // The items of the list or map being filled straight.
    std::vector<TDirectItem> FDirect;
    // The properties looked up by PropertyOf, by class and spelling.
    struct TPropCacheEntry {
        TXalClassRef Class = nullptr;
        std::string Name;
        const TXalPropInfo* Prop = nullptr;
    };
    static constexpr size_t kPropCacheSize = 32;
    TPropCacheEntry FPropCache[kPropCacheSize];
};
}  // namespace

TPlainTextLoad LoadPlainQDLText(const std::string& text, TQDLLoadInstance* instance) {
    TPlainReader reader(text);
    if (!reader.Check()) return TPlainTextLoad::NotPlain;
    // What the parser's path would create on its first use.
    TQDLParser* parser = TQDLParser::Global();
    if (!parser) parser = XalNew<TQDLParser>();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) db = XalNew<TQDLDatabase>();
    // A parse starts a new list of semantic groups; a plain text has none.
    parser->ResetSemanticGroups();
    BeginParseCleanup();
    try {
        reader.Build(db, instance);
    } catch (...) {
        DiscardKeepAfterParse();
        EndParseCleanup();
        if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
        throw;
    }
    FreeParseNodes(CurrentParseCleanup(), instance);
    EndParseCleanup();
    if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
    return TPlainTextLoad::Loaded;
}

void SetPlainQDLReaderEnabled(bool enabled) { gEnabled = enabled; }
bool PlainQDLReaderEnabled() { return gEnabled; }
