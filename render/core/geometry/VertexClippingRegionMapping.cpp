/*
 * Stores the bounds of a region and subtracts a vertex float from a bound, or a bound from the
 * float, to get a distance. A setter records the bounds and picks the space; GetSideFunction then
 * turns a side number into the member function for that space. That function reads the bounds when
 * it is called, so the region must be set before its results mean anything.
 */
#include "render/core/geometry/VertexClippingRegionMapping.h"

#include "render/core/geometry/MacNewXalD3DVertex.h"

XAL_IMPLEMENT_CLASS(TVertexClippingRegionMapping)
XAL_IMPLEMENT_CLASS(TVertexClippingRegionMapping_D3DVector)
XAL_IMPLEMENT_CLASS(TVertexClippingRegionMapping_T_L_Vertex)
XAL_IMPLEMENT_CLASS(TVertexClippingRegionMapping_D3DVertex)
XAL_IMPLEMENT_CLASS(TVertexClippingRegionMapping_Small_L_Vertex)
XAL_MARK_INTERNAL(TVertexClippingRegionMapping)
XAL_MARK_INTERNAL(TVertexClippingRegionMapping_D3DVector)
XAL_MARK_INTERNAL(TVertexClippingRegionMapping_T_L_Vertex)
XAL_MARK_INTERNAL(TVertexClippingRegionMapping_D3DVertex)
XAL_MARK_INTERNAL(TVertexClippingRegionMapping_Small_L_Vertex)

void TVertexClippingRegionMapping::SetRegion(float left, float top, float right, float bottom) {
    // Space is not touched here, so a direct call keeps the space chosen last, which is texture at
    // first.
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
    RegionSet = true;
}
void TVertexClippingRegionMapping::SetTextureRegion(float left, float top, float right, float bottom, float limit) {
    SetRegion(left, top, right, bottom);
    LimitValue = limit;
    Space = TSpace::Texture;
}
void TVertexClippingRegionMapping::SetPositionRegion(float left, float top, float right, float bottom) {
    SetRegion(left, top, right, bottom);
    // LimitValue keeps its earlier value, 0 at first, and side 0 still measures z against it.
    Space = TSpace::Position;
}
void TVertexClippingRegionMapping::SetPositionRegionWithLimit(float left, float top, float right, float bottom,
                                                              float limit) {
    SetPositionRegion(left, top, right, bottom);
    LimitValue = limit;
}

TVertexSideFunction TVertexClippingRegionMapping::GetSideFunction(int side) const {
    using M = TVertexClippingRegionMapping;
    // Entries follow the side numbers, left, right, top, bottom, unlike the setters' left, top,
    // right, bottom. Pointers to virtual members dispatch on the object, so these base-class
    // entries reach the overrides.
    static constexpr TVertexSideFunction kTexture[5] = {&M::Limit, &M::LeftU, &M::RightU, &M::TopV, &M::BottomV};
    static constexpr TVertexSideFunction kPosition[5] = {&M::LimitZ, &M::LeftX, &M::RightX, &M::TopY, &M::BottomY};
    // A side outside 0 to 4 is measured as the limit.
    if (side < 0 || side > 4) side = 0;
    return Space == TSpace::Texture ? kTexture[side] : kPosition[side];
}

// With Left 10, x = 4 gives 6 (outside), x = 10 gives 0 and x = 16 gives -6.
float TVertexClippingRegionMapping_D3DVector::LeftX(const void* v) const { return Left - ReadF(v, 0); }
float TVertexClippingRegionMapping_D3DVector::TopY(const void* v) const { return Top - ReadF(v, 4); }
float TVertexClippingRegionMapping_D3DVector::RightX(const void* v) const { return ReadF(v, 0) - Right; }
float TVertexClippingRegionMapping_D3DVector::BottomY(const void* v) const { return ReadF(v, 4) - Bottom; }
// The limit is a lower bound: with LimitValue 1, z = 0.25 gives 0.75, which is outside.
float TVertexClippingRegionMapping_D3DVector::LimitZ(const void* v) const { return LimitValue - ReadF(v, 8); }

float TVertexClippingRegionMapping_D3DVertex::LeftU(const void* v) const { return Left - ReadF(v, UOffset()); }
float TVertexClippingRegionMapping_D3DVertex::TopV(const void* v) const { return Top - ReadF(v, UOffset() + 4); }
float TVertexClippingRegionMapping_D3DVertex::RightU(const void* v) const { return ReadF(v, UOffset()) - Right; }
float TVertexClippingRegionMapping_D3DVertex::BottomV(const void* v) const {
    return ReadF(v, UOffset() + 4) - Bottom;
}
// Also a lower bound, read from the float just before u.
float TVertexClippingRegionMapping_Small_L_Vertex::Limit(const void* v) const { return LimitValue - ReadF(v, 16); }
