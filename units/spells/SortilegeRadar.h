#pragma once
// The radar spell: every 5 turns it may scan around its unit with a scanner that relief does not
// block, marking the enemies and the cases it sees for the unit's camp. It scans often (every
// quarter second) while it finds someone, else every 2 seconds.

#include "units/spells/Sortilege.h"
#include "world/movement/EnnemyScanner.h"

class TScannerDescriptor;

// A relief scanner that sees through the relief: every candidate is in sight, and its vision
// marks every case of the world within its radius.
class TEnnemyScannerRadar : public TEnnemyScannerReliefEtoile {
    XAL_CLASS(TEnnemyScannerRadar, TEnnemyScannerReliefEtoile)
public:
    using TEnnemyScannerReliefEtoile::TEnnemyScannerReliefEtoile;
    void Scan() override;
    bool IsInLineOfSight(TunitBalise* unit, float eyeZ) override {
        (void)unit, (void)eyeZ;
        return true;
    }
    void UpdateVisionCases() override;
};

class TSortilegeRadar : public TSortilegeWithTimer {
    XAL_CLASS(TSortilegeRadar, TSortilegeWithTimer)
public:
    static constexpr int32_t kPeriodTurns = 5;
    static TSortilegeRadar* Create(TunitBalise* unit, TScannerDescriptor* scanner);
    void OnTick() override;
    void ReleaseResources() override;
    double GetLastScanTime() const { return FLastScan; }
    bool HasFound() const { return FFound; }
    int32_t CountScans() const { return FScans; }

private:
    void RunScan(TunitBalise* unit);
    TFormationList_OneUnitBalise* FUnit = nullptr;
    TScannerDescriptor* FScanner = nullptr;
    double FLastScan = -1000;
    bool FFound = false;
    int32_t FScans = 0;
};

// The values of a scanner descriptor as the scanners take them.
TScannerParams ScannerParamsFromDescriptor(const TScannerDescriptor* d);
