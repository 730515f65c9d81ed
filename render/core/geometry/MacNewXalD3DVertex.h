/*
 * Declares a family of stateless accessors that let geometry code handle a vertex without knowing
 * its layout. A caller gets the instance for a kind from VertexClass and passes it record
 * addresses; the overrides turn each request into reads and writes at byte offsets through ReadF,
 * WriteF, ReadU and WriteU. The base answers requests a layout does not support with zeros, null
 * or no action. A new layout needs its own kind, its record size, and a matching CopyVertex if it
 * is not 32 bytes long.
 */
#pragma once
// Vertex classes: one singleton per raw vertex layout. Geometry everywhere carries raw vertex
// memory and reads or writes it only through the class of its layout.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

// The layouts, in the order of the class slots of the library context.
enum class TVertexClassKind : int {
    // The values are table indices. Count doubles as the mark of a class without a layout, so a
    // new layout must go before it.
    D3DVertex, LVertex, TLVertex, Terrain, T_Tex2, Small_L, D3DVector, D3DRWHVector, Count
};

// Base of the records whose size is known only to the derived class; it asks for the size once,
// after construction, and keeps it.
class TMacVirtualRecord : public TSuperXalObject {
    XAL_CLASS(TMacVirtualRecord, TSuperXalObject)
public:
    // Registers the instance in its global slot before reading the size, as each class needs.
    void AfterConstruction() override;
    // Hook for a class that has a global slot; by default nothing is registered.
    virtual void RegisterGlobal() {}
    // -1 means that the class describes no concrete record.
    virtual int32_t GetRecordSize() const { return -1; }
    int32_t RecordSize() const { return FRecordSize; }

protected:
    // Stays -1 until AfterConstruction has run, and CopyVertexBySize copies nothing until then.
    int32_t FRecordSize = -1;
};

// The defaults make it possible to call any accessor on any layout: setters for a missing field do
// nothing and getters give zero. A caller therefore cannot tell from the result alone whether the
// field exists.
class TSuperMacNewXalD3DVertex : public TMacVirtualRecord {
    XAL_CLASS(TSuperMacNewXalD3DVertex, TMacVirtualRecord)
public:
    void ReleaseResources() override;
    // A concrete layout must override this, or it never gets a slot and VertexClass cannot find
    // it.
    virtual TVertexClassKind Kind() const { return TVertexClassKind::Count; }
    void RegisterGlobal() override;

    // Copies 32 bytes whatever the record size, so both sides must have that much room and must
    // not overlap.
    virtual void CopyVertex32(void* dest, const void* src) const;
    virtual void SetTexCoord(void*, float, float) const {}
    virtual void GetTexCoord(const void*, float& u, float& v) const { u = v = 0; }
    virtual void SetU(void*, float) const {}
    virtual void SetV(void*, float) const {}
    virtual void GetPosition(const void*, TD3DVector& p) const { p = {}; }
    virtual void ScalePosition(void*, float, float, float) const {}
    virtual void TranslatePosition(void*, float, float, float) const {}
    // Every field of the layout, from the values of the full vertex record.
    virtual void SetVertex(void*, const TD3DVector&, const TD3DVector&, float, float, uint32_t, uint32_t) const {}
    // Null means that the layout does not offer the field this way, so test the pointer before
    // use. GetNormalPtr follows the same rule.
    virtual float* GetPositionPtr(void*) const { return nullptr; }
    virtual float* GetNormalPtr(void*) const { return nullptr; }
    virtual float GetX(const void*) const { return 0; }
    virtual float GetY(const void*) const { return 0; }
    virtual float GetZ(const void*) const { return 0; }
    // The default copies 32 bytes; a layout of another size has to override this together with
    // GetRecordSize.
    virtual void CopyVertex(void* dest, const void* src) const;
    virtual void SetColor(void*, uint32_t) const {}
    virtual bool HasColor() const { return false; }
    // With this default no two vertices match, not even a vertex and itself, so a layout without
    // its own test never has vertices merged.
    virtual bool IsSameVertex(const void*, const void*) const { return false; }

    // One vertex of the class's size, with a direct 32-byte copy for the common size.
    void CopyVertexBySize(void* dest, const void* src) const;
    TD3DVector GetVertexTexCoordVector(const void* v) const;
};

// The layouts that start with a float position.
class TMacNewXalD3DVertexCommun : public TSuperMacNewXalD3DVertex {
    XAL_CLASS(TMacNewXalD3DVertexCommun, TSuperMacNewXalD3DVertex)
public:
    // The common size; the derived layouts of another size replace it.
    int32_t GetRecordSize() const override { return 32; }
    float GetX(const void* v) const override;
    float GetY(const void* v) const override;
    float GetZ(const void* v) const override;
    // The position sits at byte 0, so the record's address is also that of x. Writes through the
    // pointer change the vertex itself.
    float* GetPositionPtr(void* v) const override { return static_cast<float*>(v); }
    void GetPosition(const void* v, TD3DVector& p) const override;
    void ScalePosition(void* v, float sx, float sy, float sz) const override;
    void TranslatePosition(void* v, float dx, float dy, float dz) const override;
    bool IsSameVertex(const void* a, const void* b) const override;
};

// A lit-by-normal record of 32 bytes: position at byte 0, normal at 12, u at 24 and v at 28. It
// has no colour, so SetColor stays without effect.
class TMacNewXalD3DVertex : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalD3DVertex, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::D3DVertex; }
    void SetTexCoord(void* v, float u, float w) const override;
    void GetTexCoord(const void* v, float& u, float& w) const override;
    void SetU(void* v, float u) const override;
    void SetV(void* v, float w) const override;
    void SetVertex(void* v, const TD3DVector& p, const TD3DVector& n, float u, float w, uint32_t, uint32_t) const override;
    // Three floats past the start is byte 12, just behind the position.
    float* GetNormalPtr(void* v) const override { return static_cast<float*>(v) + 3; }
    bool IsSameVertex(const void* a, const void* b) const override;
};

// A 32-byte record that carries colours instead of a normal: diffuse at byte 16, specular at 20, u
// at 24 and v at 28. GetNormalPtr therefore stays null.
class TMacNewXalLVertex : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalLVertex, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::LVertex; }
    void SetTexCoord(void* v, float u, float w) const override;
    void GetTexCoord(const void* v, float& u, float& w) const override;
    void SetU(void* v, float u) const override;
    void SetV(void* v, float w) const override;
    void SetVertex(void* v, const TD3DVector& p, const TD3DVector&, float u, float w, uint32_t diffuse,
                   uint32_t specular) const override;
    // Changes the diffuse colour only; the specular one is set through SetVertex.
    void SetColor(void* v, uint32_t c) const override;
    bool HasColor() const override { return true; }
    bool IsSameVertex(const void* a, const void* b) const override;
};

// Transformed vertices are only ever written by the device side: every accessor is the base's.
class TMacNewXalTLVertex : public TSuperMacNewXalD3DVertex {
    XAL_CLASS(TMacNewXalTLVertex, TSuperMacNewXalD3DVertex)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::TLVertex; }
    // Stated again because this class does not derive from the float-position base, which would
    // supply it.
    int32_t GetRecordSize() const override { return 32; }
};

// Has its colour at byte 12, straight after the position, and keeps the inherited size of 32
// bytes.
class TMacNewXalVertexTerrain : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalVertexTerrain, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::Terrain; }
    void SetColor(void* v, uint32_t c) const override;
};

class TMacNewXalVertex_T_Tex2 : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalVertex_T_Tex2, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::T_Tex2; }
    // Four bytes more than the common size, which is why CopyVertex is overridden as well.
    int32_t GetRecordSize() const override { return 36; }
    void SetColor(void* v, uint32_t c) const override;
    void CopyVertex(void* dest, const void* src) const override;
};

// A 28-byte record: position at byte 0, diffuse at 12, one more float at 16, u at 20 and v at 24.
// The texture offsets are four lower than in the 32-byte layouts, so the accessors of those must
// not be used on it.
class TMacNewXalVertex_Small_L : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalVertex_Small_L, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::Small_L; }
    int32_t GetRecordSize() const override { return 28; }
    void SetTexCoord(void* v, float u, float w) const override;
    void GetTexCoord(const void* v, float& u, float& w) const override;
    void SetU(void* v, float u) const override;
    void SetV(void* v, float w) const override;
    void SetColor(void* v, uint32_t c) const override;
    bool HasColor() const override { return true; }
    void CopyVertex(void* dest, const void* src) const override;
    bool IsSameVertex(const void* a, const void* b) const override;
};

// Only a position, 12 bytes. The setters for colour and texture coordinates stay the empty ones,
// which matters because a write at byte 24 would land in a later vertex.
class TMacNewXalVertex_D3DVector : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalVertex_D3DVector, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::D3DVector; }
    int32_t GetRecordSize() const override { return 12; }
    void CopyVertex(void* dest, const void* src) const override;
    bool IsSameVertex(const void* a, const void* b) const override;
};

// A position and a fourth float at byte 12. ScalePosition and TranslatePosition are inherited and
// leave that fourth value as it is.
class TMacNewXalVertex_D3DRWHVector : public TMacNewXalD3DVertexCommun {
    XAL_CLASS(TMacNewXalVertex_D3DRWHVector, TMacNewXalD3DVertexCommun)
public:
    TVertexClassKind Kind() const override { return TVertexClassKind::D3DRWHVector; }
    int32_t GetRecordSize() const override { return 16; }
    void CopyVertex(void* dest, const void* src) const override;
    bool IsSameVertex(const void* a, const void* b) const override;
};

// The instance of a layout (nil until the 3D base start-up makes them).
TSuperMacNewXalD3DVertex* VertexClass(TVertexClassKind kind);

// Raw field access of vertex memory; vertex records are not aligned for their floats.
inline float ReadF(const void* v, int offset) {
    // The offset counts bytes, not floats, and is not checked against the record size: offset 24
    // is u in a 32-byte D3DVertex but v in a 28-byte Small_L.
    float f;
    __builtin_memcpy(&f, static_cast<const uint8_t*>(v) + offset, 4);
    return f;
}
inline void WriteF(void* v, int offset, float f) { __builtin_memcpy(static_cast<uint8_t*>(v) + offset, &f, 4); }
// Reads the four bytes as one word in the machine's own byte order, the same way WriteU stores
// them, so a colour comes back unchanged.
inline uint32_t ReadU(const void* v, int offset) {
    uint32_t c;
    __builtin_memcpy(&c, static_cast<const uint8_t*>(v) + offset, 4);
    return c;
}
inline void WriteU(void* v, int offset, uint32_t c) { __builtin_memcpy(static_cast<uint8_t*>(v) + offset, &c, 4); }
