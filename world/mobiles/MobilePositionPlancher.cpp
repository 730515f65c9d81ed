/*
 * Keeps a position's floor in a holder made on demand, keeps the floors' unit lists in step with
 * it, and finds the path case under a mobile from its position's floor.
 */
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/units/UnitBalise.h"

void TMobilePosition::MakePlancherHolder() {
    if (FPlancherHolder) return;
    FPlancherHolder = XalNew<TPlancherOptimContainer_ForMobilePosition>();
    FPlancherHolder->Position = this;
}

void TMobilePosition::TakeInitialPlancher() {
    // Fills the holder directly, without the unit list calls that SetPlancher makes.
    if (FPlancherHolder) FPlancherHolder->SetPlancher(GetInitialPlancher());
}

void TMobilePosition::FreePlancherHolder() { XalFreeAndNil(FPlancherHolder); }

TPlancher* TMobilePosition::GetPlancher() const { return FPlancherHolder ? FPlancherHolder->GetPlancher() : nullptr; }

void TMobilePosition::SetPlancher(TPlancher* floor) {
    TPlancher* old = GetPlancher();
    // Without a holder the old floor reads as nil, so setting nil ends here and creates nothing.
    if (floor == old) return;
    MakePlancherHolder();
    if (FUnit) {
        // The unit leaves the old floor while the holder still names it, and enters the new one
        // once the holder has changed.
        if (old) old->RemoveUnitBalise(FUnit);
        FPlancherHolder->SetPlancher(floor);
        if (floor) floor->AddUnitBalise(FUnit);
    } else {
        FPlancherHolder->SetPlancher(floor);
    }
    NotifyPlancherChanged();
}

TPathControlerCase* TMobile::GetPathCase() {
    TPlancher* floor = FPosition ? FPosition->GetPlancher() : nullptr;
    return floor ? floor->GetCaseAt(FPosition->Position()) : nullptr;
}
