#pragma once
// The allocations of each turn, for the benchmark that counts them: with XAL_ALLOCATION_TRACE
// naming a file and a counter preloaded into the program (bench/malloc_count, which defines
// xal_malloc_count), each turn's start appends "turn T mallocs M" to the file, M being the
// allocations the game's thread made in the turn before. Without either, nothing is traced.

#include <cstdint>
#include <memory>

class TAllocationTrace {
public:
    // Nil unless both are there.
    static std::unique_ptr<TAllocationTrace> FromEnvironment();
    ~TAllocationTrace();
    TAllocationTrace(const TAllocationTrace&) = delete;
    TAllocationTrace& operator=(const TAllocationTrace&) = delete;

    // Writes the line of the turn that ends, allocating nothing itself.
    void Turn(int32_t turn);

private:
    TAllocationTrace(unsigned long long (*count)(), int fd);
    unsigned long long (*FCount)();
    int FFd;
    unsigned long long FLast;
};
