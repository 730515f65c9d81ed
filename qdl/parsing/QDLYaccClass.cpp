/*
 * Turns grammar reductions into parse nodes and model objects while the text is being read. Parse
 * opens the cleanup scope, FilterLexeme counts nesting as tokens arrive, and Reduce makes or
 * passes on a node for each production, reading the right-hand side through E. Fold computes
 * literal expressions at once and leaves the others as operation nodes. Finished items go to
 * FDocument, constants to the constant table, semantic groups to the global parser, and templates
 * also to its dependency packet. Bad values throw, while a duplicate name is shown to the user and
 * the parse goes on.
 */
#include "qdl/parsing/QDLYaccClass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLOperators.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/ClassCast.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS(TQDLYaccClass)

namespace {
// Null when the element is of another class; the reductions test for that and skip the step.
template <class T> T* As(SSYaccStackElement* e) { return XalClassCast<T>(e); }

// Null both for an absent element and for a node that has no model form.
TSuperXalObject* Conv(TQDLYaccStackElement* e) { return e ? e->GetMemNode() : nullptr; }

// The operand's parse node; a clear error when the value is not a literal.
TQDLYaccStackElement* Operand(TQDLYaccStackElement* e) {
    // A name is replaced here by the literal it stands for, which is how constants can be used
    // inside vectors, colours and expressions.
    TQDLYaccStackElement* o = e ? e->GetOperandNode() : nullptr;
    if (!o) throw EQDLValueError("'" + (e ? e->GetLexemeText() : std::string("?")) + "' is not a value");
    return o;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void CheckDate(int y, int m, int d) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays, and the short circuit keeps a bad month from
    // reading outside the table. 29/2/2024 passes because 28 + 1 days are allowed, and 29/2/2023
    // is refused.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0))
        throw EQDLValueError("invalid date: " + std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y));
}

void CheckTime(int h, int mi, int s) {
    // 23:59:59 is the last time accepted; hour 24 and second 60 are refused.
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        throw EQDLValueError("invalid time: " + std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s));
}

// The 32-bit integer or float value of a literal list item.
double ItemFloat(TSuperXalObject* o) {
    if (auto* f = XalClassCast<TXALBExtended>(o)) return f->FValue;
    if (auto* i = XalClassCast<TXALBInteger>(o)) return i->FValue;
    throw EQDLValueError("list item is not a number");
}
int32_t ItemInteger(TSuperXalObject* o) {
    // A float is refused, not rounded, even when it is a whole number.
    if (auto* i = XalClassCast<TXALBInteger>(o)) return i->FValue;
    throw EQDLValueError("list item is not an integer");
}

void ParseError(const std::string& file, const std::string& text) {
    // The dialog does not end the parse: control comes back to the caller, which goes on after the
    // duplicate.
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortIgnore, "",
                         "[Phase de parse du fichier : " + file + "]\r" + text);
}
}  // namespace

bool TQDLYaccClass::Parse() {
    // Each parse starts with an empty group list. The earlier groups are not released, since their
    // loader may still hold them.
    if (TQDLParser* parser = TQDLParser::Global()) parser->ResetSemanticGroups();
    // When a caller has already opened a cleanup scope and a QDL parse is running, the parse joins
    // that scope. FDocument then stays set, and the caller can fetch it with GetResult.
    if (CurrentParseCleanup() && IsQDLParseRunning()) return TQDLSyntaxYacc::Parse();
    TParserStateScope state(true, "QDLParser");
    // This call owns the scope it opens, so both ways out below have to close it.
    BeginParseCleanup();
    bool r = false;
    try {
        r = TQDLSyntaxYacc::Parse();
    } catch (...) {
        // Cleared before the scope ends, so that GetResult cannot hand out an object the cleanup
        // may have released.
        FDocument = nullptr;
        EndParseCleanup();
        throw;
    }
    // After a parse that opened its own scope GetResult returns null; a caller who wants the
    // document opens the scope first.
    FDocument = nullptr;
    EndParseCleanup();
    return r;
}

SSYaccStackElement* TQDLYaccClass::NewElement() {
    if (TQDLParseContext* context = TQDLParseContext::Current()) {
        // The context is told which class its spares must have before one is taken from it.
        context->SetSpareClass(XalClassOf<TQDLYaccStackElement>());
        if (SSYaccStackElement* e = context->TakeSpareElement()) {
            // A reused element does not pass through XalNew, so OnCreated is called by hand.
            e->OnCreated();
            return e;
        }
    }
    // Used when no parse context is current, or when it has no spare element to give.
    return XalNew<TQDLYaccStackElement>();
}

void TQDLYaccClass::ReleaseSpentElements() {
    TQDLParseContext* context = TQDLParseContext::Current();
    if (!context || !GetStack()) return;
    // Whatever still sits on the parser stack may be read by a later reduction, so it is listed as
    // live and kept out of the release.
    std::vector<const SSYaccStackElement*> live;
    live.reserve(GetStack()->Count());
    for (size_t i = 0; i < GetStack()->Count(); ++i) live.push_back(GetStack()->Element(i));
    context->ReleaseSpentElements(live);
}

namespace {
// The tokens that open and close a level: brackets, parentheses, and the blocks ended by "end".
enum : int32_t {
    // These values must match the token numbers the lexer puts in Token; a grammar change that
    // renumbers tokens has to be repeated here, or nesting is miscounted.
    kTokOpenBracket = 56, kTokCloseBracket = 57, kTokOpenParen = 65, kTokCloseParen = 66, kTokHeader = 76,
    kTokEnd = 77, kTokObject = 85, kTokConst = 87, kTokTemplate = 103, kTokGroupPrototype = 106, kTokInherited = 107,
    kTokSemanticGroup = 108,
};
}  // namespace

// Counts levels on the tokens themselves, so text that is nested too deeply is stopped before the
// reductions build anything from the innermost level.
int TQDLYaccClass::FilterLexeme(SSLexLexeme* l) {
    const int32_t t = l->Token;
    // "template(T)" names a template; only "template T ..." opens a block.
    if (FAfterTemplate && t == kTokOpenParen) --FNesting;
    // Remembered for the next token only. In "template(T)" the keyword raises the count to 1, the
    // parenthesis first takes that back to 0 and then counts itself as 1, and the closing one
    // returns it to 0. In "template T" the 1 stays until "end".
    FAfterTemplate = t == kTokTemplate;
    switch (t) {
    case kTokOpenBracket: case kTokOpenParen: case kTokHeader: case kTokObject: case kTokConst: case kTokTemplate:
    case kTokGroupPrototype: case kTokInherited: case kTokSemanticGroup:
        // The count is raised before the test, so exactly kQDLMaxNesting levels are accepted and
        // the next one throws.
        if (++FNesting > kQDLMaxNesting)
            throw SSException(SSException::NestingTooDeep, QDLNestingMessage(GetFileName(), l->Line), l->Line, l->Offset);
        break;
    case kTokCloseBracket: case kTokCloseParen: case kTokEnd:
        // A surplus closing token leaves the count at 0. Going negative would let later text nest
        // deeper than the limit; the grammar reports the stray token.
        if (FNesting > 0) --FNesting;
        break;
    default:
        break;
    }
    return TQDLSyntaxYacc::FilterLexeme(l);
}

TSuperXalObject* TQDLYaccClass::GetResult() { return FDocument; }

// `k` counts from 0 over the whole right-hand side, punctuation and keywords included, so changing
// a production in the grammar shifts the positions used in Reduce.
TQDLYaccStackElement* TQDLYaccClass::E(int k) const { return As<TQDLYaccStackElement>(ElementFromProduction(k)); }

int32_t TQDLYaccClass::LexemeLine(int k) const {
    const SSLexLexeme* l = E(k) ? E(k)->GetLexeme() : nullptr;
    // An element made by a reduction may carry no lexeme; 0 then means the line is unknown.
    return l ? l->Line : 0;
}

void TQDLYaccClass::ReadVector3(int first, float out[3]) {
    // The step of 2 jumps over the separators: with `first` at 2 the components are read at
    // positions 2, 4 and 6.
    for (int i = 0; i < 3; ++i) out[i] = float(Operand(E(first + 2 * i))->GetAsFloat());
}

void TQDLYaccClass::ReadVertex(int first, uint32_t out[8]) {
    for (int i = 0; i < 8; ++i) {
        // Eight components with separators between them: from position 2 this reads up to position
        // 16.
        TQDLYaccStackElement* o = Operand(E(first + 2 * i));
        // A hexadecimal word is the raw bits written back by the text writer; numbers are floats.
        if (auto* n = XalClassCast<TQDLIntegerDecNode>(o); n && n->Hex) {
            // The value may be negative after its trip through a signed integer; going through
            // unsigned gives the written bits back, so -1 becomes 0xFFFFFFFF.
            out[i] = uint32_t(uint64_t(n->Value));
        } else {
            const float f = float(o->GetAsFloat());
            // Copies the bits instead of converting the number: a decimal 42 is stored as
            // 0x42280000, the pattern of 42.0f.
            std::memcpy(&out[i], &f, 4);
        }
    }
}

double TQDLYaccClass::ReadDateTime() {
    // The text gives day, month and year in that order, while the check and the encoding take the
    // year first.
    const int d = E(2)->GetAsInteger(), m = E(4)->GetAsInteger(), y = E(6)->GetAsInteger();
    const int h = E(8)->GetAsInteger(), mi = E(10)->GetAsInteger(), s = E(12)->GetAsInteger();
    // Checked before encoding, so EncodeQDLDate receives only parts that are in range.
    CheckDate(y, m, d);
    CheckTime(h, mi, s);
    return EncodeQDLDate(y, m, d, h, mi, s, 0);
}

double TQDLYaccClass::ReadDate() {
    const int d = E(2)->GetAsInteger(), m = E(4)->GetAsInteger(), y = E(6)->GetAsInteger();
    CheckDate(y, m, d);
    // A date without a time is encoded at midnight.
    return EncodeQDLDate(y, m, d, 0, 0, 0, 0);
}

void TQDLYaccClass::ReadTripleInt(int first, int32_t out[3]) {
    for (int i = 0; i < 3; ++i) {
        TQDLYaccStackElement* e = E(first + 2 * i);
        // A component beyond 32 bits is refused rather than cut.
        if (auto* n = XalClassCast<TQDLIntegerDecNode>(e); n && (n->Value < INT32_MIN || n->Value > INT32_MAX))
            throw EQDLValueError(std::to_string(n->Value) + " is out of the 32-bit range");
        // An integer node's GetAsInteger keeps only the low 32 bits, which is why the range is
        // tested above: 4294967297 would come out as 1.
        out[i] = e->GetAsInteger();
    }
}

void TQDLYaccClass::RecordConstant(TQDLYaccStackElement* member) {
    auto* decl = XalClassCast<TQDLElementDeclNode>(member);
    // Members other than element declarations define no constant and are passed over.
    if (!decl) return;
    TQDLConstTable* table = TQDLConstTable::Ensure();
    // The first definition wins: a second one is reported and its value dropped, so uses already
    // read keep agreeing with later ones.
    if (table->Find(decl->Name)) {
        ParseError(GetFileName(), "La constante : \"" + decl->Name + "\" est initialisée plusieurs fois.\"");
        return;
    }
    // The table is emptied once the text is built: the value goes with the parse's nodes.
    table->Add(decl->Name, decl->Value);
}

// Walks a finished group and registers one TGroupeSemantique per element under its full
// upper-cased path. For group A holding element B and group C with element D, the path grows from
// "A." to "A.C.", and the names registered are "A.B" and "A.C.D".
void TQDLYaccClass::RegisterSemanticGroup(TQDLGroupeSemantiqueNode* group, std::string& path) {
    TQDLNestingGuard guard(GetFileName());
    if (!group->Content) return;
    // One dotted path for the whole walk: each level appends its part and takes it off again.
    const size_t entry = path.size();
    // Only the outermost group finds the path empty; for a nested one the caller has already
    // appended the name.
    if (path.empty()) path = group->Name;
    path += ".";
    const size_t base = path.size();
    TNewList* members = group->Content->List;
    std::unordered_set<std::string> seen;  // upper-cased keys
    for (int i = 0; i < members->GetCount(); ++i) {
        TSuperXalObject* m = members->GetItem(i);
        std::string key, memberName;
        if (auto* nested = XalClassCast<TQDLGroupeSemantiqueNode>(m)) {
            memberName = nested->Name;
            // The prefix keeps a group and an element of the same name apart, and upper-casing
            // makes names that differ only in case count as duplicates.
            key = XalUpperAZ("_GROUPE_SEMANTIQUE_" + memberName);
            // Looked up before descending, so a repeated group is reported below without
            // registering its contents.
            if (!seen.count(key)) {
                path += memberName;
                RegisterSemanticGroup(nested, path);
                // The nested call leaves the path as it received it, here "A.C"; cutting back to
                // `base` removes the name as well and leaves "A." for the next member.
                path.resize(base);
            }
        } else if (auto* decl = XalClassCast<TQDLElementDeclNode>(m)) {
            memberName = decl->Name;
            key = XalUpperAZ("_ELEMENT_" + memberName);
            if (!seen.count(key)) {
                // Kept past the parse only when a group takes it (the group marks it): a
                // duplicate's value goes with the parse's nodes. A group owns its value; a
                // constant's value is shared by all its uses, so the group takes its own copy of
                // it and the constant's goes with the parse.
                TSuperXalObject* value = decl->Value;
                if (TQDLConstTable* constants = TQDLConstTable::Global(); value && constants && constants->HoldsValue(value))
                    value = value->Clone();
                auto* g = XalNew<TGroupeSemantique>(value, GetFileName(), XalUpperAZ(path + memberName));
                if (TQDLParser* parser = TQDLParser::Global()) parser->GetSemanticGroups()->Add(g);
            }
        } else {
            // Members of other kinds have no key, so they take no part in the duplicate check.
            continue;
        }
        // The key is recorded only now, after registration: the first member of a name gets
        // through the tests above, and a later one fails to insert and is reported.
        if (!seen.insert(key).second) {
            ParseError(GetFileName(), "Dans le corps du groupe semantique : " + group->Name + "\rLe symbol : \"" + memberName +
                                          "\" est initialisé plusieurs fois.\"");
        }
    }
    // Gives the path back at its length on entry, which the caller relies on.
    path.resize(entry);
}

namespace {
uint8_t OperationOfProduction(int production) {
    switch (production) {
        case 28: return OP_NOT;
        case 29: return OP_AND;
        case 30: return OP_OR;
        // Relies on the operator codes for plus, minus, times, div and modulo being 0 to 4 in that
        // order; production 25, for example, gives 2.
        default: return uint8_t(production - 23);  // 23 to 27: plus, minus, times, div, modulo
    }
}

// The operand a literal node stands for; Other for a name or an operation left for the build.
// `takeText` moves a string's text out of the node instead of copying it.
TQDLOperand NodeOperand(TQDLYaccStackElement* e, bool takeText = false) {
    TQDLOperand r;
    if (auto* i = XalClassCast<TQDLIntegerDecNode>(e)) {
        // The literal 2^63 fits only once its minus sign has been applied, so meeting the mark
        // here means it was used without one.
        if (i->OnlyNegated) throw EQDLValueError("9223372036854775808 is out of the 64-bit range");
        r.Kind = TQDLOperand::Integer;
        r.Int = i->Value;
    } else if (auto* f = XalClassCast<TQDLFloatNode>(e)) {
        r.Kind = TQDLOperand::Float;
        r.FloatValue = f->Value;
    } else if (auto* s = XalClassCast<TQDLStringNode>(e)) {
        r.Kind = TQDLOperand::String;
        // A moved text leaves the node without its own, so `takeText` suits only a caller that
        // writes the node's text again at once.
        r.Text = takeText ? std::move(s->Text) : s->Text;
    } else if (auto* b = XalClassCast<TQDLBooleanNode>(e)) {
        r.Kind = TQDLOperand::Boolean;
        r.Bool = b->Value;
    }
    return r;
}

TQDLYaccStackElement* NodeOfResult(TQDLOperand&& r) {
    switch (r.Kind) {
        case TQDLOperand::Integer: {
            auto* n = XalNew<TQDLIntegerDecNode>();
            n->Value = r.Int;
            return n;
        }
        case TQDLOperand::Float: {
            auto* n = XalNew<TQDLFloatNode>();
            n->Value = r.FloatValue;
            return n;
        }
        case TQDLOperand::String: {
            auto* n = XalNew<TQDLStringNode>();
            n->Text = std::move(r.Text);
            return n;
        }
        case TQDLOperand::Boolean: {
            auto* n = XalNew<TQDLBooleanNode>();
            n->Value = r.Bool;
            return n;
        }
        // Null tells Fold that there is no literal result and that an operation node is needed.
        default: return nullptr;
    }
}
}  // namespace

// Tries the cheapest form first: joined lists, then a string grown in place, then a literal
// result, and last an operation left for the build.
SSYaccStackElement* TQDLYaccClass::Fold(int production) {
    const uint8_t op = OperationOfProduction(production);
    const bool unary = op == OP_NOT;
    // A negation has its operator at position 0 and its operand at 1; the other operations have
    // operands at 0 and 2.
    TQDLYaccStackElement* first = E(unary ? 1 : 0);
    TQDLYaccStackElement* second = unary ? nullptr : E(2);
    TQDLYaccStackElement* a = Operand(first);
    TQDLYaccStackElement* b = unary ? nullptr : Operand(second);
    // Lists are joined here only: the build has no list operands.
    if (op == OP_PLUS)
        if (auto *la = XalClassCast<TQDLAnyListNode>(a), *lb = XalClassCast<TQDLAnyListNode>(b); la && lb) {
            // The joined list is a new node because either side may be the value of a constant,
            // which other uses still read.
            auto* n = XalNew<TQDLAnyListNode>();
            n->Items()->AddList(la->Items());
            n->Items()->AddList(lb->Items());
            return n;
        }
    // A sum of many strings grows one node in place rather than copying at each term.
    auto* sa = XalClassCast<TQDLStringNode>(a);
    // `sa == first` rules out a string reached through a constant's name, where appending would
    // change the constant for its other uses. HasMemNode rules out a node whose model object
    // already took the shorter text.
    if (op == OP_PLUS && sa && sa == first && !sa->HasMemNode() && XalClassCast<TQDLStringNode>(b)) {
        TQDLOperand sum = QDLApplyOperator(op, NodeOperand(a, true), NodeOperand(b));
        sa->Text = std::move(sum.Text);
        return sa;
    }
    // The build evaluates, or reports, what the operator does not take here.
    if (TQDLYaccStackElement* n = NodeOfResult(QDLApplyOperator(op, NodeOperand(a), b ? NodeOperand(b) : TQDLOperand())))
        return n;
    // An operation on names is built, not folded: its depth is bounded like any nesting.
    auto depthOf = [](TQDLYaccStackElement* e) { auto* o = XalClassCast<TQDLBinaryOperationNode>(e); return o ? o->Depth : 0; };
    // Measured on the elements as written, not on the resolved operands, since those are what the
    // tree will hold. Names and literals count as 0, so each operator adds one level to its deeper
    // side.
    const int depth = 1 + std::max(depthOf(first), depthOf(second));
    if (depth > kQDLMaxNesting) {
        // The operation node has no position of its own, so the message uses the lookahead token's
        // place, or 0 when there is none.
        const int line = GetLookahead() ? GetLookahead()->Line : 0;
        throw SSException(SSException::NestingTooDeep, QDLNestingMessage(GetFileName(), line), line,
                          GetLookahead() ? GetLookahead()->Offset : 0);
    }
    auto* node = XalNew<TQDLBinaryOperationNode>();
    node->Depth = depth;
    node->Kind = op;
    // Converts the written element rather than the operand found for it, so a name stays a name in
    // the model's operation.
    node->Op1 = Conv(first);
    node->Op2 = unary ? nullptr : Conv(second);
    return node;
}

// Returns the element that stands for the left-hand side. The case numbers are the grammar's
// production numbers and the E positions follow its right-hand sides, so the grammar and this
// switch must change together.
SSYaccStackElement* TQDLYaccClass::Reduce(int32_t production, int32_t) {
    switch (production) {
    case 1: {
        // The document is made with the first element, before any item can be reduced into it.
        FDocument = XalNew<TMemQDL_Start>();
        return XalNew<TQDLStartNode>();
    }
    case 2: {
        TQDLYaccStackElement* item = E(1);
        if (auto* g = As<TQDLGroupeSemantiqueNode>(item)) {
            // A semantic group becomes no document item. The walk starts here with an empty path,
            // once the outermost group is complete.
            std::string path;
            RegisterSemanticGroup(g, path);
            return E(0);
        }
        // Constants were recorded entry by entry while their block was read, so nothing is left to
        // add.
        if (As<TQDLConstNode>(item)) return E(0);
        if (TSuperXalObject* m = Conv(item); m && FDocument) FDocument->GetNodeList()->Add(m);
        // Comes after the conversion, because the elements released may include parts the item was
        // built from.
        ReleaseSpentElements();
        return E(0);
    }
    case 4:
    case 5:
    case 6: {
        auto* n = XalNew<TQDLSignOptNode>();
        // Production 6 is the minus sign; the other two stand for +1, so later reductions can
        // always multiply by the sign.
        n->Value = production == 6 ? -1 : 1;
        return n;
    }
    case 7: {
        auto* n = XalNew<TQDLHeaderNode>();
        if (auto* entries = As<TQDLHeaderContentNode>(E(1))) {
            // Entries are applied in text order and told apart by class, so when a kind is
            // repeated the last one wins.
            for (int i = 0; i < entries->List->GetCount(); ++i) {
                TSuperXalObject* e = entries->List->GetItem(i);
                if (auto* d = XalClassCast<TQDLHeaderDateNode>(e)) n->Content->Date = d->Value;
                else if (auto* v = XalClassCast<TQDLHeaderVersionNode>(e)) n->Content->Version = float(v->Value);
                else if (auto* c = XalClassCast<TQDLHeaderCommentaireNode>(e)) n->Content->Comment = c->Text;
                else if (auto* a = XalClassCast<TQDLHeaderAuteursNode>(e)) n->Content->Authors->Assign(*a->GetStringList());
            }
        }
        return n;
    }
    case 8:
        // The entry is added as a parse node, since the header reduction needs its class and not a
        // model object.
        if (auto* c = As<TQDLHeaderContentNode>(E(0))) c->List->Add(E(1));
        return E(0);
    case 9: return XalNew<TQDLHeaderContentNode>();
    case 10: {
        auto* n = XalNew<TQDLHeaderDateNode>();
        n->Value = E(0)->GetAsDate();
        return n;
    }
    case 11: {
        auto* n = XalNew<TQDLHeaderVersionNode>();
        n->Value = E(0)->GetAsFloat();
        return n;
    }
    case 12: {
        auto* n = XalNew<TQDLHeaderCommentaireNode>();
        n->Text = E(0)->GetAsString();
        return n;
    }
    case 13: {
        auto* n = XalNew<TQDLHeaderAuteursNode>();
        if (TNewStringList* s = E(0)->GetStringList()) n->GetStringList()->AddStrings(*s);
        return n;
    }
    case 14: {
        auto* n = XalNew<TQDLIntegerDecNode>();
        // INT64_MIN is written as a sign and 2^63: the magnitude waits for its sign.
        const std::string digits = E(0)->GetLexemeText();
        // Leading zeros are skipped, so 0009223372036854775808 is recognised too. For a text of
        // zeros only, the search finds nothing and `min` brings the position to the end, where the
        // comparison is with an empty rest and fails.
        const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
        if (digits.compare(first, std::string::npos, "9223372036854775808") == 0) {
            // INT64_MIN has the same 64 bits as 2^63, so multiplying by -1 later gives the right
            // number.
            n->Value = INT64_MIN;
            n->OnlyNegated = true;
        } else {
            n->Value = E(0)->GetAsInt64();
        }
        return n;
    }
    case 15: {
        auto* n = XalNew<TQDLIntegerDecNode>();
        n->Value = E(0)->GetAsInteger();
        n->Hex = true;
        return n;
    }
    case 16: {
        auto* n = XalNew<TQDLIntegerDecNode>();
        auto* v = As<TQDLIntegerDecNode>(E(1));
        const int64_t sign = E(0)->GetAsInt64();
        // Multiplying as unsigned avoids signed overflow. 5 with a minus gives -5, and the bits of
        // 2^63 times -1 wrap round to themselves, which read as INT64_MIN.
        n->Value = int64_t(uint64_t(v ? v->Value : E(1)->GetAsInt64()) * uint64_t(sign));
        // A minus sign turns a raw word into an ordinary number: a vertex stores -$10 as the float
        // -16, and not as bits.
        n->Hex = v && v->Hex && sign > 0;
        // With a plus sign the magnitude still does not fit, so the mark stays and a later use as
        // an operand throws.
        n->OnlyNegated = v && v->OnlyNegated && sign > 0;
        return n;
    }
    case 17: {
        auto* n = XalNew<TQDLFloatNode>();
        n->Value = double(E(0)->GetAsInteger()) * E(1)->GetAsFloat();
        return n;
    }
    case 18:
    case 19: {
        auto* n = XalNew<TQDLBooleanNode>();
        n->Value = production == 18;
        return n;
    }
    case 20: {
        auto* n = XalNew<TQDLStringNode>();
        n->Text = E(0)->GetAsString() + E(2)->GetAsString();
        return n;
    }
    case 22: {
        auto* n = XalNew<TQDLDoubletNode>();
        // Both sides are kept as parse nodes; they are converted together with the doublet.
        n->Key = E(1);
        n->Value = E(3);
        return n;
    }
    case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        return Fold(production);
    case 31: case 38: case 93: case 99: case 106: case 107: case 108: case 119: case 120:
        // The wanted element sits between delimiters or after a keyword, and it goes up unchanged.
        return E(1);
    case 21: case 32: case 33: case 34: case 35: case 49: case 60: case 74: case 98: case 122: case 126: case 130: case 131:
        // Handing the same element on, without a wrapper, keeps its class visible to the casts in
        // the reductions above.
        return E(0);
    case 43: case 48:
        return E(2);
    case 36: case 69: {
        auto* n = XalNew<TQDLNameNode>();
        n->Name = E(0)->GetLexemeText();
        return n;
    }
    case 37: return XalNew<TQDLNilNode>();
    case 39:
        // A string grows piece by piece in one node: production 42 starts it empty, this one adds
        // the token's text, and the next two add a quote character.
        if (auto* s = As<TQDLStringNode>(E(0))) s->Text += E(1)->GetLexemeText();
        return E(0);
    case 40:
        if (auto* s = As<TQDLStringNode>(E(0))) s->Text += "'";
        return E(0);
    case 41:
        if (auto* s = As<TQDLStringNode>(E(0))) s->Text += "\"";
        return E(0);
    case 42: return XalNew<TQDLStringNode>();
    case 44:
    case 45: {
        auto* n = XalNew<TQDLDateNode>();
        n->Value = production == 44 ? ReadDateTime() : ReadDate();
        return n;
    }
    case 46: {
        auto* n = XalNew<TQDLFloatNode>();
        n->Value = E(2)->GetAsFloat();
        return n;
    }
    case 47: {
        auto* n = XalNew<TQDLStringNode>();
        n->Text = E(2)->GetAsString();
        return n;
    }
    case 50: {
        auto* n = XalNew<TQDLVectorNode>();
        float v[3];
        ReadVector3(2, v);
        n->Value = {v[0], v[1], v[2]};
        return n;
    }
    case 51: {
        auto* n = XalNew<TQDLVertexNode>();
        ReadVertex(2, n->Words);
        return n;
    }
    case 52: {
        // RGB has three components: the fourth is the opaque default.
        auto* n = XalNew<TQDLRGBNode>();
        ReadVector3(2, n->C);
        n->C[3] = 1.0f;
        return n;
    }
    case 53: {
        auto* n = XalNew<TQDLD3DRGBNode>();
        const uint32_t r = Operand(E(2))->GetAsByte(), g = Operand(E(4))->GetAsByte(), b = Operand(E(6))->GetAsByte();
        // Each component was cut to eight bits beforehand, so a value above 255 cannot spill into
        // its neighbour.
        n->Color = (r << 16) | (g << 8) | b;
        return n;
    }
    case 54: {
        auto* n = XalNew<TQDLRGBANode>();
        ReadVector3(2, n->C);
        n->C[3] = float(Operand(E(8))->GetAsFloat());
        return n;
    }
    case 55: {
        auto* n = XalNew<TQDLD3DRGBANode>();
        const uint32_t r = Operand(E(2))->GetAsByte(), g = Operand(E(4))->GetAsByte(), b = Operand(E(6))->GetAsByte();
        const uint32_t a = Operand(E(8))->GetAsByte();
        n->Color = (a << 24) | (r << 16) | (g << 8) | b;
        return n;
    }
    case 56: {
        auto* n = XalNew<TQDLTripleIntegerNode>();
        ReadTripleInt(2, n->V);
        return n;
    }
    case 57: {
        auto* n = XalNew<TQDLNamespaceNode>();
        // Without a kind node the namespace keeps the visibility it was created with.
        if (auto* k = As<TQDLNamespaceKindNode>(E(1))) n->Namespace->Visibility = k->Visibility;
        n->Namespace->Name = E(2)->GetLexemeText();
        return n;
    }
    case 58:
    case 59: {
        auto* n = XalNew<TQDLNamespaceKindNode>();
        n->Visibility = production == 58 ? 0 : 1;
        return n;
    }
    case 61: {
        auto* n = XalNew<TQDLObjectNode>();
        n->ObjectName = E(1)->GetLexemeText();
        n->ClassName = E(3)->GetLexemeText();
        // The line is that of the class name, not of the object's own name.
        n->Line = LexemeLine(3);
        // Copies the members into the model's body, because the content node's list goes away with
        // that node.
        if (auto* body = As<TQDLObjectContentNode>(E(4))) n->Body->ElementList->AddList(body->List);
        return n;
    }
    case 62: {
        auto* n = XalNew<TQDLPrototypeObjectNode>();
        n->ObjectName = E(1)->GetLexemeText();
        // The text names a prototype and no class, so ClassName receives this fixed word and
        // PrototypeName the name read.
        n->ClassName = "Bidon_Prototype";
        n->PrototypeName = E(5)->GetLexemeText();
        n->Line = LexemeLine(5);
        if (auto* body = As<TQDLObjectContentNode>(E(7))) n->Body->ElementList->AddList(body->List);
        return n;
    }
    case 63: {
        auto* n = XalNew<TQDLObjectWithTemplateNode>();
        n->ObjectName = E(1)->GetLexemeText();
        // ClassName is left empty here; the template's name is what identifies the object's
        // origin.
        n->TemplateName = E(5)->GetLexemeText();
        n->Line = LexemeLine(5);
        if (auto* body = As<TQDLObjectContentNode>(E(7))) n->Body->ElementList->AddList(body->List);
        return n;
    }
    case 64:
    case 65:
    case 66: {
        TQDLTemplateNode* n = production == 64 ? XalNew<TQDLTemplateNode>()
                              : production == 65 ? static_cast<TQDLTemplateNode*>(XalNew<TQDLTemplateWithPrototypeNode>())
                                                 : static_cast<TQDLTemplateNode*>(XalNew<TQDLTemplateWithTemplateNode>());
        n->ObjectName = E(1)->GetLexemeText();
        if (TNewStringList* p = E(2)->GetStringList()) n->Parameters->Assign(*p);
        // The two longer forms name a prototype or a template at position 6, which moves the body
        // from 5 to 8.
        const int body = production == 64 ? 5 : 8;
        if (production == 64) n->ClassName = E(4)->GetLexemeText();
        else if (production == 65) static_cast<TQDLTemplateWithPrototypeNode*>(n)->PrototypeName = E(6)->GetLexemeText();
        else static_cast<TQDLTemplateWithTemplateNode*>(n)->TemplateName = E(6)->GetLexemeText();
        // The last field to be filled: the conversion just below is kept, and the document
        // reduction later receives that same object.
        if (auto* b = As<TQDLObjectContentNode>(E(body))) n->Body->ElementList->AddList(b->List);
        // A template exists as soon as it is read, with the file it came from.
        if (auto* t = XalClassCast<TMemQDLTemplate>(Conv(n))) {
            t->SetFullFileName(GetFileName());
            // Without a global parser or a dependency packet the template is still built, but no
            // packet lists it.
            if (TQDLParser* parser = TQDLParser::Global())
                if (auto* packet = XalClassCast<TDependencyPacket>(parser->GetDependencyPacket())) packet->AddTemplate(t, GetFileName());
        }
        return n;
    }
    case 67: {
        auto* n = XalNew<TQDLInheritedObjectNode>();
        if (auto* body = As<TQDLObjectContentNode>(E(1))) n->Body->ElementList->AddList(body->List);
        return n;
    }
    case 68: return XalNew<TQDLNameNode>();
    case 70:
        // A member that converts to nothing is left out, so the body holds no null entries.
        if (auto* c = As<TQDLObjectContentNode>(E(0)))
            if (TSuperXalObject* m = Conv(E(1))) c->List->Add(m);
        return E(0);
    case 71: return XalNew<TQDLObjectContentNode>();
    case 72: {
        auto* n = XalNew<TQDLElementDeclNode>();
        n->Name = E(0)->GetLexemeText();
        // Taken from the name's lexeme, which belongs to the stack element; without one the line
        // stays 0.
        if (const SSLexLexeme* l = E(0)->GetLexeme()) n->Line = l->Line;
        n->Value = Conv(E(2));
        return n;
    }
    case 73: {
        auto* n = XalNew<TQDLElementDeclFatherLinkNode>();
        n->Name = E(0)->GetLexemeText();
        if (const SSLexLexeme* l = E(0)->GetLexeme()) n->Line = l->Line;
        return n;
    }
    case 75: case 76: case 77: case 78: case 79: case 80: case 81: case 82: case 83: case 84: case 85: case 86:
    case 89: case 90: case 91: case 92: {
        auto* n = XalNew<TQDLElementValueNode>();
        // Converted at once, so what goes up the tree is the model object and not the literal's
        // own node.
        n->Value = Conv(E(0));
        return n;
    }
    case 88: {
        auto* n = XalNew<TQDLElementValueNode>();
        auto* m = XalNew<TMemXALBMatrix4x4>();
        n->Value = m;
        if (auto* rows = As<TQDLAnyListNode>(E(0))) {
            // Reads at most four rows of four numbers. Further ones are ignored, and cells the
            // text does not give keep what the matrix was created with.
            for (int i = 0; i < rows->Items()->GetCount() && i < 4; ++i) {
                auto* row = XalClassCast<TMemAnyList>(rows->Items()->GetItem(i));
                if (!row) throw EQDLValueError("MATRIX_4x4 rows must be lists");
                for (int j = 0; j < row->Items()->GetCount() && j < 4; ++j)
                    m->FValue.m[i][j] = float(ItemFloat(row->Items()->GetItem(j)));
            }
        }
        return n;
    }
    // An empty list, used both for a list without items and as the start of the tail that the next
    // two reductions fill.
    case 94: case 97: return XalNew<TQDLAnyListNode>();
    case 95:
        // The first item is reduced after the rest, so it goes in front. For a, b, c the tail
        // starts empty, production 96 adds b and c, and a is then inserted at 0.
        if (auto* l = As<TQDLAnyListNode>(E(1))) l->Items()->Insert(0, Conv(E(0)));
        return E(1);
    case 96:
        if (auto* l = As<TQDLAnyListNode>(E(0))) l->Items()->Add(Conv(E(2)));
        return E(0);
    case 100: case 103: return XalNew<TQDLDoubletListNode>();
    case 101:
        // Same order as in the general list: the tail is complete before the first doublet is put
        // in front of it.
        if (auto* l = As<TQDLDoubletListNode>(E(1))) l->Items()->Insert(0, Conv(E(0)));
        return E(1);
    case 102:
        if (auto* l = As<TQDLDoubletListNode>(E(0))) l->Items()->Add(Conv(E(2)));
        return E(0);
    case 104: {
        // Copied from the general list item by item; a single float among them makes ItemInteger
        // throw.
        auto* n = XalNew<TQDLIntegerListNode>();
        if (auto* l = As<TQDLAnyListNode>(E(1)))
            for (int i = 0; i < l->Items()->GetCount(); ++i) n->List->Items()->Add(ItemInteger(l->Items()->GetItem(i)));
        return n;
    }
    case 105: {
        // Accepts integers and floats alike and narrows each one to a 32-bit float.
        auto* n = XalNew<TQDLSingleListNode>();
        if (auto* l = As<TQDLAnyListNode>(E(1)))
            for (int i = 0; i < l->Items()->GetCount(); ++i) n->List->Items()->Add(float(ItemFloat(l->Items()->GetItem(i))));
        return n;
    }
    case 109: {
        auto* n = XalNew<TQDLBytePacketNode>();
        if (auto* l = As<TQDLAnyListNode>(E(1))) {
            const int count = l->Items()->GetCount();
            // The packet is sized before the loop writes into it.
            n->Packet->AllocBytes(count);
            // Keeps the low eight bits of each number: 300 gives 44 and -1 gives 255.
            for (int i = 0; i < count; ++i) n->Packet->Bytes()[i] = uint8_t(ItemInteger(l->Items()->GetItem(i)) & 0xFF);
        }
        return n;
    }
    case 110: {
        auto* n = XalNew<TQDLStringListNode>();
        if (auto* l = As<TQDLAnyListNode>(E(1))) {
            for (int i = 0; i < l->Items()->GetCount(); ++i) {
                TSuperXalObject* item = l->Items()->GetItem(i);
                // An operation is evaluated first, and its result is then treated like an item
                // written directly.
                if (auto* op = XalClassCast<TMemQDLBinaryOperation>(item)) item = op->Evaluate(nullptr);
                // A string gives its text and a name its own spelling, not its value; other items
                // add nothing.
                if (auto* s = XalClassCast<TXALBString>(item)) n->GetStringList()->Add(s->FValue);
                else if (auto* nm = XalClassCast<TMemQDLName>(item)) n->GetStringList()->Add(nm->Name);
            }
        }
        return n;
    }
    case 111: return XalNew<TQDLConstNode>();
    case 113:
        RecordConstant(E(1));
        // The block needs no trace of the entry, so a plain element takes its place on the stack.
        return NewElement();
    case 114: case 117: case 121: return XalNew<TQDLNameListWithOptValueNode>();
    case 115:
        // The first name goes in front of the finished tail. Its object is set only when position
        // 1 holds a value node, since an omitted value leaves an element of another class there.
        if (TNewStringList* s = E(2)->GetStringList())
            s->InsertObject(0, E(0)->GetLexemeText(), As<TQDLElementValueNode>(E(1)) ? Conv(E(1)) : nullptr);
        return E(2);
    case 116:
        if (TNewStringList* s = E(0)->GetStringList())
            s->AddObject(E(2)->GetLexemeText(), As<TQDLElementValueNode>(E(3)) ? Conv(E(3)) : nullptr);
        return E(0);
    case 123: {
        auto* n = XalNew<TQDLGroupPrototypeNode>();
        if (TNewStringList* p = E(2)->GetStringList()) n->Parameters->Assign(*p);
        // Borrows the content node's list without copying it, so the node has to be converted
        // while the content still exists.
        if (auto* c = As<TQDLGroupPrototypeContentNode>(E(3))) n->Objects = c->List;
        return n;
    }
    case 124:
        // Only objects that convert to something are kept, as in an object's body.
        if (auto* c = As<TQDLGroupPrototypeContentNode>(E(0)))
            if (TSuperXalObject* m = Conv(E(1))) c->List->Add(m);
        return E(0);
    case 125: return XalNew<TQDLGroupPrototypeContentNode>();
    case 127: {
        auto* n = XalNew<TQDLGroupeSemantiqueNode>();
        n->Name = E(1)->GetLexemeText();
        // Nothing is registered yet: a nested group does not know its outer names, so the walk
        // waits until the outermost one reaches the document reduction.
        n->Content = As<TQDLGroupeSemantiqueContentNode>(E(2));
        return n;
    }
    case 128:
        // Members stay parse nodes, because the registration walk decides by their class what to
        // do with them.
        if (auto* c = As<TQDLGroupeSemantiqueContentNode>(E(0))) c->List->Add(E(1));
        return E(0);
    case 129: return XalNew<TQDLGroupeSemantiqueContentNode>();
    default:
        // Productions that carry no value still need an element on the stack, so they get a plain
        // one.
        return NewElement();
    }
}
