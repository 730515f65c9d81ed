#pragma once
// The per-class memory monitor: objects reported through the root's RegisterInMemMonitor are
// counted, with their size, by every counter of their class; UnregisterFromMemMonitor takes
// back what was added. It counts only while memory counting is on ("-memcounter" of 1 or more)
// and only once a monitor exists. Its own records never count themselves.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalMemCounter : public TSuperXalObjectNoMemCount {
    XAL_CLASS(TXalMemCounter, TSuperXalObjectNoMemCount)
public:
    TXalMemCounter() = default;
    TXalMemCounter(std::string name, TXalClassRef cls) : FName(std::move(name)), FClass(cls) {}

    const std::string& GetName() const { return FName; }
    TXalClassRef GetCountedClass() const { return FClass; }
    int64_t GetCount() const { return FCount; }
    int64_t GetTotalSize() const { return FTotalSize; }
    void Add(int64_t count, int64_t size) {
        FCount += count;
        FTotalSize += size;
    }

private:
    std::string FName;
    TXalClassRef FClass = nullptr;
    int64_t FCount = 0;
    int64_t FTotalSize = 0;
};

// A class and the counters that count it.
class TClassMemMonitor : public TSuperXalObjectNoMemCount {
    XAL_CLASS(TClassMemMonitor, TSuperXalObjectNoMemCount)
public:
    TClassMemMonitor() = default;
    explicit TClassMemMonitor(TXalClassRef cls) : FClass(cls) {}
    TXalClassRef GetMonitoredClass() const { return FClass; }
    const std::vector<TXalMemCounter*>& Counters() const { return FCounters; }
    void AddCounter(TXalMemCounter* c) { FCounters.push_back(c); }

private:
    TXalClassRef FClass = nullptr;
    std::vector<TXalMemCounter*> FCounters;  // owned by the monitor
};

class TXalMemMonitor : public TSuperXalObjectNoMemCount {
    XAL_CLASS(TXalMemMonitor, TSuperXalObjectNoMemCount)
public:
    TXalMemMonitor() = default;
    // Per class: one counter per reported class, named after it. Otherwise the counters
    // declared with AddCounter count every class that inherits from theirs.
    explicit TXalMemMonitor(bool perClass) : FPerClass(perClass) {}
    // Becomes the monitor that the root's hooks report to.
    void AfterConstruction() override;
    void ReleaseResources() override;

    static TXalMemMonitor* Global();

    // Declares a counter before the first report of the classes it counts.
    TXalMemCounter* AddCounter(const std::string& name, TXalClassRef cls);
    void Report(const TSuperXalObject* o, int64_t size);
    void Remove(const TSuperXalObject* o);
    // A list of class `listClass` holds one more item: counted, with a slot's size, by the
    // counter "<list class> items".
    void ReportListItem(TXalClassRef listClass);

    TXalMemCounter* FindCounter(const std::string& name) const;
    const std::vector<TXalMemCounter*>& Counters() const { return FCounters; }
    int64_t GetTotalCount() const { return FTotalCount; }
    int64_t GetTotalSize() const { return FTotalSize; }
    bool IsReported(const TSuperXalObject* o) const { return FObjects.count(o) != 0; }
    // Every object reported and not removed.
    void ForEachObject(const std::function<void(TSuperXalObject*)>& fn) const;

private:
    struct TEntry {
        int64_t Size;
        TClassMemMonitor* Monitor;
    };
    TClassMemMonitor* MonitorOf(TXalClassRef cls);

    bool FPerClass = true;
    std::vector<TXalMemCounter*> FCounters;
    std::unordered_map<TXalClassRef, TClassMemMonitor*> FClassMonitors;
    std::unordered_map<const TSuperXalObject*, TEntry> FObjects;
    int64_t FTotalCount = 0;
    int64_t FTotalSize = 0;
};

// "-memcounter" of 1 or more: the start-up module switches it on.
void SetXalMemCounting(bool on);
bool XalMemCountingOn();

// The "-memcounter" switch of value `value`: from 1 on, counting goes on, a per-class monitor
// is made when none exists, and the heap census summarises the objects the monitor counts.
// Below 1 counting goes off (a monitor stays, counting nothing). Answers whether it is on.
bool ApplyMemCounterSwitch(int32_t value);
// Declares "-memcounter" (default 0), reads it from the program's arguments and applies it.
bool ReadMemCounterSwitch();
