#pragma once
// Counts hits per text key and reports them as developer messages, every `reportPeriod` hits
// when asked to, optionally starting again after each report.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalDico;
class TNewStringList;

class TDicoHitCounter : public TSuperXalObject {
    XAL_CLASS(TDicoHitCounter, TSuperXalObject)
public:
    TDicoHitCounter() = default;
    TDicoHitCounter(int capacity, int32_t reportPeriod, int32_t minCount, bool resetAfterReport)
        : FCapacity(capacity), FReportPeriod(reportPeriod), FMinCount(minCount),
          FResetAfterReport(resetAfterReport ? 1 : 0) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    void Hit(const std::string& key, int32_t n = 1);
    // Sends the keys counted at least `minCount` times, the total and the game time spent.
    void Report(int32_t minCount);
    // A new list of the keys in ascending order of count (equal counts by key), the caller's.
    TNewStringList* KeysByCount();
    // 0 for a key never hit.
    int32_t GetCount(const std::string& key);
    void Reset();
    int32_t GetTotal() const { return FTotal; }

private:
    TXalDico* FDico = nullptr;
    int FCapacity = 127;
    int32_t FTotal = 0;
    int32_t FReportPeriod = 0;
    int32_t FMinCount = 0;
    uint8_t FResetAfterReport = 0;
    double FStartTime = 0;
};
