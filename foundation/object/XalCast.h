#pragma once
// Casts from a root object to one of its interfaces or classes without dynamic_cast's walk of
// the class graph, which compares type names with strcmp at every step (0.1 to 0.6 µs a cast on
// a warrior, whose interfaces sit beside virtual bases).
//
// What dynamic_cast answers for an object depends only on the vtable of its root part: that
// vtable fixes the complete object's class and layout (a class half built or half destroyed has
// a construction vtable of its own, a subclass without XAL_CLASS its own vtable). So the first
// answer's offset from the root part is kept in the class's descriptor under that vtable and the
// target type, and every later object with the same vtable gets the same answer by adding it.
// The answer is always dynamic_cast's: a nil answer is kept as such.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <typeinfo>

#include "foundation/object/SuperXalObject.h"

class TXalCastTable {
public:
    static constexpr ptrdiff_t kNoAnswer = PTRDIFF_MIN;

    // The offset kept for (vtable, target), kNoAnswer for a nil answer; false when none is kept.
    // Readers take no lock: a slot is published by its vtable word, written last.
    bool Find(const void* vtable, const std::type_info* target, ptrdiff_t& offset) const {
        size_t i = Home(vtable, target);
        for (size_t n = 0; n < kSlots; ++n, i = (i + 1) & (kSlots - 1)) {
            const TSlot& s = FSlots[i];
            const void* v = s.VTable.load(std::memory_order_acquire);
            if (!v) return false;
            if (v == vtable && s.Target == target) {
                offset = s.Offset;
                return true;
            }
        }
        return false;
    }
    // Keeps an answer; a full table keeps nothing more (dynamic_cast answers those).
    void Store(const void* vtable, const std::type_info* target, ptrdiff_t offset);
    size_t Count() const;

private:
    static constexpr size_t kSlots = 64;
    struct TSlot {
        std::atomic<const void*> VTable{nullptr};
        const std::type_info* Target = nullptr;
        ptrdiff_t Offset = 0;
    };
    static size_t Home(const void* vtable, const std::type_info* target) {
        const uint64_t k = uint64_t(reinterpret_cast<uintptr_t>(vtable)) ^ (uint64_t(reinterpret_cast<uintptr_t>(target)) << 7);
        return size_t((k * 0x9E3779B97F4A7C15ull) >> 58) & (kSlots - 1);
    }
    TSlot FSlots[kSlots];
    std::mutex FWriting;
};

// dynamic_cast<T*>(o), answered from the class's kept answers after the first.
template <class T> T* XalCast(TSuperXalObject* o) {
    static_assert(std::is_polymorphic_v<T>, "XalCast targets a polymorphic class");
    if constexpr (std::is_base_of_v<T, TSuperXalObject>) {
        return o;
    } else {
        if (!o) return nullptr;
        const void* vtable;
        std::memcpy(&vtable, static_cast<const void*>(o), sizeof vtable);
        TXalCastTable& table = o->GetClassType()->CastTable();
        ptrdiff_t offset;
        if (table.Find(vtable, &typeid(T), offset)) {
            if (offset == TXalCastTable::kNoAnswer) return nullptr;
            return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(o) + offset));
        }
        T* answer = dynamic_cast<T*>(o);
        table.Store(vtable, &typeid(T),
                    answer ? static_cast<char*>(static_cast<void*>(answer)) - reinterpret_cast<char*>(o)
                           : TXalCastTable::kNoAnswer);
        return answer;
    }
}

template <class T> const T* XalCast(const TSuperXalObject* o) { return XalCast<T>(const_cast<TSuperXalObject*>(o)); }

// From an interface: through the object behind it.
template <class T> T* XalQueryInterface(IIXalUnknown* i) { return i ? XalCast<T>(i->GetXalObject()) : nullptr; }

// XalCast for a loop over many objects of few classes: the answer for the last vtable seen is
// kept here, so a run of objects of one class costs one compare each. A local of the loop.
template <class T> class TXalCastMemo {
public:
    T* operator()(TSuperXalObject* o) {
        if (!o) return nullptr;
        const void* vtable;
        std::memcpy(&vtable, static_cast<const void*>(o), sizeof vtable);
        if (vtable != FVTable) {
            T* answer = XalCast<T>(o);
            FVTable = vtable;
            FOffset = answer ? static_cast<char*>(static_cast<void*>(answer)) - reinterpret_cast<char*>(o)
                             : TXalCastTable::kNoAnswer;
            return answer;
        }
        if (FOffset == TXalCastTable::kNoAnswer) return nullptr;
        return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(o) + FOffset));
    }

private:
    const void* FVTable = nullptr;
    ptrdiff_t FOffset = 0;
};
