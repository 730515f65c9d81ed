#pragma once
// The in-memory form of a parsed QDL document: the base of every node, the in-memory typed
// values (the tree's leaves), the document, namespace, header, map-pair and nil nodes, and
// the free list that releases the nodes of one parse once its objects are built.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/BuiltObject.h"
#include "foundation/text/NewStringList.h"
#include "qdl/model/QDLValueKinds.h"
#include "qdl/model/XALBObjects.h"

class TQDLLoadInstance;
class SSYaccStackElement;

// One assignment of a node's value to a property of the object being filled.
struct TQDLAssignment {
    TSuperXalObject* Target = nullptr;   // the object whose property is set
    TXalClassRef Class = nullptr;        // its class
    std::string PropName;                // the property set
    std::string ObjectName;              // the filled object's name, for messages only
    TSuperXalObject* Father = nullptr;   // what father links store
    TQDLLoadInstance* Instance = nullptr;
    int32_t Line = 0;                    // of the assignment in its text; 0 when unknown

    TQDLAssignment ForProperty(const std::string& name) const {
        TQDLAssignment a = *this;
        a.PropName = name;
        return a;
    }
};

// An assignment that cannot be made. The body running it shows the memory-phase message with
// the file, line, object and property, leaves the property as it was and goes on.
class EQDLAssignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An assignment to a property the object does not have. The body running it shows
// PropertyNotFoundMessage with the file and line in a box with an OK button, and goes on.
class EQDLPropertyNotFound : public EQDLAssignError {
public:
    EQDLPropertyNotFound(const std::string& objectName, const std::string& propName, const std::string& className);
};

// Marks a parse-tree or run-time typed value as one of the in-memory model.
class IIXalMemValue : public virtual IIXalUnknown {};

class TMemQDLBase : public TSuperXalObjectFlaged, public IIXalParseNodeSource {
    XAL_CLASS(TMemQDLBase, TSuperXalObjectFlaged)
public:
    TMemQDLBase() = default;
    void AfterConstruction() override;
    void XalDestroy() override;
    void RegisterFlaged() override;

    TSuperXalObject* GetParseNode() override { return GetValue(); }

    virtual TSuperXalObject* CreateValue() { return nullptr; }
    virtual void RegisterForParseCleanup();
    virtual void AssignToProperty(const TQDLAssignment& a);
    // The parse-tree counterpart, made on the first call and kept.
    virtual TSuperXalObject* GetValue();
    virtual void WriteText(TNewStringList* lines) { (void)lines; }
    virtual TBuiltObject BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance);
    virtual void FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                            TSuperXalObject* father, TQDLLoadInstance* instance);
    virtual TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl);

    int32_t GetHoldCount() const { return FHoldCount; }
    void SetHoldCount(int32_t n) { FHoldCount = n; }
    // True while the node is on a parse free list, which then releases it: owners leave it alone.
    bool IsInParseList() const { return FInParseList; }
    void SetInParseList(bool v) { FInParseList = v; }

protected:
    TSuperXalObject* FCounterpart = nullptr;  // not owned
    int32_t FHoldCount = 0;
    bool FInParseList = false;
};

// Releases `o` unless a parse free list will (a node it owns that joined the parse's list).
void FreeOwnedNode(TSuperXalObject* o);

// ---- in-memory typed values: one class per row of the value-kind table ----
#define XAL_MEM_VALUE(Kind, Typed, Mem, ...)                                                   \
    class Mem : public Typed, public IIXalMemValue {                                           \
        XAL_CLASS(Mem, Typed)                                                                  \
    public:                                                                                    \
        Mem() = default;                                                                       \
        void AfterConstruction() override;                                                     \
        TSuperXalObject* CreateParseNode() override;                                           \
        void SetToProperty(TSuperXalObject* target, const std::string& propName,               \
                           const std::string& objectName) const override;                      \
    };
XAL_QDL_VALUE_KINDS(XAL_MEM_VALUE)
#undef XAL_MEM_VALUE

// ---- structural nodes ----
class TMemQDL : public TMemQDLBase {
    XAL_CLASS(TMemQDL, TMemQDLBase)
public:
    TMemQDL();
    void ReleaseResources() override;
    void RegisterFlaged() override;
    void WriteText(TNewStringList* lines) override;
    TNewList* GetNodeList() const { return FNodeList; }

protected:
    TNewList* FNodeList;
};

class TMemQDL_Start : public TMemQDL {
    XAL_CLASS(TMemQDL_Start, TMemQDL)
public:
    TMemQDL_Start() = default;
};

class TMemQDLNamespace : public TMemQDLBase {
    XAL_CLASS(TMemQDLNamespace, TMemQDLBase)
public:
    TMemQDLNamespace() = default;
    void WriteText(TNewStringList* lines) override;
    uint8_t Visibility = 0;  // 0 public, 1 private
    std::string Name;
};

class TMemQDLHeaderContent : public TMemQDLBase {
    XAL_CLASS(TMemQDLHeaderContent, TMemQDLBase)
public:
    TMemQDLHeaderContent();
    void ReleaseResources() override;
    void WriteText(TNewStringList* lines) override;
    double Date = 0;
    float Version = 0;
    std::string Comment;
    TNewStringList* Authors;
};

class TMemQDLDoublet : public TMemQDLBase {
    XAL_CLASS(TMemQDLDoublet, TMemQDLBase)
public:
    TMemQDLDoublet() = default;
    void RegisterFlaged() override;
    void WriteText(TNewStringList* lines) override;
    TSuperXalObject* Key = nullptr;    // node or typed value, not owned
    TSuperXalObject* Value = nullptr;  // node or typed value, not owned
};

class TMemQDLNil : public TMemQDLBase {
    XAL_CLASS(TMemQDLNil, TMemQDLBase)
public:
    TMemQDLNil() = default;
    TSuperXalObject* CreateValue() override;
    void AssignToProperty(const TQDLAssignment& a) override;
    void WriteText(TNewStringList* lines) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

// ---- helpers of the property setters ----
// Raises EQDLPropertyNotFound: the property is not one of the target's.
[[noreturn]] void RefuseUnknownProperty(const TSuperXalObject* target, const std::string& propName,
                                        const std::string& objectName);
void SetIntegerPropertyChecked(TSuperXalObject* target, const std::string& propName, int32_t v, const std::string& objectName);
// A float into a 64-bit integer property is rounded; one beyond its range is refused with the message.
void SetFloatPropertyChecked(TSuperXalObject* target, const std::string& propName, long double v, const std::string& objectName);
// A 64-bit integer into an integer property of any width; one beyond a narrower property's
// range is refused with the message.
void SetInt64PropertyChecked(TSuperXalObject* target, const std::string& propName, int64_t v, const std::string& objectName);
void SetStringPropertyChecked(TSuperXalObject* target, const std::string& propName, const std::string& v, const std::string& objectName);
void SetBooleanPropertyChecked(TSuperXalObject* target, const std::string& propName, bool v, const std::string& objectName);
// Into an extra property of the vector kind.
void SetVectorPropertyChecked(TSuperXalObject* target, const std::string& propName, const float v[3],
                              const std::string& objectName);
// Stores an object into the published object property `p` of the assignment's target. A
// property that owns its value takes over an object the caller owns, or an anonymous one the
// load holds, and releases the one it replaces; it refuses any other object (a database
// object, another's). A property that refers leaves an owned value to the load instance.
// Raises EQDLAssignError when the property takes no such object.
void StoreObjectProperty(const TQDLAssignment& a, const TXalPropInfo* p, TBuiltObject value);
// An anonymous object the load built and holds leaves the load's objects (a property or a
// container that owns it takes it over); false when the load does not hold it.
bool TakeFromLoad(TQDLLoadInstance* instance, TSuperXalObject* o);
// The memory-phase text of a failed assignment, and its message box.
std::string AssignmentErrorMessage(const std::string& file, int32_t line, const std::string& objectName,
                                   const std::string& className, const std::string& propName, const std::string& why);
// The box of an assignment that failed with `error`, naming its file and line; an unknown
// property's box has an OK button only.
void ShowAssignmentError(const TQDLAssignment& a, const std::exception& error);
// "0.#############".
std::string FormatFloatDot13(double x);
// A node's own lines, or a typed value's QDL text as one line.
void WriteNodeOrValue(TSuperXalObject* o, TNewStringList* lines);
// Marks a node or a typed value kept (nil-safe), and what it holds, without recursion.
void MarkKept(TSuperXalObject* o);
// The same, appending to `newlyKept` every object this marks that was not kept before.
void MarkKeptCollecting(TSuperXalObject* o, std::vector<TSuperXalObject*>& newlyKept);
// Releases objects that a keeper took over from a parse, then empties the vector. The owners
// among them leave their parts to it, as on a parse free list.
void ReleaseTakenNodes(std::vector<TSuperXalObject*>& nodes);
// Marks every item of a node list kept.
void MarkAllKept(TNewList* list);
// Writes the lines of every node of a node list, in order.
void WriteNodesText(TNewList* list, TNewStringList* lines);

// ---- the parse free list ----
// A parse adds millions of nodes one at a time: they sit in blocks that never move, where a
// growing array would copy them all over again at every growth. The list's own operations
// below are the ones to use (the inherited array stays empty).
class TQDLDesallocList_MemQDLObj : public TNewList {
    XAL_CLASS(TQDLDesallocList_MemQDLObj, TNewList)
public:
    TQDLDesallocList_MemQDLObj() = default;
    void ReleaseResources() override;
    uint8_t Suspended = 0;

    void Add(TSuperXalObject* o) {
        if ((FNodeCount & (kBlockSize - 1)) == 0) NewBlock();
        FBlocks.back()[FNodeCount & (kBlockSize - 1)] = o;
        ++FNodeCount;
    }
    int GetCount() const { return FNodeCount; }
    TSuperXalObject* GetItem(int i) const { return FBlocks[size_t(i) / kBlockSize][size_t(i) & (kBlockSize - 1)]; }
    void SetItem(int i, TSuperXalObject* o) { FBlocks[size_t(i) / kBlockSize][size_t(i) & (kBlockSize - 1)] = o; }
    // Forgets the nodes (never releases them).
    void Clear() override;
    // How many times the list was emptied: indexes taken before a change mean nothing after.
    int GetClearCount() const { return FClearCount; }

private:
    static constexpr int kBlockSize = 4096;
    void NewBlock();
    std::vector<TSuperXalObject**> FBlocks;
    int FNodeCount = 0;
    int FClearCount = 0;
};

// What one parse owns: the free list of its nodes, the objects to keep once it ends (its
// templates) and the depth of the scopes in which nodes made after it still join its list.
// Parses nest (a load started while another is being built): each has its own context, the
// innermost is current, and ending one releases the nodes of its list that were not kept.
class TQDLParseContext {
public:
    TQDLParseContext();
    ~TQDLParseContext();
    TQDLParseContext(const TQDLParseContext&) = delete;
    TQDLParseContext& operator=(const TQDLParseContext&) = delete;

    static TQDLParseContext* Current();
    TQDLParseContext* Outer() const { return FOuter; }
    TQDLDesallocList_MemQDLObj* Nodes() const { return FNodes; }
    // Adds `o` to the list while the parse runs or a scope adopts into it, unless suspended.
    // A model node added must be told (SetInParseList): callers know its class.
    bool Add(TSuperXalObject* o);
    // The same for a parse element, which the release of spent elements then looks at.
    bool AddElement(SSYaccStackElement* e);
    // A spent plain element, reset, for the parser to hand out again; nil when none waits.
    // Spent elements of the plain class wait here instead of being released (never in the
    // system-allocator mode, where the sanitizer must see each one die), up to a few hundred;
    // the context releases those left when it ends.
    SSYaccStackElement* TakeSpareElement();
    // The exact class of the elements that wait (the parser's plain element).
    void SetSpareClass(TXalClassRef c) { FSpareClass = c; }
    void KeepAfter(TSuperXalObject* o);
    // True when `o` was pending here (and is no longer).
    bool DropKeep(TSuperXalObject* o);
    std::vector<TSuperXalObject*> TakeKeepPending() { return std::exchange(FKeepPending, {}); }
    void EnterAdoption() { ++FAdoptDepth; }
    void LeaveAdoption() { --FAdoptDepth; }
    // Inside, the parse elements made stand for an in-memory node (see TModelCounterpartScope).
    void EnterCounterpart() { ++FCounterpartDepth; }
    void LeaveCounterpart() { --FCounterpartDepth; }
    bool MakingCounterpart() const { return FCounterpartDepth > 0; }
    // Releases the parse elements made since the last call that nothing uses any more: not on
    // the parser's stack (`live`), not kept, not held by an in-memory node. A top-level item
    // once converted needs none of its elements, so a long text holds only the elements of the
    // item being read, and their memory serves the next item while it is still in the caches.
    void ReleaseSpentElements(const std::vector<const SSYaccStackElement*>& live);

private:
    TQDLDesallocList_MemQDLObj* FNodes;
    std::vector<TSuperXalObject*> FKeepPending;
    int FAdoptDepth = 0;
    int FCounterpartDepth = 0;
    // The list's entries that hold parse elements not yet looked at, and those passed over
    // because the stack still held them; valid while the list's clear count is FEntriesClear.
    std::vector<int> FNewElements;
    std::vector<int> FStillLive;
    int FEntriesClear = 0;
    std::vector<SSYaccStackElement*> FSpare;
    TXalClassRef FSpareClass = nullptr;
    TQDLParseContext* FOuter;
};

// While one lives, the parse elements made are held by an in-memory node (its parse
// counterpart being built), so the running parse does not release them early.
class TModelCounterpartScope {
public:
    TModelCounterpartScope() : FContext(TQDLParseContext::Current()) {
        if (FContext) FContext->EnterCounterpart();
    }
    ~TModelCounterpartScope() {
        if (FContext) FContext->LeaveCounterpart();
    }
    TModelCounterpartScope(const TModelCounterpartScope&) = delete;
    TModelCounterpartScope& operator=(const TModelCounterpartScope&) = delete;

private:
    TQDLParseContext* FContext;
};

// True while the QDL parser runs (nodes made then join the current free list).
bool IsQDLParseRunning();
void BeginParseCleanup();
// Releases what is left on the current list, then the list; the previous one becomes current.
void EndParseCleanup();
TQDLDesallocList_MemQDLObj* CurrentParseCleanup();
void SuspendParseCleanup(bool suspended);
// Adds `o` to the current list when a parse runs and the list is not suspended; true when added.
bool AddToParseCleanup(TSuperXalObject* o);
// Objects to keep, marked when the parse's nodes are freed.
void KeepAfterParse(TSuperXalObject* o);
// Takes a released object off the pending keep list.
void DropKeepAfterParse(TSuperXalObject* o);
// Forgets every pending keep: a failed parse keeps nothing, its templates included.
void DiscardKeepAfterParse();
// While one lives, nodes made after the parse (the copies of a template instance) still join the
// current free list, so they go with the parse's nodes unless marked kept.
class TAdoptIntoParseCleanup {
public:
    TAdoptIntoParseCleanup();
    ~TAdoptIntoParseCleanup();
    TAdoptIntoParseCleanup(const TAdoptIntoParseCleanup&) = delete;
    TAdoptIntoParseCleanup& operator=(const TAdoptIntoParseCleanup&) = delete;

private:
    TQDLParseContext* FContext;
};
// Releases every node of the list that was not marked kept, then empties the list.
void FreeParseNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance);
// Releases every node of a list taken over from a parse, and the list.
void ReleaseAdoptedNodes(TQDLDesallocList_MemQDLObj* list);

// The classes of the in-memory model known to the class registry.
const std::vector<TXalClassRef>& QDLModelClassList();
void RegisterQDLModelClasses();
