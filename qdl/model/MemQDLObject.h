#pragma once
// The in-memory object model: assignments, references by name, object nodes in their four
// forms, bodies, list and map literals and binary operations. Each node writes its text,
// builds the object it describes and sets properties from its value.

#include <string>
#include <vector>

#include "qdl/model/MemQDLBase.h"
#include "qdl/model/QDLOperators.h"

class TMemQDLObjectContent;
class TDependencyPacket;
class TXalDico;

class TMemQDLElement : public TMemQDLBase {
    XAL_CLASS(TMemQDLElement, TMemQDLBase)
public:
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& n) { Name = n; }
    // Not GetValue: that name is the node's parse counterpart.
    TSuperXalObject* GetElementValue() const { return Value; }
    void SetElementValue(TSuperXalObject* v) { Value = v; }
    TMemQDLElement() = default;
    void RegisterFlaged() override;
    TSuperXalObject* CreateValue() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    std::string Name;
    TSuperXalObject* Value = nullptr;  // node or typed value, not owned
    int32_t Line = 0;                  // of the assignment in its text, for messages; 0 when unknown

    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    // Whether the element's name is one of the template's parameters (without regard to case).
    bool IsTemplateParameter(TSuperXalObject* tmpl) const;
    // A new element of the source's kind named `name`; a node value is copied for the
    // template, a typed value shared.
    static TMemQDLElement* CopyForTemplate(TMemQDLElement* source, const std::string& name, TNewList* arguments,
                                           TSuperXalObject* tmpl);
};
class TMemQDLElementForTemplate : public TMemQDLElement {
    XAL_CLASS(TMemQDLElementForTemplate, TMemQDLElement)
public:
    TMemQDLElementForTemplate() = default;
    void RegisterForParseCleanup() override {}
};
class TMemQDLElementFatherLink : public TMemQDLElement {
    XAL_CLASS(TMemQDLElementFatherLink, TMemQDLElement)
public:
    TMemQDLElementFatherLink() = default;
    TSuperXalObject* CreateValue() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
};

class TMemQDLName : public TMemQDLBase {
    XAL_CLASS(TMemQDLName, TMemQDLBase)
public:
    TMemQDLName() = default;
    TSuperXalObject* CreateValue() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    virtual bool IsForTemplateInstance() const { return false; }
    std::string Name;

    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    // The copy for a template instance: parameter references ("<NAME>", any case) replaced by
    // the arguments; a reference that is the whole name gives the argument's value itself,
    // which may be a typed value.
    TSuperXalObject* CloneValue(TNewList* arguments);
    // Replaces `length` characters at `pos` of the name by the name text of `value`.
    void SpliceArgument(size_t pos, size_t length, TSuperXalObject* value);
};
class TMemQDLName_For_TemplateInstance : public TMemQDLName {
    XAL_CLASS(TMemQDLName_For_TemplateInstance, TMemQDLName)
public:
    TMemQDLName_For_TemplateInstance() = default;
    bool IsForTemplateInstance() const override { return true; }
};

class TMemQDLObject : public TMemQDLBase {
    XAL_CLASS(TMemQDLObject, TMemQDLBase)
public:
    TMemQDLObject() = default;
    void ReleaseResources() override;
    void RegisterFlaged() override;
    TSuperXalObject* CreateValue() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    void FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                    TSuperXalObject* father, TQDLLoadInstance* instance) override;

    virtual std::string GetClassName() const { return NameOfClass; }
    virtual TXalClassRef GetClassRef() const { return FClassRef; }

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& n) { Name = n; }
    // The line of its header in its text, for messages; 0 when unknown (a copy made for a
    // template's use).
    int32_t Line = 0;
    const std::string& GetNameOfClass() const { return NameOfClass; }
    // Resolves the class reference at once; an unregistered name leaves it nil.
    void SetNameOfClass(const std::string& n);
    TMemQDLObjectContent* GetObjectContent() const { return ObjectContent; }
    // Takes the body over (the previous one is released).
    void SetObjectContent(TMemQDLObjectContent* c);

    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    // A new node of the node's own class with its names (the name without its first path
    // step when `rename`); the body is not copied.
    virtual TMemQDLObject* CreateCopy(bool rename) const;
    // "a/b/c" gives "b/c"; a name without "/" stays as it is.
    static std::string StripFirstPathPart(const std::string& name);

protected:
    // The first line of the text form.
    virtual std::string HeaderLine() const;
    TMemQDLObjectContent* ObjectContent = nullptr;  // owned
    std::string Name;
    std::string NameOfClass;
    TXalClassRef FClassRef = nullptr;
};

class TMemQDLInheritedObject : public TMemQDLObject {
    XAL_CLASS(TMemQDLInheritedObject, TMemQDLObject)
public:
    TMemQDLInheritedObject() = default;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
};

// An object whose class and first values come from the object registered under the prototype
// name: the prototype's properties are copied, then the body is applied.
class TMemQDLObjectWithPrototype : public TMemQDLObject {
    XAL_CLASS(TMemQDLObjectWithPrototype, TMemQDLObject)
public:
    TMemQDLObjectWithPrototype() = default;
    std::string GetClassName() const override;
    TXalClassRef GetClassRef() const override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    std::string NameOfPrototype;
    TMemQDLObject* CreateCopy(bool rename) const override;

protected:
    std::string HeaderLine() const override;
};

class TMemQDLObjectContent : public TMemQDLBase {
    XAL_CLASS(TMemQDLObjectContent, TMemQDLBase)
public:
    TNewList* GetElementList() const { return ElementList; }
    void SetElementList(TNewList* l);
    TMemQDLObjectContent();
    void ReleaseResources() override;
    void RegisterFlaged() override;
    void WriteText(TNewStringList* lines) override;
    void FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                    TSuperXalObject* father, TQDLLoadInstance* instance) override;
    TNewList* ElementList;  // elements and nested object nodes (the list is owned, not the items)
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

class TMemQDLGroupPrototypeContent : public TMemQDL {
    XAL_CLASS(TMemQDLGroupPrototypeContent, TMemQDL)
public:
    TMemQDLGroupPrototypeContent() = default;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

class TMemQDLGroupPrototype : public TMemQDLBase {
    XAL_CLASS(TMemQDLGroupPrototype, TMemQDLBase)
public:
    TMemQDLGroupPrototype();
    void ReleaseResources() override;
    void RegisterFlaged() override;
    void WriteText(TNewStringList* lines) override;
    TNewStringList* Names;
    TMemQDLGroupPrototypeContent* Content = nullptr;  // owned
};

class TMemQDLBinaryOperation : public TMemQDLBase {
    XAL_CLASS(TMemQDLBinaryOperation, TMemQDLBase)
public:
    TMemQDLBinaryOperation() = default;
    void RegisterFlaged() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    TSuperXalObject* CreateValue() override;
    void WriteText(TNewStringList* lines) override;
    // A new in-memory typed value, or nil (with the incompatible-types message). Op2 is nil
    // for OP_NOT.
    TXALBBase* Evaluate(TQDLLoadInstance* instance);
    uint8_t OperationKind = OP_PLUS;
    TSuperXalObject* Op1 = nullptr;
    TSuperXalObject* Op2 = nullptr;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

class TQDLAnyListNode;
class TQDLDoubletListNode;
class TQDLStringListNode;
class TQDLIntegerListNode;
class TQDLSingleListNode;

// The body shared by the list literals of the model: the node owns one list of `L` (not the
// objects it refers to), takes a new one over through SetItems, and stands for the parse
// node `Node`. The defaults serve value lists: the built object and a template instance's
// copy are plain copies of the list.
template <class Self, class L, class Node> class TMemQDLList : public TMemQDLBase {
public:
    TMemQDLList();
    void ReleaseResources() override;
    void RegisterFlaged() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    TSuperXalObject* CreateValue() override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    L* Items() const { return FItems; }
    // The previous list goes, unless it is the same.
    void SetItems(L* l);

protected:
    L* FItems;
};

// The list published under the name the data and the savers know.
#define XAL_MEM_LIST_PROPERTY(Name, L)              \
    L* Get##Name() const { return Items(); }         \
    void Set##Name(L* l) { SetItems(l); }

class TMemAnyList : public TMemQDLList<TMemAnyList, TNewList, TQDLAnyListNode> {
    XAL_CLASS(TMemAnyList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(AnyList, TNewList)
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    // Fills `list` with the items built from the nodes. `ownsItems`: the list owns the values made
    // for it (copies of literal values, anonymous objects, nested lists and maps, which own theirs
    // in turn); otherwise it only refers to named objects and a value is refused.
    void FillList(TNewList* list, TQDLLoadInstance* instance, bool ownsItems);
};

class TMemDoubletList : public TMemQDLList<TMemDoubletList, TNewList, TQDLDoubletListNode> {
    XAL_CLASS(TMemDoubletList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(DoubletList, TNewList)
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    // As FillList, for a map's values.
    void FillDico(TXalDico* dico, TQDLLoadInstance* instance, bool ownsItems);
};

class TMemStringList : public TMemQDLList<TMemStringList, TNewStringList, TQDLStringListNode> {
    XAL_CLASS(TMemStringList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(StringList, TNewStringList)
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

class TMemIntegerList : public TMemQDLList<TMemIntegerList, TIntegerList, TQDLIntegerListNode> {
    XAL_CLASS(TMemIntegerList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(IntegerList, TIntegerList)
    void WriteText(TNewStringList* lines) override;
};

class TMemSingleList : public TMemQDLList<TMemSingleList, TSingleList, TQDLSingleListNode> {
    XAL_CLASS(TMemSingleList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(SingleList, TSingleList)
    void WriteText(TNewStringList* lines) override;
};

#undef XAL_MEM_LIST_PROPERTY

extern template class TMemQDLList<TMemAnyList, TNewList, TQDLAnyListNode>;
extern template class TMemQDLList<TMemDoubletList, TNewList, TQDLDoubletListNode>;
extern template class TMemQDLList<TMemStringList, TNewStringList, TQDLStringListNode>;
extern template class TMemQDLList<TMemIntegerList, TIntegerList, TQDLIntegerListNode>;
extern template class TMemQDLList<TMemSingleList, TSingleList, TQDLSingleListNode>;

// Sets a property from what a name gave: an object is stored by the ownership rule, a typed
// value is copied in.
void SetFromNamedValue(const TQDLAssignment& a, TBuiltObject found, const std::string& name);
// A name as a value: what it names in the database (recorded as a dependency), a template, an
// enumeration or Boolean value, or, when nothing has that name yet, a corrector that sets the
// property once it exists. A template instance's names record no dependency.
void AssignNameToProperty(const TQDLAssignment& a, const std::string& name, bool forTemplateInstance);
// A nested object built for a property: stored by the ownership rule, or handed to a dynamic
// value that assigns itself.
void AssignBuiltObjectToProperty(const TQDLAssignment& a, TBuiltObject built);
// Lists and maps of literals and names filled straight by a reader, without their in-memory
// nodes: the same items, dependencies, dotted names and correctors as the nodes' own filling.
// Only for a published object property that owns its items (DirectContainerProperty answers
// it, or nil); other targets go through the nodes.
const TXalPropInfo* DirectContainerProperty(const TQDLAssignment& a);
// The list or map the property declares, empty.
TBuiltObject NewDirectList(const TXalPropInfo* p);
TBuiltObject NewDirectMap(const TXalPropInfo* p);
// A literal (an owned in-memory value, as the node's copy) or a name at the end of the list.
void AddLiteralListItem(TNewList* list, const TQDLOperand& v);
void AddNamedListItem(TNewList* list, const std::string& name, TQDLLoadInstance* instance);
void AddLiteralMapEntry(TXalDico* dico, const std::string& key, const TQDLOperand& v);
void AddNamedMapEntry(TXalDico* dico, const std::string& key, const std::string& name, TQDLLoadInstance* instance);
// Stores the filled container into the property.
void StoreDirectContainer(const TQDLAssignment& a, const TXalPropInfo* p, TBuiltObject container);

// What the load holds (what it built, or a database object) is borrowed; without a load, an
// anonymous object is the caller's.
TBuiltObject HeldByLoad(TSuperXalObject* o, TQDLLoadInstance* instance);
