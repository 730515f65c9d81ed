#pragma once
// The reflection: a scene drawing the world through the mirror camera (the main camera mirrored
// in the water plane) into a square render target, which the sea then shows through a bump
// map. It exists from start-up, hidden; each map load decides whether it is shown.

#include <cstdint>
#include <string>
#include <vector>

#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"

class TCalqueIMTerminal;
class TCalqueIMTerminal_Identity;
class TGameWorld_NewDalle3DOcean;
class TGameWorld_NewDalle3D_Reflet;
class TMultiCalqueIMArray;
class TNewXalXFile_LodContainer;
class TObjetARendreCache;
class TPorteXalRepereXFile_FollowPositionCamera;
class TSuperCameraNavigator_Miroir;
class TXalPlan3D;
class TXalXFileModifior_ChangeRenderState;

class TXalGraphicScene_3D_RefletTournament_Carac : public TXalGraphicScene_3DCarac {
    XAL_CLASS(TXalGraphicScene_3D_RefletTournament_Carac, TXalGraphicScene_3DCarac)
public:
    int32_t PrecisionRenderTarget = 256;
    std::string CielASE;
    std::string BumpTexture;
    int32_t BumpTiling = 1;
    float BumpScale_X = 0, BumpScale_Y = 0;
    float BumpVitesse_X = 0, BumpVitesse_Y = 0;
};

// What the reflection takes from the main scene of a map.
struct TRefletMainScene {
    // The main scene asks for a reflection on this map.
    bool WantsReflection = false;
    // The layer of the bump object (the main scene's reflection layer).
    TCalqueIMTerminal* BumpLayer = nullptr;
    // The map's sea (nil: none to give the bump object to).
    TGameWorld_NewDalle3DOcean* Ocean = nullptr;
    // Where the bump strengths go (nil: nowhere).
    float* BumpScaleX = nullptr;
    float* BumpScaleY = nullptr;
};

class TXalGraphicScene_3D_RefletTournament : public TXalGraphicScene_3D_Common {
    XAL_CLASS(TXalGraphicScene_3D_RefletTournament, TXalGraphicScene_3D_Common)
public:
    static constexpr const char* kSceneName = "Scene3D_Reflet";
    static constexpr const char* kWorldNamespace = "M3D/SCENES/WORLD";
    static constexpr const char* kNoSupportMessage =
        "Compatiblity : EMBM reflection wanted, but there is no hardware support. Ignoring.";

    TXalGraphicScene_3D_RefletTournament() = default;
    // Hidden; a square target of the configured precision with its z-buffer, a viewport of
    // that size, the plane z = 0 and the mirror camera on `mainCamera`.
    explicit TXalGraphicScene_3D_RefletTournament(TSuperCameraNavigator* mainCamera, float fieldOfView = 0.9f);
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TXalGraphicScene_3D_RefletTournament* Global();

    void CreateCalques() override;
    TMultiCalqueIMArray* CreateDefaultMultiCalqueIMArray() override;
    void ApplyCameraToRenderStates() override;
    void Render() override;
    void UpdateBeforeRender() override;
    // The main arena scene's map (its folder and its sea).
    void LoadWorld() override;
    void UnloadWorld() override;
    // The map in `mapFolder` (ending with a separator) for that main scene.
    void LoadWorldFor(const std::string& mapFolder, const TRefletMainScene& main);

    // ---- published ----
    TMultiCalqueIMArray* CielMultiCalque = nullptr;
    TMultiCalqueIMArray* CalqueRefletArene = nullptr;
    TCalqueIMTerminal_Identity* CalqueRefletTerrain = nullptr;
    TSuperCameraNavigator_Miroir* GetCameraReflet() const { return FMirror; }
    TXalPlan3D* GetPlanReflet() const { return FPlane; }

    TXalGraphicScene_3D_RefletTournament_Carac* GetDescription() const { return FCarac; }
    TGameWorld_NewDalle3D_Reflet* GetWorld() const { return FWorld; }
    TObjetARendreCache* GetBumpObject() const { return FBump; }
    // The sky around the mirror camera, while a map with a sky mesh is shown.
    TPorteXalRepereXFile_FollowPositionCamera* GetSkyHolder() const { return FSkyHolder; }
    int32_t TargetSize() const { return FSize; }
    // Layers drawn by the last Render, by name.
    std::vector<std::string> DrawnLayers() const;

private:
    struct TParts {
        TXalViewport* Viewport;
        TSuperCameraNavigator* Camera;
        TDXSurfaceForTextureIM_RenderTarget* Target;
        TXalPlan3D* Plane;
        int32_t Size;
    };
    TXalGraphicScene_3D_RefletTournament(TParts parts);
    static TParts MakeParts(TSuperCameraNavigator* mainCamera, float fieldOfView);
    void Draw(TCalqueIM* layer);
    void FreeMapObjects();
    void LoadSky(const std::string& mesh);
    void FreeSky();

    TXalViewport* FOwnViewport = nullptr;
    TSuperCameraNavigator_Miroir* FMirror = nullptr;
    TDXSurfaceForTextureIM_RenderTarget* FTarget = nullptr;  // one reference (the scene holds another)
    TXalPlan3D* FPlane = nullptr;
    int32_t FSize = 0;
    TXalGraphicScene_3D_RefletTournament_Carac* FCarac = nullptr;
    TGameWorld_NewDalle3D_Reflet* FWorld = nullptr;  // the scene's world list owns it
    TObjetARendreCache* FBump = nullptr;  // one reference
    TGameWorld_NewDalle3DOcean* FOcean = nullptr;
    TXalXFileModifior_ChangeRenderState* FSkyModifior = nullptr;
    TNewXalXFile_LodContainer* FSkyContainer = nullptr;  // one reference and one display reference
    TPorteXalRepereXFile_FollowPositionCamera* FSkyHolder = nullptr;
    std::vector<TSuperXalObject*> FMapObjects;
    // The layers the last frame drew, kept by address: a frame copies no name.
    std::vector<const TCalqueIM*> FDrawn;
};
