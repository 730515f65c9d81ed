/*
 * Implements reading, writing, copying and comparing of raw vertex records at fixed byte offsets.
 * An instance enters itself in the render context's table by its kind, and VertexClass finds it
 * there, so AfterConstruction must have run before a layout is looked up. The instances hold no
 * vertex data: callers pass the record's address, and the virtual methods choose the offsets. The
 * comparison methods differ in strictness, some allowing a small tolerance and others wanting
 * equal values.
 */
#include "render/core/geometry/MacNewXalD3DVertex.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/core/RenderCoreContext.h"

XAL_IMPLEMENT_CLASS(TMacVirtualRecord)
XAL_IMPLEMENT_CLASS(TSuperMacNewXalD3DVertex)
XAL_IMPLEMENT_CLASS(TMacNewXalD3DVertexCommun)
XAL_IMPLEMENT_CLASS(TMacNewXalD3DVertex)
XAL_IMPLEMENT_CLASS(TMacNewXalLVertex)
XAL_IMPLEMENT_CLASS(TMacNewXalTLVertex)
XAL_IMPLEMENT_CLASS(TMacNewXalVertexTerrain)
XAL_IMPLEMENT_CLASS(TMacNewXalVertex_T_Tex2)
XAL_IMPLEMENT_CLASS(TMacNewXalVertex_Small_L)
XAL_IMPLEMENT_CLASS(TMacNewXalVertex_D3DVector)
XAL_IMPLEMENT_CLASS(TMacNewXalVertex_D3DRWHVector)

void TMacVirtualRecord::AfterConstruction() {
    RegisterGlobal();
    TSuperXalObject::AfterConstruction();
    // The virtual size is kept in a field here, so that CopyVertexBySize can test it without
    // another virtual call.
    FRecordSize = GetRecordSize();
}

void TSuperMacNewXalD3DVertex::RegisterGlobal() {
    // Count is no layout and lies past the last real kind, so a class that still reports it stays
    // out of the table. A second instance of one kind takes the slot over from the first.
    if (Kind() != TVertexClassKind::Count) RenderCore().VertexClasses[int(Kind())] = this;
}

void TSuperMacNewXalD3DVertex::ReleaseResources() {
    // The slot is cleared only if it still holds this object; otherwise releasing an old instance
    // would remove the one that replaced it.
    if (Kind() != TVertexClassKind::Count && RenderCore().VertexClasses[int(Kind())] == this)
        RenderCore().VertexClasses[int(Kind())] = nullptr;
    TMacVirtualRecord::ReleaseResources();
}

void TSuperMacNewXalD3DVertex::CopyVertex32(void* dest, const void* src) const { std::memcpy(dest, src, 32); }
// Fits the 32-byte layouts only; the layouts of 12, 16, 28 and 36 bytes override it.
void TSuperMacNewXalD3DVertex::CopyVertex(void* dest, const void* src) const { std::memcpy(dest, src, 32); }

void TSuperMacNewXalD3DVertex::CopyVertexBySize(void* dest, const void* src) const {
    // A size of -1, from a class without a layout, passes neither test, so nothing is copied.
    if (FRecordSize == 32) std::memcpy(dest, src, 32);
    else if (FRecordSize > 0) std::memcpy(dest, src, size_t(FRecordSize));
}

TD3DVector TSuperMacNewXalD3DVertex::GetVertexTexCoordVector(const void* v) const {
    TD3DVector r;
    // u goes to x and v to y; z is not written here.
    GetTexCoord(v, r.x, r.y);
    return r;
}

// ---- common float-position base ----
float TMacNewXalD3DVertexCommun::GetX(const void* v) const { return ReadF(v, 0); }
float TMacNewXalD3DVertexCommun::GetY(const void* v) const { return ReadF(v, 4); }
float TMacNewXalD3DVertexCommun::GetZ(const void* v) const { return ReadF(v, 8); }
void TMacNewXalD3DVertexCommun::GetPosition(const void* v, TD3DVector& p) const {
    p = {ReadF(v, 0), ReadF(v, 4), ReadF(v, 8)};
}
// Scales about the origin, so the order with TranslatePosition matters: x = 2 scaled by 3 and then
// moved by 1 gives 7, the other way round 9.
void TMacNewXalD3DVertexCommun::ScalePosition(void* v, float sx, float sy, float sz) const {
    WriteF(v, 0, ReadF(v, 0) * sx);
    WriteF(v, 4, ReadF(v, 4) * sy);
    WriteF(v, 8, ReadF(v, 8) * sz);
}
void TMacNewXalD3DVertexCommun::TranslatePosition(void* v, float dx, float dy, float dz) const {
    WriteF(v, 0, ReadF(v, 0) + dx);
    WriteF(v, 4, ReadF(v, 4) + dy);
    WriteF(v, 8, ReadF(v, 8) + dz);
}

namespace {
// The tolerance holds for each axis by itself, so points 0.0009 apart on all three axes still
// match. Such a match does not carry over: 0 matches 0.0008 and 0.0008 matches 0.0016, but 0 does
// not match 0.0016.
bool SamePosition(const void* a, const void* b) {
    for (int o = 0; o < 12; o += 4)
        if (std::fabs(ReadF(a, o) - ReadF(b, o)) > 0.001f) return false;
    return true;
}
bool SameUV(const void* a, const void* b, int offset) {
    return std::fabs(ReadF(a, offset) - ReadF(b, offset)) < 1e-4f &&
           std::fabs(ReadF(a, offset + 4) - ReadF(b, offset + 4)) < 1e-4f;
}
// Compares the four bytes one by one, as signed ints so that a negative difference does not wrap.
// With tolerance 5, 0xFF102030 matches 0xFF152030 but not 0xFF162030.
bool SameColour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance) return false;
    return true;
}
}  // namespace

// Reads up to byte 32 of both records, so the layouts shorter than that must override it.
bool TMacNewXalD3DVertexCommun::IsSameVertex(const void* a, const void* b) const {
    return SamePosition(a, b) && SameUV(a, b, 24);
}

// ---- D3D vertex: position, normal, u, v ----
void TMacNewXalD3DVertex::SetTexCoord(void* v, float u, float w) const {
    WriteF(v, 24, u);
    WriteF(v, 28, w);
}
void TMacNewXalD3DVertex::GetTexCoord(const void* v, float& u, float& w) const {
    u = ReadF(v, 24);
    w = ReadF(v, 28);
}
void TMacNewXalD3DVertex::SetU(void* v, float u) const { WriteF(v, 24, u); }
void TMacNewXalD3DVertex::SetV(void* v, float w) const { WriteF(v, 28, w); }
// This layout has no room for colours, so the last two arguments are dropped; the eight floats
// fill the 32 bytes exactly.
void TMacNewXalD3DVertex::SetVertex(void* v, const TD3DVector& p, const TD3DVector& n, float u, float w, uint32_t,
                                    uint32_t) const {
    const float f[8] = {p.x, p.y, p.z, n.x, n.y, n.z, u, w};
    std::memcpy(v, f, 32);
}
bool TMacNewXalD3DVertex::IsSameVertex(const void* a, const void* b) const {
    if (!TMacNewXalD3DVertexCommun::IsSameVertex(a, b)) return false;
    // The normal has a wider tolerance than the position. The negated test also makes a NaN
    // component count as different.
    for (int o = 12; o < 24; o += 4)
        if (!(std::fabs(ReadF(a, o) - ReadF(b, o)) < 0.01f)) return false;
    return true;
}

// ---- L vertex: position, reserved, diffuse, specular, u, v ----
void TMacNewXalLVertex::SetTexCoord(void* v, float u, float w) const {
    WriteF(v, 24, u);
    WriteF(v, 28, w);
}
void TMacNewXalLVertex::GetTexCoord(const void* v, float& u, float& w) const {
    u = ReadF(v, 24);
    w = ReadF(v, 28);
}
void TMacNewXalLVertex::SetU(void* v, float u) const { WriteF(v, 24, u); }
void TMacNewXalLVertex::SetV(void* v, float w) const { WriteF(v, 28, w); }
void TMacNewXalLVertex::SetVertex(void* v, const TD3DVector& p, const TD3DVector&, float u, float w, uint32_t diffuse,
                                  uint32_t specular) const {
    WriteF(v, 0, p.x);
    WriteF(v, 4, p.y);
    WriteF(v, 8, p.z);
    // The normal is not stored; zeroing the reserved word leaves no byte of the record unwritten.
    WriteU(v, 12, 0);
    WriteU(v, 16, diffuse);
    WriteU(v, 20, specular);
    WriteF(v, 24, u);
    WriteF(v, 28, w);
}
void TMacNewXalLVertex::SetColor(void* v, uint32_t c) const { WriteU(v, 16, c); }
// Diffuse and specular may differ by up to 5 steps of 255 in each channel, alpha included.
bool TMacNewXalLVertex::IsSameVertex(const void* a, const void* b) const {
    return TMacNewXalD3DVertexCommun::IsSameVertex(a, b) && SameColour(ReadU(a, 16), ReadU(b, 16), 5) &&
           SameColour(ReadU(a, 20), ReadU(b, 20), 5);
}

// ---- terrain, transformed two-texture ----
void TMacNewXalVertexTerrain::SetColor(void* v, uint32_t c) const { WriteU(v, 12, c); }
void TMacNewXalVertex_T_Tex2::SetColor(void* v, uint32_t c) const { WriteU(v, 16, c); }
// The inherited 32-byte copy would lose the last four bytes.
void TMacNewXalVertex_T_Tex2::CopyVertex(void* dest, const void* src) const { std::memcpy(dest, src, 36); }

// ---- small L: position, diffuse, f, u, v ----
void TMacNewXalVertex_Small_L::SetTexCoord(void* v, float u, float w) const {
    WriteF(v, 20, u);
    WriteF(v, 24, w);
}
void TMacNewXalVertex_Small_L::GetTexCoord(const void* v, float& u, float& w) const {
    u = ReadF(v, 20);
    w = ReadF(v, 24);
}
void TMacNewXalVertex_Small_L::SetU(void* v, float u) const { WriteF(v, 20, u); }
void TMacNewXalVertex_Small_L::SetV(void* v, float w) const { WriteF(v, 24, w); }
void TMacNewXalVertex_Small_L::SetColor(void* v, uint32_t c) const { WriteU(v, 12, c); }
// A 32-byte copy would run four bytes into the next vertex of a packed array.
void TMacNewXalVertex_Small_L::CopyVertex(void* dest, const void* src) const { std::memcpy(dest, src, 28); }
// Unlike the larger layouts this wants equal values, with no tolerance. The float at byte 16 is
// not compared, so vertices that differ only there count as the same.
bool TMacNewXalVertex_Small_L::IsSameVertex(const void* a, const void* b) const {
    return ReadF(a, 0) == ReadF(b, 0) && ReadF(a, 4) == ReadF(b, 4) && ReadF(a, 8) == ReadF(b, 8) &&
           ReadU(a, 12) == ReadU(b, 12) && ReadF(a, 20) == ReadF(b, 20) && ReadF(a, 24) == ReadF(b, 24);
}

// ---- plain vectors ----
void TMacNewXalVertex_D3DVector::CopyVertex(void* dest, const void* src) const { std::memcpy(dest, src, 12); }
bool TMacNewXalVertex_D3DVector::IsSameVertex(const void* a, const void* b) const {
    return ReadF(a, 0) == ReadF(b, 0) && ReadF(a, 4) == ReadF(b, 4) && ReadF(a, 8) == ReadF(b, 8);
}
void TMacNewXalVertex_D3DRWHVector::CopyVertex(void* dest, const void* src) const { std::memcpy(dest, src, 16); }
// The fourth float takes part too, so equal positions with a different last component stay
// separate vertices.
bool TMacNewXalVertex_D3DRWHVector::IsSameVertex(const void* a, const void* b) const {
    return ReadF(a, 0) == ReadF(b, 0) && ReadF(a, 4) == ReadF(b, 4) && ReadF(a, 8) == ReadF(b, 8) &&
           ReadF(a, 12) == ReadF(b, 12);
}

// The kind is used as an index without a check, so it must be a real layout and not Count.
TSuperMacNewXalD3DVertex* VertexClass(TVertexClassKind kind) { return RenderCore().VertexClasses[int(kind)]; }
