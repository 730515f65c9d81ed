/* Counts the allocations each thread makes, for bench_turn_allocations: preloaded into the
 * program (LD_PRELOAD), it passes every call on to the C library's allocator and answers
 * xal_malloc_count(), which the program looks up only when asked to trace its turns. */
#include <stddef.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static __thread unsigned long long allocations;

unsigned long long xal_malloc_count(void) { return allocations; }

void* malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    ++allocations;
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    ++allocations;
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12; /* ENOMEM */
    *out = p;
    return 0;
}
