/*
 * Lets clipping code test vertices of different layouts through one interface. The base class
 * holds the bounds and the active space, while subclasses supply the byte offsets by overriding
 * the side functions they can measure. A caller sets a region, then either asks for a side's
 * function once and applies it to many vertices, or calls Distance for a single one.
 */
#pragma once
// Measures a vertex against the sides of a clipping region for the triangle clippers: each
// side function gives a signed value, positive outside the side. The region lives either in
// texture space (u, v and a fifth value) or in position space (x, y, z).

#include "foundation/object/SuperXalObject.h"

// Declared ahead because the member-pointer alias below names the class before its definition.
class TVertexClippingRegionMapping;
using TVertexSideFunction = float (TVertexClippingRegionMapping::*)(const void* vertex) const;

class TVertexClippingRegionMapping : public TSuperXalObject {
    XAL_CLASS(TVertexClippingRegionMapping, TSuperXalObject)
public:
    enum class TSpace : uint8_t { Texture, Position };

    // A side that a subclass does not override measures 0 for every vertex, which is not positive,
    // so the vertex never counts as outside it.
    virtual float LeftU(const void*) const { return 0; }
    virtual float TopV(const void*) const { return 0; }
    virtual float RightU(const void*) const { return 0; }
    virtual float BottomV(const void*) const { return 0; }
    virtual float Limit(const void*) const { return 0; }
    virtual float LeftX(const void*) const { return 0; }
    virtual float TopY(const void*) const { return 0; }
    virtual float RightX(const void*) const { return 0; }
    virtual float BottomY(const void*) const { return 0; }
    virtual float LimitZ(const void*) const { return 0; }

    void SetRegion(float left, float top, float right, float bottom);
    void SetTextureRegion(float left, float top, float right, float bottom, float limit);
    void SetPositionRegion(float left, float top, float right, float bottom);
    void SetPositionRegionWithLimit(float left, float top, float right, float bottom, float limit);
    // Side 0 the limit, 1 left, 2 right, 3 top, 4 bottom, of the active space.
    TVertexSideFunction GetSideFunction(int side) const;
    // Looks the side up again on each call. A function fetched earlier stays tied to the space
    // that was active then, even if Space changes later.
    float Distance(int side, const void* vertex) const { return (this->*GetSideFunction(side))(vertex); }

    float Left = 0, Right = 0, Top = 0, Bottom = 0, LimitValue = 0;
    // Set by every region setter, and nothing in this class clears it again.
    bool RegionSet = false;
    TSpace Space = TSpace::Texture;
};

// Measures positions only, with x, y and z as floats at bytes 0, 4 and 8. In texture space its
// five sides all keep the base result of 0.
class TVertexClippingRegionMapping_D3DVector : public TVertexClippingRegionMapping {
    XAL_CLASS(TVertexClippingRegionMapping_D3DVector, TVertexClippingRegionMapping)
public:
    float LeftX(const void* v) const override;
    float TopY(const void* v) const override;
    float RightX(const void* v) const override;
    float BottomY(const void* v) const override;
    float LimitZ(const void* v) const override;
};
// Adds no overrides, so it too measures positions only.
class TVertexClippingRegionMapping_T_L_Vertex : public TVertexClippingRegionMapping_D3DVector {
    XAL_CLASS(TVertexClippingRegionMapping_T_L_Vertex, TVertexClippingRegionMapping_D3DVector)
};
// Adds the four u and v sides to the inherited position sides. Limit is not overridden, so side 0
// in texture space stays 0.
class TVertexClippingRegionMapping_D3DVertex : public TVertexClippingRegionMapping_D3DVector {
    XAL_CLASS(TVertexClippingRegionMapping_D3DVertex, TVertexClippingRegionMapping_D3DVector)
public:
    float LeftU(const void* v) const override;
    float TopV(const void* v) const override;
    float RightU(const void* v) const override;
    float BottomV(const void* v) const override;

protected:
    // Byte offset of u; v is read 4 bytes further on, here at 28. Overriding this one method moves
    // all four texture sides together.
    virtual int UOffset() const { return 24; }
};
class TVertexClippingRegionMapping_Small_L_Vertex : public TVertexClippingRegionMapping_D3DVertex {
    XAL_CLASS(TVertexClippingRegionMapping_Small_L_Vertex, TVertexClippingRegionMapping_D3DVertex)
public:
    // Gives side 0 a real measure in texture space.
    float Limit(const void* v) const override;

protected:
    // Puts u at byte 20 and v at 24; the inherited side functions pick this up through the virtual
    // call.
    int UOffset() const override { return 20; }
};
