#pragma once
// The placement, scale and colour capabilities of displayed mobiles (models, decals, particles,
// plates, interface nodes) that the modificator orders and the interface layout drive.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class IIXalTranslatable : public virtual IIXalUnknown {
public:
    virtual void SetXalPosition(const TD3DVector& position) = 0;
    virtual TD3DVector GetXalPosition() = 0;
};
class IIXalScalable : public virtual IIXalUnknown {
public:
    virtual void SetScale(const TD3DVector& scale) = 0;
    virtual TD3DVector GetScale() = 0;
};
// A translation applied before the mobile's rotation and scale, so that they pivot about a
// point other than the local origin (the interface's proportional centres).
class IIXalPostTranslatable : public virtual IIXalUnknown {
public:
    virtual void SetXalPostTranslation(const TD3DVector& translation) = 0;
    virtual TD3DVector GetXalPostTranslation() = 0;
};
class IIXalColoriable {
public:
    virtual ~IIXalColoriable() = default;
    virtual void SetXalColor(uint32_t argb) = 0;
    virtual uint32_t GetXalColor() = 0;
};
