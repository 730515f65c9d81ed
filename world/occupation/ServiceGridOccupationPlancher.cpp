#include "world/occupation/ServiceGridOccupationPlancher.h"

#include <algorithm>

#include "world/floors/Plancher.h"
#include "world/movement/WayPathUnit.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TServiceGridOccupationPlancher)
XAL_MARK_INTERNAL(TServiceGridOccupationPlancher)

TServiceGridOccupationPlancher* TServiceGridOccupationPlancher::CreateWithOccupation(TMobilePosition* position,
                                                                                     int32_t occupation, float cost,
                                                                                     float visionBlockHeight,
                                                                                     bool transparentWhenNear) {
    auto* s = XalNew<TServiceGridOccupationPlancher>();
    s->FOccupation = occupation;
    s->FCout = cost;
    s->FVisionBlockHeight = visionBlockHeight;
    s->FTransparentWhenNear = transparentWhenNear;
    s->CreateForPosition(position);
    return s;
}

void TServiceGridOccupationPlancher::DropMark() {
    if (FMark) {
        if (FCase) TPathControlerCase::RemoveModificator(FCase, FMark);
        XalFree(FMark);
    }
    FMark = nullptr;
    FCase = nullptr;
}

void TServiceGridOccupationPlancher::Update() {
    TPlancher* floor = FPosition ? FPosition->GetPlancher() : nullptr;
    if (!floor) {
        if (FCase) FCase->MarkUsed();
        DropMark();
        return;
    }
    TunitBalise* unit = FPosition->GetUnitBalise();
    TPathControlerCase* cell = floor->GetCaseAt(FPosition->Position());
    const bool ground = !WayPathUnit::IsToujoursVolant(unit);
    // A ground unit that stays in its cell keeps its mark untouched.
    if (cell == FCase && (!FCase || ground)) return;
    // Touching both cells keeps expanded world cells from being reduced under the unit.
    if (cell) cell->MarkUsed();
    if (FCase) FCase->MarkUsed();
    DropMark();
    // A floor without a cell there has nothing to mark, nor has a cell on its way out (a floor
    // that goes kills its cells before it forgets them): a mark there would outlive the cell.
    if (!ground || !cell || IsCaseGoing(cell)) return;
    FMark = XalNew<TPathControlerCaseModificator>(uint16_t(std::clamp<int32_t>(FOccupation, 0, 0xFFFF)), FCout,
                                                  FVisionBlockHeight, FTransparentWhenNear, this, unit);
    if (cell->NeedsExpansion(unit)) {
        // Another occupant already holds the plain world cell: both go to small cells.
        cell->Expand();
        cell = floor->GetCaseAt(FPosition->Position());
    }
    if (!cell || IsCaseGoing(cell)) {
        XalFreeAndNil(FMark);
        return;
    }
    TPathControlerCase::AddModificator(cell, FMark);
    FCase = cell;
}

bool TServiceGridOccupationPlancher::IsCaseGoing(TPathControlerCase* cell) const {
    return cell == FGoneCase || cell->IsDying() || cell->IsXalDead();
}

void TServiceGridOccupationPlancher::OnPathControleurCaseDetruite(TPathControlerCaseModificator* mark) {
    if (mark != FMark) return;
    // The cell has already let the mark go.
    XalFreeAndNil(FMark);
    FGoneCase = FCase;
    FCase = nullptr;
    Update();
    FGoneCase = nullptr;
}

void TServiceGridOccupationPlancher::ReleaseResources() {
    DropMark();
    inherited::ReleaseResources();
}
