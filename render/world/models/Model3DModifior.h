#pragma once
// Model modifiers: data objects that change a model's geometry when its variant is built, so one
// source model gives several variants, each cached under the modifier's name: recoloured along
// a colour ramp over the variants, or clipped to a rectangle in the model's plane.

#include <cstdint>
#include <string>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/meshcache/NamerXalXFile.h"

class TSuperTriangleClipper;

// ---- what the mesh pipeline calls ----

class TColorXalXFileModifior : public TSuperXalObject, public IIXalXFileModifior {
    XAL_CLASS(TColorXalXFileModifior, TSuperXalObject)
public:
    TColorXalXFileModifior() = default;
    TColorXalXFileModifior(std::string name, uint32_t start, uint32_t end)
        : Name(std::move(name)), StartColour(start), EndColour(end) {}
    std::string GetModifiorName() const override { return Name; }
    // Every part with vertex colours gets the ramp's colour at frame / (count − 1).
    void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                     const std::string& geomObjectName, const std::string& groupName) override;
    // The ramp's colour for variant p of n.
    uint32_t ColourAt(int n, int p) const;

    std::string Name;
    uint32_t StartColour = 0, EndColour = 0;
};

class TClipperXalXFileModifior : public TSuperXalObject, public IIXalXFileModifior {
    XAL_CLASS(TClipperXalXFileModifior, TSuperXalObject)
public:
    TClipperXalXFileModifior() = default;
    explicit TClipperXalXFileModifior(std::string name) : Name(std::move(name)) {}
    void ReleaseResources() override;
    std::string GetModifiorName() const override { return Name; }
    // Clips every part of a clipped type (plain and Small_L vertices), last to first; a part left
    // without triangles leaves the mesh, and the mesh's box becomes that of the parts left.
    void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                     const std::string& geomObjectName, const std::string& groupName) override;
    virtual TSuperTriangleClipper* CreateClipper(TXalTypeVertex* type) {
        (void)type;
        return nullptr;
    }

    std::string Name;

protected:
    TSuperTriangleClipper* FClipperVertex = nullptr;  // owned
    TSuperTriangleClipper* FClipperSmallL = nullptr;  // owned
};

class TClipperXalXFileModifior_2D : public TClipperXalXFileModifior {
    XAL_CLASS(TClipperXalXFileModifior_2D, TClipperXalXFileModifior)
public:
    TClipperXalXFileModifior_2D() = default;
    TClipperXalXFileModifior_2D(std::string name, float minX, float minY, float maxX, float maxY, int32_t capacity)
        : TClipperXalXFileModifior(std::move(name)), MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY), Capacity(capacity) {}
    TSuperTriangleClipper* CreateClipper(TXalTypeVertex* type) override;

    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int32_t Capacity = 0;
};

// Writes one colour into every vertex through the vertex class of its type.
class TMesh_VertexModificator_ChangeVertexColor : public TMesh_VertexModificator_IIXalVertexModifior,
                                                  public IIXalVertexModifior {
    XAL_CLASS(TMesh_VertexModificator_ChangeVertexColor, TMesh_VertexModificator_IIXalVertexModifior)
public:
    TMesh_VertexModificator_ChangeVertexColor() { Modifior = this; }
    void ModifyVertex(const void* source, int32_t argument, void* dest) override;
    TXalTypeVertex* GetInputTypeVertex() override { return TypeVertex; }
    TXalTypeVertex* GetOutputTypeVertex() override { return TypeVertex; }
    uint32_t Colour = 0;
};

// ---- the data objects ----

class TModel3DModifiorCarac : public TSuperXalObject {
    XAL_CLASS(TModel3DModifiorCarac, TSuperXalObject)
public:
    // Makes and keeps the modifier.
    void XalLoaded() override;
    void ReleaseResources() override;
    virtual IIXalXFileModifior* CreateModifior() { return nullptr; }
    IIXalXFileModifior* GetModifior() const { return FModifior; }

    bool CanReload = false;

protected:
    IIXalXFileModifior* FModifior = nullptr;  // owned
};

class TModel3DModifiorGeneric : public TModel3DModifiorCarac {
    XAL_CLASS(TModel3DModifiorGeneric, TModel3DModifiorCarac)
public:
    // A modifier without a name would share the unmodified model's cache entry: the data is
    // refused (message, then EQuitGame).
    void XalLoaded() override;
    std::string ModifiorName;
};

class TModel3DColorModifior : public TModel3DModifiorGeneric {
    XAL_CLASS(TModel3DColorModifior, TModel3DModifiorGeneric)
public:
    IIXalXFileModifior* CreateModifior() override;
    int32_t StartR = 0, StartG = 0, StartB = 0, StartA = 0;
    int32_t EndR = 0, EndG = 0, EndB = 0, EndA = 0;
};

class TModel3DClipperModifior : public TModel3DModifiorGeneric {
    XAL_CLASS(TModel3DClipperModifior, TModel3DModifiorGeneric)
public:
    static constexpr int32_t kCapacity = 16000;
    IIXalXFileModifior* CreateModifior() override;
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};
