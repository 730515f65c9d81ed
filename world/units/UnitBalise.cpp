#include "world/units/UnitBalise.h"

#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS(TunitBalise)

void TunitBalise::GetPosition(TD3DVector& out) const {
    if (FMobilePosition) out = FMobilePosition->Position();
    else out = kVecZero;
}
