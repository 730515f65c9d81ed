/*
 * Gives the reductions typed stack elements to fill: literals carry a value, lists and objects
 * carry a container, and declarations carry a name with a value already converted. Consumers read
 * a node through the GetAs accessors, or turn it into a model object through GetMemNode, for which
 * a class supplies ToMemNode. GetValueNode and GetOperandNode come first when a name may stand for
 * a literal. Because the counterpart is kept, a node has to be filled before it is first
 * converted.
 */
#pragma once
// The parse tree of a QDL text: the parser's own stack elements, one node class per construct.
// Each node builds its in-memory counterpart once (GetMemNode) and keeps it.

#include <cstdint>
#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/text/NewStringList.h"
#include "qdl/parsing/SSYacc.h"

class TMemQDLBase;
class TMemQDLObjectContent;
class TMemStringList;
class TMemAnyList;
class TMemDoubletList;
class TMemIntegerList;
class TMemSingleList;
class TMemBytePacket;
class TMemQDLHeaderContent;
class TMemQDLNamespace;
class TMemQDLGroupPrototypeContent;

class IIXalMemNodeSource : public virtual IIXalUnknown {
public:
    virtual TSuperXalObject* GetMemNode() = 0;
};

class TQDLYaccStackElement : public SSYaccStackElement, public IIXalMemNodeSource {
    XAL_CLASS(TQDLYaccStackElement, SSYaccStackElement)
public:
    TQDLYaccStackElement() = default;
    void RegisterFlaged() override { TSuperXalObjectFlaged::RegisterFlaged(); }

    TSuperXalObject* GetMemNode() override;
    void ResetForReuse() override {
        SSYaccStackElement::ResetForReuse();
        // An element taken again for another construct must forget its old counterpart, or
        // HasMemNode would report an object that belongs to the earlier use.
        FMemNode = nullptr;
    }
    // Makes `m` the node's counterpart (a model node building its parse counterpart).
    void SetMemNode(TSuperXalObject* m) { FMemNode = m; }
    // The string folding in TQDLYaccClass asks this before it changes a node in place: once a
    // counterpart exists, later edits to the node would not reach it.
    bool HasMemNode() const { return FMemNode != nullptr; }

    // Null is the answer of a node with no model form. The reductions that fill object bodies and
    // the document test for it before they add the result.
    virtual TSuperXalObject* ToMemNode() { return nullptr; }
    virtual TQDLYaccStackElement* GetValueNode() { return this; }
    // Follows GetValueNode unless overridden, so a class that redirects its value redirects its
    // operand too. A null result means there is no literal to work with, and the caller has to
    // report it.
    virtual TQDLYaccStackElement* GetOperandNode() { return GetValueNode(); }
    virtual double GetAsDate() { return 0; }
    virtual std::string GetAsString();
    virtual std::string GetLexemeText();
    // Decimal, or hexadecimal after "$"; EQDLValueError beyond 32 bits.
    virtual int32_t GetAsInteger();
    virtual int64_t GetAsInt64();
    // Keeps the low eight bits without a range check: 256 gives 0 and -1 gives 255.
    uint8_t GetAsByte() { return uint8_t(GetAsInteger() & 0xFF); }
    virtual long double GetAsFloat();
    virtual bool GetAsBoolean();
    // False means the node is not a vector, and `v` is then left untouched.
    virtual bool GetAsVector(float v[3]) { (void)v; return false; }
    // Null for nodes that hold no strings, so callers test the result before using it.
    virtual TNewStringList* GetStringList() { return nullptr; }

protected:
    TSuperXalObject* FMemNode = nullptr;  // not owned
};

class TQDLNode : public TQDLYaccStackElement {
    XAL_CLASS(TQDLNode, TQDLYaccStackElement)
public:
    TQDLNode() = default;
};

// The node classes stay in one file: one per grammar construct, most of them a line long.
// Declares a node class with a plain constructor.
#define XAL_QDL_NODE(Cls, Base) XAL_CLASS(Cls, Base) public: Cls() = default;

class TQDLIntegerDecNode : public TQDLNode {
    XAL_QDL_NODE(TQDLIntegerDecNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // Cuts to the low 32 bits instead of throwing as the base version does: 4294967295 comes out
    // as -1. A caller that must refuse large numbers checks Value first.
    int32_t GetAsInteger() override { return int32_t(uint32_t(uint64_t(Value))); }
    int64_t GetAsInt64() override { return Value; }
    long double GetAsFloat() override { return static_cast<long double>(Value); }
    // A hexadecimal word arrives through a signed 32-bit integer, so one with its top bit set
    // makes this negative.
    int64_t Value = 0;
    bool Hex = false;  // written in hexadecimal: a raw 32-bit word
    // 2^63 written without a sign: Value holds its bits, valid only once negated.
    bool OnlyNegated = false;
};
// Holds +1 or -1. Being an integer node, it lets the signed-number reductions read the sign with
// the ordinary integer accessors and multiply by it.
class TQDLSignOptNode : public TQDLIntegerDecNode { XAL_QDL_NODE(TQDLSignOptNode, TQDLIntegerDecNode) };

class TQDLFloatNode : public TQDLNode {
    XAL_QDL_NODE(TQDLFloatNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    long double GetAsFloat() override { return Value; }
    long double Value = 0;
};
// Adds no data: the header reduction picks the field to set by the entry's class, so each kind of
// entry needs a class of its own.
class TQDLHeaderVersionNode : public TQDLFloatNode { XAL_QDL_NODE(TQDLHeaderVersionNode, TQDLFloatNode) };

class TQDLStringNode : public TQDLNode {
    XAL_QDL_NODE(TQDLStringNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    std::string GetAsString() override { return Text; }
    std::string Text;
};
class TQDLHeaderCommentaireNode : public TQDLStringNode { XAL_QDL_NODE(TQDLHeaderCommentaireNode, TQDLStringNode) };

class TQDLBooleanNode : public TQDLNode {
    XAL_QDL_NODE(TQDLBooleanNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    bool GetAsBoolean() override { return Value; }
    bool Value = false;
};

class TQDLVectorNode : public TQDLNode {
    XAL_QDL_NODE(TQDLVectorNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    bool GetAsVector(float v[3]) override { v[0] = Value.x; v[1] = Value.y; v[2] = Value.z; return true; }
    TD3DVector Value;
};

class TQDLRGBNode : public TQDLNode {
    XAL_QDL_NODE(TQDLRGBNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // The three components in text order, then a fourth that the reduction sets to 1.
    float C[4] = {};
};
class TQDLRGBANode : public TQDLNode {
    XAL_QDL_NODE(TQDLRGBANode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    float C[4] = {};
};
class TQDLD3DRGBNode : public TQDLNode {
    XAL_QDL_NODE(TQDLD3DRGBNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // Eight bits per component, the first in bits 16 to 23 and the third in the lowest byte; the
    // top byte stays 0. Components 255, 128, 0 give 0x00FF8000.
    uint32_t Color = 0;
};
class TQDLD3DRGBANode : public TQDLNode {
    XAL_QDL_NODE(TQDLD3DRGBANode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // Packed like TQDLD3DRGBNode, with the fourth component in the top byte: 255, 128, 0, 64 give
    // 0x40FF8000.
    uint32_t Color = 0;
};
// Eight raw 32-bit words: a hexadecimal word keeps its bits, a number is stored as a float.
class TQDLVertexNode : public TQDLNode {
    XAL_QDL_NODE(TQDLVertexNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // The float 1.0 is kept here as 0x3F800000, while a hexadecimal word is kept as written.
    uint32_t Words[8] = {};
};
class TQDLTripleIntegerNode : public TQDLNode {
    XAL_QDL_NODE(TQDLTripleIntegerNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    int32_t V[3] = {};
};
class TQDLDateNode : public TQDLNode {
    XAL_QDL_NODE(TQDLDateNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    double GetAsDate() override { return Value; }
    // The result of EncodeQDLDate, time of day included; a date written without a time is encoded
    // at midnight.
    double Value = 0;
};
class TQDLHeaderDateNode : public TQDLDateNode { XAL_QDL_NODE(TQDLHeaderDateNode, TQDLDateNode) };

// Stands for an identifier whose meaning is looked up when its value or operand node is asked for.
// Name may be empty, since one production makes the node without any text.
class TQDLNameNode : public TQDLNode {
    XAL_QDL_NODE(TQDLNameNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    TQDLYaccStackElement* GetValueNode() override;
    TQDLYaccStackElement* GetOperandNode() override;
    std::string GetAsString() override { return Name; }
    std::string GetLexemeText() override { return Name; }
    std::string Name;
};

class TQDLNilNode : public TQDLNode {
    XAL_QDL_NODE(TQDLNilNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
};

class TQDLDoubletNode : public TQDLNode {
    XAL_QDL_NODE(TQDLDoubletNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    // Key and Value are parse nodes, not yet converted, so both must still exist when the doublet
    // itself is converted.
    TQDLYaccStackElement* Key = nullptr;
    TQDLYaccStackElement* Value = nullptr;
};

// A list literal's node: its model list exists from the start, the reductions fill it in
// place, and it is handed to the model whole.
template <class M> class TQDLListNodeOf : public TQDLNode {
public:
    void AfterConstruction() override;
    TSuperXalObject* ToMemNode() override;
    // The reductions write through this pointer without testing it, so it has to be set before the
    // node is handed out.
    M* List = nullptr;
};
// The member definitions are instantiated elsewhere, which lets this header do with forward
// declarations of the list classes. A further list type needs a line here and a matching explicit
// instantiation.
extern template class TQDLListNodeOf<TMemStringList>;
extern template class TQDLListNodeOf<TMemAnyList>;
extern template class TQDLListNodeOf<TMemDoubletList>;
extern template class TQDLListNodeOf<TMemIntegerList>;
extern template class TQDLListNodeOf<TMemSingleList>;

class TQDLStringListNode : public TQDLListNodeOf<TMemStringList> {
    // The macro names TQDLNode as parent and passes over the template base, which declares no
    // XAL_CLASS of its own.
    XAL_QDL_NODE(TQDLStringListNode, TQDLNode)
    TNewStringList* GetStringList() override;
};
// Each string may carry an object: the converted value given with the name, or null when there was
// none.
class TQDLNameListWithOptValueNode : public TQDLStringListNode { XAL_QDL_NODE(TQDLNameListWithOptValueNode, TQDLStringListNode) };
class TQDLHeaderAuteursNode : public TQDLStringListNode { XAL_QDL_NODE(TQDLHeaderAuteursNode, TQDLStringListNode) };

// The general list that the reductions build first; integer lists, single lists, byte packets,
// string lists and matrices are then read out of its converted items.
class TQDLAnyListNode : public TQDLListNodeOf<TMemAnyList> {
    XAL_QDL_NODE(TQDLAnyListNode, TQDLNode)
    TNewList* Items() const;
};
class TQDLDoubletListNode : public TQDLListNodeOf<TMemDoubletList> {
    XAL_QDL_NODE(TQDLDoubletListNode, TQDLNode)
    TNewList* Items() const;
};
class TQDLIntegerListNode : public TQDLListNodeOf<TMemIntegerList> { XAL_QDL_NODE(TQDLIntegerListNode, TQDLNode) };
class TQDLSingleListNode : public TQDLListNodeOf<TMemSingleList> { XAL_QDL_NODE(TQDLSingleListNode, TQDLNode) };
class TQDLBytePacketNode : public TQDLNode {
    XAL_CLASS(TQDLBytePacketNode, TQDLNode)
public:
    TQDLBytePacketNode() = default;
    void AfterConstruction() override;
    TSuperXalObject* ToMemNode() override;
    // Exists before the reduction runs, which sizes it to the item count and then writes the
    // bytes.
    TMemBytePacket* Packet = nullptr;
};

// Wraps a value that is already converted, so converting the wrapper hands back the same object.
// Its class also tells the name-list reductions that an optional value was really given.
class TQDLElementValueNode : public TQDLNode {
    XAL_QDL_NODE(TQDLElementValueNode, TQDLNode)
    TSuperXalObject* ToMemNode() override { return Value; }
    TSuperXalObject* Value = nullptr;
};
class TQDLElementDeclNode : public TQDLNode {
    XAL_QDL_NODE(TQDLElementDeclNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    std::string Name;
    // Converted when the declaration is reduced. Object bodies, constants and semantic groups all
    // start from this same object.
    TSuperXalObject* Value = nullptr;
    int32_t Line = 0;  // of the name in the text
};
class TQDLElementDeclFatherLinkNode : public TQDLNode {
    XAL_QDL_NODE(TQDLElementDeclFatherLinkNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    std::string Name;
    int32_t Line = 0;  // of the name in the text
};
// An operation that could not be computed while parsing, usually because a name is involved. A
// negation uses it too, with Op2 left null.
class TQDLBinaryOperationNode : public TQDLNode {
    XAL_QDL_NODE(TQDLBinaryOperationNode, TQDLNode)
    TSuperXalObject* ToMemNode() override;
    uint8_t Kind = 0;
    // A leaf counts as 0, so x + 1 has depth 1 and (x + 1) * 2 has depth 2. The reduction refuses
    // a tree deeper than kQDLMaxNesting.
    int Depth = 1;  // of the operation tree under this node
    TSuperXalObject* Op1 = nullptr;
    TSuperXalObject* Op2 = nullptr;
};

// Nodes that own a plain list of items (not the items).
class TQDLListOwnerNode : public TQDLNode {
    XAL_CLASS(TQDLListOwnerNode, TQDLNode)
public:
    TQDLListOwnerNode();
    void ReleaseResources() override;
    // Goes away with the node, so whoever needs the items for longer copies them into a list of
    // its own.
    TNewList* List;
};
// Marks the start of a text on the stack. Converted items go to the parser's document, not into
// this node's List.
class TQDLStartNode : public TQDLListOwnerNode { XAL_QDL_NODE(TQDLStartNode, TQDLListOwnerNode) };
// Holds parse nodes, not model objects, because the walk that registers the groups has to tell
// nested groups from element declarations.
class TQDLGroupeSemantiqueContentNode : public TQDLListOwnerNode { XAL_QDL_NODE(TQDLGroupeSemantiqueContentNode, TQDLListOwnerNode) };
class TQDLGroupeSemantiqueNode : public TQDLNode {
    XAL_QDL_NODE(TQDLGroupeSemantiqueNode, TQDLNode)
    std::string Name;
    // May be null, in which case the group registers nothing.
    TQDLGroupeSemantiqueContentNode* Content = nullptr;
};

class TQDLFormatNode : public TQDLNode { XAL_QDL_NODE(TQDLFormatNode, TQDLNode) };
class TQDLHeaderNode : public TQDLFormatNode {
    XAL_CLASS(TQDLHeaderNode, TQDLFormatNode)
public:
    TQDLHeaderNode() = default;
    void AfterConstruction() override;
    TSuperXalObject* ToMemNode() override;
    // The header reduction writes straight into this object, so it must exist as soon as the node
    // does.
    TMemQDLHeaderContent* Content = nullptr;
};
// Collects the entry nodes unconverted; the header reduction reads them by class.
class TQDLHeaderContentNode : public TQDLListOwnerNode { XAL_QDL_NODE(TQDLHeaderContentNode, TQDLListOwnerNode) };
class TQDLNamespaceNode : public TQDLFormatNode {
    XAL_CLASS(TQDLNamespaceNode, TQDLFormatNode)
public:
    TQDLNamespaceNode() = default;
    void AfterConstruction() override;
    TSuperXalObject* ToMemNode() override;
    TMemQDLNamespace* Namespace = nullptr;
};
// Visibility is 0 or 1, depending on which of the two keyword productions was reduced.
class TQDLNamespaceKindNode : public TQDLFormatNode {
    XAL_QDL_NODE(TQDLNamespaceKindNode, TQDLFormatNode)
    uint8_t Visibility = 0;
};
// Carries nothing: the constants were put in the constant table as they were read, and this node
// tells the document reduction to add no item.
class TQDLConstNode : public TQDLFormatNode { XAL_QDL_NODE(TQDLConstNode, TQDLFormatNode) };

class TQDLObjectNode : public TQDLFormatNode {
    XAL_CLASS(TQDLObjectNode, TQDLFormatNode)
public:
    TQDLObjectNode() = default;
    void AfterConstruction() override;
    TSuperXalObject* ToMemNode() override;
    std::string ObjectName;
    std::string ClassName;
    // Receives the members of the content node by copying its list, so that node may go away
    // afterwards.
    TMemQDLObjectContent* Body = nullptr;
    int32_t Line = 0;  // of the header, for messages
};
// Only the body is filled by the reduction; the names stay empty and Line stays 0.
class TQDLInheritedObjectNode : public TQDLObjectNode {
    XAL_QDL_NODE(TQDLInheritedObjectNode, TQDLObjectNode)
    TSuperXalObject* ToMemNode() override;
};
class TQDLPrototypeObjectNode : public TQDLObjectNode {
    XAL_QDL_NODE(TQDLPrototypeObjectNode, TQDLObjectNode)
    TSuperXalObject* ToMemNode() override;
    std::string PrototypeName;
};
// TemplateName takes the place of ClassName, which stays empty.
class TQDLObjectWithTemplateNode : public TQDLObjectNode {
    XAL_QDL_NODE(TQDLObjectWithTemplateNode, TQDLObjectNode)
    TSuperXalObject* ToMemNode() override;
    std::string TemplateName;
};
// Converted inside its own reduction, unlike the plain objects, so all fields have to be set
// before that step.
class TQDLTemplateNode : public TQDLObjectNode {
    XAL_CLASS(TQDLTemplateNode, TQDLObjectNode)
public:
    TQDLTemplateNode();
    void ReleaseResources() override;
    TSuperXalObject* ToMemNode() override;
    TNewStringList* Parameters;
};
class TQDLTemplateWithPrototypeNode : public TQDLTemplateNode {
    XAL_QDL_NODE(TQDLTemplateWithPrototypeNode, TQDLTemplateNode)
    TSuperXalObject* ToMemNode() override;
    std::string PrototypeName;
};
class TQDLTemplateWithTemplateNode : public TQDLTemplateNode {
    XAL_QDL_NODE(TQDLTemplateWithTemplateNode, TQDLTemplateNode)
    TSuperXalObject* ToMemNode() override;
    std::string TemplateName;
};
// Holds converted members, in text order.
class TQDLObjectContentNode : public TQDLListOwnerNode { XAL_QDL_NODE(TQDLObjectContentNode, TQDLListOwnerNode) };
class TQDLObjectContentNodeForTemplate : public TQDLObjectContentNode { XAL_QDL_NODE(TQDLObjectContentNodeForTemplate, TQDLObjectContentNode) };
class TQDLGroupPrototypeContentNode : public TQDLListOwnerNode { XAL_QDL_NODE(TQDLGroupPrototypeContentNode, TQDLListOwnerNode) };
class TQDLGroupPrototypeNode : public TQDLFormatNode {
    XAL_CLASS(TQDLGroupPrototypeNode, TQDLFormatNode)
public:
    TQDLGroupPrototypeNode();
    void ReleaseResources() override;
    TSuperXalObject* ToMemNode() override;
    TNewStringList* Parameters;
    // Points at the content node's own List rather than at a copy, so the conversion must happen
    // while that node still exists.
    TNewList* Objects = nullptr;  // the converted objects, copied into the model's content
};

#undef XAL_QDL_NODE
