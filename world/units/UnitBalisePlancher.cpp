#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

// The floor side of a marker's placement waits for the floors; until then it places the
// position as given.
void TunitBalise::SetPosition(const TD3DVector& point) {
    if (FMobilePosition) FMobilePosition->SetPosition(point);
}

void TunitBalise::SetAltitude(float height) {
    if (height == FAltitude) return;
    FAltitude = height;
    if (!FMobilePosition) return;
    FMobilePosition->SetPositionAndOrientation(FMobilePosition->Position(), FMobilePosition->Orientation());
}
