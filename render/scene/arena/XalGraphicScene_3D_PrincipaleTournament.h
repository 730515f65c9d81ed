#pragma once
// The scene in which a match is seen: sky, sea, terrain, arena and objects drawn in a fixed
// order from the game's camera into the back buffer, over the box tree of the map's terrain.
// It loads a map's description, fog, camera limit and world, and renders only between the end
// of LoadWorld and UnloadWorld.

#include <string>
#include <vector>

#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"

class TCalqueIMTerminal;
class TCalqueIMTerminal_Identity;
class TMultiCalqueIMArray;
class TXalGraphicScene_3D_PrincipaleTournament_Carac;
class TPointBoundingVolume;
class TBoxTreeHead;

// A camera that keeps the map's camera limit (the game's navigator).
class IICameraLimiterHolder {
public:
    virtual ~IICameraLimiterHolder() = default;
    // Nil removes it; the holder does not own it.
    virtual void SetCameraLimiter(TPointBoundingVolume* limiter) = 0;
};

// A camera moved by an exchangeable mover (the game's navigator).
class IICameraMoverHolder {
public:
    virtual ~IICameraMoverHolder() = default;
    virtual void SetCameraMover(TSuperXalObject* mover) = 0;
};

class TXalGraphicScene_3D_PrincipaleTournament : public TXalGraphicScene_3D_Common {
    XAL_CLASS(TXalGraphicScene_3D_PrincipaleTournament, TXalGraphicScene_3D_Common)
public:
    static constexpr const char* kSceneName = "Scene_3D_Principale";
    static constexpr const char* kWorldNamespace = "M3D/SCENES/WORLD";

    // A viewport of the current resolution, its camera (front 10, back the configured distance
    // of vision), the layers; it does not render before a world is loaded.
    TXalGraphicScene_3D_PrincipaleTournament();
    void AfterConstruction() override;
    // Unloads the world first (its worlds and objects sit in the layers), then frees the layers,
    // the camera and the viewport.
    void ReleaseResources() override;
    static TXalGraphicScene_3D_PrincipaleTournament* Global();

    void CreateCalques() override;
    void Render() override;
    // Off for an overdraw frame, whose measure reads the colour each draw adds: fog would add
    // its own to every far pixel.
    void ApplyFog() override;
    void RenderTargetChanged() override;
    void RestoreDeviceObjects() override;
    bool GetNeedVisibilityManagement() const override { return true; }
    // The map in MapFolder: its description, fog, world, camera limit and camera. A missing
    // piece is reported and the scene draws without it.
    void LoadWorld() override;
    void UnloadWorld() override;

    // The map folder read by LoadWorld, ending with a separator ("Data\Cartes\MapDuel\").
    std::string MapFolder;

    // ---- published ----
    TCalqueIMTerminal_Identity* CalqueCiel3DFirst = nullptr;
    TCalqueIMTerminal_Identity* CalqueCiel3DSecond = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainFond = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainFondTransition = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainOcean = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainReflet = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainVague = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainTerre = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainTerreTransition = nullptr;
    TCalqueIMTerminal_Identity* CalqueNewTerrainCaseDebug = nullptr;
    TCalqueIMTerminal_Identity* CalqueBoundingBox = nullptr;
    TCalqueIMTerminal* CalqueDebug = nullptr;
    TMultiCalqueIMArray* CalqueSousMarin = nullptr;
    TMultiCalqueIMArray* MultiCalqueArene = nullptr;
    float BumpAngleVitesse = 10;
    bool NoBump = false;
    float BumpScale_X = 0.1f, BumpScale_Y = 0.1f;
    bool HideSea = false;

    // The free position of the loaded map (nil when no map is loaded, or no mobile could be made).
    TSuperXalObject* GetMobilePosition() const { return FMobilePosition; }
    TSuperXalObject* GetGameWorld3DPrincipal() const { return FGameWorld3DPrincipal; }
    TSuperXalObject* GetGameWorldOcean() const { return FGameWorldOcean; }
    IIGameWorld_NewDalle3D_Principal* GetIGameWorld_NewDalle3D_Principal() const { return FPrincipal; }
    IIXalSceneGameWorld* GetGameWorld_NewDalle3D_CaseDebug() const { return FCaseDebug; }
    // The terrain's interface and the debug grid as the objects that implement them.
    TSuperXalObject* GetPrincipalObject() const;
    TSuperXalObject* GetCaseDebugObject() const;
    TXalGraphicScene_3D_PrincipaleTournament_Carac* GetDescription() const { return FDescription; }
    TPointBoundingVolume* GetCameraLimiter() const { return FCameraLimiter; }
    bool HasOcean() const { return FHasOcean; }
    float BumpAngle() const { return FBump.AngleDegrees; }
    const std::vector<TSuperXalObject*>& WorldObjects() const { return FWorldObjects; }
    // Layers drawn by the last Render, in order, by name (debug re-draws not included).
    std::vector<std::string> DrawnLayers() const;

private:
    struct TParts {
        TXalViewport* Viewport;
        TSuperCameraNavigator* Camera;
    };
    explicit TXalGraphicScene_3D_PrincipaleTournament(TParts parts);
    static TParts MakeParts();

    void Draw(TCalqueIM* layer, bool debug);
    void SetUpSeaBump();
    void FreeLayers();
    void FreeWorldObjects();
    void ResizeViewport();
    void KillMobilePosition();
    template <auto Member> auto Layer() const { return this->*Member; }

    TXalViewport* FOwnViewport = nullptr;
    TSuperCameraNavigator* FOwnCamera = nullptr;
    TSeaBumpState FBump;
    TXalGraphicScene_3D_PrincipaleTournament_Carac* FDescription = nullptr;
    TPointBoundingVolume* FCameraLimiter = nullptr;
    TSuperXalObject* FMobilePosition = nullptr;
    TSuperXalObject* FGameWorld3DPrincipal = nullptr;
    TSuperXalObject* FGameWorldOcean = nullptr;
    IIGameWorld_NewDalle3D_Principal* FPrincipal = nullptr;
    IIXalSceneGameWorld* FCaseDebug = nullptr;
    bool FHasOcean = false;
    std::vector<TSuperXalObject*> FWorldObjects;
    // The layers the last frame drew, kept by address: a frame copies no name.
    std::vector<const TCalqueIM*> FDrawn;
};
