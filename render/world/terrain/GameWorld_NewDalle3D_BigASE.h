#pragma once
// The arena whose ground is one large model: the model is placed by a scale and an origin and
// cut into the terrain's N × N tiles, each tile showing, through a mesh holder of its own, the
// piece of the model over its square (clipped by a modifier and cached under the modifier's
// name). The tiles draw nothing themselves: the box tree shows or hides their holders. The
// principal form also keeps each tile's piece in world space, against which the cursor is
// picked and on which plates are laid.

#include <cstdint>
#include <string>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

class TMultiCalqueIMArray;
class TNewXalXFile_LodContainer;
class TXalXFile;
class TGameWorld_NewDalle3D_BigASE;

// A mesh holder that is its own frame: it draws its mesh with the matrix it keeps.
class TPorteXalRepereXFile_Independant : public TPorteXalRepere_XalXFile, public IIMeshMatrixProvider {
    XAL_CLASS(TPorteXalRepereXFile_Independant, TPorteXalRepere_XalXFile)
public:
    TPorteXalRepereXFile_Independant() = default;
    explicit TPorteXalRepereXFile_Independant(TMultiCalqueIMArray* layers)
        : TPorteXalRepere_XalXFile(static_cast<IIMeshMatrixProvider*>(this), nullptr, layers) {}
    TD3DMatrix GetMeshWorldMatrix() override { return Matrix; }
    void SetMatrix(const TD3DMatrix& m) { Matrix = m; }
    TD3DMatrix Matrix = kIdentityMatrix;
};

// The modifier that cuts a tile's piece out of the model: a rectangle in the model's own
// coordinates; each use makes its own 2D clipper.
class TFake_ClipperXalXFileModifior_2D : public TSuperXalObject, public IIXalXFileModifior {
    XAL_CLASS(TFake_ClipperXalXFileModifior_2D, TSuperXalObject)
public:
    static constexpr int32_t kCapacity = 65000;
    TFake_ClipperXalXFileModifior_2D() = default;
    TFake_ClipperXalXFileModifior_2D(TGameWorld_NewDalle3D_BigASE* world, std::string name, float x1, float y1,
                                     float x2, float y2)
        : World(world), Name(std::move(name)), X1(x1), Y1(y1), X2(x2), Y2(y2) {}
    std::string GetModifiorName() const override { return Name; }
    void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                     const std::string& geomObjectName, const std::string& groupName) override;

    TGameWorld_NewDalle3D_BigASE* World = nullptr;  // not owned
    std::string Name;
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// A tile showing its piece of the model.
class TNewDalle3D_BigASE : public TSuperNewDalle3D {
    XAL_CLASS(TNewDalle3D_BigASE, TSuperNewDalle3D)
public:
    TNewDalle3D_BigASE() = default;
    TNewDalle3D_BigASE(TSuperGameWorld_NewDalle3D* world, int32_t column, int32_t row)
        : TSuperNewDalle3D(world, column, row, 0) {}
    void ReleaseResources() override;
    // Takes the piece from the mesh cache, makes the holder, computes the box.
    virtual void LoadModel(const std::string& modelName, int32_t lod, TMultiCalqueIMArray* layers,
                           IIXalXFileModifior* modifior, const TD3DMatrix& matrix);
    void VisibilityChanged() override;
    void ListSubObjects(TNewList* list) override;
    // The box around the piece moved by the matrix; an empty piece leaves the tile boxless.
    void ComputeBox(const TD3DMatrix& matrix);

    TNewXalXFile_LodContainer* GetContainer() const { return FContainer; }
    TPorteXalRepereXFile_Independant* GetHolder() const { return FHolder; }

protected:
    TNewXalXFile_LodContainer* FContainer = nullptr;  // one reference
    TPorteXalRepereXFile_Independant* FHolder = nullptr;  // owned
    bool FDisplayed = false;  // holds a display reference on the container
};

// The principal tile: its piece of the model in world space as well.
class TNewDalle3D_BigASE_SupportSticker : public TNewDalle3D_BigASE {
    XAL_CLASS(TNewDalle3D_BigASE_SupportSticker, TNewDalle3D_BigASE)
public:
    using TNewDalle3D_BigASE::TNewDalle3D_BigASE;
    void ReleaseResources() override;
    void LoadModel(const std::string& modelName, int32_t lod, TMultiCalqueIMArray* layers, IIXalXFileModifior* modifior,
                   const TD3DMatrix& matrix) override;
    // Every part's triangles in one buffer, positions moved by the matrix; nil without triangles
    // or when the piece does not fit 16-bit indices.
    static TVertexAndIndexBuffer* BuildSupportBuffer(TXalXFile* mesh, const TD3DMatrix& matrix);

    TVertexAndIndexBuffer* SupportBuffer = nullptr;  // owned
};

class TGameWorld_NewDalle3D_BigASE : public TSuperGameWorld_NewDalle3D {
    XAL_CLASS(TGameWorld_NewDalle3D_BigASE, TSuperGameWorld_NewDalle3D)
public:
    // Fixes the level and the model's placement, then builds the terrain (EXalError as the base).
    virtual void CreateBigASE(TXalArraySingle* heights, float origineX, float origineY, float worldSize, int32_t n,
                              TXalGraphicScene_3D* scene, int32_t puissanceMax, float origineOfModelX,
                              float origineOfModelY, float origineOfModelZ, float scale, const std::string& model3D,
                              int32_t forceLodMin, int32_t forceLodMax, TMultiCalqueIMArray* layers,
                              const std::string& worldName);
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    TSuperNewZoneVisible_Calculator* CreateZoneVisibleCalculator() override;
    void RenderVisibleDalles() override {}
    void SetUseDebugBox(bool value) override;
    void ReleaseResources() override;

    // The level the model is shown at: LodASEMin of the configuration within the two bounds.
    static int32_t ChooseLod(int32_t lodASEMin, int32_t forceLodMin, int32_t forceLodMax);
    // The modifier of a tile: its name and its rectangle in the model's coordinates.
    TFake_ClipperXalXFileModifior_2D* MakeClipperModifier(const TSuperNewDalle3D* tile);
    virtual TNewDalle3D_BigASE* NewDalle(int32_t column, int32_t row);

    std::string Model3D;
    int32_t ForceLodMin = 0, ForceLodMax = 0;
    int32_t Lod = 0;
    TMultiCalqueIMArray* Layers = nullptr;  // not owned
    TD3DMatrix ModelMatrix = kIdentityMatrix;
    TD3DMatrix InverseModelMatrix = kIdentityMatrix;
    std::string WorldName;
    std::vector<TFake_ClipperXalXFileModifior_2D*> Modifiors;  // owned
};

class TGameWorld_NewDalle3D_BigASE_Principal : public TGameWorld_NewDalle3D_BigASE,
                                               public IIGameWorld_NewDalle3D_Principal {
    XAL_CLASS(TGameWorld_NewDalle3D_BigASE_Principal, TGameWorld_NewDalle3D_BigASE)
public:
    TNewDalle3D_BigASE* NewDalle(int32_t column, int32_t row) override;
    void AfterCalculatorCreated() override;
    void RenderVisibleDalles() override;
    // Becomes the current terrain and lays its aspect on the game world's floor.
    void AfterCreate() override;
    void ReleaseResources() override;

    TBoxTreeHead* GetBoxTreeHead() override;
    TSuperNewDalle3D* GetDalleAtSafe(float x, float y) override {
        return TGameWorld_NewDalle3D_BigASE::GetDalleAtSafe(x, y);
    }
    float GetSizeNewDalle3D() const override { return SizeNewDalle3D; }
    int32_t GetNbCaseX() override;

    std::vector<TBoxTreePickableObject*> Pickables;  // owned
    TSuperXalObject* Aspect = nullptr;  // the floor owns it
};

class TBoxTreePickable_NewDalle3D_BigASE : public TBoxTreePickableObject {
    XAL_CLASS(TBoxTreePickable_NewDalle3D_BigASE, TBoxTreePickableObject)
public:
    TBoxTreePickable_NewDalle3D_BigASE() = default;
    TBoxTreePickable_NewDalle3D_BigASE(TNewDalle3D_BigASE_SupportSticker* tile, TBoxTreeNode* root);
    // Against the tile's world-space piece; a tile without one is never hit.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override;
    TNewDalle3D_BigASE_SupportSticker* Dalle = nullptr;
};

// The floor aspect of the model arena: a case is a tile, whose world-space piece the plates
// lie on.
class TPlancher_GraphicCaseAspect_NewDalle3DBigASE : public TPlancher_GraphicCaseAspect_NewDalle3D {
    XAL_CLASS(TPlancher_GraphicCaseAspect_NewDalle3DBigASE, TPlancher_GraphicCaseAspect_NewDalle3D)
public:
    using TPlancher_GraphicCaseAspect_NewDalle3D::TPlancher_GraphicCaseAspect_NewDalle3D;
    // The pieces never change once built.
    int32_t GetStamp() override { return 0; }
    TGraphicCaseRecorderForSticker* CreateCaseRecorder() override;
};

class TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker : public TGraphicCaseRecorderForSticker {
    XAL_CLASS(TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker, TGraphicCaseRecorderForSticker)
public:
    TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker() = default;
    explicit TGraphicCaseRecorderForSticker_NewDalle3D_BigASE_SupportSticker(TSuperGameWorld_NewDalle3D* world);
    void ReleaseResources() override;

    void OnCaseChanged() override;
    void RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper, IIXalVertexModifior* shader) override;
    void RecordCaseUnclipped(IIStickerVertexMaker* maker) override;
    void RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour, IIXalVertexModifior* shader) override;
    bool IsOutdated() override { return Outdated; }
    void DrawCase(IIXalTriangleExportFilter* target) override;
    void GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) override;

    const TVertexAndIndexBuffer* GetStored() const { return Stored; }

    TSuperGameWorld_NewDalle3D* World = nullptr;  // not owned
    TNewDalle3D_BigASE_SupportSticker* Dalle = nullptr;  // not owned
    bool Outdated = true;
    TVertexAndIndexBuffer* Stored = nullptr;  // owned, nil when empty

private:
    TVertexAndIndexBuffer* FitStored(int32_t vertices, int32_t indices);
};

// ---- descriptions ----

class TGameWorld_BigModel3D_Carac : public TSuperGameWorld_NewDalle3DCarac {
    XAL_CLASS(TGameWorld_BigModel3D_Carac, TSuperGameWorld_NewDalle3DCarac)
public:
    // Completes the level bounds, then builds the world.
    void XalLoaded() override;
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override;
    // An unset upper bound means no bound, or the lower bound when one is set.
    static void CompleteLodBounds(int32_t& forceLodMin, int32_t& forceLodMax);

    bool Principal = false;
    std::string Model3D;
    int32_t ForceLodMin = 0, ForceLodMax = 0;
    float OrigineOfModelX = 0, OrigineOfModelY = 0, OrigineOfModelZ = 0;
    float Scale = 1;
    TMultiCalqueIMArray* MultiCalqueIMArray = nullptr;  // a named array
};

// The tournament arena: built only when the game runs with "-Arene".
class TGameWorld_Arene : public TGameWorld_BigModel3D_Carac {
    XAL_CLASS(TGameWorld_Arene, TGameWorld_BigModel3D_Carac)
public:
    void XalLoaded() override;
};
