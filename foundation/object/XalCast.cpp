#include "foundation/object/XalCast.h"

void TXalCastTable::Store(const void* vtable, const std::type_info* target, ptrdiff_t offset) {
    std::lock_guard<std::mutex> lock(FWriting);
    size_t i = Home(vtable, target);
    for (size_t n = 0; n < kSlots; ++n, i = (i + 1) & (kSlots - 1)) {
        TSlot& s = FSlots[i];
        const void* v = s.VTable.load(std::memory_order_relaxed);
        if (v == vtable && s.Target == target) return;  // another thread kept it meanwhile
        if (v) continue;
        // The first free slot of the probe: readers stop there, so it must be the one filled.
        s.Target = target;
        s.Offset = offset;
        s.VTable.store(vtable, std::memory_order_release);
        return;
    }
}

size_t TXalCastTable::Count() const {
    size_t n = 0;
    for (const TSlot& s : FSlots) n += s.VTable.load(std::memory_order_acquire) != nullptr;
    return n;
}
