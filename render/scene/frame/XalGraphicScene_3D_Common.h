#pragma once
// The common 3D scene: a 3D scene with fog, the game worlds it displays and the load and unload
// of its world. It draws only between LoadWorld and UnloadWorld; its per-turn work (the
// camera's BeforeRender, then each world's display step) runs as a turn task, not in the frame.

#include <cstdint>
#include <vector>

#include "app/tasks/TourInfoThingsToDo.h"
#include "render/scene/frame/XalGraphicScene.h"

class TXalViewportFullScreen;

// A game world as the 3D scenes see it (the terrain's worlds implement it).
class IIXalSceneGameWorld : public virtual IIXalUnknown {
public:
    // The first-frame initialisation ran.
    virtual bool IsFirstFrameDone() const = 0;
    virtual void ClearDisplayReady() = 0;
    virtual void InitOnFirstFrame() = 0;
    // Computes the visible zone and pushes what it shows into the layers.
    virtual void Display() = 0;
};

// The fog of a scene; the packed colour is always A, R, G, B as 0xAARRGGBB.
class ZIDFog : public TSuperXalObject {
    XAL_CLASS(ZIDFog, TSuperXalObject)
public:
    ZIDFog() = default;
    // Actif starts false.
    ZIDFog(uint32_t mode, uint32_t colour, float start, float end, float density);
    void SetColor(uint32_t argb);
    // Through the fog handler: enabled exactly when Actif is set and the mode is not 0, then the
    // mode, the colour, start, end and density.
    void Apply();

    // Each ignores a value outside 0..255.
    int32_t GetR() const { return FR; }
    void SetR(int32_t v) { SetChannel(FR, v); }
    int32_t GetG() const { return FG; }
    void SetG(int32_t v) { SetChannel(FG, v); }
    int32_t GetB() const { return FB; }
    void SetB(int32_t v) { SetChannel(FB, v); }
    int32_t GetA() const { return FA; }
    void SetA(int32_t v) { SetChannel(FA, v); }
    uint32_t PackedColour() const { return FColour; }

    bool Actif = false;
    float FogStart = 0, FogEnd = 0, FogDensity = 0;
    // The device's fog mode; 0 is no fog.
    uint32_t Mode = 0;

private:
    void SetChannel(int32_t& channel, int32_t v);
    int32_t FR = 0, FG = 0, FB = 0, FA = 0;
    uint32_t FColour = 0;
};

class TXalGraphicScene_3D_Common : public TXalGraphicScene_3D, public IIOnTourInfo {
    XAL_CLASS(TXalGraphicScene_3D_Common, TXalGraphicScene_3D)
public:
    TXalGraphicScene_3D_Common() = default;
    TXalGraphicScene_3D_Common(const std::string& name, TSuperCameraNavigator* camera,
                               TDXSurfaceForTextureIM_RenderTarget* renderTarget, TXalViewport* viewport)
        : TXalGraphicScene_3D(name, camera, renderTarget, viewport) {}
    void AfterConstruction() override;
    // Frees the worlds and the fog; kills the per-turn entry.
    void ReleaseResources() override;
    void ApplyFog() override;

    // ---- overridable, in this order ----
    virtual void UnloadWorld();
    virtual void UpdateBeforeRender();
    virtual void LoadWorld() {}

    // IIOnTourInfo: the per-turn work.
    void OnTourInfo() override { UpdateBeforeRender(); }

    // A new viewport at 0, 0 (the caller owns it); the full-screen one follows the mode.
    static TXalViewport* CreateViewport(uint32_t width, uint32_t height);
    static TXalViewportFullScreen* CreateFullScreenViewport();
    // Owned from now on: freed when the world unloads.
    void AddGameWorld(IIXalSceneGameWorld* world);
    // The per-turn entry in the turn layer (once; the world's load calls it).
    void RegisterTourInfo();
    void KillTourInfo();
    // Clears the unloading flag, then UnloadWorld.
    void ReleaseWorld();
    void UpdateNow() { UpdateBeforeRender(); }

    ZIDFog* GetFog() const { return FFog; }
    const std::vector<IIXalSceneGameWorld*>& GameWorlds() const { return FWorlds; }
    bool Unloading() const { return FUnloading; }
    TTourInfoThingsToDo_IIOnTourInfo* TourInfo() const { return FTourInfo; }

private:
    void FreeWorlds();

    ZIDFog* FFog = nullptr;
    std::vector<IIXalSceneGameWorld*> FWorlds;
    TTourInfoThingsToDo_IIOnTourInfo* FTourInfo = nullptr;
    bool FUnloading = false;
};
