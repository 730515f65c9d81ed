/*
 * Runs a timed scan around one unit and keeps the outcome between scans. The timer calls OnTick,
 * which decides from the game time whether a scan is due; RunScan then builds a throwaway scanner
 * at the unit's position, runs it and copies its result into FFound. FFound and FLastScan together
 * set the delay before the next scan.
 */
#include "units/spells/SortilegeRadar.h"

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/movement/ScannerTree.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TEnnemyScannerRadar)
XAL_MARK_INTERNAL(TEnnemyScannerRadar)
XAL_IMPLEMENT_CLASS(TSortilegeRadar)
XAL_MARK_INTERNAL(TSortilegeRadar)

TScannerParams ScannerParamsFromDescriptor(const TScannerDescriptor* d) {
    TScannerParams out;
    // A null descriptor yields the default parameters. Without an analysor, the three category
    // lists likewise keep their defaults.
    if (!d) return out;
    out.AltitudeDeVision = d->AltitudeDeVision;
    out.DistanceDeVisionFOW = d->DistanceDeVisionFOW;
    out.DistanceDeVisionReaction = d->DistanceDeVisionReaction;
    out.TirDirect = d->TirDirect;
    out.Paranoiaque = d->Paranoiaque;
    if (const TScannerAnalysor* a = d->ScannerAnalysor) {
        out.Preferentielle.List = a->UnitIACategoryPreferentielleList;
        out.Moyenne.List = a->UnitIACategoryMoyenneList;
        out.AEviter.List = a->UnitIACategoryAEviterList;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

void TEnnemyScannerRadar::Scan() {
    // The flag is cleared before the inherited scan, so a find from an earlier pass cannot leak
    // into this one.
    FEnnemyFound = false;
    TEnnemyScannerReliefEtoile::Scan();
}

void TEnnemyScannerRadar::UpdateVisionCases() {
    TScannerTreeRoot* root = TScannerTreeRoot::Global();
    TGameWorld* w = CurrentGameWorld();
    if (!root || !w) return;
    const int32_t r0 = w->CaseIndexOf(FPosition.x), c0 = w->CaseIndexOf(FPosition.y);
    TScannerTreeIterator it(root);
    for (it.Start(); !it.IsDone();) {
        TScannerTree* n = it.GetCurrent();
        const int32_t r = r0 + n->GetCaseX(), c = c0 + n->GetCaseY();
        // A case is signalled before its length is tested, so the first case at or beyond FVision
        // on each branch is still marked; only its sons are skipped. Offsets that GetCaseChecked
        // finds no case for are passed over.
        if (w->GetCaseChecked(r, c)) SignalVision(r, c);
        if (n->GetLength() < float(FVision))
            it.Next();
        else
            it.SkipSons();
    }
}

// ---------------------------------------------------------------------------------------------

TSortilegeRadar* TSortilegeRadar::Create(TunitBalise* unit, TScannerDescriptor* scanner) {
    auto* s = XalNew<TSortilegeRadar>();
    s->FUnit = XalNew<TFormationList_OneUnitBalise>();
    s->FUnit->SetUnitBalise(unit);
    s->FScanner = scanner;
    s->CreateWithPeriod(kPeriodTurns);
    return s;
}

void TSortilegeRadar::OnTick() {
    TunitBalise* unit = FUnit ? FUnit->GetUnitBalise() : nullptr;
    if (!unit || !unit->IsAlive() || !FScanner) return;
    const TCFFlags* f = CFFlags();
    const double since = (f ? f->FGameTime : 0) - FLastScan;
    // With a find, a scan at 9.7 is followed by one on the first tick from 9.95; without one, the
    // wait lasts until 11.7. FLastScan starts at -1000, so the first tick at time 0 already scans.
    if ((FFound && since >= 0.25) || since >= 2) RunScan(unit);
}

void TSortilegeRadar::RunScan(TunitBalise* unit) {
    TD3DVector here{};
    unit->GetPosition(here);
    auto* scanner =
        XalNew<TEnnemyScannerRadar>(unit->GetCamp(), nullptr, ScannerParamsFromDescriptor(FScanner), false, here.z, here);
    scanner->ScanEnnemies();
    scanner->UpdateVision();
    // The result has to be read before the scanner is freed on the next line.
    FFound = scanner->IsEnnemyFound();
    XalFree(scanner);
    const TCFFlags* f = CFFlags();
    FLastScan = f ? f->FGameTime : 0;
    ++FScans;
}

void TSortilegeRadar::ReleaseResources() {
    // Clearing the pointer makes a second call harmless and stops OnTick at its first test.
    if (FUnit) FUnit->Kill();
    FUnit = nullptr;
    TSortilegeWithTimer::ReleaseResources();
}
