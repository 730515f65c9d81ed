#pragma once
// Addresses to values (32-bit indexes, or addresses) in one open-addressed table (linear
// probing, removal by shifting back, so no tombstones): a look-up hashes the address itself,
// never a text made from it, and the table doubles before it is half full. For indexes that
// only answer look-ups; the order of the slots means nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

template <class V> class TPointerKeyMap {
public:
    explicit TPointerKeyMap(size_t expected = 0);

    // The value of `key`; false when absent.
    bool Find(const void* key, V& value) const;
    bool Contains(const void* key) const {
        V v;
        return Find(key, v);
    }
    // Adds the key, or replaces its value. A nil key is refused (it marks empty slots).
    void Set(const void* key, V value);
    // Set in one probe, answering the value replaced (a value-initialised V when the key was
    // absent).
    V Replace(const void* key, V value);
    // True when the key was present.
    bool Erase(const void* key);
    // Erase in one probe, giving the value the key had; false (value untouched) when absent.
    bool Take(const void* key, V& value);
    // Room for `more` keys beyond those held, made in one rehash.
    void Reserve(size_t more);
    // Asks the processor for the key's home slot, which a Set or Replace soon will write.
    void Prefetch(const void* key) const {
        if (!FSlots.empty()) __builtin_prefetch(&FSlots[Home(key)], 1);
    }
    size_t Size() const { return FCount; }
    size_t Capacity() const { return FSlots.size(); }
    void Clear();

private:
    struct TSlot {
        const void* Key = nullptr;
        V Value{};
    };
    size_t Home(const void* key) const {
        // The keys of one 4 KB span of addresses take neighbouring slots in address order
        // (objects are at least 16-byte aligned), each span from a hashed start: objects
        // registered in the order the cells handed them out then walk the table, where a hash
        // of every address would miss the cache on each of them in a large index.
        const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(key));
        const uint64_t span = ((a >> 12) * 0x9E3779B97F4A7C15ull) >> 32;
        return size_t((span + ((a & 0xFFF) >> 4)) & FMask);
    }
    void Grow();
    void Rehash(size_t slots);

    std::vector<TSlot> FSlots;
    size_t FCount = 0;
    size_t FMask = 0;
};

extern template class TPointerKeyMap<int32_t>;
extern template class TPointerKeyMap<void*>;

// Addresses to indexes.
using TPointerIndexMap = TPointerKeyMap<int32_t>;
// Addresses to addresses.
using TPointerMap = TPointerKeyMap<void*>;
