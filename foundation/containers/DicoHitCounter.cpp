/*
 * Keeps one TIntegerObject per key in a dictionary, plus a running total, and writes both out as
 * debug messages. Hit updates the counts and calls Report when the total passes a multiple of the
 * period, then Reset if that was asked for. Report gets its order from KeysByCount and reads each
 * count back through GetCount. The dictionary is made in AfterConstruction, so hits can be counted
 * only after that.
 */
#include "foundation/containers/DicoHitCounter.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/XalLogger.h"

namespace {
double GameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0.0;
}

// Two decimals with "." whatever the locale.
std::string Fixed2(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

const char* const kStars = "************************************";
}  // namespace

XAL_IMPLEMENT_CLASS(TDicoHitCounter)

void TDicoHitCounter::AfterConstruction() {
    inherited::AfterConstruction();
    FDico = XalNew<TXalDico>(FCapacity > 0 ? FCapacity : 1);
}

void TDicoHitCounter::ReleaseResources() {
    Reset();
    XalFreeAndNil(FDico);
    inherited::ReleaseResources();
}

void TDicoHitCounter::Hit(const std::string& key, int32_t n) {
    // A total of zero marks the first hit since the start or a Reset, and the reported time runs
    // from here.
    if (FTotal == 0) FStartTime = GameTime();
    FTotal += n;
    if (auto* c = static_cast<TIntegerObject*>(FDico->Find(key))) c->Value += n;
    else FDico->Add(key, XalNew<TIntegerObject>(n));
    const int32_t p = FReportPeriod;
    // Compares whole periods before and after, so a step over the boundary counts too: with period
    // 100, going from 98 to 103 gives 0 < 1 and reports. A hit that crosses several boundaries
    // reports once.
    if (p != 0 && (FTotal - n) / p < FTotal / p) {
        Report(FMinCount);
        if (FResetAfterReport) Reset();
    }
}

TNewStringList* TDicoHitCounter::KeysByCount() {
    std::vector<std::pair<int32_t, std::string>> keys;
    FDico->ForEachNode([&keys](TStDictNode* n) {
        keys.emplace_back(static_cast<TIntegerObject*>(n->Data)->Value, std::string(n->Key()));
        return true;
    });
    // Pairs compare by count first and then by key, which settles equal counts.
    std::sort(keys.begin(), keys.end());
    auto* list = XalNew<TNewStringList>();
    for (const auto& k : keys) list->Add(k.second);
    return list;
}

void TDicoHitCounter::Report(int32_t minCount) {
    SendDebugMessage(kStars);
    TNewStringList* keys = KeysByCount();
    for (int i = 0; i < keys->GetCount(); ++i) {
        const int32_t c = GetCount(keys->GetString(i));
        if (c >= minCount) SendDebugMessage(std::to_string(c) + " " + keys->GetString(i));
    }
    XalFree(keys);
    SendDebugMessage("NbHitTotal = " + std::to_string(FTotal));
    SendDebugMessage("TempsTotal = " + Fixed2(GameTime() - FStartTime));
    SendDebugMessage(kStars);
}

int32_t TDicoHitCounter::GetCount(const std::string& key) {
    auto* c = static_cast<TIntegerObject*>(FDico->Find(key));
    return c ? c->Value : 0;
}

void TDicoHitCounter::Reset() {
    // ReleaseResources also comes through here, and FDico may be null by then.
    if (FDico) FDico->ClearAndFree();
    FTotal = 0;
}
