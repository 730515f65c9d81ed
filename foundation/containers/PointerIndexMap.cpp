#include "foundation/containers/PointerIndexMap.h"

#include <bit>

namespace {
constexpr size_t kMinSlots = 16;

unsigned ShiftFor(size_t slots) { return unsigned(64 - std::countr_zero(slots)); }
}  // namespace

template <class V> TPointerKeyMap<V>::TPointerKeyMap(size_t expected) {
    size_t slots = kMinSlots;
    while (slots < expected * 2) slots *= 2;
    FSlots.resize(slots);
    FShift = ShiftFor(slots);
}

template <class V> bool TPointerKeyMap<V>::Find(const void* key, V& value) const {
    if (!key) return false;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const TSlot& s = FSlots[i];
        if (s.Key == key) {
            value = s.Value;
            return true;
        }
        if (!s.Key) return false;
    }
}

template <class V> void TPointerKeyMap<V>::Set(const void* key, V value) { Replace(key, value); }

template <class V> V TPointerKeyMap<V>::Replace(const void* key, V value) {
    if (!key) return V{};
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        TSlot& s = FSlots[i];
        if (s.Key == key) {
            const V old = s.Value;
            s.Value = value;
            return old;
        }
        if (!s.Key) {
            s.Key = key;
            s.Value = value;
            ++FCount;
            return V{};
        }
    }
}

template <class V> bool TPointerKeyMap<V>::Erase(const void* key) {
    V value;
    return Take(key, value);
}

template <class V> bool TPointerKeyMap<V>::Take(const void* key, V& value) {
    if (!key) return false;
    const size_t mask = FSlots.size() - 1;
    size_t i = Home(key);
    while (FSlots[i].Key != key) {
        if (!FSlots[i].Key) return false;
        i = (i + 1) & mask;
    }
    value = FSlots[i].Value;
    // Moves back every later slot of the run that may sit at the hole, so that no probe
    // meets an empty slot before its key.
    for (size_t j = (i + 1) & mask; FSlots[j].Key; j = (j + 1) & mask) {
        const size_t home = Home(FSlots[j].Key);
        // The slot may move to i when i lies cyclically in [home, j).
        const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            FSlots[i] = FSlots[j];
            i = j;
        }
    }
    FSlots[i] = TSlot{};
    --FCount;
    return true;
}

template <class V> void TPointerKeyMap<V>::Clear() {
    for (TSlot& s : FSlots) s = TSlot{};
    FCount = 0;
}

template <class V> void TPointerKeyMap<V>::Grow() {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.resize(old.size() * 2);
    FShift = ShiftFor(FSlots.size());
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old) {
        if (!s.Key) continue;
        size_t i = Home(s.Key);
        while (FSlots[i].Key) i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

template class TPointerKeyMap<int32_t>;
template class TPointerKeyMap<void*>;
