#pragma once
// The scale capability of displayed mobiles (models, decals, particles, plates) that the
// modificator orders drive.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class IIXalScalable : public virtual IIXalUnknown {
public:
    virtual void SetScale(const TD3DVector& scale) = 0;
    virtual TD3DVector GetScale() = 0;
};
