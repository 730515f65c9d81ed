/*
 * Manages the lifetime of the nodes a QDL parse creates and stores parsed values into object
 * properties. New nodes join the list of the innermost parse context; when the parse ends, marking
 * from the pending templates and the corrector nodes finds what must survive, and the rest is
 * freed in one pass. During that pass a global counter makes owners leave their children alone, so
 * the list is the single place that frees them. Nodes that must live longer move to a list held by
 * the load instance or shared by the templates. The checked setters match a value against the kind
 * of the target property and throw an assignment error when it does not fit.
 */
#include "qdl/model/MemQDLBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <unordered_set>
#include <utility>

#include "foundation/memory/HeapArena.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/XalQDLDynamic.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/ClassCast.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/model/QDLPropertyAccess.h"

// XAL_QDL_VALUE_KINDS drives three places here: these registrations, the AfterConstruction bodies
// of the values and the class list at the end. A kind added to that table reaches them together.
XAL_IMPLEMENT_CLASS(TMemQDLBase)
#define XAL_MEM_VALUE_CLASS(Kind, Typed, Mem, ...) XAL_IMPLEMENT_CLASS(Mem)
XAL_QDL_VALUE_KINDS(XAL_MEM_VALUE_CLASS)
#undef XAL_MEM_VALUE_CLASS
XAL_IMPLEMENT_CLASS(TMemQDL)
XAL_IMPLEMENT_CLASS(TMemQDL_Start)
XAL_IMPLEMENT_CLASS(TMemQDLNamespace)
XAL_IMPLEMENT_CLASS(TMemQDLHeaderContent)
XAL_IMPLEMENT_CLASS(TMemQDLDoublet)
XAL_IMPLEMENT_CLASS(TMemQDLNil)
XAL_IMPLEMENT_CLASS(TQDLDesallocList_MemQDLObj)

// ---- the parse free list ----
void TQDLDesallocList_MemQDLObj::NewBlock() { FBlocks.push_back(new TSuperXalObject*[kBlockSize]); }

// The clear count must rise here: a parse context stores indexes into this list and compares the
// count to learn that they no longer mean anything.
void TQDLDesallocList_MemQDLObj::Clear() {
    for (TSuperXalObject** b : FBlocks) delete[] b;
    FBlocks.clear();
    FNodeCount = 0;
    ++FClearCount;
    TNewList::Clear();
}

void TQDLDesallocList_MemQDLObj::ReleaseResources() {
    Clear();
    TNewList::ReleaseResources();
}

// ---- the parse context ----
namespace {
// Upper bound of a context's pool of reusable stack elements; beyond it, spent elements are freed.
constexpr size_t kMaxSpareElements = 512;
// The innermost running parse's context; each links to the one it interrupted.
TQDLParseContext* gCurrentContext = nullptr;
// While a free list releases its nodes, owners leave their owned nodes to it. A property of
// the release under way, not of a parse: the lists of load instances are released after theirs.
int gReleasingParseList = 0;

bool ElementCleanupHook(SSYaccStackElement* e) {
    TQDLParseContext* context = TQDLParseContext::Current();
    if (!context) return false;
    // ReleaseSpentElements passes over elements held by the model, so those made while a
    // counterpart is being built last at least until the parse's list is released.
    if (context->MakingCounterpart()) e->SetHeldByModel(true);
    return context->AddElement(e);
}

// Releases the list's nodes, but for those in the keep set when `honourKeeps` is set.
void ReleaseUnkept(TQDLDesallocList_MemQDLObj* list, bool honourKeeps = true) {
    // With nothing marked, the test per node can be skipped altogether.
    const bool anyKept = honourKeeps && TSuperXalObjectFlaged::KeptCount() > 0;
    const int n = list->GetCount();
    // Nodes first unhook their owned children from the list's responsibility, so none is
    // released twice: a node owns a child only when the child left the list.
    std::vector<TSuperXalObject*> doomed;
    doomed.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        TSuperXalObject* o = list->GetItem(i);
        if (!o) continue;
        if (anyKept && TSuperXalObjectFlaged::IsKept(o)) {
            // A survivor has left the list, so its flag must go too; otherwise FreeOwnedNode would
            // go on leaving it to a list that no longer holds it.
            if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetInParseList(false);
            continue;
        }
        doomed.push_back(o);
    }
    // Emptied before the first node is freed, so that code run by the destructors does not find
    // dying nodes through the list.
    list->Clear();
    // A counter and not a flag, because freeing a node may start another release; the outer one
    // must still be in force when the inner one ends.
    ++gReleasingParseList;
    for (TSuperXalObject* o : doomed) {
        // XalDestroy answers a positive hold count by lowering it and returning. A node with two
        // holds would outlive this pass with no list left to free it, so the count is cleared
        // first.
        if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetHoldCount(0);
        XalFree(o);
    }
    --gReleasingParseList;
}
}  // namespace

// Constructing a context makes it the current one and remembers the parse it interrupts, which the
// destructor brings back.
TQDLParseContext::TQDLParseContext() : FNodes(XalNew<TQDLDesallocList_MemQDLObj>()), FOuter(gCurrentContext) {
    SSSetParseCleanupHook(&ElementCleanupHook);
    gCurrentContext = this;
}

TQDLParseContext::~TQDLParseContext() {
    // Contexts end innermost first; one ended out of turn still leaves the chain whole.
    for (TQDLParseContext** c = &gCurrentContext; *c; c = &(*c)->FOuter)
        if (*c == this) {
            *c = FOuter;
            break;
        }
    // The context is already unlinked at this point, so whatever registers while the nodes are
    // freed is offered to the outer parse and not to the list being emptied.
    ReleaseUnkept(FNodes);
    XalFree(FNodes);
    // Spare elements had their list slots set to nil when they entered the pool, so the release
    // above did not reach them.
    for (SSYaccStackElement* e : FSpare) XalFree(e);
}

TQDLParseContext* TQDLParseContext::Current() { return gCurrentContext; }

bool TQDLParseContext::Add(TSuperXalObject* o) {
    // Refuses null, a suspended list, and nodes made while neither a parse nor an adoption is
    // under way. On false the list has not taken the object, and its release stays with the
    // caller.
    if (!o || FNodes->Suspended || (!IsQDLParseRunning() && FAdoptDepth == 0)) return false;
    FNodes->Add(o);
    return true;
}

bool TQDLParseContext::AddElement(SSYaccStackElement* e) {
    if (!Add(e)) return false;
    // The saved entries are indexes. Once the list has been cleared, the same numbers would name
    // other nodes, so both index lists restart from empty.
    if (FEntriesClear != FNodes->GetClearCount()) {
        FNewElements.clear();
        FStillLive.clear();
        FEntriesClear = FNodes->GetClearCount();
    }
    FNewElements.push_back(FNodes->GetCount() - 1);
    return true;
}

void TQDLParseContext::KeepAfter(TSuperXalObject* o) {
    if (o) FKeepPending.push_back(o);
}

// The result tells DropKeepAfterParse whether this context held the object, or whether it has to
// go on to the outer one.
bool TQDLParseContext::DropKeep(TSuperXalObject* o) {
    auto it = std::find(FKeepPending.begin(), FKeepPending.end(), o);
    if (it == FKeepPending.end()) return false;
    FKeepPending.erase(it);
    return true;
}

// Frees or recycles the stack elements the parser has finished with; `live` names those still in
// use. Candidates are the elements found live last time plus those added since. With 3 left over,
// 7 and 8 new, and the element at 7 live, 3 and 8 are released and 7 is the one carried to the
// next call.
void TQDLParseContext::ReleaseSpentElements(const std::vector<const SSYaccStackElement*>& live) {
    if (FEntriesClear != FNodes->GetClearCount()) return;  // the entries went with the list
    const int n = FNodes->GetCount();
    // Only the entries recorded as elements are looked at: no class test per entry.
    std::vector<int> entries;
    entries.swap(FStillLive);
    entries.insert(entries.end(), FNewElements.begin(), FNewElements.end());
    FNewElements.clear();
    ++gReleasingParseList;
    for (int i : entries) {
        if (i >= n) continue;
        // The cast needs no class test because these indexes were recorded by AddElement, which
        // takes stack elements alone.
        auto* e = static_cast<SSYaccStackElement*>(FNodes->GetItem(i));
        // Held or kept elements leave the index lists here without being freed. They are not
        // examined again and stay on the node list until the parse's final release.
        if (!e || e->IsHeldByModel() || TSuperXalObjectFlaged::IsKept(e)) continue;
        if (std::find(live.begin(), live.end(), e) != live.end()) {
            FStillLive.push_back(i);  // looked at again next time
            continue;
        }
        // The slot becomes nil and is not removed, since removing it would shift the entries that
        // the other saved indexes refer to.
        FNodes->SetItem(i, nullptr);
        // Reuse is limited to the exact spare class, so a taken element has the type its user
        // expects. In system allocation mode nothing is pooled and spent elements are really
        // freed.
        if (FSpareClass && e->GetClassType() == FSpareClass && FSpare.size() < kMaxSpareElements && !XalSystemAllocMode()) {
            e->ResetForReuse();
            FSpare.push_back(e);
            continue;
        }
        XalFree(e);
    }
    --gReleasingParseList;
}

// Hands out the element pooled last, or null when the pool is empty. Its former slot is nil, so it
// is on no list until it is added again.
SSYaccStackElement* TQDLParseContext::TakeSpareElement() {
    if (FSpare.empty()) return nullptr;
    SSYaccStackElement* e = FSpare.back();
    FSpare.pop_back();
    return e;
}

bool IsQDLParseRunning() { return TParserState::Global()->IsQDLParse(); }

// The pointer is not lost: the constructor links the context as current, and EndParseCleanup
// deletes it from there. Each call therefore needs its matching end.
void BeginParseCleanup() { new TQDLParseContext(); }

void EndParseCleanup() { delete gCurrentContext; }

TQDLDesallocList_MemQDLObj* CurrentParseCleanup() { return gCurrentContext ? gCurrentContext->Nodes() : nullptr; }

void SuspendParseCleanup(bool suspended) {
    // Acts on the innermost parse alone and does not count: a single call with false resumes
    // collecting, however many calls suspended it.
    if (gCurrentContext) gCurrentContext->Nodes()->Suspended = suspended ? 1 : 0;
}

bool AddToParseCleanup(TSuperXalObject* o) { return gCurrentContext && gCurrentContext->Add(o); }

void KeepAfterParse(TSuperXalObject* o) {
    if (gCurrentContext) gCurrentContext->KeepAfter(o);
}

// Marks `roots` kept and moves what that newly keeps (the roots too, unless `rootsStay`) from the
// parse's list to `own`, whose holder releases them.
static void HandOverNewlyKept(TQDLDesallocList_MemQDLObj* list, TQDLDesallocList_MemQDLObj* own,
                              const std::vector<TSuperXalObject*>& roots, bool rootsStay) {
    // What was marked before this call is kept on someone else's account and must stay on the
    // list, so it is noted before the marking below. With A, B and C on the list and C already
    // marked, marking root A that reaches B and C moves A and B and leaves C. When `rootsStay` is
    // set, A stays as well.
    std::unordered_set<const TSuperXalObject*> keptBefore;
    if (rootsStay) keptBefore.insert(roots.begin(), roots.end());
    for (int i = 0; i < list->GetCount(); ++i)
        if (TSuperXalObject* o = list->GetItem(i); o && TSuperXalObjectFlaged::IsKept(o)) keptBefore.insert(o);
    for (TSuperXalObject* o : roots) MarkKept(o);
    for (int i = 0; i < list->GetCount(); ++i) {
        TSuperXalObject* o = list->GetItem(i);
        if (!o || !TSuperXalObjectFlaged::IsKept(o) || keptBefore.count(o)) continue;
        // The in-list flag of a moved node is left as it was, so FreeOwnedNode still refuses it
        // and the new list alone frees it.
        own->Add(o);
        // A nil slot is skipped by ReleaseUnkept, which keeps the node from being freed from both
        // lists.
        list->SetItem(i, nullptr);
    }
}

namespace {
// The nodes that the instance's correctors will build again, with the parts of them that
// nothing else keeps, leave the parse's list for a list of the instance's own: they live as
// long as the instance, then go like any parse node, typed values included: built lists hold
// copies of their own.
void AdoptCorrectorNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance) {
    // The instance hands its pending nodes over; with none there is nothing to mark or move.
    const std::vector<TMemQDLBase*> nodes = instance->TakeNodesToAdopt();
    if (nodes.empty()) return;
    HandOverNewlyKept(list, instance->GetAdoptedNodes(), std::vector<TSuperXalObject*>(nodes.begin(), nodes.end()),
                      false);
}
}  // namespace

void ReleaseAdoptedNodes(TQDLDesallocList_MemQDLObj* list) {
    if (!list) return;
    // Keep marks are ignored: the holder of this list is going, so its nodes go whatever a parse
    // still running has marked.
    ReleaseUnkept(list, false);
    XalFree(list);
}

namespace {
// The trees of the templates this parse read outlive it and its load instance (the template
// table serves later files), but nothing else owns their elements and values (a template body
// holds its elements without owning them, and the same typed value may sit in several trees):
// what the templates alone keep leaves the parse's list for one list the templates share,
// released with the last of them.
void KeepPendingTemplates(TQDLDesallocList_MemQDLObj* list) {
    TQDLParseContext* context = TQDLParseContext::Current();
    // Pending templates belong to the current context. If another list is being released, they are
    // left for their own parse.
    if (!context || context->Nodes() != list) return;
    std::vector<TSuperXalObject*> pending = context->TakeKeepPending();
    if (pending.empty()) return;
    auto* own = XalNew<TQDLDesallocList_MemQDLObj>();
    // The template roots stay on the parse's list but are now marked, so ReleaseUnkept spares them
    // and clears their in-list flag. What they alone reach moves to the shared list.
    HandOverNewlyKept(list, own, pending, true);
    ShareTemplateNodes(pending, own);
}
}  // namespace

// Ends the life of a parse's nodes in a fixed order: move what templates need, move what
// correctors need, free the unmarked rest, then drop the marks. A null list is ignored, and
// without an instance the corrector step is skipped.
void FreeParseNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance) {
    if (!list) return;
    TSuperXalObjectFlaged::SetInLoadRelease(true);
    // Templates go first because they outlive the load instance. A node reached by both a template
    // and a corrector moves to the templates' list here and is no longer there for the instance to
    // take.
    KeepPendingTemplates(list);
    if (instance) AdoptCorrectorNodes(list, instance);
    ReleaseUnkept(list);
    // The marks are read by ReleaseUnkept, so they can be dropped only now; left in place, they
    // would count as kept in the next release.
    TSuperXalObjectFlaged::FreeKeepSet();
    TSuperXalObjectFlaged::SetInLoadRelease(false);
}

// Owners call this for their children. It does nothing while a list is being released or while the
// child is still on one, because the list frees it in both cases; otherwise the owner's free is
// the real one.
void FreeOwnedNode(TSuperXalObject* o) {
    if (!o || gReleasingParseList) return;
    if (auto* m = XalClassCast<TMemQDLBase>(o); m && m->IsInParseList()) return;
    XalFree(o);
}

namespace {
// The nodes still to mark in the marking walk under way, nil when none runs: a node marks its
// children by adding them here, so deep trees never deepen the call stack.
std::vector<TSuperXalObjectFlaged*>* gMarkStack = nullptr;

// Marks everything reachable from `root` with an explicit stack. Popping a node calls its
// RegisterFlaged, which marks the node and calls MarkKept for its parts, and MarkKept pushes them
// here. For a doublet, the counterpart, key and value are pushed in that order and the value is
// handled first.
void RunMarkWalk(TSuperXalObjectFlaged* root, std::vector<TSuperXalObject*>* newlyKept) {
    std::vector<TSuperXalObjectFlaged*> stack{root};
    // A walk started inside another one puts its own stack in place and restores the outer one on
    // leaving, also after an exception; otherwise gMarkStack would point to a local vector that is
    // gone.
    std::vector<TSuperXalObjectFlaged*>* const outer = std::exchange(gMarkStack, &stack);
    try {
        while (!stack.empty()) {
            TSuperXalObjectFlaged* f = stack.back();
            stack.pop_back();
            if (TSuperXalObjectFlaged::IsKept(f)) continue;  // cycles and shared parts end here
            // Recorded after the kept test, so a node appears once however many parents share it,
            // and nodes marked earlier are left out.
            if (newlyKept) newlyKept->push_back(f);
            f->RegisterFlaged();
        }
    } catch (...) {
        gMarkStack = outer;
        throw;
    }
    gMarkStack = outer;
}
}  // namespace

// Outside a walk, the whole tree is marked on return. Inside one, the object is merely queued, so
// a RegisterFlaged must not expect its children to be marked already. Objects that are not flaged
// are ignored.
void MarkKept(TSuperXalObject* o) {
    auto* f = XalClassCast<TSuperXalObjectFlaged>(o);
    if (!f) return;
    if (gMarkStack) gMarkStack->push_back(f);
    else RunMarkWalk(f, nullptr);
}

void MarkKeptCollecting(TSuperXalObject* o, std::vector<TSuperXalObject*>& newlyKept) {
    // Starts a walk of its own even inside another, so that `newlyKept` is complete when the call
    // returns.
    if (auto* f = XalClassCast<TSuperXalObjectFlaged>(o)) RunMarkWalk(f, &newlyKept);
}

void ReleaseTakenNodes(std::vector<TSuperXalObject*>& nodes) {
    // Owners among them leave each other alone, as on a parse list.
    ++gReleasingParseList;
    for (TSuperXalObject* o : nodes) {
        // As in ReleaseUnkept, a remaining hold would turn the free below into a mere decrement.
        if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetHoldCount(0);
        XalFree(o);
    }
    --gReleasingParseList;
    nodes.clear();
}

void MarkAllKept(TNewList* list) {
    for (int i = 0; i < list->GetCount(); ++i) MarkKept(list->GetItem(i));
}

void WriteNodesText(TNewList* list, TNewStringList* lines) {
    // Entries that are not nodes are left out of the text, whereas WriteNodeOrValue writes values
    // and puts NIL for the rest.
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* n = XalClassCast<TMemQDLBase>(list->GetItem(i))) n->WriteText(lines);
}

// ---- TMemQDLBase ----
void TMemQDLBase::AfterConstruction() {
    TSuperXalObjectFlaged::AfterConstruction();
    // A node created for a load skips registration at this point; RegisterForParseCleanup is
    // separate so that it can be done on its own.
    if (!IsCreatingForLoad()) RegisterForParseCleanup();
}

void TMemQDLBase::RegisterForParseCleanup() {
    // The flag follows the answer of the list: a node that was refused stays unflagged, so its
    // owner may free it.
    if (AddToParseCleanup(this)) SetInParseList(true);
}

void TMemQDLBase::XalDestroy() {
    // Each hold absorbs one free. With a count of 2, the first two calls lower it to 0 and the
    // third destroys the node.
    if (FHoldCount > 0) {
        --FHoldCount;
        return;
    }
    TSuperXalObjectFlaged::XalDestroy();
}

void TMemQDLBase::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;  // cycles end here
    TSuperXalObjectFlaged::RegisterFlaged();
    // The cached value has to live as long as the node that hands it out through GetValue.
    MarkKept(FCounterpart);
}

void TMemQDLBase::AssignToProperty(const TQDLAssignment&) {}

TSuperXalObject* TMemQDLBase::GetValue() {
    // Built on first use and cached, so later calls return the same object; a null result is not
    // remembered and is tried again.
    if (!FCounterpart) {
        TModelCounterpartScope scope;
        FCounterpart = CreateValue();
    }
    return FCounterpart;
}

TBuiltObject TMemQDLBase::BuildObject(TSuperXalObject*, TQDLLoadInstance*) { return {}; }

void TMemQDLBase::FillObject(TSuperXalObject*, TXalClassRef, const std::string&, TSuperXalObject*, TQDLLoadInstance*) {}

TMemQDLBase* TMemQDLBase::CloneForTemplate(TNewList*, TSuperXalObject*) { return nullptr; }

// ---- helpers ----
EQDLPropertyNotFound::EQDLPropertyNotFound(const std::string& objectName, const std::string& propName,
                                           const std::string& className)
    : EQDLAssignError(PropertyNotFoundMessage(objectName, propName, className)) {}

void RefuseUnknownProperty(const TSuperXalObject* target, const std::string& propName, const std::string& objectName) {
    throw EQDLPropertyNotFound(objectName, propName, target ? target->ClassName() : std::string());
}

namespace {
// The shortest text that reads back as the same value.
std::string ExtendedText(long double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

[[noreturn]] void RefuseOutOfRange(const std::string& valueText) {
    throw EQDLAssignError("la valeur [" + valueText + "] est hors limites");
}

// The published property of that name. Without one, an extra property of that name refuses
// the value `what`, and an object without either shows the message.
const TXalPropInfo* FindProp(TSuperXalObject* target, const std::string& propName, const std::string& objectName,
                             const char* what) {
    // A null result means there was no target, and the setters then return quietly. With a target,
    // the function either returns the published property or throws, with a different message when
    // an extra property has the name.
    const TXalPropInfo* p = target ? target->GetClassType()->FindProperty(propName) : nullptr;
    if (p || !target) return p;
    if (FindExtraProperty(target, propName)) throw EQDLAssignError(std::string(what) + " ne va pas dans cette propriete");
    RefuseUnknownProperty(target, propName, objectName);
    return nullptr;
}

[[noreturn]] void RefuseKind(const char* what, const TXalPropInfo* p) {
    throw EQDLAssignError(std::string(what) + " ne va pas dans une propriete de type [" + XalPropKindName(p->Kind) + "]");
}

void RequireWritable(const TXalPropInfo* p) {
    if (!p->CanWrite()) throw EQDLAssignError("la propriete est en lecture seule");
}

}  // namespace

// Moves ownership away from the load: true means the object is off its list and the caller must
// now see to its release. Objects of the database are refused, as are those the load does not
// list.
bool TakeFromLoad(TQDLLoadInstance* instance, TSuperXalObject* o) {
    if (!instance || o->IsInQDLDatabase()) return false;
    auto& loaded = instance->LoadedObjects;
    // Searched from the end: the object was most likely the last one built.
    auto it = std::find(loaded.rbegin(), loaded.rend(), o);
    if (it == loaded.rend()) return false;
    // A reverse iterator's base() is one element further on, hence the step. For A, B, C and a
    // match on B, next(it) refers to A and its base() points to B, which is erased.
    loaded.erase(std::next(it).base());
    return true;
}

void SetIntegerPropertyChecked(TSuperXalObject* target, const std::string& propName, int32_t v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName, "un entier");
    if (!p) return;
    RequireWritable(p);
    // A double represents each 32-bit integer exactly, so nothing is lost in this conversion.
    if (p->IsFloat()) SetFloatPropByName(target, propName, double(v));
    else if (p->Kind == TXalPropKind::Int64) SetInt64PropByName(target, propName, v);
    else if (p->Kind == TXalPropKind::Integer || p->Kind == TXalPropKind::Enumeration || p->Kind == TXalPropKind::Boolean ||
             p->Kind == TXalPropKind::Char)
        AssignOrdProp(target, p, v);
    else if (p->Kind == TXalPropKind::Set || p->Kind == TXalPropKind::Variant)
        SetPropValueFromVariant(target, p, TXalVariant::FromInt(v));
    else RefuseKind("un entier", p);
}

// Takes float, Int64 and Variant properties. Other ordinals are refused even for a whole number:
// 3.0 does not go into an Integer property.
void SetFloatPropertyChecked(TSuperXalObject* target, const std::string& propName, long double v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName, "un nombre a virgule");
    if (!p) return;
    RequireWritable(p);
    if (p->IsFloat()) {
        SetFloatPropByName(target, propName, double(v));
    } else if (p->Kind == TXalPropKind::Int64) {
        int64_t i = 0;
        if (ExtendedToInt64(v, i)) SetInt64PropByName(target, propName, i);
        else RefuseOutOfRange(ExtendedText(v));
    } else if (p->Kind == TXalPropKind::Variant) {
        SetPropValueFromVariant(target, p, TXalVariant::FromFloat(double(v)));
    } else {
        RefuseKind(("le nombre a virgule " + ExtendedText(v)).c_str(), p);
    }
}

// Values that fit 32 bits are passed on to SetIntegerPropertyChecked for the narrower kinds.
// 4294967297, which is 2^32 + 1, would be stored there as 1 and is refused as out of range.
void SetInt64PropertyChecked(TSuperXalObject* target, const std::string& propName, int64_t v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName, "un entier");
    if (!p) return;
    RequireWritable(p);
    if (p->IsFloat()) {
        // A double holds integers exactly up to 2^53; beyond that the stored value is the nearest
        // one, so 9007199254740993 becomes 9007199254740992.
        SetFloatPropByName(target, propName, double(v));
    } else if (p->Kind == TXalPropKind::Int64) {
        SetInt64PropByName(target, propName, v);
    } else if (p->IsOrdinal()) {
        // Narrower ordinals would keep only the low bits.
        if (v >= INT32_MIN && v <= INT32_MAX) SetIntegerPropertyChecked(target, propName, int32_t(v), objectName);
        else RefuseOutOfRange(std::to_string(v));
    } else if (p->Kind == TXalPropKind::Variant) {
        SetPropValueFromVariant(target, p, TXalVariant::FromInt(v));
    } else {
        RefuseKind("un entier", p);
    }
}

// Text is not converted: "12" is refused by an Integer property.
void SetStringPropertyChecked(TSuperXalObject* target, const std::string& propName, const std::string& v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName, "un texte");
    if (!p) return;
    RequireWritable(p);
    if (p->Kind == TXalPropKind::String) SetStrPropByName(target, propName, v);
    else if (p->Kind == TXalPropKind::Variant) SetPropValueFromVariant(target, p, TXalVariant::FromString(v));
    else RefuseKind("un texte", p);
}

// Stores an object and settles who releases it. An owning property takes the value over, from the
// load if need be. In a property that does not own it, a value built for the call passes to the
// load, and a borrowed one is simply referenced. A null value skips the class test and empties the
// property.
void StoreObjectProperty(const TQDLAssignment& a, const TXalPropInfo* p, TBuiltObject value) {
    if (!a.Target || !p) return;
    TSuperXalObject* v = value.Get();
    try {
        if (p->Kind != TXalPropKind::Object) RefuseKind(("un objet de type [" + (v ? v->ClassName() : std::string("nil")) + "]").c_str(), p);
        RequireWritable(p);
        if (v && p->ObjectClass && !v->GetClassType()->InheritsFrom(p->ObjectClass))
            throw EQDLAssignError("un objet de type [" + v->ClassName() + "] ne va pas dans une propriete de type [" +
                                  p->ObjectClass->ClassName() + "]");
    } catch (...) {
        // A refused list or map goes with everything made for it: the load must stop listing
        // those.
        if (value.IsOwned() && a.Instance) a.Instance->ForgetObjectsOf(v);
        throw;
    }
    // A borrowed object has to leave the load's list before an owning property gets it, or both
    // would free it. If the load does not list it, something else owns it already and the
    // assignment is refused.
    if (p->OwnsObject() && v && !value.IsOwned()) {
        if (!TakeFromLoad(a.Instance, v)) {
            const std::string name = TQDLDatabase::Global() ? TQDLDatabase::Global()->GetObjectName(v) : std::string();
            throw EQDLAssignError("la propriete possede son objet et [" + (name.empty() ? v->ClassName() : name) +
                                  "] appartient deja " + (name.empty() ? "a un autre" : "a la base"));
        }
        // From here on the value counts as owned, so the steps below treat taken and freshly built
        // objects alike.
        value = TBuiltObject::Owned(value.Release());
    }
    // A property that owns its value releases the list or map it held with what that owned:
    // the load must stop listing those.
    if (p->OwnsObject() && a.Instance)
        if (TSuperXalObject* old = GetObjectProp(a.Target, p->Name); old && old != v) a.Instance->ForgetObjectsOf(old);
    XalStoreObjectProp(a.Target, p, v);
    if (!value.IsOwned()) return;
    // Given up after the store and not before, so `value` still holds the object if the store
    // throws.
    value.Release();
    // What no property owns belongs to the load, released with the objects it built.
    if (!p->OwnsObject() && a.Instance) a.Instance->AddLoadedObject(v);
}

std::string AssignmentErrorMessage(const std::string& file, int32_t line, const std::string& objectName,
                                   const std::string& className, const std::string& propName, const std::string& why) {
    return "[Phase mémoire]\r" + MemoryPhasePlace(file, line) + "la propriete [" + propName +
           "] de l'objet [" + objectName + "] de type [" + className + "] n'est pas affectee : " + why;
}

void ShowAssignmentError(const TQDLAssignment& a, const std::exception& error) {
    const std::string file = a.Instance ? a.Instance->FileName : std::string();
    // This error's text already names the object, property and class, so it gets the place alone;
    // other errors give just the reason and are wrapped in the full message.
    if (dynamic_cast<const EQDLPropertyNotFound*>(&error)) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle,
                             MemoryPhasePlace(file, a.Line) + error.what());
        return;
    }
    ShowMemoryPhaseError(AssignmentErrorMessage(file, a.Line, a.ObjectName, a.Target ? a.Target->ClassName() : std::string(),
                                                a.PropName, error.what()));
}

std::string FormatFloatDot13(double x) { return FormatFloatFixedDot(x, 13); }

void WriteNodeOrValue(TSuperXalObject* o, TNewStringList* lines) {
    // Nodes are tried first, then typed values; null and anything else come out as NIL.
    if (auto* n = XalClassCast<TMemQDLBase>(o)) n->WriteText(lines);
    else if (auto* v = XalClassCast<TXALBBase>(o)) lines->Add(v->GetAsQDLText());
    else lines->Add("NIL");
}

// ---- in-memory typed values ----
// Every in-memory value joins the parse's free list; the parse node it stands for carries a
// copy of its payload.
#define XAL_MEM_VALUE_SETUP(Kind, Typed, Mem, Node, ValueField, NodeField, Conv, ...)   \
    void Mem::AfterConstruction() {                                                     \
        Typed::AfterConstruction();                                                     \
        AddToParseCleanup(this);                                                        \
    }                                                                                   \
    XAL_QDL_IF_TONODE_##Conv(TSuperXalObject* Mem::CreateParseNode() XAL_QDL_COPY_INTO(Node, NodeField, ValueField))
// One AfterConstruction per value kind, plus CreateParseNode for the kinds whose conversion column
// asks for it. The matrix and the byte packet have theirs written by hand below.
XAL_QDL_VALUE_KINDS(XAL_MEM_VALUE_SETUP)
#undef XAL_MEM_VALUE_SETUP

void TMemXALBInteger::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetIntegerPropertyChecked(t, p, FValue, o);
}

void TMemXALBInt64::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetInt64PropertyChecked(t, p, FValue, o);
}

void TMemXALBExtended::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetFloatPropertyChecked(t, p, FValue, o);
}

// An enumeration receives ordinal 1 for true and 0 for false; an Integer property refuses a
// boolean.
void SetBooleanPropertyChecked(TSuperXalObject* t, const std::string& p, bool v, const std::string& o) {
    const TXalPropInfo* info = FindProp(t, p, o, "un booleen");
    if (!info) return;
    RequireWritable(info);
    if (info->Kind == TXalPropKind::Boolean || info->Kind == TXalPropKind::Enumeration) AssignOrdProp(t, info, v ? 1 : 0);
    else if (info->Kind == TXalPropKind::Variant) SetPropValueFromVariant(t, info, TXalVariant::FromBool(v));
    else RefuseKind("un booleen", info);
}

void TMemXALBBoolean::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetBooleanPropertyChecked(t, p, FValue, o);
}

void TMemXALBString::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetStringPropertyChecked(t, p, FValue, o);
}

void TMemXALBDate::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalPropInfo* info = FindProp(t, p, o, "une date");
    if (!info) return;
    RequireWritable(info);
    // A date is a floating-point number here, so float properties alone accept it, not even a
    // Variant.
    if (info->IsFloat()) SetFloatPropByName(t, p, FValue);
    else RefuseKind("une date", info);
}

namespace {
// The extra property of that name, when it is of one of the kinds the value `what` fits;
// nil, with the message, when the object has no property of that name.
const TXalExtraPropInfo* ExtraFor(TSuperXalObject* t, const std::string& p, const std::string& o, const char* what,
                                  std::initializer_list<TXalExtraKind> kinds) {
    // The mirror image of FindProp: extra properties are what is wanted, and a published one of
    // that name gives a kind error. Null comes back for a null target alone.
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (!x) {
        if (const TXalPropInfo* published = t ? t->GetClassType()->FindProperty(p) : nullptr) RefuseKind(what, published);
        if (t) RefuseUnknownProperty(t, p, o);
        return nullptr;
    }
    for (TXalExtraKind k : kinds)
        if (x->Kind == k) return x;
    throw EQDLAssignError(std::string(what) + " ne va pas dans cette propriete");
}

// The extra property of that name receives the raw value.
void SetExtraRaw(TSuperXalObject* t, const std::string& p, const std::string& o, const void* raw, const char* what,
                 std::initializer_list<TXalExtraKind> kinds) {
    // `raw` carries neither type nor size, so the list of kinds is what ties the memory behind it
    // to the way the property is written.
    if (const TXalExtraPropInfo* x = ExtraFor(t, p, o, what, kinds)) XalWriteExtraProp(t, x, raw);
}
}  // namespace

void SetVectorPropertyChecked(TSuperXalObject* t, const std::string& p, const float v[3], const std::string& o) {
    SetExtraRaw(t, p, o, v, "un vecteur", {TXalExtraKind::Vector});
}

void TMemXALBVector::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const float v[3] = {FValue.x, FValue.y, FValue.z};
    SetVectorPropertyChecked(t, p, v, o);
}

void TMemXALBRGB::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, FValue, "une couleur", {TXalExtraKind::RGB, TXalExtraKind::RGBA});
}

void TMemXALBRGBA::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, FValue, "une couleur", {TXalExtraKind::RGB, TXalExtraKind::RGBA});
}

void TMemXALBVertex::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, FValue, "un sommet", {TXalExtraKind::Vertex});
}

void TMemXALBTripleInteger::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, FValue, "un triplet d'entiers", {TXalExtraKind::TripleInt});
}

void TMemXALBD3DRGB::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, &FColor, "une couleur", {TXalExtraKind::D3DColorNoAlpha, TXalExtraKind::D3DColor});
}

void TMemXALBD3DRGBA::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, &FColor, "une couleur", {TXalExtraKind::D3DColorNoAlpha, TXalExtraKind::D3DColor});
}

TSuperXalObject* TMemXALBMatrix4x4::CreateParseNode() { return nullptr; }
void TMemXALBMatrix4x4::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetExtraRaw(t, p, o, &FValue, "une matrice", {TXalExtraKind::Matrix});
}

TSuperXalObject* TMemBytePacket::CreateParseNode() {
    auto* n = XalNew<TQDLBytePacketNode>();
    n->Packet->AssignPacket(this);
    return n;
}
void TMemBytePacket::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x =
        ExtraFor(t, p, o, "un paquet d'octets", {TXalExtraKind::BytePacket, TXalExtraKind::BytePacketCount});
    if (!x) return;
    // The setter copies what it needs from a packet made for the call.
    TXALBBytePacket* packet = TXALBBytePacket::CreateFromData(FBytes, FSize);
    // The packet is freed on both paths, since the property does not take it over.
    try {
        SetObjectExtraProp(t, x, packet);
    } catch (...) {
        XalFree(packet);
        throw;
    }
    XalFree(packet);
}

// ---- structural nodes ----
TMemQDL::TMemQDL() : FNodeList(XalNew<TNewList>()) {}
void TMemQDL::ReleaseResources() {
    XalFreeAndNil(FNodeList);
    TMemQDLBase::ReleaseResources();
}
void TMemQDL::RegisterFlaged() {
    // Tested before the base call, which sets the mark itself; afterwards the test would be true
    // for a first visit too and the children would be missed.
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkAllKept(FNodeList);
}
void TMemQDL::WriteText(TNewStringList* lines) {
    WriteNodesText(FNodeList, lines);
}

void TMemQDLNamespace::WriteText(TNewStringList* lines) {
    std::string s = "NAMESPACE ";
    // Any other Visibility writes neither word; 1 with the name X gives "NAMESPACE PRIVATE X".
    if (Visibility == 0) s += "PUBLIC ";
    else if (Visibility == 1) s += "PRIVATE ";
    lines->Add(s + Name);
}

TMemQDLHeaderContent::TMemQDLHeaderContent() : Authors(XalNew<TNewStringList>()) {}
void TMemQDLHeaderContent::ReleaseResources() {
    XalFreeAndNil(Authors);
    TMemQDLBase::ReleaseResources();
}

void TMemQDLHeaderContent::WriteText(TNewStringList* lines) {
    int y, mo, d, h, mi, s;
    DecodeQDLDate(Date, y, mo, d, h, mi, s);
    lines->Add("HEADER");
    // The order is day, month, year, then the time, while DecodeQDLDate fills the year first.
    // Numbers are not padded.
    lines->Add("\tDATE = DATE[" + std::to_string(d) + ", " + std::to_string(mo) + ", " + std::to_string(y) + ", " +
               std::to_string(h) + ", " + std::to_string(mi) + ", " + std::to_string(s) + "]");
    lines->Add("\tVERSION = " + FormatFloatDot13(Version));
    lines->Add("\tCOMMENTAIRE = " + QuoteStr(Comment));
    std::string a = "\tAUTEURS = STRINGLIST[";
    // The separator comes before every author but the first; with no authors the line reads
    // STRINGLIST[].
    for (int i = 0; i < Authors->GetCount(); ++i) a += (i ? ", " : "") + QuoteStr(Authors->GetString(i));
    lines->Add(a + "]");
    lines->Add("END");
    lines->Add("");
}

void TMemQDLDoublet::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Key);
    MarkKept(Value);
}
void TMemQDLDoublet::WriteText(TNewStringList* lines) {
    lines->Add("(");
    WriteNodeOrValue(Key, lines);
    lines->Add(",");
    WriteNodeOrValue(Value, lines);
    lines->Add(")");
}

TSuperXalObject* TMemQDLNil::CreateValue() { return XalNew<TQDLNilNode>(); }
void TMemQDLNil::AssignToProperty(const TQDLAssignment& a) {
    const TXalPropInfo* p = FindProp(a.Target, a.PropName, a.ObjectName, "NIL");
    if (!p) return;
    if (p->Kind != TXalPropKind::Object) RefuseKind("NIL", p);
    // An empty value stores null, with the same bookkeeping for a list or map the property owned
    // before.
    StoreObjectProperty(a, p, {});
}
void TMemQDLNil::WriteText(TNewStringList* lines) { lines->Add("NIL"); }
TMemQDLBase* TMemQDLNil::CloneForTemplate(TNewList*, TSuperXalObject*) { return XalNew<TMemQDLNil>(); }

// ---- registry ----
const std::vector<TXalClassRef>& QDLModelClassList() {
    // Built on the first call, so the class references are asked for when needed and not during
    // static initialisation.
    static const std::vector<TXalClassRef> list = {
        TMemQDLBase::StaticClass(),
#define XAL_MEM_VALUE_ENTRY(Kind, Typed, Mem, ...) Mem::StaticClass(),
        XAL_QDL_VALUE_KINDS(XAL_MEM_VALUE_ENTRY)
#undef XAL_MEM_VALUE_ENTRY
        TMemQDLObject::StaticClass(), TMemQDLObjectContent::StaticClass(), TMemQDLElement::StaticClass(),
        TMemQDLName::StaticClass(), TMemAnyList::StaticClass(), TMemStringList::StaticClass(),
        TMemIntegerList::StaticClass(), TMemSingleList::StaticClass(), TMemQDLBinaryOperation::StaticClass(),
        TMemQDLObjectWithPrototype::StaticClass(), TXalQDLDynamic::StaticClass(),
        TXalQDLDynamicInteger::StaticClass(), TXalQDLDynamicExtended::StaticClass(),
        TXalQDLDynamicString::StaticClass(), TXalQDLDynamicObject::StaticClass(),
        TMemQDLTemplate::StaticClass(), TMemQDLTemplateWithPrototype::StaticClass(),
        TMemQDLTemplateWithTemplate::StaticClass(), TMemQDLObjectWithTemplate::StaticClass(),
        TMemDoubletList::StaticClass(), TMemQDLElementFatherLink::StaticClass(),
        TMemQDLGroupPrototype::StaticClass(), TMemQDLInheritedObject::StaticClass(), TMemQDLNil::StaticClass(),
    };
    return list;
}

void RegisterQDLModelClasses() { RegisterClassArray(QDLModelClassList()); }

// ---- objects released before the parse that keeps them ends ----
void DiscardKeepAfterParse() {
    // The pending roots are taken and thrown away, so those templates get no special treatment
    // when the parse's nodes are released.
    if (gCurrentContext) gCurrentContext->TakeKeepPending();
}

void DropKeepAfterParse(TSuperXalObject* o) {
    // The template may belong to a parse that a nested one interrupted.
    for (TQDLParseContext* c = gCurrentContext; c; c = c->Outer())
        if (c->DropKeep(o)) return;
}

// While an adoption is open, Add takes nodes even though no parse is running. The context is
// remembered because a nested parse may change the current one before the destructor closes the
// adoption.
TAdoptIntoParseCleanup::TAdoptIntoParseCleanup() : FContext(gCurrentContext) {
    if (FContext) FContext->EnterAdoption();
}
TAdoptIntoParseCleanup::~TAdoptIntoParseCleanup() {
    if (FContext) FContext->LeaveAdoption();
}
