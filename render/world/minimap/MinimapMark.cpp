/*
 * Ties a mark's life to its effects: the mark creates a brain that knows it, and the brain kills
 * it when no effect order is left.
 */
#include "render/world/minimap/MinimapMark.h"

#include "world/mobiles/Mobile.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TOrderCerveau_AutoKillMobile)
XAL_IMPLEMENT_CLASS(TMobileSon_WithOrderCerveauAutoKillMobile)

void TOrderCerveau_AutoKillMobile::KillMobile() {
    TMobile* m = FMobile;
    FMobile = nullptr;  // once: the mobile's death kills this brain too
    if (m && !m->IsDying() && !m->IsXalDead()) m->Kill();
}

void TOrderCerveau_AutoKillMobile::OnFilsFinished(TContainerOrder* fils) {
    // Killed before the test below, so that the finished order no longer counts among the sons.
    fils->Kill();
    if (HasNoFils()) KillMobile();
}

void TOrderCerveau_AutoKillMobile::DoLaunch() {
    if (HasNoFils()) KillMobile();
    else StartAllFils();
}

TOrderCerveauSimultane* TMobileSon_WithOrderCerveauAutoKillMobile::CreateOrderCerveau() {
    auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveau_AutoKillMobile>(FUnit);
    // Without this link KillMobile has nothing to kill.
    brain->SetMobile(this);
    return brain;
}
