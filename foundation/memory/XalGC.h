#pragma once
// Deferred release. Released objects give up their resources at once; in deferred mode their
// shells wait in a ring of 203 slots and are freed 200 collector runs later, so late accesses
// in the same or the next turns read valid memory and the freeing is spread over the turns.
// Inside a memory transaction released objects wait in a side list instead and are freed in
// one go when the outermost transaction ends.
//
// TXalGC_SuperXalObject takes root objects (it is the root's deferred-release handler);
// TXalGC takes other IIXalUnknown objects (memory streams, bitmaps).
//
// The application drives the collectors each turn through RunXalGCTask, StepXalGCForKillObject
// and FlushXalGCIfRequested (below).

#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"
#include "foundation/containers/XalAnneau.h"

class TSuperNewList;

// ---- collector modes (process-wide) ----
struct TXalGCModes {
    // XalFree destroys at once instead of deferring.
    bool ImmediateFree = true;
    // The collectors have no ring and no collector task runs; always comes with ImmediateFree.
    bool NoRing = true;
    // TXalGCTransactor opens real transactions around file loads ("gclite").
    bool TransactionsOnLoad = false;
    // FreeCurrent and FlushPending forget their objects without destroying them ("nevercleangc").
    bool NeverFree = false;
    // Read by the task controller after loading ("GCAfterLoading").
    bool CollectAfterLoading = false;
    // Set by a developer command: the next step frees every slot of TXalGC.
    bool FlushRequested = false;
};
TXalGCModes& XalGCModes();

// The words of the start-up switch that selects the collector mode. The first (also taken when
// the switch is absent) means nothing is deferred and no collector runs; the second keeps the
// rings and the task but still frees at once; any other word selects deferred release.
extern const char* const kXalGCModeNoRing;     // "NoGC"
extern const char* const kXalGCModeImmediate;  // "GCImmediate"
// Applies the start-up switch value (compared without regard to the case of a to z).
void SelectXalGCMode(std::string_view word);
// Applies the value of the -ModeDesalloc option.
void ApplyModeDesalloc(std::string_view value);
// Takes the three collector switches the -ModeDesalloc option set in the flags object;
// transactions on load stay off while the collectors free at once. Returns the line that the
// start-up log shows for the resulting mode.
std::string SetCollectorSwitches(bool transactionsOnLoad, bool neverFree, bool collectAfterLoading);
// The collectors' mode in words: the start-up mode and each switch that is on.
std::string DescribeXalGCModes();
// Asks the next step of the task controller to free every slot of TXalGC (a developer command,
// and the end of a map load when collecting after loading).
void RequestXalGCFlush();

// ---- the collectors ----
// The collectors' ring: slot lists that do not report their memory. The items are the waiting
// objects as IIXalUnknown pointers, filed and read through the raw item interface only.
class TXalAnneauListPointer_ForGC : public TXalAnneauListPointer {
    XAL_CLASS(TXalAnneauListPointer_ForGC, TXalAnneauListPointer)
public:
    using TXalAnneauListPointer::TXalAnneauListPointer;
    TSuperNewList* CreateSlotList() override;
};

class TXalGCCommun : public TSuperXalObject {
    XAL_CLASS(TXalGCCommun, TSuperXalObject)
public:
    static constexpr int kRingSize = 203;
    static constexpr int kDelay = 200;
    static constexpr int kSlotCapacity = 64;

    // Makes the ring unless no-ring mode is on.
    void AfterConstruction() override;
    // Frees whatever still waits (the collectors live for the whole run; this serves tear-down).
    void ReleaseResources() override;

    // Destroys one waiting object; empty in the base.
    virtual void FreeObject(IIXalUnknown* o) { (void)o; }

    // Moves the cursor to the next slot.
    void Next();
    // Frees the objects of the current slot in order and empties it.
    void FreeCurrent();
    // Frees every slot from slot 0 upwards; the cursor ends where it was.
    void FreeAllSlots();
    void BeginTransaction();
    // The end of the outermost transaction frees the pending objects.
    void EndTransaction();
    void FlushPending();

    bool HasRing() const { return FRing != nullptr; }
    TXalAnneauListPointer_ForGC* Ring() const { return FRing; }
    int CurrentSlot() const { return FRing ? FRing->GetIndex() : 0; }
    int SlotCount(int slot) const;
    int Count() const { return FCount; }
    int PendingCount() const { return FPendingCount; }
    int RingCount() const { return FRingCount; }
    int FreedLastStep() const { return FFreedLastStep; }
    int TransactionDepth() const { return FTransactionDepth; }
    // The class of the object whose destruction raised last (nil when none did).
    TXalClassRef FailedClass() const { return FFailedClass; }

protected:
    void AddEntry(IIXalUnknown* o);

private:
    void FreeList(TSuperNewList* list, int& sideCount);
    void MoveTo(int slot);

    TXalAnneauListPointer_ForGC* FRing = nullptr;
    int FTransactionDepth = 0;
    TSuperNewList* FPending = nullptr;
    int FCount = 0;
    int FPendingCount = 0;
    int FRingCount = 0;
    int FFreedLastStep = 0;
    TXalClassRef FFailedClass = nullptr;
};

// Root objects whose resources were released by XalDestroy.
class TXalGC_SuperXalObject : public TXalGCCommun {
    XAL_CLASS(TXalGC_SuperXalObject, TXalGCCommun)
public:
    void Add(TSuperXalObject* o) { AddEntry(o); }
    void FreeObject(IIXalUnknown* o) override { o->Free(); }
};

// Other objects of the program's interfaces (memory streams, bitmaps).
class TXalGC : public TXalGCCommun {
    XAL_CLASS(TXalGC, TXalGCCommun)
public:
    void Add(IIXalUnknown* o) { AddEntry(o); }
    void FreeObject(IIXalUnknown* o) override { o->Free(); }
};

// Opens and closes memory transactions on both collectors while transactions on load are on.
class TXalGCTransactor : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalGCTransactor, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    void BeginTransaction();
    void EndTransaction();
};

// The one instance of each (nil until CreateXalGCSingletons).
TXalGC* XalGCInstance();
TXalGC_SuperXalObject* XalGC_SuperXalObjectInstance();
TXalGCTransactor* XalGCTransactorInstance();

// Creates the transactor, both collectors and the deferred-kill collector when absent, and
// installs the deferred-release hooks of root objects and memory streams. Run once at start-up, after the mode selection.
void CreateXalGCSingletons();
// Uninstalls the hooks and releases the collectors with whatever still waits (tear-down, tests).
void ReleaseXalGCSingletons();

// The deferred path of objects that are not root objects (memory streams, bitmaps), for their
// own release protocol: hands `o`, whose resources are released, to TXalGC, or frees it at once
// when TXalGC does not exist.
void XalDeferToXalGC(IIXalUnknown* o);

// ---- the per-turn drive ----
// True when the application should create the collector task (not in no-ring mode).
bool XalGCTaskWanted();
// One run of the collector task: advances both rings, then frees the current slot of TXalGC and
// of TXalGC_SuperXalObject, each under its own guard that shows a failed destruction in a message
// box ("Erreur dans XalGC.FreeObject sur la classe: " and the class name) and goes on.
void RunXalGCTask();
// The per-turn action of the deferred-kill collector.
void StepXalGCForKillObject();
// Run at the start of every step of the task controller.
void FlushXalGCIfRequested();
