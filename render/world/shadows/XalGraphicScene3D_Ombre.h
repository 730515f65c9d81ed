#pragma once
// The scene that makes static shadow pictures inside the game: each generation frame it takes
// the next waiting request, draws its model from the sun into its own render target, saves the
// picture and moves on. Requests are drawn once each, in the order they came, and never retried.
// One scene per map, made from the map's "Scene3DOmbre.Qdl".

#include <cstdint>
#include <string>

#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"

class TBoundingBox_Ajust_CameraIsoMetrique;
class TCalqueIMTerminal_Identity;
class TGenerateurOmbreStatique;
class TNewList;

// What a map says about its shadow generation.
class TXalGraphicScene3D_Ombre_Carac : public TXalGraphicSceneCarac {
    XAL_CLASS(TXalGraphicScene3D_Ombre_Carac, TXalGraphicSceneCarac)
public:
    std::string ModelASETest;
    float ClefModelASE = 0;
    float AngleASETest = 0;
    // Side of the render target and of each request's viewport.
    int32_t PrecisionRenderTarget = 256;
    float DirectionCamera_X = 0, DirectionCamera_Y = 0, DirectionCamera_Z = -1;
    int32_t SkipFramesBetweenGens = 0;
    bool DebugUseToutBlanc = false, DebugUseBoundingBox = false, DebugUseObjetTournant = false;
    // The requests, in the order they are drawn; requests queued by units are named database
    // objects and stay the database's.
    TNewList* GenerateurOmbreStatiqueList = nullptr;
};

class TXalGraphicScene3D_Ombre : public TXalGraphicScene_3D_Common {
    XAL_CLASS(TXalGraphicScene3D_Ombre, TXalGraphicScene_3D_Common)
public:
    static constexpr const char* kSceneName = "Scene3D_Ombre";

    // Reads the description from `fileName` and makes the scene, hidden. A missing file, one that
    // does not read or one whose first object is not a generation description raises EXalError
    // naming the file.
    static TXalGraphicScene3D_Ombre* Create(const std::string& fileName);
    // The scene of the map being played, made and loaded on first use (nil when the map has no
    // description; that is reported once per map). Freed with the 3D base or when another map
    // wants its own.
    static TXalGraphicScene3D_Ombre* ForCurrentMap();
    static TXalGraphicScene3D_Ombre* Global();

    void AfterConstruction() override;
    void ReleaseResources() override;
    void CreateCalques() override;
    TMultiCalqueIMArray* CreateDefaultMultiCalqueIMArray() override;
    // The fog, the debug angle; then shown and given its per-turn work.
    void LoadWorld() override;
    // Hidden; the requests units queued go (each model, heading and sun is asked once per map).
    void UnloadWorld() override;
    void UpdateBeforeRender() override;
    // One generation frame out of SkipFramesBetweenGens draws and saves the next request.
    void Render() override;

    // Appended to the description's list (made when missing).
    void AddGenerator(TGenerateurOmbreStatique* generator);
    // The camera looks along the sun (as the names of the pictures say).
    void LookAlongSun();

    TXalGraphicScene3D_Ombre_Carac* GetSceneCarac() const { return FCarac; }
    TXalViewport* GetXalViewPortTest() const { return FViewportTest; }
    int32_t NextRequest() const { return FNext; }
    int32_t FrameCounter() const { return FCounter; }
    int32_t SavedCount() const { return FSaved; }
    float DebugAngle() const { return FDebugAngle; }
    TCalqueIMTerminal_Identity* GetCalqueBoundingBox() const { return FBoxLayer; }

    int32_t SkipFramesBetweenGens = 0;
    bool DebugUseToutBlanc = false, DebugUseBoundingBox = false, DebugUseObjetTournant = false;

    // What Create makes before the scene: its description (owned from then on), target, viewport
    // and camera.
    struct TParts {
        TXalGraphicScene3D_Ombre_Carac* Carac;
        TDXSurfaceForTextureIM_RenderTarget* Target;
        TXalViewport* Viewport;
        TSuperCameraNavigator* Camera;
    };
    explicit TXalGraphicScene3D_Ombre(TParts parts);

private:
    static TParts MakeParts(TXalGraphicScene3D_Ombre_Carac* carac);
    TGenerateurOmbreStatique* RequestAt(int32_t index) const;
    void DrawRequest(TGenerateurOmbreStatique* request);

    TXalGraphicScene3D_Ombre_Carac* FCarac = nullptr;  // owned
    TDXSurfaceForTextureIM_RenderTarget* FTarget = nullptr;  // one reference
    TXalViewport* FViewport = nullptr;                       // owned
    TXalViewport* FViewportTest = nullptr;                   // owned
    TSuperCameraNavigator* FCamera = nullptr;                // owned
    TBoundingBox_Ajust_CameraIsoMetrique* FFitter = nullptr;  // owned
    TCalqueIMTerminal_Identity* FBoxLayer = nullptr;          // owned
    int32_t FNext = 0, FCounter = 0, FSaved = 0;
    float FDebugAngle = 0;
};

// The map's sun and name as the static shadows' names read them (RenderWorldContext), taken
// from the sun light and the main scene's map folder when the game has them.
void TakeMapForStaticShadows();
// The map's folder ("Data\Cartes\MapDuel\"), empty without a main scene.
std::string StaticShadowMapFolder();

void AppendShadowSceneClasses(std::vector<TXalClassRef>& list);
