/*
 * Keeps an effect context's references to units and a floor, making each on demand and killing it
 * on release, while reading an unset launching unit answers null without making anything.
 */
#include "world/units/EffetContextParam.h"

#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TEffetContextParam)

void TEffetContextParam::ReleaseResources() {
    // The slots are walked by address so that the null reaches the fields themselves; a later set
    // then makes a fresh reference instead of writing into a killed one.
    for (TFormationList_OneUnitBalise** slot : {&FSourceUnit, &FCibleUnit, &FAscenseur}) {
        if (*slot) (*slot)->Kill();
        *slot = nullptr;
    }
    if (FCiblePlancher) FCiblePlancher->Kill();
    FCiblePlancher = nullptr;
    TSuperXalObject::ReleaseResources();
}

TFormationList_OneUnitBalise* TEffetContextParam::EnsureUnitRef(TFormationList_OneUnitBalise*& slot) {
    if (!slot) slot = XalNew<TFormationList_OneUnitBalise>();
    return slot;
}

TKillableList_OneKillableXalObject* TEffetContextParam::EnsureFloorRef() {
    if (!FCiblePlancher) FCiblePlancher = XalNew<TKillableList_OneKillableXalObject>();
    return FCiblePlancher;
}

TunitBalise* TEffetContextParam::GetSourceUnitBalise() const {
    return FSourceUnit ? FSourceUnit->GetUnitBalise() : nullptr;
}

void TEffetContextParam::SetSourceUnitBalise(TunitBalise* unit) { EnsureUnitRef(FSourceUnit)->SetUnitBalise(unit); }

bool TEffetContextParam::IsFromNetworkUnit() const {
    TunitBalise* u = GetSourceUnitBalise();
    return u && u->GetIsReseau();
}
