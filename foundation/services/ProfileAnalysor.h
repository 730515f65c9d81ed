#pragma once
// Per-profile histories and the list of the worst profiles, rebuilt on demand.

#include <cstdint>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class TXalProfile;
class TListProfile;

// One entry of the worst list.
class TAuditProfileMauvais : public TSuperXalObject {
    XAL_CLASS(TAuditProfileMauvais, TSuperXalObject)
public:
    TAuditProfileMauvais() = default;
    TAuditProfileMauvais(TXalProfile* p, float pire) : FProfile(p), FPire(pire) {}
    TXalProfile* GetProfile() const { return FProfile; }
    float GetPire() const { return FPire; }

    TXalProfile* FProfile = nullptr;
    float FPire = 0;
};

class TProfileAnalysor : public TSuperXalObject {
    XAL_CLASS(TProfileAnalysor, TSuperXalObject)
public:
    static constexpr int kMaxWorst = 20;

    void AfterConstruction() override;
    void ReleaseResources() override;

    TListProfile* GetProfileListWithHistory() const { return FWithHistory; }
    TNewList* GetProfileListMauvais() const { return FWorst; }
    int32_t WorstCount() const { return FWorst->GetCount(); }
    TAuditProfileMauvais* GetWorst(int32_t i) const { return static_cast<TAuditProfileMauvais*>(FWorst->GetItem(i)); }

    // Trigger properties: they read false, writing true acts.
    bool GetTrigger() const { return false; }
    void SetHistoryAll(bool) { SetHistoryOnAll(true); }
    void SetHistoryNone(bool) { SetHistoryOnAll(false); }
    void SetMonitorPlusLongs(bool) { MonitorPlusLongs(); }

    // Rebuilds the worst list from the profiles with a history.
    void MonitorPlusLongs();
    // Forgets a profile that is being released.
    void ForgetProfile(const TXalProfile* p);

private:
    void SetHistoryOnAll(bool on);
    void InsertWorst(TXalProfile* p, float x);
    void ClearWorst();

    TListProfile* FWithHistory = nullptr;
    TNewList* FWorst = nullptr;
};
