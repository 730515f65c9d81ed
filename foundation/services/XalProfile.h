#pragma once
// Named timing probes: a profile counts hits and accumulates counter ticks between Start and
// Stop; the task controller closes every turn with EndTour, which turns the turn's ticks into
// milliseconds once. Profiles are grouped in categories and lists for the run-time inspector,
// and the analyser keeps per-profile histories and the list of the 20 worst profiles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/KillableXalObject.h"

// ---- the counter the probes read ----
// Ticks of a monotonic counter; the rate is given with the counter. Tests install a counter
// they advance by hand. Passing nil restores the default clock.
using TProfileCounterFn = int64_t (*)();
void SetProfileCounter(TProfileCounterFn fn, double ticksPerMicrosecond);
int64_t ProfileReadCounter();
double ProfileTicksPerMicrosecond();
float ProfileCyclesToMs(int64_t ticks);

// The task controller's turn number, read by DureeMoyenneParTourEnMs, comes through
// FoundationImports().ProfileTurn.

class TXalProfile;
class TListProfile;
class TListOfListProfile;
class TListProfile_Calque;
class TProfileAnalysor;
class TXalProfileCategorie;
class TXalProfileMegaCategorie;

class TXalAnneauSingle;

class TXalProfile : public TKillableSuperXalObject {
    XAL_CLASS(TXalProfile, TKillableSuperXalObject)
public:
    static constexpr int kHistorySize = 3000;

    TXalProfile() = default;
    explicit TXalProfile(std::string name, TXalProfile* parent = nullptr);
    void AfterConstruction() override;
    void ReleaseResources() override;
    bool IsProfile() const override { return true; }

    // Nil-safe; no allocation, one counter read each.
    static void Start(TXalProfile* p) {
        if (!p) return;
        p->FRunning = 1;
        p->FStartStamp = ProfileReadCounter();
    }
    static void Stop(TXalProfile* p) {
        if (!p) return;
        p->FRunning = 0;
        ++p->FNbHit;
        const int64_t d = ProfileReadCounter() - p->FStartStamp;
        if (d > 0) p->FTotal += d;
    }

    // ---- virtual operations ----
    virtual void Register();
    virtual bool KeepsTotal() const { return true; }
    virtual void ProfileHook35() {}
    virtual std::string GetCategorie() const;
    virtual void RegisterInCategorie();
    virtual void EndTour();
    virtual void RecursifHook() {}

    // ---- published ----
    const std::string& GetNomProfile() const { return FNomProfile; }
    void SetNomProfile(const std::string& v) { FNomProfile = v; }
    float GetDureeTourEnMs() const { return FDureeTourEnMs; }
    void SetDureeTourEnMs(float v) { FDureeTourEnMs = v; }
    float GetTotalDureeTourEnMs() const { return FTotalDureeTourEnMs; }
    void SetTotalDureeTourEnMs(float v) { FTotalDureeTourEnMs = v; }
    int32_t GetNbHit() const { return FNbHit; }
    int32_t GetNbHitTour() const { return FNbHitTour; }
    float GetDureeMoyenneParTourEnMs() const;
    float GetHistoryMin() const;
    float GetHistoryMax() const;
    float GetHistoryMoyenne() const;
    std::string GetALigneSep() const { return "---------------------------------"; }
    bool GetUseHistory() const { return FHistory != nullptr; }
    void SetUseHistory(bool v);

    // ---- the rest ----
    TXalProfile* GetParent() const { return FParent; }
    bool IsRunning() const { return FRunning != 0; }
    int64_t GetTotalTicks() const { return FTotal; }
    int64_t GetTurnTicks() const { return FTurnTicks; }
    float GetLastNonZeroTurnMs() const { return FLastNonZeroTurnMs; }
    // The history ring (nil without history), 3000 values, -1 where nothing was recorded.
    TXalAnneauSingle* GetHistory() const { return FHistory; }
    // Records one value at the ring's cursor and advances it (nothing without history).
    void WriteHistory(float v);

protected:
    TXalAnneauSingle* FHistory = nullptr;
    std::string FNomProfile;
    int64_t FStartStamp = 0;
    int32_t FNbHit = 0;
    int32_t FNbHitAtTurnEnd = 0;
    int64_t FTotal = 0;
    uint8_t FRunning = 0;
    int64_t FTotalAtTurnEnd = 0;
    int32_t FNbHitTour = 0;
    float FDureeTourEnMs = 0;
    float FTotalDureeTourEnMs = 0;
    uint8_t FConstructed = 0;
    uint8_t FKeepsTotal = 0;
    TXalProfile* FParent = nullptr;
    int64_t FTurnTicks = 0;
    float FLastNonZeroTurnMs = 0;
};

// Marks the profiles shown in the inspector.
class TXalProfileInInspector : public TXalProfile {
    XAL_CLASS(TXalProfileInInspector, TXalProfile)
public:
    using TXalProfile::TXalProfile;
};

class TXalProfileWithMS : public TXalProfileInInspector {
    XAL_CLASS(TXalProfileWithMS, TXalProfileInInspector)
public:
    using TXalProfileInInspector::TXalProfileInInspector;
};

// Measured in every build; also serves as a stopwatch (Stop then Start every step).
class TXalProfileAlways : public TXalProfileWithMS {
    XAL_CLASS(TXalProfileAlways, TXalProfileWithMS)
public:
    using TXalProfileWithMS::TXalProfileWithMS;
    bool KeepsTotal() const override { return false; }
    std::string GetCategorie() const override { return "Always"; }
    void RegisterInCategorie() override;
    float GetTotalDuree() const { return ProfileCyclesToMs(FTotal); }
};

// The whole turn: kept in its own slot, in no list.
class TXalProfileTour : public TXalProfileAlways {
    XAL_CLASS(TXalProfileTour, TXalProfileAlways)
public:
    using TXalProfileAlways::TXalProfileAlways;
    void Register() override {}
};

class TXalProfileRecursif : public TXalProfileInInspector {
    XAL_CLASS(TXalProfileRecursif, TXalProfileInInspector)
public:
    using TXalProfileInInspector::TXalProfileInInspector;

protected:
    int32_t FRecursif = 0;
};

class TXalProfileOrder : public TXalProfileRecursif {
    XAL_CLASS(TXalProfileOrder, TXalProfileRecursif)
public:
    using TXalProfileRecursif::TXalProfileRecursif;
    std::string GetCategorie() const override { return "Order"; }
    void RegisterInCategorie() override;

protected:
    int32_t FOrder1 = 0;
    int32_t FOrder2 = 0;
};

class TXalProfileCluster : public TXalProfile {
    XAL_CLASS(TXalProfileCluster, TXalProfile)
public:
    using TXalProfile::TXalProfile;
    void Register() override {}
    float GetDureeMS() const { return ProfileCyclesToMs(FTotal); }
};

// ---- the categories and lists, created once ----
void InitProfileCategories();
// Releases the categories, lists and analyser (program end; tests).
void DoneProfileCategories();
bool ProfileCategoriesReady();

// The global lists; nil before InitProfileCategories.
TListProfile* ProfileListAll();              // every registered profile
TListProfile* ProfileListGathered();         // the second general list, filled by Gather
TListOfListProfile* ProfileListOfLists();
TProfileAnalysor* ProfileAnalysor();
TListProfile* ProfileListAlways();           // unsorted: always-measured profiles
TListProfile* ProfileListNoSort2();          // unsorted, free for other subsystems
TListProfile_Calque* ProfileListLayers();
// Sorted lists 0..10: 0 general without parent, 1 with parent, 2 order profiles; the others
// for other subsystems' profile kinds.
TListProfile* ProfileListSorted(int i);
const std::vector<TXalProfileMegaCategorie*>& ProfileMegaCategories();
TXalProfileCategorie* FindProfileCategorie(const std::string& name);
// i full stops (0..150), for indented display.
const std::string& ProfileIndent(int i);

// ---- the task controller's always-measured profiles ----
enum class TTaskProfileSlot {
    VeryFast, NonPausable, Reseau, Prior, System, Idle, Affich, Tour, TourInfo, Autre, Count
};
void CreateTaskProfiles();
TXalProfile* GetTaskProfile(TTaskProfileSlot slot);
// Releases the task profiles (program end; tests).
void ReleaseTaskProfiles();
