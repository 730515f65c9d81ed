/*
 * Gives a fixed array of slots a position that wraps round, for pointers, owned lists and floats.
 * The pointer ring caches the current slot's value in FCurrent, which Next, Reset and SetSlot keep
 * in step with FIndex. The list ring fills its slots after construction, mirrors the current one
 * in FCurrentList and frees the lists on release.
 */
#include "foundation/containers/XalAnneau.h"

XAL_IMPLEMENT_CLASS(TXalAnneau)
XAL_IMPLEMENT_CLASS(TXalAnneauListPointer)
XAL_IMPLEMENT_CLASS(TXalAnneauSingle)

namespace {
// A ring has at least one slot, so the position is always a slot.
int RingSize(int n) { return n < 1 ? 1 : n; }
// In C++ the remainder of a negative number is negative, so size is added. With size 4, position 1
// and k = -3, i is -2, the remainder -2 and the slot 2. Callers add in 64 bits, so a large k
// cannot overflow.
int Wrap(int64_t i, int size) {
    int64_t m = i % size;
    return int(m < 0 ? m + size : m);
}
}  // namespace

// ---- TXalAnneau ----

TXalAnneau::TXalAnneau(int n) : FSize(RingSize(n)), FSlots(new void*[size_t(RingSize(n))]()) {}

TXalAnneau::~TXalAnneau() { delete[] FSlots; }

int64_t TXalAnneau::GetMemorySize() const { return TSuperXalObject::GetMemorySize() + int64_t(sizeof(void*)) * FSize; }

void TXalAnneau::Next() {
    if (++FIndex >= FSize) FIndex = 0;
    FCurrent = FSlots[FIndex];
}

void TXalAnneau::Reset(bool startBeforeFirst) {
    FIndex = FSize - 1;
    FCurrent = FSlots[FIndex];
    if (!startBeforeFirst) Next();
}

void TXalAnneau::SetSlot(int i, void* item) {
    FSlots[i] = item;
    if (i == FIndex) FCurrent = item;
}

int TXalAnneau::RelativeIndex(int k) const { return Wrap(int64_t(FIndex) + k, FSize); }

// ---- TXalAnneauListPointer ----

TXalAnneauListPointer::~TXalAnneauListPointer() { FreeSlotLists(); }

void TXalAnneauListPointer::AfterConstruction() {
    TXalAnneau::AfterConstruction();
    for (int i = 0; i < FSize; ++i) FSlots[i] = CreateSlotList();
    Reset(StartsBeforeFirst());
    // Reset calls Next only for a ring that starts on slot 0, so the typed pointer is set here for
    // the other case too.
    FCurrentList = static_cast<TSuperNewList*>(FCurrent);
}

TSuperNewList* TXalAnneauListPointer::CreateSlotList() { return XalNew<TSuperNewList>(64); }

void TXalAnneauListPointer::Next() {
    TXalAnneau::Next();
    FCurrentList = static_cast<TSuperNewList*>(FCurrent);
}

void TXalAnneauListPointer::FreeSlotLists() {
    for (int i = 0; i < FSize; ++i) {
        XalFree(static_cast<TSuperNewList*>(FSlots[i]));
        // ReleaseResources and the destructor both come here, so a second pass must find nil and
        // not a freed list.
        FSlots[i] = nullptr;
    }
    FCurrent = nullptr;
    FCurrentList = nullptr;
}

void TXalAnneauListPointer::ReleaseResources() {
    FreeSlotLists();
    TXalAnneau::ReleaseResources();
}

// ---- TXalAnneauSingle ----

TXalAnneauSingle::TXalAnneauSingle(int n) : FSize(RingSize(n)), FSlots(new float[size_t(RingSize(n))]()) {}

TXalAnneauSingle::~TXalAnneauSingle() { delete[] FSlots; }

int64_t TXalAnneauSingle::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(sizeof(float)) * FSize;
}

void TXalAnneauSingle::Next() {
    if (++FIndex >= FSize) FIndex = 0;
}

float TXalAnneauSingle::GetRelative(int k) const { return FSlots[Wrap(int64_t(FIndex) + k, FSize)]; }
