#pragma once
// The in-memory object model: assignments, references by name, object nodes in their four
// forms, bodies, list and map literals, binary operations and dynamic links. Each node writes
// its text, builds the object it describes and sets properties from its value.

#include <string>
#include <vector>

#include "qdl/model/MemQDLBase.h"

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

enum TEnumOperationKind : uint8_t { OP_PLUS = 0, OP_MINUS = 1, OP_MULT = 2, OP_DIV = 3 };

class TMemQDLBinaryOperation : public TMemQDLBase {
    XAL_CLASS(TMemQDLBinaryOperation, TMemQDLBase)
public:
    TMemQDLBinaryOperation() = default;
    void RegisterFlaged() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    TSuperXalObject* CreateValue() override;
    void WriteText(TNewStringList* lines) override;
    // A new in-memory typed value, or nil (with the incompatible-types message).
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
    void FillList(TNewList* list, TQDLLoadInstance* instance);
};

class TMemDoubletList : public TMemQDLList<TMemDoubletList, TNewList, TQDLDoubletListNode> {
    XAL_CLASS(TMemDoubletList, TMemQDLBase)
public:
    XAL_MEM_LIST_PROPERTY(DoubletList, TNewList)
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
    void FillDico(TXalDico* dico, TQDLLoadInstance* instance);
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

// A link to the current value of another object's property: "object name.property".
class TXalQDLDynamic : public TSuperXalObject {
    XAL_CLASS(TXalQDLDynamic, TSuperXalObject)
public:
    TXalQDLDynamic() = default;
    virtual void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) {
        (void)target; (void)propName; (void)objectName;
    }
    virtual TSuperXalObject* CreateMemValue() { return nullptr; }
    TXalVariant ReadValue() const;
    std::string Value;
};
class TXalQDLDynamicInteger : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicInteger, TXalQDLDynamic)
public:
    TXalQDLDynamicInteger() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicExtended : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicExtended, TXalQDLDynamic)
public:
    TXalQDLDynamicExtended() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicString : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicString, TXalQDLDynamic)
public:
    TXalQDLDynamicString() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};
class TXalQDLDynamicObject : public TXalQDLDynamic {
    XAL_CLASS(TXalQDLDynamicObject, TXalQDLDynamic)
public:
    TXalQDLDynamicObject() = default;
    void AssignTo(TSuperXalObject* target, const std::string& propName, const std::string& objectName) override;
    TSuperXalObject* CreateMemValue() override;
};

// The record that carries one loaded file through building: the objects it built, those
// named and those at the top level, and the references to set once the whole file is built.
class TQDLLoadInstance : public TSuperXalObject {
    XAL_CLASS(TQDLLoadInstance, TSuperXalObject)
public:
    TQDLLoadInstance() = default;
    void AfterConstruction() override;
    void ReleaseResources() override;
    void AddLoadedObject(TSuperXalObject* o) { LoadedObjects.push_back(o); }
    // A copy of the typed value `v` for a built list or map to hold: lists hold their items
    // without owning them, so the copy belongs to the instance and goes with it.
    TSuperXalObject* CopyValueForBuiltList(TSuperXalObject* v);
    void AddNamedObject(TSuperXalObject* o) { NamedObjects.push_back(o); }
    void AddTopLevelObject(TSuperXalObject* o) { TopLevelObjects.push_back(o); }
    // A property to set once the file is built, from a name not found yet.
    void AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                          TSuperXalObject* target, const std::string& objectName = {}, int32_t line = 0);
    // A list item named by a reference not found yet.
    void AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name);
    // A list item whose node built nothing yet (a prototype or template defined later): the
    // node is built again once the file is built.
    void AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                  TSuperXalObject* father);
    // A map value named by a reference not found yet.
    void AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name);
    int GetCorrectorCount() const { return int(FCorrectors.size()); }
    // The nodes of the advanced correctors queued since the last call, still on a parse list.
    std::vector<TMemQDLBase*> TakeNodesToAdopt();
    // The instance's own list of parse nodes it keeps until it is released (made on first use).
    TQDLDesallocList_MemQDLObj* GetAdoptedNodes();
    // Sets what can now be resolved; answers the names that stay unresolved.
    std::vector<std::string> ResolveCorrectors();

    // What the file was built from (made on first use; owned).
    TDependencyPacket* GetDependencyPacket();
    // Records the database entry of a registered object that the file's objects used.
    void AddDatabaseDependency(TSuperXalObject* registered);
    // The same for what a name resolved to; a member value records the object holding it.
    void AddNameDependency(const std::string& name, TSuperXalObject* found, bool memberValue);

    std::string FileName;
    std::vector<TSuperXalObject*> LoadedObjects;
    std::vector<TSuperXalObject*> NamedObjects;
    std::vector<TSuperXalObject*> TopLevelObjects;
    // Names of objects that prototype and inherited copies share instead of cloning.
    std::vector<std::string> SharedNames;

private:
    std::vector<TSuperXalObject*> FHeldValues;  // owned: the copies held by built lists
    enum class TCorrectorKind : uint8_t { Name, List, AdvancedList, Dico };
    struct TCorrector {
        TCorrectorKind Kind = TCorrectorKind::Name;
        std::string Namespace, Name, PropName;  // PropName: the map key for a map
        TSuperXalObject* Target = nullptr;      // nil once the target was released
        int Position = 0;
        TMemQDLBase* Node = nullptr;
        TSuperXalObject* Father = nullptr;
        std::string ObjectName;  // names: the object and line of the assignment, for messages
        int32_t Line = 0;
    };
    static TCorrector MakeCorrector(TCorrectorKind kind, const std::string& ns, const std::string& name,
                                    const std::string& propName, TSuperXalObject* target, int position = 0,
                                    TMemQDLBase* node = nullptr, TSuperXalObject* father = nullptr);
    void Queue(TCorrector c);
    // A released target takes its correctors with it in every instance.
    static void TargetReleased(TSuperXalObject* o);
    std::vector<TCorrector> FCorrectors;
    TDependencyPacket* FPacket = nullptr;
    std::vector<TMemQDLBase*> FNodesToAdopt;
    TQDLDesallocList_MemQDLObj* FAdopted = nullptr;
};
