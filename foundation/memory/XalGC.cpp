/*
 * Delays the freeing of released objects by passing them through a ring of slots. AddEntry files
 * an object ahead of the cursor, or in a side list while a transaction is open; RunXalGCTask moves
 * the cursor and frees the slot it reaches. Two collectors share this code: DeferRootObject feeds
 * the one for root objects, XalDeferToXalGC the other. The mode must be selected before
 * CreateXalGCSingletons, since a collector decides on its ring as it is built.
 */
#include "foundation/memory/XalGC.h"

#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/Dialog.h"
#include "foundation/text/TextCase.h"

XAL_IMPLEMENT_CLASS(TXalAnneauListPointer_ForGC)
XAL_IMPLEMENT_CLASS(TXalGCCommun)
XAL_IMPLEMENT_CLASS(TXalGC_SuperXalObject)
XAL_IMPLEMENT_CLASS(TXalGC)
XAL_IMPLEMENT_CLASS(TXalGCTransactor)

const char* const kXalGCModeNoRing = "NoGC";
const char* const kXalGCModeImmediate = "GCImmediate";

namespace {
TXalGC* gXalGC = nullptr;
TXalGC_SuperXalObject* gXalGCRoot = nullptr;
TXalGCTransactor* gTransactor = nullptr;

// The root's deferred-release hooks.
bool ImmediateFreeQuery() { return XalGCModes().ImmediateFree; }
void DeferRootObject(TSuperXalObject* o) {
    // A collector released by its own protocol must not file itself.
    if (gXalGCRoot && gXalGCRoot != o) gXalGCRoot->Add(o);
    else o->Free();
}

// Runs FreeCurrent under the collector task's guard.
void GuardedFreeCurrent(TXalGCCommun* gc, const char* name) {
    if (!gc) return;
    try {
        gc->FreeCurrent();
    } catch (...) {
        std::string message = std::string("Erreur dans ") + name + ".FreeObject sur la classe: ";
        // FreeList leaves the class here when a destruction raises. The rest of that slot normally
        // waits a full lap of 203 runs for its next attempt.
        if (gc->FailedClass()) message += gc->FailedClass()->ClassName();
        platform::ShowMessage(message);
    }
}
}  // namespace

TXalGCModes& XalGCModes() {
    static TXalGCModes modes;
    return modes;
}

void SelectXalGCMode(std::string_view word) {
    TXalGCModes& m = XalGCModes();
    if (XalSameTextAZ(word, kXalGCModeNoRing)) {
        m.NoRing = true;
        m.ImmediateFree = true;
    } else if (XalSameTextAZ(word, kXalGCModeImmediate)) {
        m.NoRing = false;
        m.ImmediateFree = true;
    } else {
        m.NoRing = false;
        m.ImmediateFree = false;
    }
}

// The words only switch things on, so repeated calls add up. SelectXalGCMode has to run first:
// ImmediateFree starts out true, and "gclite" is ignored while it is.
void ApplyModeDesalloc(std::string_view value) {
    TXalGCModes& m = XalGCModes();
    if (XalSameTextAZ(value, "GCAfterLoading")) m.CollectAfterLoading = true;
    if (XalSameTextAZ(value, "nevercleangc")) m.NeverFree = true;
    if (XalSameTextAZ(value, "gclite") && !m.ImmediateFree) m.TransactionsOnLoad = true;
}

std::string SetCollectorSwitches(bool transactionsOnLoad, bool neverFree, bool collectAfterLoading) {
    TXalGCModes& m = XalGCModes();
    m.TransactionsOnLoad = transactionsOnLoad && !m.ImmediateFree;
    m.NeverFree = neverFree;
    m.CollectAfterLoading = collectAfterLoading;
    return DescribeXalGCModes();
}

std::string DescribeXalGCModes() {
    const TXalGCModes& m = XalGCModes();
    std::string text = "XalGC: ";
    text += m.NoRing ? "no ring, free at once" : m.ImmediateFree ? "rings, free at once" : "deferred release";
    if (m.TransactionsOnLoad) text += ", transactions on load";
    if (m.NeverFree) text += ", never free";
    if (m.CollectAfterLoading) text += ", collect after loading";
    return text;
}

void RequestXalGCFlush() { XalGCModes().FlushRequested = true; }

TSuperNewList* TXalAnneauListPointer_ForGC::CreateSlotList() {
    return XalNew<TNewListNoMemCount>(TXalGCCommun::kSlotCapacity);
}

// ---- TXalGCCommun ----
namespace {
// The cast must name the pointer type that AddEntry stored; for an object with several bases
// another type could give a wrong address.
IIXalUnknown* ItemAt(TSuperNewList* list, int i) { return static_cast<IIXalUnknown*>(list->GetItem(i)); }
}  // namespace

void TXalGCCommun::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!XalGCModes().NoRing) FRing = XalNew<TXalAnneauListPointer_ForGC>(kRingSize);
}

void TXalGCCommun::ReleaseResources() {
    if (FRing) {
        for (int i = 0; i < FRing->GetSize(); ++i) {
            int unused = 0;
            FreeList(FRing->GetSlotList(i), unused);
        }
        XalFreeAndNil(FRing);
    }
    if (FPending) {
        int unused = 0;
        FreeList(FPending, unused);
        XalFreeAndNil(FPending);
    }
    FCount = FRingCount = FPendingCount = 0;
    TSuperXalObject::ReleaseResources();
}

int TXalGCCommun::SlotCount(int slot) const { return FRing ? FRing->GetSlotList(slot)->GetCount() : 0; }

void TXalGCCommun::AddEntry(IIXalUnknown* o) {
    if (!o) return;
    if (FTransactionDepth > 0) {
        FPending->Add(static_cast<void*>(o));
        ++FPendingCount;
    } else if (FRing) {
        // With the cursor at 10 the object goes to slot (10 + 200) mod 203 = 7, reached after 200
        // calls of Next. The delay is shorter than the ring, so an object is not filed in the slot
        // being freed.
        FRing->GetRelativeList(kDelay)->Add(static_cast<void*>(o));
        ++FRingCount;
    } else {
        // No ring to wait in (no-ring mode always frees at once anyway).
        FreeObject(o);
        return;
    }
    ++FCount;
}

void TXalGCCommun::Next() {
    if (FRing) FRing->Next();
}

// Each object leaves the list before it is freed: a destruction that raises then leaves only
// objects not yet freed behind, and the slot can come round again without a double free.
void TXalGCCommun::FreeList(TSuperNewList* list, int& sideCount) {
    int i = 0;
    try {
        // The count is read again each time: a destructor may file objects in this very list.
        for (; i < list->GetCount(); ++i) {
            IIXalUnknown* o = ItemAt(list, i);
            list->Put(i, nullptr);
            --FCount;
            --sideCount;
            // Noted before the free, because afterwards the object can no longer be asked for its
            // class.
            FFailedClass = o->GetClassType();
            FreeObject(o);
        }
    } catch (...) {
        // Drops the entries already cleared, the failing one included: a failure at index 2 of 5
        // deletes three, and the last two move to the front for the next attempt.
        for (int k = 0; k <= i; ++k) list->Delete(0);
        throw;
    }
    FFailedClass = nullptr;
    list->ResetCount();
}

void TXalGCCommun::FreeCurrent() {
    if (!FRing) return;
    TSuperNewList* slot = FRing->GetCurrentList();
    if (XalGCModes().NeverFree) {
        slot->ResetCount();
        return;
    }
    FFreedLastStep = slot->GetCount();
    FreeList(slot, FRingCount);
}

// Steps forward only and relies on the ring wrapping round; a slot number outside the ring would
// keep it looping forever.
void TXalGCCommun::MoveTo(int slot) {
    while (FRing->GetIndex() != slot) FRing->Next();
}

// Objects filed by destructors during the sweep land 200 slots on: from slot 0 that is slot 200,
// still to be visited, but from slot 5 it is slot 2, already passed, so they go on waiting. The
// cursor is put back on a failure too, so that slots not yet freed keep their remaining delay.
void TXalGCCommun::FreeAllSlots() {
    if (!FRing) return;
    const int saved = FRing->GetIndex();
    try {
        MoveTo(0);
        for (int i = 0; i < FRing->GetSize(); ++i) {
            FreeCurrent();
            FRing->Next();
        }
    } catch (...) {
        MoveTo(saved);
        throw;
    }
    MoveTo(saved);
}

void TXalGCCommun::BeginTransaction() {
    ++FTransactionDepth;
    if (!FPending) FPending = XalNew<TNewListNoMemCount>(kSlotCapacity);
}

void TXalGCCommun::EndTransaction() {
    if (FTransactionDepth <= 0) return;  // an end without a beginning changes nothing
    // With two nested transactions the depth goes from 2 to 1 without effect, then to 0 and
    // flushes. It is already 0 during the flush, so objects filed by destructors go to the ring,
    // not to the list being emptied.
    if (--FTransactionDepth == 0) FlushPending();
}

void TXalGCCommun::FlushPending() {
    if (!FPending) return;
    if (XalGCModes().NeverFree) {
        FPending->ResetCount();
        return;
    }
    FreeList(FPending, FPendingCount);
}

// ---- TXalGCTransactor ----
void TXalGCTransactor::RegisterVarGlobal() { gTransactor = this; }
void TXalGCTransactor::ReleaseResources() {
    if (gTransactor == this) gTransactor = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

// TransactionsOnLoad must not change between a begin and its end: both test it, and a skipped end
// would leave the depth above zero.
void TXalGCTransactor::BeginTransaction() {
    if (!XalGCModes().TransactionsOnLoad) return;
    if (gXalGC) gXalGC->BeginTransaction();
    if (gXalGCRoot) gXalGCRoot->BeginTransaction();
}

void TXalGCTransactor::EndTransaction() {
    if (!XalGCModes().TransactionsOnLoad) return;
    if (gXalGC) gXalGC->EndTransaction();
    if (gXalGCRoot) gXalGCRoot->EndTransaction();
}

// ---- singletons ----
TXalGC* XalGCInstance() { return gXalGC; }
TXalGC_SuperXalObject* XalGC_SuperXalObjectInstance() { return gXalGCRoot; }
TXalGCTransactor* XalGCTransactorInstance() { return gTransactor; }

void CreateXalGCSingletons() {
    if (!gTransactor) XalNew<TXalGCTransactor>();
    if (!gXalGC) gXalGC = XalNew<TXalGC>();
    if (!gXalGCRoot) gXalGCRoot = XalNew<TXalGC_SuperXalObject>();
    XalGC_ForKillObjectInstance();
    SetDeferredReleaseHooks(&ImmediateFreeQuery, &DeferRootObject);
    SetMemoryStreamDeferredReleaseHook(&XalDeferToXalGC);
}

void ReleaseXalGCSingletons() {
    SetDeferredReleaseHooks(nullptr, nullptr);
    SetMemoryStreamDeferredReleaseHook(nullptr);
    // Killed objects still waiting are released first: their shells may go to the collectors.
    XalFree(SetXalGC_ForKillObjectInstance(nullptr));
    TXalGC* gc = gXalGC;
    TXalGC_SuperXalObject* root = gXalGCRoot;
    // Cleared before the collectors are freed, so that an object released by a destructor
    // meanwhile is freed at once instead of being filed in a ring that is being emptied.
    gXalGC = nullptr;
    gXalGCRoot = nullptr;
    XalFree(gc);
    XalFree(root);
    XalFree(gTransactor);
}

void XalDeferToXalGC(IIXalUnknown* o) {
    if (!o) return;
    if (gXalGC) gXalGC->Add(o);
    else o->Free();
}

// ---- the per-turn drive ----
bool XalGCTaskWanted() { return !XalGCModes().NoRing; }

void RunXalGCTask() {
    if (gXalGC) gXalGC->Next();
    // Both cursors move before either slot is freed, so a root object filed while TXalGC frees its
    // slot still waits the full 200 runs.
    if (gXalGCRoot) gXalGCRoot->Next();
    GuardedFreeCurrent(gXalGC, "XalGC");
    GuardedFreeCurrent(gXalGCRoot, "XalGC_SuperXalObject");
}

// Has no guard of its own, unlike RunXalGCTask: a failed release reaches the caller.
void StepXalGCForKillObject() { XalGC_ForKillObjectInstance()->Step(); }

void FlushXalGCIfRequested() {
    TXalGCModes& m = XalGCModes();
    if (!m.FlushRequested) return;
    // Cleared before the freeing, so a failure does not repeat the flush at every step, and a
    // request made during the flush is kept for the next one.
    m.FlushRequested = false;
    if (gXalGC) gXalGC->FreeAllSlots();
}
