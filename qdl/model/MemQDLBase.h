#pragma once
// The in-memory form of a parsed QDL document: the base of every node, the in-memory typed
// values (the tree's leaves), the document, namespace, header, map-pair and nil nodes, and
// the free list that releases the nodes of one parse once its objects are built.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"
#include "qdl/model/XALBObjects.h"

class TQDLLoadInstance;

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
    virtual void AssignToProperty(TSuperXalObject* target, TXalClassRef cls, const std::string& propName,
                                  const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance);
    // The parse-tree counterpart, made on the first call and kept.
    virtual TSuperXalObject* GetValue();
    virtual void WriteText(TNewStringList* lines) { (void)lines; }
    virtual TSuperXalObject* BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance, bool& created);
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

// ---- in-memory typed values ----
#define XAL_MEM_VALUE(Cls, Base)                                                                \
    class Cls : public Base, public IIXalMemValue {                                            \
        XAL_CLASS(Cls, Base)                                                                   \
    public:                                                                                    \
        Cls() = default;                                                                       \
        void AfterConstruction() override;                                                     \
        TSuperXalObject* CreateParseNode() override;                                           \
        void SetToProperty(TSuperXalObject* target, const std::string& propName,               \
                           const std::string& objectName) const override;                      \
    };

XAL_MEM_VALUE(TMemXALBInteger, TXALBInteger)
XAL_MEM_VALUE(TMemXALBExtended, TXALBExtended)
XAL_MEM_VALUE(TMemXALBBoolean, TXALBBoolean)
XAL_MEM_VALUE(TMemXALBString, TXALBString)
XAL_MEM_VALUE(TMemXALBDate, TXALBDate)
XAL_MEM_VALUE(TMemXALBVector, TXALBVector)
XAL_MEM_VALUE(TMemXALBRGB, TXALBRGB)
XAL_MEM_VALUE(TMemXALBRGBA, TXALBRGBA)
XAL_MEM_VALUE(TMemXALBVertex, TXALBVertex)
XAL_MEM_VALUE(TMemXALBTripleInteger, TXALBTripleInteger)
XAL_MEM_VALUE(TMemXALBD3DRGB, TXALD3DColorNoAlpha)
XAL_MEM_VALUE(TMemXALBD3DRGBA, TXALD3DColor)
XAL_MEM_VALUE(TMemXALBMatrix4x4, TXALBMatrix4x4)
XAL_MEM_VALUE(TMemBytePacket, TXALBBytePacket)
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
    void AssignToProperty(TSuperXalObject* target, TXalClassRef cls, const std::string& propName,
                          const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) override;
    void WriteText(TNewStringList* lines) override;
    TMemQDLBase* CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) override;
};

// ---- helpers of the property setters ----
// The error box with an OK button and PropertyNotFoundMessage; loading goes on.
void ShowPropertyNotFound(const TSuperXalObject* target, const std::string& propName, const std::string& objectName);
void SetIntegerPropertyChecked(TSuperXalObject* target, const std::string& propName, int32_t v, const std::string& objectName);
void SetFloatPropertyChecked(TSuperXalObject* target, const std::string& propName, double v, const std::string& objectName);
void SetStringPropertyChecked(TSuperXalObject* target, const std::string& propName, const std::string& v, const std::string& objectName);
// Releases the list the property held before when the new value is a list; then stores it.
void StoreObjectProperty(TSuperXalObject* target, const TXalPropInfo* p, TSuperXalObject* value);
// "0.#############".
std::string FormatFloatDot13(double x);
// A node's own lines, or a typed value's QDL text as one line.
void WriteNodeOrValue(TSuperXalObject* o, TNewStringList* lines);
// Marks a node or a typed value kept (nil-safe).
void MarkKept(TSuperXalObject* o);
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

private:
    static constexpr int kBlockSize = 4096;
    void NewBlock();
    std::vector<TSuperXalObject**> FBlocks;
    int FNodeCount = 0;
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
};
// Releases every node of the list that was not marked kept, then empties the list.
void FreeParseNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance);
// Releases every node of a list taken over from a parse, and the list.
void ReleaseAdoptedNodes(TQDLDesallocList_MemQDLObj* list);

// The classes of the in-memory model known to the class registry.
const std::vector<TXalClassRef>& QDLModelClassList();
void RegisterQDLModelClasses();
