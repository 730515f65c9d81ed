/*
 * Maps addresses to values in a flat slot array whose size is a power of two, so that masking with
 * FMask wraps a probe round the end. Find, Replace and Take start at the key's home slot and step
 * forward until they meet the key or an empty slot; Set and Erase are thin calls onto Replace and
 * Take. Replace grows the table so that at most half the slots are used, which leaves an empty
 * slot to end each probe.
 */
#include "foundation/containers/PointerIndexMap.h"

namespace {
constexpr size_t kMinSlots = 16;
}  // namespace

template <class V> TPointerKeyMap<V>::TPointerKeyMap(size_t expected) {
    // Doubling from 16 keeps a power of two: 10 expected keys give 32 slots.
    size_t slots = kMinSlots;
    while (slots < expected * 2) slots *= 2;
    FSlots.resize(slots);
    FMask = slots - 1;
}

template <class V> bool TPointerKeyMap<V>::Find(const void* key, V& value) const {
    if (!key) return false;
    for (size_t i = Home(key);; i = (i + 1) & FMask) {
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
    // With 16 slots the eighth key still fits and the ninth doubles the table. The test comes
    // before the probe, so replacing a value can grow it too.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & FMask) {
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
    size_t i = Home(key);
    while (FSlots[i].Key != key) {
        if (!FSlots[i].Key) return false;
        i = (i + 1) & FMask;
    }
    value = FSlots[i].Value;
    // Moves back every later slot of the run that may sit at the hole, so that no probe
    // meets an empty slot before its key.
    for (size_t j = (i + 1) & FMask; FSlots[j].Key; j = (j + 1) & FMask) {
        // With the hole at 15 and j at 1, a key whose home is 15 moves into the hole, while one
        // whose home is 0 stays, since its probe starts past the hole.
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

template <class V> void TPointerKeyMap<V>::Grow() { Rehash(FSlots.size() * 2); }

template <class V> void TPointerKeyMap<V>::Reserve(size_t more) {
    size_t slots = FSlots.size();
    while ((FCount + more) * 2 > slots) slots *= 2;
    if (slots != FSlots.size()) Rehash(slots);
}

template <class V> void TPointerKeyMap<V>::Rehash(size_t slots) {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.resize(slots);
    FMask = FSlots.size() - 1;
    for (const TSlot& s : old) {
        if (!s.Key) continue;
        // The old table's keys are distinct, so the first empty slot will do without comparing.
        size_t i = Home(s.Key);
        while (FSlots[i].Key) i = (i + 1) & FMask;
        FSlots[i] = s;
    }
}

template class TPointerKeyMap<int32_t>;
template class TPointerKeyMap<void*>;
