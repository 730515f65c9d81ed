#include "qdl/db/QDLPlainText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalClass.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/QDLTables.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/parsing/QDLParser.h"

namespace {
bool gEnabled = true;

// Deeper texts go to the parser, which bounds nesting with its own message.
constexpr int kMaxObjectDepth = 100;

// One step of a checked text, in text order. An object is followed by its members and its End;
// an assignment of a nested object by that object.
enum class TKind : uint8_t {
    Object,     // A: name (may be empty), B: class name, N: the index after its End
    End,
    Namespace,  // A: name, I: visibility (0 public, 1 private)
    Int,        // A: property, I: a value within 32 bits
    Int64,      // A: property, I
    Float,      // A: property, I: index in Floats
    String,     // A: property, I: index in Strings
    Bool,       // A: property, I: 0 or 1
    Name,       // A: property, B: the name
    Vector,     // A: property, I: index of three in Vectors
    IntList,    // A: property, I: first index in Ints, N: count
    ObjectValue,  // A: property; the object follows
};

struct TSpan {
    uint32_t Off = 0, Len = 0;
};

struct TOp {
    explicit TOp(TKind k) : Kind(k) {}
    TKind Kind;
    int32_t Line = 0;
    TSpan A, B;
    int64_t I = 0;
    uint32_t N = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsAlpha(c) || c == '_' || c == '.' || c == '<'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_' || c == '.' || c == '/' || c == '<' || c == '>'; }

// The words the lexer reads as keywords rather than names.
enum class TWord : uint8_t { Name, Object, End, True, False, Vector, IntegerList, Namespace, Public, Private, OtherKeyword };

TWord ClassifyWord(std::string_view w) {
    struct TKeyword {
        const char* Text;
        bool AnyCase;
        TWord Word;
    };
    static const TKeyword kKeywords[] = {
        {"object", true, TWord::Object},         {"end", true, TWord::End},
        {"TRUE", true, TWord::True},             {"FALSE", true, TWord::False},
        {"VECTOR", false, TWord::Vector},        {"INTEGERLIST", false, TWord::IntegerList},
        {"NAMESPACE", true, TWord::Namespace},   {"PUBLIC", true, TWord::Public},
        {"PRIVATE", true, TWord::Private},       {"or", true, TWord::OtherKeyword},
        {"and", true, TWord::OtherKeyword},      {"not", true, TWord::OtherKeyword},
        {"div", true, TWord::OtherKeyword},      {"HEADER", true, TWord::OtherKeyword},
        {"DATE", true, TWord::OtherKeyword},     {"AUTEURS", true, TWord::OtherKeyword},
        {"COMMENTAIRE", true, TWord::OtherKeyword}, {"VERSION", true, TWord::OtherKeyword},
        {"CONST", true, TWord::OtherKeyword},    {"prototype", true, TWord::OtherKeyword},
        {"STRINGLIST", true, TWord::OtherKeyword}, {"template", true, TWord::OtherKeyword},
        {"map", true, TWord::OtherKeyword},      {"GroupPrototype", true, TWord::OtherKeyword},
        {"inherited", true, TWord::OtherKeyword}, {"nil", true, TWord::OtherKeyword},
        {"VERTEX", false, TWord::OtherKeyword},  {"RGB", false, TWord::OtherKeyword},
        {"RGBA", false, TWord::OtherKeyword},    {"D3DRGB", false, TWord::OtherKeyword},
        {"D3DRGBA", false, TWord::OtherKeyword}, {"SINGLELIST", false, TWord::OtherKeyword},
        {"MATRIX_3x3", false, TWord::OtherKeyword}, {"MATRIX_4x4", false, TWord::OtherKeyword},
        {"BYTEPACKET", false, TWord::OtherKeyword}, {"TRIPLEINT", false, TWord::OtherKeyword},
        {"GROUPE_SEMANTIQUE", false, TWord::OtherKeyword},
    };
    if (w.size() < 2 || w.size() > 17) return TWord::Name;
    for (const TKeyword& k : kKeywords) {
        if (std::strlen(k.Text) != w.size()) continue;
        if (k.AnyCase ? XalSameTextAZ(w, k.Text) : w == k.Text) return k.Word;
    }
    return TWord::Name;
}

// Checks the whole text and records it as steps; false as soon as the text leaves the plain
// subset, with nothing done outside this object.
class TPlainScan {
public:
    explicit TPlainScan(const std::string& text) : FBegin(text.data()), FAt(text.data()), FEnd(text.data() + text.size()) {}

    bool Run() {
        if (size_t(FEnd - FBegin) >= std::numeric_limits<uint32_t>::max()) return false;
        for (;;) {
            if (!Space()) return false;
            if (FAt == FEnd) return true;
            TSpan w;
            if (!Word(w)) return false;
            switch (ClassifyWord(View(w))) {
            case TWord::Object:
                ++TopLevelObjects;
                if (!ObjectDecl()) return false;
                break;
            case TWord::Namespace:
                if (!NamespaceDecl()) return false;
                break;
            default:
                return false;
            }
        }
    }

    std::string_view View(TSpan s) const { return {FBegin + s.Off, s.Len}; }

    std::vector<TOp> Ops;
    std::vector<long double> Floats;
    std::vector<std::string> Strings;
    std::vector<float> Vectors;
    std::vector<int32_t> Ints;
    size_t TopLevelObjects = 0;

private:
    // Skips blanks and comments, counting lines.
    bool Space() {
        while (FAt < FEnd) {
            const char c = *FAt;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++FAt;
            } else if (c == '\n') {
                ++FLine;
                ++FAt;
            } else if (c == '{') {
                const char* close = static_cast<const char*>(std::memchr(FAt, '}', size_t(FEnd - FAt)));
                if (!close) return false;
                CountLines(FAt, close);
                FAt = close + 1;
            } else if (c == '/' && FAt + 1 < FEnd && FAt[1] == '/') {
                const char* nl = static_cast<const char*>(std::memchr(FAt, '\n', size_t(FEnd - FAt)));
                FAt = nl ? nl : FEnd;
            } else {
                return true;
            }
        }
        return true;
    }

    void CountLines(const char* from, const char* to) {
        for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(to - p)))) != nullptr; ++p) ++FLine;
    }

    bool Word(TSpan& out) {
        if (FAt == FEnd || !IsNameStart(*FAt)) return false;
        const char* start = FAt;
        while (FAt < FEnd && IsNameChar(*FAt)) {
            // Angle brackets are template parameters.
            if (*FAt == '<' || *FAt == '>') return false;
            ++FAt;
        }
        out = Span(start, FAt);
        return true;
    }

    bool Punct(char c) {
        if (!Space() || FAt == FEnd || *FAt != c) return false;
        ++FAt;
        return true;
    }

    TSpan Span(const char* from, const char* to) const { return {uint32_t(from - FBegin), uint32_t(to - from)}; }

    bool NamespaceDecl() {
        TSpan w;
        if (!Space() || !Word(w)) return false;
        const TWord v = ClassifyWord(View(w));
        if (v != TWord::Public && v != TWord::Private) return false;
        TSpan name;
        if (!Space() || !Word(name) || ClassifyWord(View(name)) != TWord::Name) return false;
        TOp op(TKind::Namespace);
        op.A = name;
        op.I = v == TWord::Private ? 1 : 0;
        Ops.push_back(op);
        return true;
    }

    // After "object": [name] ":" class members "end".
    bool ObjectDecl() {
        if (++FDepth > kMaxObjectDepth) return false;
        TOp op(TKind::Object);
        op.Line = FLine;
        if (!Space() || FAt == FEnd) return false;
        if (*FAt != ':') {
            if (!Word(op.A) || ClassifyWord(View(op.A)) != TWord::Name) return false;
        }
        if (!Punct(':') || !Space() || !Word(op.B) || ClassifyWord(View(op.B)) != TWord::Name) return false;
        const size_t at = Ops.size();
        Ops.push_back(op);
        for (;;) {
            TSpan w;
            if (!Space() || !Word(w)) return false;
            const int32_t line = FLine;
            const TWord kind = ClassifyWord(View(w));
            if (kind == TWord::End) break;
            if (kind == TWord::Object) {
                if (!ObjectDecl()) return false;
                continue;
            }
            if (kind != TWord::Name || !Punct('=') || !Value(w, line)) return false;
        }
        Ops.push_back(TOp(TKind::End));
        Ops[at].N = uint32_t(Ops.size());
        --FDepth;
        return true;
    }

    // A number with an optional sign written against it. The lexer's longest match decides what
    // follows: a name character right after a number would start another token.
    bool Number(bool& isFloat, int64_t& integer, long double& real) {
        const char* start = FAt;
        const bool negative = *FAt == '-';
        if (*FAt == '-' || *FAt == '+') ++FAt;
        const char* digits = FAt;
        while (FAt < FEnd && IsDigit(*FAt)) ++FAt;
        if (FAt == digits) return false;
        isFloat = false;
        if (FAt + 1 < FEnd && *FAt == '.' && IsDigit(FAt[1])) {
            FAt += 2;
            while (FAt < FEnd && IsDigit(*FAt)) ++FAt;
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
        (void)start;
        if (isFloat) {
            long double v = 0;
            const auto r = std::from_chars(digits, FAt, v, std::chars_format::general);
            if (r.ec != std::errc() || r.ptr != FAt) return false;
            real = negative ? -v : v;
            return true;
        }
        uint64_t v = 0;
        for (const char* p = digits; p < FAt; ++p) {
            if (v > (uint64_t(INT64_MAX) - uint64_t(*p - '0')) / 10) return false;  // the parser says why
            v = v * 10 + uint64_t(*p - '0');
        }
        integer = negative ? -int64_t(v) : int64_t(v);
        return true;
    }

    bool String(std::string& out) {
        const char quote = *FAt++;
        out.clear();
        for (;;) {
            const char* start = FAt;
            while (FAt < FEnd && *FAt != quote && *FAt != '\0' && (quote == '\'' || *FAt != '\n')) ++FAt;
            if (FAt == FEnd || *FAt != quote) return false;
            if (quote == '\'') CountLines(start, FAt);
            out.append(start, size_t(FAt - start));
            ++FAt;
            // A doubled quote stands for one.
            if (FAt < FEnd && *FAt == quote) {
                out += quote;
                ++FAt;
                continue;
            }
            return true;
        }
    }

    bool Value(TSpan prop, int32_t line) {
        if (!Space() || FAt == FEnd) return false;
        TOp op(TKind::Int);
        op.A = prop;
        op.Line = line;
        const char c = *FAt;
        if (IsDigit(c) || ((c == '-' || c == '+') && FAt + 1 < FEnd && IsDigit(FAt[1]))) {
            bool isFloat = false;
            int64_t i = 0;
            long double f = 0;
            if (!Number(isFloat, i, f)) return false;
            if (isFloat) {
                op.Kind = TKind::Float;
                op.I = int64_t(Floats.size());
                Floats.push_back(f);
            } else {
                op.Kind = i >= INT32_MIN && i <= INT32_MAX ? TKind::Int : TKind::Int64;
                op.I = i;
            }
            Ops.push_back(op);
            return true;
        }
        if (c == '"' || c == '\'') {
            std::string s;
            if (!String(s)) return false;
            op.Kind = TKind::String;
            op.I = int64_t(Strings.size());
            Strings.push_back(std::move(s));
            Ops.push_back(op);
            return true;
        }
        TSpan w;
        if (!Word(w)) return false;
        switch (ClassifyWord(View(w))) {
        case TWord::True:
        case TWord::False:
            op.Kind = TKind::Bool;
            op.I = ClassifyWord(View(w)) == TWord::True ? 1 : 0;
            Ops.push_back(op);
            return true;
        case TWord::Name: {
            // A semantic group's symbol stands for its value: the parser's business.
            if (TGroupeSemantique* g = FindSemanticGroup(std::string(View(w))); g && g->GetData()) return false;
            op.Kind = TKind::Name;
            op.B = w;
            Ops.push_back(op);
            return true;
        }
        case TWord::Vector: {
            op.Kind = TKind::Vector;
            op.I = int64_t(Vectors.size());
            if (!Punct('[')) return false;
            for (int k = 0; k < 3; ++k) {
                if ((k > 0 && !Punct(',')) || !Space() || FAt == FEnd) return false;
                bool isFloat = false;
                int64_t i = 0;
                long double f = 0;
                if (!Number(isFloat, i, f)) return false;
                Vectors.push_back(isFloat ? float(f) : float(static_cast<long double>(i)));
            }
            if (!Punct(']')) return false;
            Ops.push_back(op);
            return true;
        }
        case TWord::IntegerList: {
            op.Kind = TKind::IntList;
            op.I = int64_t(Ints.size());
            if (!Punct('[') || !Space() || FAt == FEnd) return false;
            if (*FAt != ']') {
                for (;;) {
                    if (!Space() || FAt == FEnd) return false;
                    bool isFloat = false;
                    int64_t i = 0;
                    long double f = 0;
                    if (!Number(isFloat, i, f) || isFloat || i < INT32_MIN || i > INT32_MAX) return false;
                    Ints.push_back(int32_t(i));
                    if (!Space() || FAt == FEnd) return false;
                    if (*FAt == ']') break;
                    if (*FAt != ',') return false;
                    ++FAt;
                }
            }
            ++FAt;
            op.N = uint32_t(Ints.size() - size_t(op.I));
            Ops.push_back(op);
            return true;
        }
        case TWord::Object:
            op.Kind = TKind::ObjectValue;
            Ops.push_back(op);
            return ObjectDecl();
        default:
            return false;
        }
    }

    const char* FBegin;
    const char* FAt;
    const char* FEnd;
    int32_t FLine = 1;
    int FDepth = 0;
};

// Builds the checked text's objects through the memory phase's own routines, in the order the
// parser's model would.
class TPlainBuild {
public:
    TPlainBuild(const TPlainScan& scan, TQDLDatabase* db, TQDLLoadInstance* instance)
        : S(scan), FDb(db), FInstance(instance) {}

    void Document() {
        TQDLTopLevelObjects objects(FDb, FInstance, S.TopLevelObjects);
        size_t at = 0;
        while (at < S.Ops.size()) {
            const TOp& op = S.Ops[at];
            if (op.Kind == TKind::Namespace) {
                // A namespace declaration puts the objects after it in that namespace; the node
                // goes with the load's other parse nodes.
                auto* ns = XalNew<TMemQDLNamespace>();
                ns->Name = std::string(S.View(op.A));
                ns->Visibility = uint8_t(op.I);
                FDb->SetNamespaceNode(ns);
                ++at;
                continue;
            }
            TAt c{this, at};
            objects.Build(S.View(op.A), BuildAt, &c);
            at = op.N;
        }
        FDb->ResetCurrentNamespace();
    }

private:
    struct TAt {
        TPlainBuild* Build;
        size_t Index;
    };

    static TBuiltObject BuildAt(void* context) {
        auto* c = static_cast<TAt*>(context);
        return c->Build->Object(c->Index);
    }

    TBuiltObject Object(size_t at) {
        const TOp& op = S.Ops[at];
        const std::string name(S.View(op.A));
        TXalClassRef cls = FindRegisteredClass(S.View(op.B));
        if (!cls) {
            const std::string why = WhyNotCreatable(S.View(op.B));
            ShowMemoryPhaseError("[Phase mémoire]\rL'objet [" + name + "] : " + (why.empty() ? "classe inconnue" : why));
            return {};
        }
        TBuiltObject o = TBuiltObject::Owned(cls->CreateForCopy());
        MarkKept(o.Get());
        Fill(o.Get(), cls, name, at + 1);
        return o;
    }

    // A nested object, registered under its name when it has one.
    TBuiltObject Nested(size_t at) {
        TAt c{this, at};
        return HeldByLoad(FDb->BuildNamed(std::string(S.View(S.Ops[at].A)), FInstance, false, BuildAt, &c), FInstance);
    }

    void Fill(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName, size_t at) {
        while (S.Ops[at].Kind != TKind::End) {
            const TOp& op = S.Ops[at];
            if (op.Kind == TKind::Object) {
                try {
                    // A named member object belongs to the database, an anonymous one to the load.
                    Nested(at).Release();
                } catch (const std::exception&) {
                }
                at = op.N;
                continue;
            }
            const TQDLAssignment a{target, cls, std::string(S.View(op.A)), objectName, nullptr, FInstance, op.Line};
            // One failing assignment is shown and leaves its property as it was; the others are
            // still made.
            try {
                Assign(a, op, at);
            } catch (const std::exception& x) {
                ShowAssignmentError(a, x.what());
            }
            at = op.Kind == TKind::ObjectValue ? S.Ops[at + 1].N : at + 1;
        }
    }

    void Assign(const TQDLAssignment& a, const TOp& op, size_t at) {
        switch (op.Kind) {
        case TKind::Int: SetIntegerPropertyChecked(a.Target, a.PropName, int32_t(op.I), a.ObjectName); break;
        case TKind::Int64: SetInt64PropertyChecked(a.Target, a.PropName, op.I, a.ObjectName); break;
        case TKind::Float: SetFloatPropertyChecked(a.Target, a.PropName, S.Floats[size_t(op.I)], a.ObjectName); break;
        case TKind::String: SetStringPropertyChecked(a.Target, a.PropName, S.Strings[size_t(op.I)], a.ObjectName); break;
        case TKind::Bool: SetBooleanPropertyChecked(a.Target, a.PropName, op.I != 0, a.ObjectName); break;
        case TKind::Name: AssignNameToProperty(a, std::string(S.View(op.B)), false); break;
        case TKind::Vector: SetVectorPropertyChecked(a.Target, a.PropName, &S.Vectors[size_t(op.I)], a.ObjectName); break;
        case TKind::IntList: {
            const TXalPropInfo* p = a.Target->GetClassType()->FindProperty(a.PropName);
            if (!p) {
                ShowPropertyNotFound(a.Target, a.PropName, a.ObjectName);
                break;
            }
            auto* l = XalNew<TIntegerList>();
            TBuiltObject list = TBuiltObject::Owned(l);
            for (uint32_t k = 0; k < op.N; ++k) l->Add(S.Ints[size_t(op.I) + k]);
            StoreObjectProperty(a, p, std::move(list));
            break;
        }
        case TKind::ObjectValue: AssignBuiltObjectToProperty(a, Nested(at + 1)); break;
        default: break;
        }
    }

    const TPlainScan& S;
    TQDLDatabase* FDb;
    TQDLLoadInstance* FInstance;
};
}  // namespace

TPlainTextLoad LoadPlainQDLText(const std::string& text, TQDLLoadInstance* instance) {
    TPlainScan scan(text);
    if (!scan.Run()) return TPlainTextLoad::NotPlain;
    // What the parser's path would create on its first use.
    TQDLParser* parser = TQDLParser::Global();
    if (!parser) parser = XalNew<TQDLParser>();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) db = XalNew<TQDLDatabase>();
    // A parse starts a new list of semantic groups; a plain text has none.
    parser->ResetSemanticGroups();
    BeginParseCleanup();
    try {
        TPlainBuild(scan, db, instance).Document();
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
