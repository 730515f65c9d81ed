/*
 * Turns the nodes of a parsed text into the memory nodes of the data model. GetMemNode is the way
 * in: it calls the node's own ToMemNode and keeps the result. The GetAs readers turn a lexeme's
 * text into values and raise EQDLValueError for a malformed number. Name nodes look into the
 * semantic groups and then the constants, while list and object nodes hold containers made at
 * construction and pass them on when converted.
 */
#include "qdl/parsing/QDLNode.h"
#include "qdl/parsing/ClassCast.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include <charconv>

#include "foundation/text/XalUtils.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/QDLValueKinds.h"
#include "qdl/parsing/SSLex.h"

XAL_IMPLEMENT_CLASS(TQDLYaccStackElement)
XAL_IMPLEMENT_CLASS(TQDLNode)
XAL_IMPLEMENT_CLASS(TQDLIntegerDecNode)
XAL_IMPLEMENT_CLASS(TQDLSignOptNode)
XAL_IMPLEMENT_CLASS(TQDLFloatNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderVersionNode)
XAL_IMPLEMENT_CLASS(TQDLStringNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderCommentaireNode)
XAL_IMPLEMENT_CLASS(TQDLBooleanNode)
XAL_IMPLEMENT_CLASS(TQDLVectorNode)
XAL_IMPLEMENT_CLASS(TQDLRGBNode)
XAL_IMPLEMENT_CLASS(TQDLRGBANode)
XAL_IMPLEMENT_CLASS(TQDLD3DRGBNode)
XAL_IMPLEMENT_CLASS(TQDLD3DRGBANode)
XAL_IMPLEMENT_CLASS(TQDLVertexNode)
XAL_IMPLEMENT_CLASS(TQDLTripleIntegerNode)
XAL_IMPLEMENT_CLASS(TQDLDateNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderDateNode)
XAL_IMPLEMENT_CLASS(TQDLNameNode)
XAL_IMPLEMENT_CLASS(TQDLNilNode)
XAL_IMPLEMENT_CLASS(TQDLDoubletNode)
XAL_IMPLEMENT_CLASS(TQDLStringListNode)
XAL_IMPLEMENT_CLASS(TQDLNameListWithOptValueNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderAuteursNode)
XAL_IMPLEMENT_CLASS(TQDLAnyListNode)
XAL_IMPLEMENT_CLASS(TQDLDoubletListNode)
XAL_IMPLEMENT_CLASS(TQDLIntegerListNode)
XAL_IMPLEMENT_CLASS(TQDLSingleListNode)
XAL_IMPLEMENT_CLASS(TQDLBytePacketNode)
XAL_IMPLEMENT_CLASS(TQDLElementValueNode)
XAL_IMPLEMENT_CLASS(TQDLElementDeclNode)
XAL_IMPLEMENT_CLASS(TQDLElementDeclFatherLinkNode)
XAL_IMPLEMENT_CLASS(TQDLBinaryOperationNode)
XAL_IMPLEMENT_CLASS(TQDLListOwnerNode)
XAL_IMPLEMENT_CLASS(TQDLStartNode)
XAL_IMPLEMENT_CLASS(TQDLGroupeSemantiqueContentNode)
XAL_IMPLEMENT_CLASS(TQDLGroupeSemantiqueNode)
XAL_IMPLEMENT_CLASS(TQDLFormatNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderNode)
XAL_IMPLEMENT_CLASS(TQDLHeaderContentNode)
XAL_IMPLEMENT_CLASS(TQDLNamespaceNode)
XAL_IMPLEMENT_CLASS(TQDLNamespaceKindNode)
XAL_IMPLEMENT_CLASS(TQDLConstNode)
XAL_IMPLEMENT_CLASS(TQDLObjectNode)
XAL_IMPLEMENT_CLASS(TQDLInheritedObjectNode)
XAL_IMPLEMENT_CLASS(TQDLPrototypeObjectNode)
XAL_IMPLEMENT_CLASS(TQDLObjectWithTemplateNode)
XAL_IMPLEMENT_CLASS(TQDLTemplateNode)
XAL_IMPLEMENT_CLASS(TQDLTemplateWithPrototypeNode)
XAL_IMPLEMENT_CLASS(TQDLTemplateWithTemplateNode)
XAL_IMPLEMENT_CLASS(TQDLObjectContentNode)
XAL_IMPLEMENT_CLASS(TQDLObjectContentNodeForTemplate)
XAL_IMPLEMENT_CLASS(TQDLGroupPrototypeContentNode)
XAL_IMPLEMENT_CLASS(TQDLGroupPrototypeNode)

// ---- base element ----
TSuperXalObject* TQDLYaccStackElement::GetMemNode() {
    // Converts once and keeps the answer, so repeated calls share one memory node. Only a nil
    // result is tried again.
    if (!FMemNode) FMemNode = ToMemNode();
    return FMemNode;
}

std::string TQDLYaccStackElement::GetLexemeText() {
    SSLexLexeme* l = GetLexeme();
    return l ? l->Text : std::string("<inacessible>");
}

std::string TQDLYaccStackElement::GetAsString() {
    std::string t = GetLexemeText();
    // Drops the first and last character, the delimiters of a quoted text: 'abc' gives abc.
    // Anything shorter than two characters gives an empty string.
    return t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
}

int32_t TQDLYaccStackElement::GetAsInteger() {
    const std::string t = GetLexemeText();
    if (!t.empty() && t[0] == '$') {
        const std::string digits = t.substr(1);
        // One to eight hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF becomes -1,
        // while a lone $ or nine digits are refused.
        if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw EQDLValueError("'" + t + "' is not a valid 32-bit hexadecimal integer");
        return int32_t(uint32_t(std::strtoul(digits.c_str(), nullptr, 16)));
    }
    // Decimals are read at 64 bits first so that the range can be tested before narrowing:
    // 2147483648 reads well but is refused here.
    const int64_t v = GetAsInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EQDLValueError("'" + t + "' is not a valid 32-bit integer");
    return int32_t(v);
}

int64_t TQDLYaccStackElement::GetAsInt64() {
    const std::string t = GetLexemeText();
    // GetAsInteger handles the $ form itself and does not come back here, so the two readers
    // cannot call each other endlessly.
    if (!t.empty() && t[0] == '$') return GetAsInteger();
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // strtoll would skip leading blanks and stop quietly at the first odd character, so the whole
    // text is checked beforehand. A sign alone fails too, because i then equals the length.
    if (i >= t.size() || t.find_first_not_of("0123456789", i) != std::string::npos)
        throw EQDLValueError("'" + t + "' is not a valid integer");
    // strtoll sets errno on overflow but does not clear it on success; without this reset an older
    // ERANGE would reject a good number.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE) throw EQDLValueError("'" + t + "' is not a valid 64-bit integer");
    return v;
}

long double TQDLYaccStackElement::GetAsFloat() {
    const std::string t = GetLexemeText();
    if (!t.empty() && t[0] == '$') return GetAsInteger();
    // Read at full extended precision, "." whatever the locale.
    std::string_view s = t;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // from_chars takes no leading plus, so one is removed. It stays when another sign follows,
    // which makes +-5 fail instead of reading as -5.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    long double v = 0;
    // The number must use up the whole text: for 1.5x the conversion succeeds but stops at the x,
    // and the test on r.ptr refuses it.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw EQDLValueError("'" + t + "' is not a valid floating point value");
    return v;
}

// Accepts TRUE in either case; any other text counts as false and raises nothing.
bool TQDLYaccStackElement::GetAsBoolean() { return XalUpperAZ(GetLexemeText()) == "TRUE"; }

// ---- literal nodes ----
// One integer node stands for both integer kinds: 32 bits when the value fits, else 64.
TSuperXalObject* TQDLIntegerDecNode::ToMemNode() {
    // That magnitude is one above the largest signed 64-bit value, so a node still flagged this
    // way when it is converted has no value to give.
    if (OnlyNegated) throw EQDLValueError("9223372036854775808 is out of the 64-bit range");
    // For example, 2147483647 becomes a TMemXALBInteger and 2147483648 a TMemXALBInt64.
    if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
        auto* v = XalNew<TMemXALBInteger>();
        v->FValue = int32_t(Value);
        return v;
    }
    auto* v = XalNew<TMemXALBInt64>();
    v->FValue = Value;
    return v;
}

// Expands over the table of value kinds to define one ToMemNode per enabled row. The row's Conv
// column picks the macro that keeps or drops the definition, and the trailing dots absorb the
// columns not needed here.
#define XAL_NODE_TO_MEM(Kind, Typed, Mem, Node, ValueField, NodeField, Conv, ...)   \
    XAL_QDL_IF_CONV_##Conv(TSuperXalObject* Node::ToMemNode() XAL_QDL_COPY_INTO(Mem, ValueField, NodeField))
XAL_QDL_VALUE_KINDS(XAL_NODE_TO_MEM)
#undef XAL_NODE_TO_MEM

// ---- names ----
TSuperXalObject* TQDLNameNode::ToMemNode() {
    // A semantic-group symbol wins over a constant; each use gets its own copy of the value.
    if (TGroupeSemantique* g = FindSemanticGroup(Name); g && g->GetData()) {
        RecordGroupDependency(g, nullptr);
        return g->GetData()->Clone();
    }
    // A group without data falls through to this lookup, and so does a name that is no group.
    // There may be no constant table yet.
    if (TQDLConstTable* constants = TQDLConstTable::Global()) {
        // Shared by its uses: the parse's list releases it once the text is built, unless a
        // template that refers to it keeps it.
        if (TSuperXalObject* c = constants->Find(Name)) return c;
    }
    // An unresolved name is no error at this point: the memory node simply carries the name.
    auto* n = XalNew<TMemQDLName>();
    n->Name = Name;
    return n;
}

TQDLYaccStackElement* TQDLNameNode::GetOperandNode() {
    // Goes through the memory node and back to the parse node recorded in it, so a name that
    // stands for a constant can lead to the constant's own node. The result is nil when the memory
    // node has neither base class, or its parse node is no QDL element.
    TSuperXalObject* mem = GetMemNode();
    TSuperXalObject* parse = nullptr;
    if (auto* m = XalClassCast<TMemQDLBase>(mem)) parse = m->GetValue();
    else if (auto* v = XalClassCast<TXALBBase>(mem)) parse = v->GetParseNode();
    return XalClassCast<TQDLYaccStackElement>(parse);
}

TQDLYaccStackElement* TQDLNameNode::GetValueNode() { return GetOperandNode(); }

TSuperXalObject* TQDLNilNode::ToMemNode() { return XalNew<TMemQDLNil>(); }

TSuperXalObject* TQDLDoubletNode::ToMemNode() {
    auto* d = XalNew<TMemQDLDoublet>();
    // A missing key or value stays nil in the pair.
    d->Key = Key ? Key->GetMemNode() : nullptr;
    d->Value = Value ? Value->GetMemNode() : nullptr;
    return d;
}

// ---- lists ----
template <class M> void TQDLListNodeOf<M>::AfterConstruction() {
    TQDLNode::AfterConstruction();
    // The list exists from construction on, so items can be added before any conversion. ToMemNode
    // returns this same list, not a copy.
    List = XalNew<M>();
}
template <class M> TSuperXalObject* TQDLListNodeOf<M>::ToMemNode() { return List; }
// The member bodies are defined in this source file, so each list type needs its explicit
// instantiation here; a new one without it would fail to link.
template class TQDLListNodeOf<TMemStringList>;
template class TQDLListNodeOf<TMemAnyList>;
template class TQDLListNodeOf<TMemDoubletList>;
template class TQDLListNodeOf<TMemIntegerList>;
template class TQDLListNodeOf<TMemSingleList>;

TNewStringList* TQDLStringListNode::GetStringList() { return List ? List->Items() : nullptr; }
TNewList* TQDLAnyListNode::Items() const { return List->Items(); }
TNewList* TQDLDoubletListNode::Items() const { return List->Items(); }

void TQDLBytePacketNode::AfterConstruction() {
    TQDLNode::AfterConstruction();
    // Made early like the lists above, and also returned as it is.
    Packet = XalNew<TMemBytePacket>();
}
TSuperXalObject* TQDLBytePacketNode::ToMemNode() { return Packet; }

// ---- members ----
TSuperXalObject* TQDLElementDeclNode::ToMemNode() {
    auto* e = XalNew<TMemQDLElement>();
    e->Name = Name;
    // The value is passed on as it stands; this method does not call GetMemNode on it.
    e->Value = Value;
    e->Line = Line;
    return e;
}

TSuperXalObject* TQDLElementDeclFatherLinkNode::ToMemNode() {
    auto* e = XalNew<TMemQDLElementFatherLink>();
    e->Name = Name;
    e->Line = Line;
    return e;
}

TSuperXalObject* TQDLBinaryOperationNode::ToMemNode() {
    auto* o = XalNew<TMemQDLBinaryOperation>();
    // Nothing is calculated here: the operation keeps its kind and both operands.
    o->OperationKind = Kind;
    o->Op1 = Op1;
    o->Op2 = Op2;
    return o;
}

TQDLListOwnerNode::TQDLListOwnerNode() : List(XalNew<TNewList>()) {}
void TQDLListOwnerNode::ReleaseResources() {
    // The node owns this list, so it is freed before the base class releases the rest.
    XalFreeAndNil(List);
    TQDLNode::ReleaseResources();
}

void TQDLHeaderNode::AfterConstruction() {
    TQDLFormatNode::AfterConstruction();
    Content = XalNew<TMemQDLHeaderContent>();
}
TSuperXalObject* TQDLHeaderNode::ToMemNode() { return Content; }

void TQDLNamespaceNode::AfterConstruction() {
    TQDLFormatNode::AfterConstruction();
    Namespace = XalNew<TMemQDLNamespace>();
}
TSuperXalObject* TQDLNamespaceNode::ToMemNode() { return Namespace; }

// ---- objects ----
void TQDLObjectNode::AfterConstruction() {
    TQDLFormatNode::AfterConstruction();
    // Gives the object a body before its members are known; the ToMemNode methods below pass that
    // body to the memory object.
    Body = XalNew<TMemQDLObjectContent>();
}

TSuperXalObject* TQDLObjectNode::ToMemNode() {
    auto* o = XalNew<TMemQDLObject>();
    o->SetName(ObjectName);
    o->Line = Line;
    o->SetNameOfClass(ClassName);
    o->SetObjectContent(Body);
    return o;
}

TSuperXalObject* TQDLInheritedObjectNode::ToMemNode() {
    auto* o = XalNew<TMemQDLInheritedObject>();
    o->SetName(ObjectName);
    o->Line = Line;
    o->SetNameOfClass(ClassName);
    o->SetObjectContent(Body);
    return o;
}

TSuperXalObject* TQDLPrototypeObjectNode::ToMemNode() {
    // A semantic-group prototype is copied at parse time: its members come first in the body.
    if (TGroupeSemantique* g = FindSemanticGroup(PrototypeName)) {
        // Group data that is not an object is passed over, and the prototype is then recorded by
        // name below.
        if (auto* proto = XalClassCast<TMemQDLObject>(g->GetData())) {
            RecordGroupDependency(g, nullptr);
            auto* o = XalNew<TMemQDLObject>();
            o->SetName(ObjectName);
            o->Line = Line;
            // The class comes from the prototype, not from this node's ClassName.
            o->SetNameOfClass(proto->GetClassName());
            if (!Body) Body = XalNew<TMemQDLObjectContent>();
            // Walking backwards while inserting at the front keeps the prototype's order: members
            // A, B before a body of C give first B, C and then A, B, C.
            if (TMemQDLObjectContent* c = proto->GetObjectContent())
                for (int i = c->ElementList->GetCount() - 1; i >= 0; --i) Body->ElementList->Insert(0, c->ElementList->GetItem(i));
            o->SetObjectContent(Body);
            return o;
        }
    }
    // No group supplied the prototype, so only its name is stored, and no class name is set.
    auto* o = XalNew<TMemQDLObjectWithPrototype>();
    o->SetName(ObjectName);
    o->Line = Line;
    o->SetObjectContent(Body);
    o->NameOfPrototype = PrototypeName;
    return o;
}

TSuperXalObject* TQDLObjectWithTemplateNode::ToMemNode() {
    auto* o = XalNew<TMemQDLObjectWithTemplate>();
    o->SetName(ObjectName);
    o->Line = Line;
    o->SetNameOfClass(ClassName);
    o->SetObjectContent(Body);
    // The template is kept by name; its members are not merged here.
    o->NameOfTemplate = TemplateName;
    return o;
}

TQDLTemplateNode::TQDLTemplateNode() : Parameters(XalNew<TNewStringList>()) {}
void TQDLTemplateNode::ReleaseResources() {
    XalFreeAndNil(Parameters);
    TQDLObjectNode::ReleaseResources();
}
namespace {
// Sets what the three template kinds share. The parameters go over by Assign because the node
// frees its own list on release, and a kept pointer would then dangle.
void FillTemplate(TMemQDLTemplate* t, const TQDLTemplateNode* n) {
    t->SetName(n->ObjectName);
    t->SetNameOfClass(n->ClassName);
    t->SetObjectContent(n->Body);
    t->NameListWithOptValue->Assign(*n->Parameters);
}
}  // namespace

TSuperXalObject* TQDLTemplateNode::ToMemNode() {
    auto* t = XalNew<TMemQDLTemplate>();
    FillTemplate(t, this);
    return t;
}
TSuperXalObject* TQDLTemplateWithPrototypeNode::ToMemNode() {
    auto* t = XalNew<TMemQDLTemplateWithPrototype>();
    // The common part is filled first; the prototype's name is what this kind adds.
    FillTemplate(t, this);
    t->NameOfPrototype = PrototypeName;
    return t;
}
TSuperXalObject* TQDLTemplateWithTemplateNode::ToMemNode() {
    auto* t = XalNew<TMemQDLTemplateWithTemplate>();
    FillTemplate(t, this);
    t->NameOfTemplate = TemplateName;
    return t;
}

TQDLGroupPrototypeNode::TQDLGroupPrototypeNode() : Parameters(XalNew<TNewStringList>()) {}
void TQDLGroupPrototypeNode::ReleaseResources() {
    // Safe for the memory nodes made earlier, since they took the names by Assign.
    XalFreeAndNil(Parameters);
    TQDLFormatNode::ReleaseResources();
}
TSuperXalObject* TQDLGroupPrototypeNode::ToMemNode() {
    auto* g = XalNew<TMemQDLGroupPrototype>();
    g->Names->Assign(*Parameters);
    // A group prototype without objects is accepted and keeps just its names; otherwise the
    // objects are added in their text order.
    if (Objects)
        for (int i = 0; i < Objects->GetCount(); ++i) g->Content->GetNodeList()->Add(Objects->GetItem(i));
    return g;
}
