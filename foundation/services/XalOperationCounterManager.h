#pragma once
// Named operation counters kept by one manager. The engine creates the nine below at start;
// code that wants to count an operation adds to the counter of that name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TXalOperationCounter {
public:
    explicit TXalOperationCounter(std::string name) : FName(std::move(name)) {}
    const std::string& GetName() const { return FName; }
    int64_t GetCount() const { return FCount; }
    void Add(int64_t n = 1) { FCount += n; }
    void Reset() { FCount = 0; }

private:
    std::string FName;
    int64_t FCount = 0;
};

class TXalOperationCounterManager {
public:
    // Stores itself in the global slot and registers the engine's counters.
    TXalOperationCounterManager();
    ~TXalOperationCounterManager();
    TXalOperationCounterManager(const TXalOperationCounterManager&) = delete;
    TXalOperationCounterManager& operator=(const TXalOperationCounterManager&) = delete;

    const std::vector<std::unique_ptr<TXalOperationCounter>>& Counters() const { return FCounters; }
    // Nil when no counter has that name.
    TXalOperationCounter* Find(const std::string& name) const;

private:
    void RegisterCounters();
    std::vector<std::unique_ptr<TXalOperationCounter>> FCounters;
};

// The manager in the global slot; nil before one is created or after it is destroyed.
TXalOperationCounterManager* XalOperationCounterManager();
