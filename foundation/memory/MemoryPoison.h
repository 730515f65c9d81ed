#pragma once
// Marks memory that the program's own allocators hold free, so the address sanitizer still
// reports a use after release inside the arenas, the pile and the cell pages.

#include <cstddef>

// gcc says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define XAL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XAL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(XAL_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
namespace xal_mem {
inline void Poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
inline void Unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
}  // namespace xal_mem
#else
namespace xal_mem {
inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
}  // namespace xal_mem
#endif
