#include "world/mobiles/MobilePosition.h"

// The floor side of a position waits for the floors; until then a position stands on none.
void TMobilePosition::MakePlancherHolder() {}
void TMobilePosition::TakeInitialPlancher() {}
TPlancher* TMobilePosition::GetPlancher() const { return nullptr; }
void TMobilePosition::SetPlancher(TPlancher* floor) { (void)floor; }
void TMobilePosition::FreePlancherHolder() {}
