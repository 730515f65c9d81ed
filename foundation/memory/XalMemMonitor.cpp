/*
 * Keeps a count and a total size of reported objects, by class. The hooks pass objects on while
 * counting is on; Report finds the counters of the object's class through MonitorOf, raises them
 * and records the size, and Remove takes the same amounts back from that record. List items come
 * through a hook of their own and leave the object totals alone.
 */
#include "foundation/memory/XalMemMonitor.h"

#include <functional>

#include "foundation/containers/NewList.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/services/XalLigneCommande.h"

namespace {
TXalMemMonitor* gMonitor = nullptr;
bool gCounting = false;
constexpr const char* kMemCounterOption = "-memcounter";

bool RegisterHook(TSuperXalObject* o) {
    if (gCounting && gMonitor && o) gMonitor->Report(o, o->GetMemorySize());
    return true;
}
bool UnregisterHook(TSuperXalObject* o) {
    if (gCounting && gMonitor && o) gMonitor->Remove(o);
    return true;
}
void ListItemHook(TSuperNewList* list, void*) {
    if (gCounting && gMonitor && list) gMonitor->ReportListItem(list->GetClassType());
}
}  // namespace

void SetXalMemCounting(bool on) { gCounting = on; }

bool ApplyMemCounterSwitch(int32_t value) {
    const bool on = value >= 1;
    SetXalMemCounting(on);
    if (!on) return false;
    if (!TXalMemMonitor::Global()) XalNew<TXalMemMonitor>(true);
    // Looks the monitor up at each census instead of capturing it, so one released or replaced
    // later is not used by mistake.
    SetCensusInstanceSource([](const std::function<void(TSuperXalObject*)>& visit) {
        if (TXalMemMonitor* m = TXalMemMonitor::Global()) m->ForEachObject(visit);
    });
    return true;
}

bool ReadMemCounterSwitch() {
    TXalLigneCommande* o = XalLigneCommande();
    if (!o) o = XalNew<TXalLigneCommande>();
    // The arguments are parsed here only when this call declared the option; one declared earlier
    // is taken as parsed already.
    if (!o->IsDeclared(kMemCounterOption)) {
        o->Declare({kMemCounterOption});
        o->ParseArguments();
    }
    o->SetDefault(kMemCounterOption, "0");
    return ApplyMemCounterSwitch(o->GetInt(kMemCounterOption));
}
bool XalMemCountingOn() { return gCounting; }

XAL_IMPLEMENT_CLASS(TXalMemCounter)
XAL_IMPLEMENT_CLASS(TClassMemMonitor)
XAL_IMPLEMENT_CLASS(TXalMemMonitor)

TXalMemMonitor* TXalMemMonitor::Global() { return gMonitor; }

void TXalMemMonitor::AfterConstruction() {
    inherited::AfterConstruction();
    gMonitor = this;
    SetMemMonitorHooks(&RegisterHook, &UnregisterHook);
    SetListItemMonitorHook(&ListItemHook);
}

void TXalMemMonitor::ReleaseResources() {
    // Unhooks first, so that the releases below report nothing into the tables being emptied. A
    // monitor that a newer one has replaced leaves the newer one's hooks in place.
    if (gMonitor == this) {
        gMonitor = nullptr;
        SetMemMonitorHooks(nullptr, nullptr);
        SetListItemMonitorHook(nullptr);
    }
    for (auto& [cls, m] : FClassMonitors) XalFree(m);
    FClassMonitors.clear();
    for (TXalMemCounter* c : FCounters) XalFree(c);
    FCounters.clear();
    FObjects.clear();
    inherited::ReleaseResources();
}

TXalMemCounter* TXalMemMonitor::AddCounter(const std::string& name, TXalClassRef cls) {
    auto* c = XalNew<TXalMemCounter>(name, cls);
    FCounters.push_back(c);
    return c;
}

TXalMemCounter* TXalMemMonitor::FindCounter(const std::string& name) const {
    for (TXalMemCounter* c : FCounters)
        if (c->GetName() == name) return c;
    return nullptr;
}

TClassMemMonitor* TXalMemMonitor::MonitorOf(TXalClassRef cls) {
    auto it = FClassMonitors.find(cls);
    if (it != FClassMonitors.end()) return it->second;
    auto* m = XalNew<TClassMemMonitor>(cls);
    if (FPerClass) {
        m->AddCounter(AddCounter(cls->ClassName(), cls));
    } else {
        // The choice is made once per class and cached. With counters for a class and its
        // subclass, an object of the subclass raises both; a class that matches none counts in the
        // totals only. Counters without a class, such as those for list items, are passed over.
        for (TXalMemCounter* c : FCounters)
            if (c->GetCountedClass() && cls->InheritsFrom(c->GetCountedClass())) m->AddCounter(c);
    }
    FClassMonitors.emplace(cls, m);
    return m;
}

void TXalMemMonitor::Report(const TSuperXalObject* o, int64_t size) {
    // A second report of the same object replaces the first, so nothing is counted twice.
    if (FObjects.count(o)) Remove(o);
    TClassMemMonitor* m = MonitorOf(o->GetClassType());
    for (TXalMemCounter* c : m->Counters()) c->Add(1, size);
    FTotalCount += 1;
    FTotalSize += size;
    // Keeps the size as added, so Remove subtracts the same figure even if the object has grown
    // since.
    FObjects.emplace(o, TEntry{size, m});
}

void TXalMemMonitor::Remove(const TSuperXalObject* o) {
    auto it = FObjects.find(o);
    if (it == FObjects.end()) return;
    const TEntry e = it->second;
    FObjects.erase(it);
    for (TXalMemCounter* c : e.Monitor->Counters()) c->Add(-1, -e.Size);
    FTotalCount -= 1;
    FTotalSize -= e.Size;
}

void TXalMemMonitor::ReportListItem(TXalClassRef listClass) {
    const std::string name = listClass->ClassName() + " items";
    TXalMemCounter* c = FindCounter(name);
    if (!c) c = AddCounter(name, nullptr);
    // Adds one pointer's size, 8 bytes on a 64-bit build, and is never lowered: a running tally of
    // additions.
    c->Add(1, int64_t(sizeof(void*)));
}

// The callback must not report or remove objects, since changing FObjects during the loop can
// invalidate its iterator. The order of visits is unspecified.
void TXalMemMonitor::ForEachObject(const std::function<void(TSuperXalObject*)>& fn) const {
    for (const auto& [o, e] : FObjects) fn(const_cast<TSuperXalObject*>(o));
}
