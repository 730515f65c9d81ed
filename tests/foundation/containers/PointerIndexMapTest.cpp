#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "foundation/containers/PointerIndexMap.h"

namespace {
const void* Addr(uintptr_t i) { return reinterpret_cast<const void*>(0x10000 + i * 16); }
}  // namespace

// Random adds, replacements and removals (each kind both ways) over a small key range, so that runs of colliding
// keys form, wrap around the end of the table and are cut in the middle; every step is checked
// against a standard map.
TEST(PointerIndexMap, AgreesWithAStandardMapThroughGrowthAndRemovals) {
    for (size_t expected : {0u, 3u, 1000u}) {
        TPointerIndexMap map(expected);
        std::unordered_map<const void*, int32_t> ref;
        std::mt19937 rng(uint32_t(expected) + 7);
        for (int step = 0; step < 20000; ++step) {
            const void* k = Addr(rng() % 600);
            auto it = ref.find(k);
            const int32_t was = it == ref.end() ? -7 : it->second;
            switch (rng() % 6) {
                case 0: EXPECT_EQ(map.Erase(k), ref.erase(k) == 1); break;
                case 1: {  // the removal that gives the value back
                    int32_t v = -7;
                    EXPECT_EQ(map.Take(k, v), ref.erase(k) == 1);
                    EXPECT_EQ(v, was);
                    break;
                }
                case 2:  // the set that answers the value it replaces (0 when new)
                    EXPECT_EQ(map.Replace(k, step), was == -7 ? 0 : was);
                    ref[k] = step;
                    break;
                default:
                    map.Set(k, step);
                    ref[k] = step;
            }
            ASSERT_EQ(map.Size(), ref.size());
        }
        for (uintptr_t i = 0; i < 600; ++i) {
            int32_t v = -1;
            auto it = ref.find(Addr(i));
            ASSERT_EQ(map.Find(Addr(i), v), it != ref.end()) << i;
            if (it != ref.end()) {
                EXPECT_EQ(v, it->second);
            }
        }
        EXPECT_LE(map.Size() * 2, map.Capacity());
    }
}

// Room made ahead takes the keys without another rehash, whatever was held before; keys packed
// 16 bytes apart across several 4 KB spans all stay found.
TEST(PointerIndexMap, ReserveMakesRoomOnceForTheKeysToCome) {
    for (size_t held : {0u, 5u, 700u}) {
        TPointerIndexMap map;
        for (uintptr_t i = 0; i < held; ++i) map.Set(Addr(i * 3), int32_t(i));
        map.Reserve(5000);
        const size_t capacity = map.Capacity();
        EXPECT_GE(capacity, (held + 5000) * 2);
        for (uintptr_t i = 0; i < 5000; ++i) map.Set(Addr(100000 + i), int32_t(i));
        EXPECT_EQ(map.Capacity(), capacity);
        int32_t v = -1;
        for (uintptr_t i = 0; i < 5000; i += 7) {
            ASSERT_TRUE(map.Find(Addr(100000 + i), v));
            EXPECT_EQ(v, int32_t(i));
        }
        if (held > 0) {
            ASSERT_TRUE(map.Find(Addr((held - 1) * 3), v));
            EXPECT_EQ(v, int32_t(held - 1));
        }
    }
}

TEST(PointerIndexMap, NilKeyIsNeverStoredAndClearEmpties) {
    TPointerIndexMap map;
    int32_t v = 0;
    map.Set(nullptr, 1);
    EXPECT_FALSE(map.Find(nullptr, v));
    EXPECT_FALSE(map.Erase(nullptr));
    map.Set(Addr(1), 5);
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_FALSE(map.Contains(Addr(1)));
}
