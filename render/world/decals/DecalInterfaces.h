#pragma once
// The capabilities decals share with the other displayed mobiles, and the filter that decal
// geometry may pass through on its way to an object to render.

#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"

// An object whose scale the modificator orders drive.
class IIXalScalable : public virtual IIXalUnknown {
public:
    virtual void SetScale(const TD3DVector& scale) = 0;
    virtual TD3DVector GetScale() = 0;
};

// A triangle export filter that passes what it keeps on to an output it is told before each
// write (a clipper that cuts decals to a box, for instance).
class IIXalTriangleExportFilterWithOutput : public virtual IIXalTriangleExportFilter {
public:
    virtual void SetTriangleExportOutput(IIXalTriangleExportFilter* output) = 0;
};
