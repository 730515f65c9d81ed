#pragma once
// One animation frame of a parsed mesh source turned into the engine's geometry: the selected
// objects' node animation baked into positions, 3ds Max coordinates mirrored into the engine's,
// equal positions, texture coordinates and normals welded, and the faces split into one
// collector per material (or sub-material). The collectors then build the display parts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"

class TMemASE;
class TMemASEGeomObject;
class TMemASEMaterial;
class TMemASEMesh;
class TXFileMaterial;
class ZIDMeshForXFile;
class ZIDMeshForXFile_TileCorrector_Brutal;

// A mesh source the generator cannot take (an object that is not in the file, a map without
// bitmap, a face naming a vertex the mesh does not have, a position that is no number): the
// message names the file and what is wrong. The mesh loader answers it as a load error.
class EASEGenerationError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

// A list of vectors where adding one answers the first earlier entry whose three components
// each lie within the tolerance, else appends it. The hashed form answers exactly as the
// linear search does (same index); the linear one is kept for comparison.
class TASEWeldList {
public:
    explicit TASEWeldList(float tolerance = 0.001f, bool hashed = true);
    int Add(const TD3DVector& v);
    const std::vector<TD3DVector>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    float Tolerance() const { return FTolerance; }

private:
    bool Matches(const TD3DVector& a, const TD3DVector& b) const;
    int64_t Cell(float v) const;
    static uint64_t CellKey(int64_t x, int64_t y, int64_t z);

    float FTolerance;
    bool FHashed;
    double FCellSize;
    std::vector<TD3DVector> FItems;
    std::unordered_map<uint64_t, std::vector<int>> FCells;
};

// The welding lists one frame shares between its collectors; the position list also keeps the
// box of what was added.
class TXalASEMeshDataRecorder {
public:
    explicit TXalASEMeshDataRecorder(float tolerance = 0.001f, bool hashed = true);
    int AddPosition(const TD3DVector& p);
    int AddTexCoord(float u, float v) { return FTexCoords.Add({u, v, 0}); }
    int AddNormal(const TD3DVector& n) { return FNormals.Add(n); }
    const TD3DVector& Position(int i) const { return FPositions.Items()[size_t(i)]; }
    const TD3DVector& TexCoord(int i) const { return FTexCoords.Items()[size_t(i)]; }
    const TD3DVector& Normal(int i) const { return FNormals.Items()[size_t(i)]; }
    const TASEWeldList& Positions() const { return FPositions; }
    const TASEWeldList& TexCoords() const { return FTexCoords; }
    const TASEWeldList& Normals() const { return FNormals; }
    bool HasBox() const { return FPositions.Count() > 0; }
    const TD3DVector& BoxMin() const { return FMin; }
    const TD3DVector& BoxMax() const { return FMax; }

private:
    TASEWeldList FPositions, FTexCoords, FNormals;
    TD3DVector FMin, FMax;
};

// One object's vertex and texture-vertex numbers mapped to the recorder's indices.
class TXalASEMeshFusionneur {
public:
    std::vector<int> Positions;
    std::vector<int> TexCoords;
};

// A corner vertex of a collector: what the recorder holds under its key, and its number in the
// part's vertex buffer (-1 until numbered).
class TXalASED3DVertexObject {
public:
    TD3DVector Position, Normal;
    float U = 0, V = 0;
    int Number = -1;
    // The recorder indices it was made from.
    int PositionIndex = 0, TexCoordIndex = 0, NormalIndex = 0;
};

// Three corners in the source's order A, B, C.
class TXalASEFaceObject {
public:
    TXalASED3DVertexObject* Corners[3] = {nullptr, nullptr, nullptr};
};

// The faces of one material (or sub-material) in one frame, with their corner vertices shared
// by (position, texture, normal) key.
class TXalASEMesh {
public:
    TXalASEMesh(std::shared_ptr<TXalASEMeshDataRecorder> recorder, TMemASEMaterial* material, std::string sourcePath);

    // The corner of the key "position;texture;normal", made on first use.
    TXalASED3DVertexObject* Corner(int position, int texCoord, int normal);
    void AddFace(TXalASED3DVertexObject* a, TXalASED3DVertexObject* b, TXalASED3DVertexObject* c);

    TMemASEMaterial* Material() const { return FMaterial; }
    const std::string& SourcePath() const { return FSourcePath; }
    bool TwoSided() const { return FTwoSided; }
    // In the order they were first met: the order the parts number them, the same for two
    // frames whose keys were met in the same order.
    const std::vector<std::unique_ptr<TXalASED3DVertexObject>>& Corners() const { return FCorners; }
    const std::vector<TXalASEFaceObject>& Faces() const { return FFaces; }
    const TXalASEMeshDataRecorder& Recorder() const { return *FRecorder; }

private:
    std::shared_ptr<TXalASEMeshDataRecorder> FRecorder;
    TMemASEMaterial* FMaterial;
    std::string FSourcePath;
    bool FTwoSided = false;
    std::unordered_map<std::string, TXalASED3DVertexObject*> FByKey;
    std::vector<std::unique_ptr<TXalASED3DVertexObject>> FCorners;
    std::vector<TXalASEFaceObject> FFaces;
};

// What one frame makes of the model: the shared recorder and one collector per material
// without sub-materials and per sub-material, in material order (a single collector without
// material when the model has none).
class TXalXFileGenerator_FromASE {
public:
    TXalXFileGenerator_FromASE(const TMemASE& model, std::string sourcePath, bool hashedWelding = true);

    // The collector of a face of an object of material `materialRef` with sub-material number
    // `subMaterial`: a material beyond the list is the first one, a sub-material beyond the
    // last or negative the first one.
    TXalASEMesh* CollectorFor(int32_t materialRef, int32_t subMaterial) const;

    TXalASEMeshDataRecorder& Recorder() { return *FRecorder; }
    const std::vector<std::unique_ptr<TXalASEMesh>>& Collectors() const { return FCollectors; }
    const std::string& SourcePath() const { return FSourcePath; }
    // Faces over every collector.
    size_t FaceCount() const;

    // Appends, for every collector with faces, its parts (one per material kind its material
    // maps, more where 16-bit indices cannot reach every corner) and their materials, which
    // become the caller's. Parts whose texture coordinates leave the unit square go through
    // `corrector` (none: left as they are). A map without bitmap raises EASEGenerationError.
    void BuildMeshParts(std::vector<ZIDMeshForXFile*>& parts, std::vector<TXFileMaterial*>& materials,
                        ZIDMeshForXFile_TileCorrector_Brutal* corrector);

private:
    std::shared_ptr<TXalASEMeshDataRecorder> FRecorder;
    std::string FSourcePath;
    std::vector<std::unique_ptr<TXalASEMesh>> FCollectors;
    // Per material: its collector (no sub-materials), or the index of its first sub-material's.
    std::vector<size_t> FFirstOfMaterial;
    std::vector<size_t> FSubCount;
};

// What a frame is made of: the source (for messages and texture look-ups), the selection (a
// group name, else an object name, else the whole model) and the mesh's uniform scale.
struct TASEFrameRequest {
    std::string SourcePath;
    std::string GroupName;
    std::string GeomObjectName;
    float Scale = 1.0f;
    // Ticks between two frames; 0 takes the model's scene setting.
    int32_t TicksPerFrame = 0;
    bool HashedWelding = true;
};

// The frame's collectors filled from the selected objects at time frame × ticks per frame.
// `local` receives the frame's local matrix (the identity for the whole model). Raises
// EASEGenerationError for an unknown object, a face corner beyond the vertex or texture-vertex
// list, or a position that is no number.
std::unique_ptr<TXalXFileGenerator_FromASE> PrepareASEFrame(const TMemASE& model, int frame, const TASEFrameRequest& request,
                                                            TD3DMatrix& local);

// The check generation makes of a mesh's faces: EASEGenerationError naming the face, the object
// and the file when a corner lies outside the vertex list.
void CheckASEFaceCorners(const TMemASEGeomObject* o, const TMemASEMesh* mesh, const std::string& file);

// u unchanged, v made 1 − v; a component that is no number or lies outside −50 … 50 becomes 0.
void ASETexCoordToEngine(float u, float v, float& outU, float& outV);
