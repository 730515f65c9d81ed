/*
 * Turns a decal frame into vertices and indices written straight into reserved geometry memory.
 * The emitters shown here share one path: ResolveTarget picks the sink and stride, Reserve obtains
 * the space, GetExtents gives the corners, and DoneWriting closes the write. Size, centre and
 * translation are state set beforehand, through Init and the public fields. Screen quads take a
 * projected point, while 3D quads pass their corners through a matrix.
 */
#include "render/world/decals/SuperSupportForDecal.h"

#include <cmath>
#include <cstring>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/world/decals/TextureAnimation.h"

XAL_IMPLEMENT_CLASS(TSuperSupportForDecal)
XAL_MARK_INTERNAL(TSuperSupportForDecal)

namespace {

void PutFloats(uint8_t* v, const float* f, int n) { std::memcpy(v, f, size_t(n) * sizeof(float)); }
// Eight bytes are written: the diffuse colour, then a second colour word of zero.
void PutColours(uint8_t* v, uint32_t diffuse) {
    const uint32_t c[2] = {diffuse, 0};
    std::memcpy(v, c, sizeof c);
}

// Corners are numbered left to right, then row by row, so b = 0 gives triangles 0,1,3 and 0,3,2
// sharing the diagonal 0-3. The narrowing casts rely on the limit checked in Reserve.
void QuadIndices(uint16_t* ix, int32_t b) {
    const uint16_t q[6] = {uint16_t(b), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b), uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(ix, q, sizeof q);
}

// Points are row vectors, so the translation sits in the fourth row of the matrix and no
// perspective divide is made.
TD3DVector Transform(const TD3DMatrix& m, float x, float y, float z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

// Fills 32 bytes: position at 0, colours at 16, texture coordinates at 24. Any further bytes of a
// wider stride are left as they were.
void PutScreenVertex(uint8_t* v, float x, float y, float z, float rhw, uint32_t colour, float u, float tv) {
    const float pos[4] = {x, y, z, rhw};
    PutFloats(v, pos, 4);
    PutColours(v + 16, colour);
    const float uv[2] = {u, tv};
    PutFloats(v + 24, uv, 2);
}

// Fills 28 bytes, because the position has no fourth component: colours start at 12 and texture
// coordinates at 20.
void PutWorldVertex(uint8_t* v, const TD3DVector& p, uint32_t colour, float u, float tv) {
    const float pos[3] = {p.x, p.y, p.z};
    PutFloats(v, pos, 3);
    PutColours(v + 12, colour);
    const float uv[2] = {u, tv};
    PutFloats(v + 20, uv, 2);
}

}  // namespace

void TSuperSupportForDecal::Init(TXalGraphicScene_3D* scene, float sizeX, float sizeY, float propCentreX,
                                 float propCentreY) {
    // Without a scene of its own the decal falls back to the global main scene.
    FScene = scene ? scene : TXalGraphicScene_3D_PrincipaleTournament::Global();
    SizeX = sizeX, SizeY = sizeY;
    PropCentreX = propCentreX, PropCentreY = propCentreY;
}

// The centre proportion splits the size between the two sides, and the scale applies to the
// translation too. With SizeX 10, PropCentreX 0.5, Left -1, Right 1, TranslateX 2 and s = 2, x0 is
// 2 * (-5 + 2) = -6 and x1 is 2 * (2 + 5) = 14.
void TSuperSupportForDecal::GetExtents(const TCoupleObjetARendreTextureSmall& f, float s, float& x0, float& x1,
                                       float& y0, float& y1) const {
    x0 = s * (SizeX * f.Left * PropCentreX + TranslateX);
    x1 = s * (TranslateX + SizeX * f.Right * (1 - PropCentreX));
    y0 = s * (SizeY * f.Top * PropCentreY + TranslateY);
    y1 = s * (TranslateY + SizeY * f.Bottom * (1 - PropCentreY));
}

bool TSuperSupportForDecal::ResolveTarget(const TCoupleObjetARendreTextureSmall* frame, int32_t vertexSize,
                                          TTarget& target) const {
    if (!frame) return false;
    auto* cache = dynamic_cast<TObjetARendreCache*>(frame->GetObjetARendre());
    TXalTypeVertex* type = cache ? cache->GetTypeVertex() : nullptr;
    // The object's own vertex type decides the stride; the caller's size serves only when no type
    // is known.
    target.Stride = type ? type->GetVertexSize() : vertexSize;
    // Writing wider vertices than the object holds would run past its reservation.
    if (target.Stride < vertexSize) return false;
    if (FFilter) {
        // The filter takes the geometry in place of the cache, so it must be told first where its
        // output goes. This is repeated for every quad because frames may have different caches.
        FFilter->SetTriangleExportOutput(cache);
        target.Sink = FFilter;
    } else {
        target.Sink = cache;
    }
    return target.Sink != nullptr;
}

bool TSuperSupportForDecal::Reserve(const TTarget& target, int32_t vertices, int32_t indices, int32_t& first,
                                    uint16_t*& ix, uint8_t*& vx) const {
    first = 0, ix = nullptr, vx = nullptr;
    if (!target.Sink->AllocGeometry(vertices, indices, first, ix, vx) || !ix || !vx) return false;
    // 16-bit indices: a reservation that would pass them cannot be written.
    return first >= 0 && first + vertices <= 65536;
}

bool TSuperSupportForDecal::EmitScreenQuad(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p,
                                           uint32_t colour, float s, float w) {
    TTarget t;
    // Both checks come before the first write, so a false return means that no vertex was written
    // here.
    if (!ResolveTarget(frame, kScreenVertexSize, t)) return false;
    int32_t b;
    uint16_t* ix;
    uint8_t* vx;
    if (!Reserve(t, 4, 6, b, ix, vx)) return false;
    float x0, x1, y0, y1;
    GetExtents(*frame, s, x0, x1, y0, y1);
    const TCoupleObjetARendreTextureSmall& f = *frame;
    PutScreenVertex(vx, p.x + x0, p.y + y0, p.z, w, colour, f.MinU, f.MinV);
    // Steps use the target's stride and not the 32 bytes written, which keeps vertices aligned
    // with a wider vertex type.
    PutScreenVertex(vx + t.Stride, p.x + x1, p.y + y0, p.z, w, colour, f.MaxU, f.MinV);
    PutScreenVertex(vx + 2 * t.Stride, p.x + x0, p.y + y1, p.z, w, colour, f.MinU, f.MaxV);
    PutScreenVertex(vx + 3 * t.Stride, p.x + x1, p.y + y1, p.z, w, colour, f.MaxU, f.MaxV);
    QuadIndices(ix, b);
    t.Sink->DoneWriting();
    return true;
}

bool TSuperSupportForDecal::EmitOrientedScreenQuad(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p,
                                                   bool constantLength, uint32_t colour, float s, float w,
                                                   const TD3DVector& d) {
    TTarget t;
    if (!ResolveTarget(frame, kScreenVertexSize, t)) return false;
    int32_t b;
    uint16_t* ix;
    uint8_t* vx;
    if (!Reserve(t, 4, 6, b, ix, vx)) return false;
    const TCoupleObjetARendreTextureSmall& f = *frame;
    // Across: the direction's normal in the screen plane.
    float nx = d.x, ny = d.y;
    const float nl = std::sqrt(nx * nx + ny * ny);
    // A direction with no x or y part would divide by zero, so the x axis stands in for it. For d
    // = (3, 4) the normal form is (0.6, 0.8) and the across vector (-0.8, 0.6).
    if (nl > 0) nx /= nl, ny /= nl;
    else nx = 1, ny = 0;
    const float wx = -ny, wy = nx;
    // Along: the direction itself (a zero one becomes a short step along x).
    TD3DVector e = d;
    if (e.x == 0 && e.y == 0 && e.z == 0) e = {0.01f, 0, 0};
    const float l = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    TD3DVector u = e;
    if (l != 1) u = {e.x / l, e.y / l, e.z / l};
    const TD3DVector along = constantLength ? u : TD3DVector{e.x + u.x, e.y + u.y, e.z + u.z};
    // The direction's length is shared out by the centre proportion and added to the scaled
    // extent. With l = 10, PropCentreX 0.5, Left -1, Right 1, SizeX 4, s = 1 and no translation,
    // a0 is -7 and a1 is 7.
    const float a0 = l * PropCentreX * f.Left + s * (SizeX * f.Left * PropCentreX + TranslateX);
    const float a1 = (1 - PropCentreX) * l * f.Right + s * ((1 - PropCentreX) * SizeX * f.Right + TranslateX);
    float x0, x1, y0, y1;
    GetExtents(f, s, x0, x1, y0, y1);
    const float a[4] = {a0, a1, a0, a1}, y[4] = {y0, y0, y1, y1};
    const float us[4] = {f.MinU, f.MaxU, f.MinU, f.MaxU}, vs[4] = {f.MinV, f.MinV, f.MaxV, f.MaxV};
    for (int i = 0; i < 4; ++i)
        PutScreenVertex(vx + i * t.Stride, p.x + a[i] * along.x + y[i] * wx, p.y + a[i] * along.y + y[i] * wy, p.z, w,
                        colour, us[i], vs[i]);
    QuadIndices(ix, b);
    t.Sink->DoneWriting();
    return true;
}

bool TSuperSupportForDecal::EmitScreenQuadSubdivided(const TCoupleObjetARendreTextureSmall* frame, const TD3DVector& p,
                                                     int32_t subdivisions, uint32_t colour, float s, float w) {
    (void)frame, (void)p, (void)subdivisions, (void)colour, (void)s, (void)w;
    return false;
}

bool TSuperSupportForDecal::EmitQuad3D(const TCoupleObjetARendreTextureSmall* frame, const TD3DMatrix& m,
                                       uint32_t colour, float s, const TD3DVector& anchor) {
    TTarget t;
    if (!ResolveTarget(frame, kWorldVertexSize, t)) return false;
    int32_t b;
    uint16_t* ix;
    uint8_t* vx;
    if (!Reserve(t, 4, 6, b, ix, vx)) return false;
    const TCoupleObjetARendreTextureSmall& f = *frame;
    float x0, x1, y0, y1;
    GetExtents(f, s, x0, x1, y0, y1);
    // The quad lies in the local plane z = 0; the anchor is added after scaling and is not scaled
    // itself.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {f.MinU, f.MaxU, f.MinU, f.MaxU}, vs[4] = {f.MinV, f.MinV, f.MaxV, f.MaxV};
    for (int i = 0; i < 4; ++i)
        PutWorldVertex(vx + i * t.Stride, Transform(m, anchor.x + xs[i], anchor.y + ys[i], 0), colour, us[i], vs[i]);
    QuadIndices(ix, b);
    t.Sink->DoneWriting();
    return true;
}

bool TSuperSupportForDecal::EmitQuad3DSubdivided(const TCoupleObjetARendreTextureSmall* frame, const TD3DMatrix& m,
                                                 int32_t n, uint32_t colour, float s, const TD3DVector& anchor) {
    // The bound is tested before n is squared for the reservation below.
    if (n <= 0 || n > kMaxSubdivisions) return false;
    TTarget t;
    if (!ResolveTarget(frame, kWorldVertexSize, t)) return false;
    int32_t b;
    uint16_t* ix;
    uint8_t* vx;
    // Cells do not share vertices: n = 3 asks for 9 cells, 36 vertices and 54 indices.
    if (!Reserve(t, 4 * n * n, 6 * n * n, b, ix, vx)) return false;
    const TCoupleObjetARendreTextureSmall& f = *frame;
    float x0, x1, y0, y1;
    GetExtents(f, s, x0, x1, y0, y1);
    const float fn = float(n);
    int32_t cell = 0;
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r < n; ++r, ++cell) {
            // A cell's far fraction is computed just as its neighbour's near one, so adjoining
            // edges coincide and leave no gaps.
            const float c0 = float(c) / fn, c1 = float(c + 1) / fn, r0 = float(r) / fn, r1 = float(r + 1) / fn;
            const float cx0 = x0 + (x1 - x0) * c0, cx1 = x0 + (x1 - x0) * c1;
            const float cy0 = y0 + (y1 - y0) * r0, cy1 = y0 + (y1 - y0) * r1;
            const float u0 = f.MinU + (f.MaxU - f.MinU) * c0, u1 = f.MinU + (f.MaxU - f.MinU) * c1;
            const float v0 = f.MinV + (f.MaxV - f.MinV) * r0, v1 = f.MinV + (f.MaxV - f.MinV) * r1;
            const float xs[4] = {cx0, cx1, cx0, cx1}, ys[4] = {cy0, cy0, cy1, cy1};
            const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
            // Cells are stored column by column. With n = 3, column 1 and row 2 make cell 5, whose
            // vertices start at 20 strides and whose indices start at entry 30 with base b + 20.
            uint8_t* cv = vx + size_t(cell) * 4 * size_t(t.Stride);
            for (int i = 0; i < 4; ++i)
                PutWorldVertex(cv + i * t.Stride, Transform(m, anchor.x + xs[i], anchor.y + ys[i], 0), colour, us[i],
                               vs[i]);
            QuadIndices(ix + cell * 6, b + cell * 4);
        }
    // Called once after the last cell, since the whole grid is a single reservation.
    t.Sink->DoneWriting();
    return true;
}
