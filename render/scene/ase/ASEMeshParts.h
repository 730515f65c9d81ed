#pragma once
// The display parts of one frame's collectors: per material kind a part of the lit or unlit
// vertex type with its texture and material, cut per texture tile where its coordinates leave
// the unit square, and split where 16-bit indices could not reach every vertex.

#include <cstdint>
#include <utility>
#include <vector>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/mesh/Mesh2.h"

class TXalTypeVertex;
class TTriangleClipperRectangleBaseSurMappingQuicker;
class ZIDMeshForXFile;

// Cuts a copy of a part per unit tile of its texture coordinates and moves each copy's
// coordinates into the unit square; the copies are merged back into as few parts as 16-bit
// indices allow.
class ZIDMeshForXFile_TileCorrector_Brutal : public ZIDMeshForXFile_TileCorrector, public IIXalVertexModifior {
    XAL_CLASS(ZIDMeshForXFile_TileCorrector_Brutal, ZIDMeshForXFile_TileCorrector)
public:
    static constexpr int32_t kClipperCapacity = TTileClippers::kCapacity;
    void ReleaseResources() override;

    // The tiled part, nil when no triangle survives; the part given stays the caller's. Tiles
    // that the first part cannot take in go to new parts, left in `overflow`.
    ZIDMeshForXFile* TileCorrect(ZIDMeshForXFile* part, std::vector<ZIDMeshForXFile*>* overflow = nullptr);
    ZIDMeshForXFile* Correct(ZIDMeshForXFile* part) override { return TileCorrect(part); }

    // The vertex is copied and its texture coordinates moved by the tile being cut.
    void ModifyVertex(const void* source, int32_t argument, void* dest) override;
    TXalTypeVertex* GetInputTypeVertex() override { return FType; }
    TXalTypeVertex* GetOutputTypeVertex() override { return FType; }

    TTriangleClipperRectangleBaseSurMappingQuicker* ClipperFor(TXalTypeVertex* type);
    // One frame only: the clippers may split and pair (their two options).
    bool SingleFrame() const { return Flag; }
    void SetSingleFrame(bool on) { Flag = on; }

private:
    TTileClippers FClippers;
    float FTileU = 0, FTileV = 0;
    TXalTypeVertex* FType = nullptr;
};
