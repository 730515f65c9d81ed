#pragma once
// What a unit sees: its scanner collects the warriors of the 4 × 4-case blocks within its
// vision radius, tests each for hostility, range and line of sight over the relief, marks what
// it finds in its camp's perception quadtrees, and files the enemies into the unit's facade:
// lists by preference and reach that the AI reads. Its vision pass walks the scanner tree outward
// and stops along each ray where the relief hides the ground.

#include <cstdint>
#include <vector>

#include "world/units/Camp.h"
#include "foundation/containers/PointerIndexMap.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TCamp;
class TEnnemyScanner;
class TFacadeEnnemyScanner;
class TNewList;
class TUnitList;
class TunitBalise;

// The values of a unit type's scanner descriptor; the AI categories are compared by identity.
// One rank of the unit categories a scanner prefers, takes as average or avoids: the scanner
// descriptor's list of categories, read where it is (not owned; nil: none). Scanners are made and
// asked every turn: the parameters copy no list.
struct TScannerCategories {
    const TNewList* List = nullptr;
    bool Contains(const void* category) const;
};

struct TScannerParams {
    float AltitudeDeVision = 0.2f * 680;
    int32_t DistanceDeVisionFOW = 8;
    int32_t DistanceDeVisionReaction = 6;
    bool TirDirect = false;
    bool Paranoiaque = false;
    TScannerCategories Preferentielle, Moyenne, AEviter;
};

// What the scanners ask of a fighting unit beyond IIWarriorUnit; the units' own code answers
// it. A unit that does not has no scanner descriptor, is woundable, and no spell changes it.
class IIScannerUnit : public virtual IIXalUnknown {
public:
    // False when the unit's type has no scanner descriptor.
    virtual bool GetScannerParams(TScannerParams& out) = 0;
    // The descriptor's AltitudeDeVision alone (the line of sight asks it of every candidate);
    // false, leaving `out`, without a descriptor.
    virtual bool GetAltitudeDeVision(float& out) {
        TScannerParams p;
        if (!GetScannerParams(p)) return false;
        out = p.AltitudeDeVision;
        return true;
    }
    virtual const void* GetUnitIACategory() = 0;
    virtual bool IsBlessable() = 0;
    virtual TFacadeEnnemyScanner* GetFacadeEnnemyScanner() = 0;
    // The unit's spells: vision limits and confusion.
    virtual float ApplyLimiteDistanceDeVisionFOW(float d) = 0;
    virtual float ApplyLimiteDistanceDeVisionReaction(float d) = 0;
    virtual bool IsConfused() = 0;
};

// A facade's list, which also counts its members by address: "does that enemy hold me in
// reach" is asked of every candidate, and a member's own memberships are as many as the units
// that see it.
class TFormationListForScanner : public TFormationList {
    XAL_CLASS(TFormationListForScanner, TFormationList)
public:
    void AddMember(TKillableXalObject* member, bool atTail) override;
    void OnRemove(TKillableXalObject* member) override;
    void OnCleared() override;
    // The list made to hold `units` in reverse order, as adding each at the head would leave
    // it; the items of units it held already are kept. `items` is scratch room.
    void Refill(const std::vector<TunitBalise*>& units, TPointerMap& items);
    // Contains, without walking the member's memberships.
    bool Holds(TKillableXalObject* member) const;

private:
    TPointerIndexMap FCounts;
};

class TFacadeEnnemyScanner : public TSuperXalObject {
    XAL_CLASS(TFacadeEnnemyScanner, TSuperXalObject)
public:
    enum TListe : int {
        CiblesAPortee,
        CiblesHorsPortee,
        PreferentielleAPortee,
        PreferentielleVue,
        MoyenneAPortee,
        MoyenneVue,
        AEviterAPortee,
        AEviterVue,
        kListCount
    };
    TFacadeEnnemyScanner() = default;
    explicit TFacadeEnnemyScanner(TunitBalise* owner) : FOwner(owner) {}
    void ReleaseResources() override;

    void ForceRescan();
    bool IsTimeToScan();
    bool IsTimeForVision();
    void SetVisionTime();
    void ClearLists();
    // The attack-order target lists only (the scan fills the others as a whole at its end).
    void ClearTargetLists();
    // The six category lists made to hold the units a scan filed in each, in filing order as
    // Add leaves them; a list that holds them so already is not touched.
    void FileScanLists(const std::vector<TunitBalise*> (&filed)[kListCount]);
    void AfterScan();
    // Made on first need.
    TFormationList* GetList(TListe which);
    // The scanner the unit's decider runs, kept from one decision to the next (its lists and
    // parameters keep their room); made on first need, released with the facade.
    TEnnemyScanner* GetDecisionScanner();
    bool Holds(TListe which, TunitBalise* unit) const;
    // The unit is in one of the three in-reach category lists.
    bool HoldsInReach(TunitBalise* unit) const;
    TunitBalise* GetOwner() const { return FOwner; }
    bool HasEnnemies() const { return FHasEnnemies; }
    int32_t GetNearestDistance() const { return FNearest; }
    double GetLastScanTime() const { return FLastScan; }
    double GetLastVisionTime() const { return FLastVision; }
    const TD3DVector& GetScanPosition() const { return FScanPosition; }
    // A save's: the scans and looks go on at their times, from where the last scan was made.
    void RestoreScanTimes(double lastScan, double lastVision, const TD3DVector& scanPosition) {
        FLastScan = lastScan;
        FLastVision = lastVision;
        FScanPosition = scanPosition;
    }
    // A save's lists, each given from its head, and what the scan that filled them concluded.
    void RestoreScanLists(const std::vector<TunitBalise*> (&lists)[kListCount], bool hasEnnemies, int32_t nearest);
    bool DetectedThisScan = false;

private:
    bool EnemyZoneMarkedNearby() const;
    float TurnFactor() const;

    TunitBalise* FOwner = nullptr;
    double FLastScan = -1000;
    double FLastVision = -1000;
    bool FHasEnnemies = false;
    int32_t FNearest = 10000;
    TD3DVector FScanPosition{};
    TFormationListForScanner* FLists[kListCount] = {};
    TEnnemyScanner* FDecisionScanner = nullptr;
};

class TEnnemyScanner : public TSuperXalObject {
    XAL_CLASS(TEnnemyScanner, TSuperXalObject)
public:
    TEnnemyScanner() = default;
    TEnnemyScanner(TCamp* camp, TFacadeEnnemyScanner* facade, const TScannerParams& params, bool debug,
                   float groundAltitude, const TD3DVector& position);
    void ReleaseResources() override;

    // A kept scanner made ready for another scan: the owner's camp, place and parameters now.
    void Reset(TCamp* camp, float groundAltitude, const TD3DVector& position);
    TScannerParams& Params() { return FParams; }

    void ScanEnnemies();
    void UpdateVision();
    // Marks the vision quadtree of the scanner's camp at a world case.
    void SignalVision(int32_t row, int32_t column);

    virtual void AnalyseCandidates() {}
    virtual void Scan() {}
    virtual void UpdateVisionCases() {}
    virtual bool IsInLineOfSight(TunitBalise* unit, float eyeZ) { (void)unit, (void)eyeZ; return true; }
    virtual void BeforeClassify() {}

    bool IsHostile(TunitBalise* unit) const;
    bool IsWithinRadius(TunitBalise* unit, int32_t radius) const;
    void Classify(TunitBalise* unit, bool inReach);
    TUnitList* GetCandidates() const { return FCandidates; }
    bool IsEnnemyFound() const { return FEnnemyFound; }
    int32_t GetVisionRadius() const { return FVision; }
    int32_t GetReactionRadius() const { return FReaction; }
    float GetEyeZ() const { return FEyeAltitude + FGroundAltitude; }

protected:
    void LoadRadii();
    void ClassifyAttackTargets();
    TunitBalise* Owner() const;
    // IsHostile with the scan's constants: the scanner's camp neutral, the owner confused.
    bool IsHostileFor(TunitBalise* unit, bool scannerNeutral, bool ownerConfused) const;
    // Classify of a candidate already known Detectable and Blessable.
    void ClassifyCandidate(TunitBalise* unit, IIScannerUnit* asScanner, bool inReach);
    float SizeCase() const { return FSizeCase; }
    float FSizeCase = 680;
    // During a scan, the units classified into each facade list, filed at its end.
    std::vector<TunitBalise*> FFiled[TFacadeEnnemyScanner::kListCount];
    bool FFilingAtEnd = false;

    TFacadeEnnemyScanner* FFacade = nullptr;
    TCamp* FCamp = nullptr;
    bool FDebug = false;
    TD3DVector FPosition{};
    float FGroundAltitude = 0;
    TScannerParams FParams;
    TUnitList* FCandidates = nullptr;
    float FEyeAltitude = 0;
    int32_t FVision = 0;
    int32_t FReaction = 0;
    bool FTirDirect = false;
    bool FEnnemyFound = false;
};

class TEnnemyScannerReliefEtoile : public TEnnemyScanner {
    XAL_CLASS(TEnnemyScannerReliefEtoile, TEnnemyScanner)
public:
    using TEnnemyScanner::TEnnemyScanner;
    void AnalyseCandidates() override;
    void Scan() override;
    void UpdateVisionCases() override;
    bool IsInLineOfSight(TunitBalise* unit, float eyeZ) override;
};

// The scanner parameters of a unit (the defaults when it has none), whether it has them.
bool ScannerParamsOf(TunitBalise* unit, TScannerParams& out);
