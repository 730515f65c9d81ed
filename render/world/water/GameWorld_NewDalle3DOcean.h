#pragma once
// The sea around the arena: a single-texture terrain on the land's tile grid, flattened to the
// water height. Tiles of land only are skipped, tiles of open sea draw opaque, tiles along the
// shore may blend. Over it, when the graphic options ask, two wave textures scroll (the wave
// layer), and the reflection scene's picture is laid on the sea through an environment bump
// map, its triangles rebuilt in screen space every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"

class TCalqueIMTerminal;
class TGameWorld_NewDalle3DOcean;
class TObjetARendreCache;
class TTriangleClipper_Rectangle;
class TTrianglePlaneClipper;
class TVertexAndIndexBuffer;
class TXalArrayD3DColor;
class TSuperCameraNavigator;

// What the ocean needs of a random-vector description (the particles' descriptions implement
// it): one vector drawn from it.
class IIRandomVectorSource {
public:
    virtual ~IIRandomVectorSource() = default;
    virtual TD3DVector DrawRandomVector() = 0;
};

// ---- tiles and displayer sets ----

// A sea tile: whether every case under it is sea, or none is.
class TNewDalle3DOcean : public TNewDalle3D_WithBigTex {
    XAL_CLASS(TNewDalle3DOcean, TNewDalle3D_WithBigTex)
public:
    using TNewDalle3D_WithBigTex::TNewDalle3D_WithBigTex;
    bool HauteMer = false;
    bool PleineTerre = false;
    // Set once the classification is known (read or measured).
    bool Classified = false;
    TNewDalle3DAffichorContainer_Set* Set = nullptr;  // the world's
};

// The single-texture vertices laid flat at the water height.
class TNewDalle3DAffichorContainer_Set_HauteMer : public TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_HauteMer, TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand)
public:
    TNewDalle3DAffichorContainer_Set_HauteMer() = default;
    TNewDalle3DAffichorContainer_Set_HauteMer(TSuperGameWorld_NewDalle3D* world,
                                              const TBigTexOfGameWorldNewDalle3D* bigTex, float hauteurEau)
        : TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand(world, bigTex), HauteurEau(hauteurEau) {}
    void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                       const TSuperXalObject* info, const void* extra) override;
    float HauteurEau = 0;
};

// The same vertices for the shore when the sea is drawn see-through.
class TNewDalle3DAffichorContainer_Set_BasseMer : public TNewDalle3DAffichorContainer_Set_HauteMer {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_BasseMer, TNewDalle3DAffichorContainer_Set_HauteMer)
public:
    using TNewDalle3DAffichorContainer_Set_HauteMer::TNewDalle3DAffichorContainer_Set_HauteMer;
};

// ---- objects to render and the big texture ----

// The sea's object to render for a portion's texture: opaque, or blended for a see-through shore.
class TOceanObjetARendreFactory : public TObjetARendreFactory {
    XAL_CLASS(TOceanObjetARendreFactory, TObjetARendreFactory)
public:
    TOceanObjetARendreFactory() = default;
    TOceanObjetARendreFactory(TCalqueIMTerminal* layer, bool blended) : Layer(layer), Blended(blended) {}
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm* texture) override;
    TCalqueIMTerminal* Layer = nullptr;  // not owned
    bool Blended = false;
};

// Each portion holds one object of each factory: open sea and shore.
class TBigTexOfGameWorldNewDalle3D_Ocean : public TBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TBigTexOfGameWorldNewDalle3D_Ocean, TBigTexOfGameWorldNewDalle3D)
public:
    static TBigTexOfGameWorldNewDalle3D_Ocean* Create(const TBigTexTerrain& terrain, const std::string& name,
                                                      IIOBjetARendreFactory* hauteMer, IIOBjetARendreFactory* basseMer);
    TPortionBigTexOfGameWorldNewDalle3D* CreatePortion(TDXSurfaceForTextureIm* texture, float x0, float y0) override;
    IIOBjetARendreFactory* HauteMerFactory = nullptr;  // not owned
    IIOBjetARendreFactory* BasseMerFactory = nullptr;  // not owned
};

class TPortionBigTexOfGameWorldNewDalle3D_Ocean : public TPortionBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TPortionBigTexOfGameWorldNewDalle3D_Ocean, TPortionBigTexOfGameWorldNewDalle3D)
public:
    void InitPortion() override;
    void RegisterCaches(TNewList* caches) override;
    void ReleaseResources() override;
    IIOBjetARendreFactory* HauteMerFactory = nullptr;
    IIOBjetARendreFactory* BasseMerFactory = nullptr;
    TObjetARendreCache* HauteMerCache = nullptr;  // one reference
    TObjetARendreCache* BasseMerCache = nullptr;  // one reference
};

// ---- mesh helpers of the bump reflection ----

// Runs a buffer through a triangle clipper: the clipper's output replaces, or is appended to,
// the destination. Geometry the clipper cannot hold is dropped whole.
class TMesh_Clipper : public TSuperXalObject {
    XAL_CLASS(TMesh_Clipper, TSuperXalObject)
public:
    TMesh_Clipper() = default;
    explicit TMesh_Clipper(TSuperTriangleClipper* clipper) : Clipper(clipper) {}
    // False when nothing could be given to the clipper or the destination has no room.
    bool Convert(const uint8_t* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                 TVertexAndIndexBuffer& destination, bool append);
    TSuperTriangleClipper* Clipper = nullptr;  // not owned
};

// Converts every vertex of a buffer through a vertex modifier (the indices are copied).
class TMesh_VertexConvertor_IIXalVertexModifior : public TSuperXalObject {
    XAL_CLASS(TMesh_VertexConvertor_IIXalVertexModifior, TSuperXalObject)
public:
    TMesh_VertexConvertor_IIXalVertexModifior() = default;
    explicit TMesh_VertexConvertor_IIXalVertexModifior(IIXalVertexModifior* modifior) : Modifior(modifior) {}
    bool Convert(const TVertexAndIndexBuffer& source, TVertexAndIndexBuffer& destination);
    IIXalVertexModifior* Modifior = nullptr;  // not owned
};

// ---- the wave layer ----

class TGameWorldRefletMer : public TSuperXalObject {
    XAL_CLASS(TGameWorldRefletMer, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Periods in tiles (world units follow from the ocean's tile size); fade factor in tiles.
    void Init(TGameWorld_NewDalle3DOcean* ocean, int32_t nbSubDivision, const std::string& image1,
              const std::string& image2, int32_t periodTiles1, int32_t periodTiles2, float fadeFactor,
              TSuperCameraNavigator* camera, TCalqueIMTerminal* layer);
    // The offsets moved on by the turn's duration and the visible sea tiles' wave geometry made.
    void Update(float seconds);
    // Offset brought within centre ± 2 × period by steps of 2 × period.
    static float Recentre(float offset, float centre, float period);
    // The fade alpha of a vertex at that y seen from a camera at cameraY.
    uint8_t FadeAlpha(float cameraY, float vertexY) const;

    float GetHauteurEau() const;
    int32_t GetNbSubDivision() const { return NbSubDivision; }
    const std::vector<uint16_t>& TileIndices() const { return FTileIndices; }

    bool Enabled = false;
    TGameWorld_NewDalle3DOcean* Ocean = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    TCalqueIMTerminal* Layer = nullptr;
    int32_t NbSubDivision = 2;
    float FadeDistance = 0;
    std::string Image1, Image2;
    float Period1 = 1, Period2 = 1;
    TD3DVector Offset1 = kVecZero, Offset2 = kVecZero;
    TD3DVector Velocity1 = kVecZero, Velocity2 = kVecZero;
    TObjetARendreCache* ObjetARendre = nullptr;  // one reference
    // Vertices written by the last update.
    int32_t VertexCount = 0;

private:
    std::vector<uint16_t> FTileIndices;
};

// The sea's surface in its scene's box tree, so that a click on the water finds a point.
class TBoxTreePickable_OceanRectangle : public TBoxTreePickableObject {
    XAL_CLASS(TBoxTreePickable_OceanRectangle, TBoxTreePickableObject)
public:
    TBoxTreePickable_OceanRectangle() = default;
    // The square (x0, y0) to (x0 + size, y0 + size) at height z, in the tree under `node` (nil:
    // none yet).
    TBoxTreePickable_OceanRectangle(TBoxTreeNode* node, TSuperXalObject* owner, float x0, float y0, float size, float z);
    // Where the ray meets the water inside the square; a ray along it or away from it misses.
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override;
    float X0 = 0, Y0 = 0, Size = 0, Z = 0;
};

// ---- the ocean ----

class TGameWorld_NewDalle3DOcean : public TGameWorld_NewDalle3D_OneTexOnLand, public IIXalVertexModifior {
    XAL_CLASS(TGameWorld_NewDalle3DOcean, TGameWorld_NewDalle3D_OneTexOnLand)
public:
    // The bump pipeline's buffers hold this many vertices and indices.
    static constexpr int32_t kBumpCapacity = 500;
    // Bits of a tile's classification in the error data.
    static constexpr int32_t kBitHauteMer = 1, kBitPleineTerre = 2;

    virtual void CreateOcean(TXalArraySingle* heights, float origineX, float origineY, float worldSize, int32_t n,
                             TXalGraphicScene_3D* scene, const std::string& heightFieldFileName,
                             const std::string& errorFileName, int32_t puissanceMax, const std::string& texture,
                             TCalqueIMTerminal* calqueOcean, TCalqueIMTerminal* calqueVague, float hauteurEau,
                             float intensiteReflet, const std::string& imageVague1, const std::string& imageVague2);
    // The reflection scene's bump object and speeds; builds the screen-space pipeline.
    void SetReflectionObject(TObjetARendreCache* object, float speedX, float speedY);

    std::string GetDataVersion() const override { return TGameWorld_NewDalle3D_OneTexOnLand::GetDataVersion() + "Ocean 1"; }
    void LoadDisplayData() override;
    void AfterLoadDisplayData() override;
    TBigTexOfGameWorldNewDalle3D* CreateBigTexture() override;
    TNewDalle3DAffichorContainer_Set* CreateDisplaySet() override;
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    void RenderVisibleDalles() override;
    void Display() override;
    // Inherited, then the pickable square of the sea in the scene's box tree.
    void InitOnFirstFrame() override;
    void ListSubObjects(TNewList* list) override;
    void WriteDalleAdditionalData(TSuperNewDalle3D* tile, std::vector<uint8_t>& out) override;
    bool ReadDalleAdditionalData(TSuperNewDalle3D* tile, const uint8_t*& cursor, const uint8_t* end) override;
    void AfterCreateDalles() override;
    void ReleaseResources() override;

    // ---- classification ----
    // From the game world's merged topology of the tile's rectangle; without a game world, from
    // the tile's height samples against the water height.
    void ClassifyDalle(TNewDalle3DOcean* tile);

    // ---- the bump reflection ----
    // u and v moved on by the speeds × seconds, each kept in 0..1.
    void AdvanceBump(float seconds);
    // Rebuilds the bump object's triangles from the drawn tiles (the camera's current view).
    void RenderBump();

    // ---- IIXalVertexModifior: a world point to a transformed two-texture vertex ----
    void ModifyVertex(const void* source, int32_t argument, void* dest) override;
    TXalTypeVertex* GetInputTypeVertex() override { return TypeVertex(TVertexTypeKind::Small_L_Vertex); }
    TXalTypeVertex* GetOutputTypeVertex() override { return TypeVertex(TVertexTypeKind::T_Tex2_Vertex); }

    // ---- published ----
    TGameWorldRefletMer* Get_GameWorldRefletMer() const { return RefletMer; }
    TCalqueIMTerminal* GetCalqueIM() const { return CalqueIM; }
    float GetHauteurEau() const { return HauteurEau; }
    int32_t GetBumpTiling() const { return BumpTiling; }
    void SetBumpTiling(int32_t value);
    float GetIntensiteReflet() const { return IntensiteReflet; }
    void SetIntensiteReflet(float value);

    float HauteurEau = 0;
    TCalqueIMTerminal* CalqueIM = nullptr;  // not owned
    TCalqueIMTerminal* CalqueVague = nullptr;  // not owned
    float BumpVitesse_X = 0, BumpVitesse_Y = 0;
    int32_t BumpTiling = 1;
    float BumpScale = 1;
    bool UseAllMerMethode = false;
    float IntensiteReflet = 0;
    uint32_t ReflectionColour = 0x00FFFFFFu;
    float BumpU = 0, BumpV = 0;
    float ClipDistance = 20000.0f;
    float FrontClipping = 1;

    TXalArrayD3DColor* ColorGrid = nullptr;  // owned
    bool ColorGridFromCache = false;
    TOceanObjetARendreFactory* HauteMerFactory = nullptr;  // owned
    TOceanObjetARendreFactory* BasseMerFactory = nullptr;  // owned
    // The open-sea set is the display set; the shore set is its own only when see-through.
    TNewDalle3DAffichorContainer_Set* BasseMerSet = nullptr;
    std::vector<TNewDalle3DOcean*> DrawnDalles3D;
    TObjetARendreCache* BumpObject = nullptr;  // one reference
    TGameWorldRefletMer* RefletMer = nullptr;  // owned
    // Triangles the last bump rebuild gave the bump object.
    int32_t BumpTriangles = 0;
    TBoxTreePickable_OceanRectangle* Pickable = nullptr;  // owned

protected:
    void ReleaseBumpPipeline();

    std::string FWaveImage1, FWaveImage2;
    TTrianglePlaneClipper* FBumpPlaneClipper = nullptr;  // owned
    TMesh_Clipper* FBumpMeshClipper = nullptr;  // owned
    TMesh_VertexConvertor_IIXalVertexModifior* FBumpConvertor = nullptr;  // owned
    TTriangleClipper_Rectangle* FBumpRectClipper = nullptr;  // owned
    TVertexAndIndexBuffer* FBumpLit = nullptr;  // owned: small lit vertices
    TVertexAndIndexBuffer* FBumpConverted = nullptr;  // owned: transformed two-texture vertices
    TVertexAndIndexBuffer* FBumpScreen = nullptr;  // owned: the same, clipped to the viewport
    bool FBumpOwnsSet = false;
};

// ---- the description ----

class TGameWorld_Ocean_Carac : public TSuperGameWorld_NewDalle3DCarac {
    XAL_CLASS(TGameWorld_Ocean_Carac, TSuperGameWorld_NewDalle3DCarac)
public:
    void ReleaseResources() override;
    // The ocean over the described field; nil (reported) when the field gives no array or the
    // sea cannot be built.
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override;
    // The error data's file: ErrorFileName, else the terrain's own name + "Ocean" (the land's
    // cache is not the sea's).
    std::string OceanErrorFileName() const;

    float HauteurEau = 0;
    std::string ErrorFileName;
    std::string Texture;
    TCalqueIMTerminal* CalqueIMOcean = nullptr;
    TCalqueIMTerminal* CalqueIMVague = nullptr;
    float IntensiteReflet = 0;
    std::string ImageVague1, ImageVague2;
    // Random-vector descriptions; used through IIRandomVectorSource.
    TSuperXalObject* VitesseVague1 = nullptr;  // owned unless named
    TSuperXalObject* VitesseVague2 = nullptr;  // owned unless named
};
