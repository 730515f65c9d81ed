#pragma once
// The quad writer of every sprite-like look: it turns a size, a pivot, a translation, a colour,
// a scale and a position into four vertices and six indices in a frame's object to render, in
// screen space (pre-transformed vertices) or in a world frame, optionally through a triangle
// export filter. Each decal and each particle sprite owns one and draws through it every frame.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/XalScalable.h"

class TCoupleObjetARendreTextureSmall;
class TXalGraphicScene_3D;
class TObjetARendre;

class TSuperSupportForDecal : public TSuperXalObject, public IIXalScalable {
    XAL_CLASS(TSuperSupportForDecal, TSuperXalObject)
public:
    // Pre-transformed vertex: x, y, z, rhw, diffuse, specular, u, v.
    static constexpr int32_t kScreenVertexSize = 32;
    // World vertex: x, y, z, diffuse, specular, u, v.
    static constexpr int32_t kWorldVertexSize = 28;
    // Beyond this many subdivisions a quad's vertices would pass 16-bit indices.
    static constexpr int32_t kMaxSubdivisions = 127;

    // A nil scene means the main arena scene (when there is one).
    void Init(TXalGraphicScene_3D* scene, float sizeX, float sizeY, float propCentreX, float propCentreY);
    void SetTriangleExportFilter(IIXalTriangleExportFilterWithOutput* filter) { FFilter = filter; }
    IIXalTriangleExportFilterWithOutput* GetTriangleExportFilter() const { return FFilter; }
    TXalGraphicScene_3D* GetScene() const { return FScene; }

    void SetScale(const TD3DVector& scale) override { SizeX = scale.x, SizeY = scale.y; }
    TD3DVector GetScale() override { return {SizeX, SizeY, 0}; }

    // The quad's extents around the anchor at scale s, trimmed by the frame.
    void GetExtents(const TCoupleObjetARendreTextureSmall& frame, float s, float& x0, float& x1, float& y0,
                    float& y1) const;

    // Each writer draws nothing without a frame or when its target refuses the room; false then.
    bool EmitScreenQuad(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p, uint32_t colour, float s,
                        float w);
    bool EmitOrientedScreenQuad(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p, bool constantLength,
                                uint32_t colour, float s, float w, const TD3DVector& direction);
    // What a subdivided screen quad should show is not decided: it draws nothing.
    bool EmitScreenQuadSubdivided(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p,
                                  int32_t subdivisions, uint32_t colour, float s, float w);
    bool EmitQuad3D(const TCoupleObjetARendreTextureSmall* frame, const TD3DMatrix& m, uint32_t colour, float s,
                    const TD3DVector& anchor);
    // n × n cells of their own four vertices each; 0 or fewer draws nothing.
    bool EmitQuad3DSubdivided(const TCoupleObjetARendreTextureSmall* frame, const TD3DMatrix& m, int32_t n,
                              uint32_t colour, float s, const TD3DVector& anchor);

    float SizeX = 0, SizeY = 0;
    float PropCentreX = 0.5f, PropCentreY = 0.5f;
    float TranslateX = 0, TranslateY = 0, TranslateZ = 0;

private:
    struct TTarget {
        IIXalTriangleExportFilter* Sink = nullptr;
        int32_t Stride = 0;
    };
    // The frame's object to render, or the filter told that object as its output. No target when
    // the object's vertices are smaller than those the writer makes.
    bool ResolveTarget(const TCoupleObjetARendreTextureSmall* frame, int32_t vertexSize, TTarget& target) const;
    bool Reserve(const TTarget& target, int32_t vertices, int32_t indices, int32_t& first, uint16_t*& ix,
                 uint8_t*& vx) const;

    TXalGraphicScene_3D* FScene = nullptr;
    IIXalTriangleExportFilterWithOutput* FFilter = nullptr;
};
