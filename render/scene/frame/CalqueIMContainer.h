#pragma once
// The layer container draws a whole frame: it opens the device's scene, lets the texture and
// buffer managers start their frame, draws every registered graphic scene in a fixed order
// (the scene list, the reflection scene, the main scene, the interface scenes), lets the video
// recorder take the frame, closes the scene and watches for device loss or a failing device.
// It never creates or frees a scene.

#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalGraphicScene;
class TXalProfile;
class TTimeInfoStatistique;

class TCalqueIMContainerCommon : public TSuperXalObject {
    XAL_CLASS(TCalqueIMContainerCommon, TSuperXalObject)
public:
    // Becomes the current layer container.
    TCalqueIMContainerCommon();
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual void InitHook() {}
    virtual void DrawFrame() {}
};

class TCalqueIMContainer : public TCalqueIMContainerCommon {
    XAL_CLASS(TCalqueIMContainer, TCalqueIMContainerCommon)
public:
    static constexpr const char* kDatabaseName = "M3D/SYSTEM/CalqueIMContainer";

    // Enters the database and becomes the main loop's frame (its step hook).
    TCalqueIMContainer();
    void ReleaseResources() override;

    void AddScene(TXalGraphicScene* scene);
    void AddInterfaceScene(TXalGraphicScene* scene);
    void SetMainScene(TXalGraphicScene* scene) { FMainScene = scene; }
    void SetReflectionScene(TXalGraphicScene* scene) { FReflectionScene = scene; }
    // Out of both lists and either reference.
    void RemoveScene(TXalGraphicScene* scene);
    void DrawFrame() override;
    // A scene drawn on the screen asks for its shot at the frame's end, after the scenes drawn
    // over it (the interface): the picture is what the player sees. Once per frame.
    void ShootAtFrameEnd(TXalGraphicScene* scene);

    TTimeInfoStatistique* GetTimeInfoStatistique() const { return FTimeInfo; }
    bool InFrame() const { return FInFrame; }
    TXalGraphicScene* MainScene() const { return FMainScene; }
    TXalGraphicScene* ReflectionScene() const { return FReflectionScene; }
    const std::vector<TXalGraphicScene*>& Scenes() const { return FScenes; }
    const std::vector<TXalGraphicScene*>& InterfaceScenes() const { return FInterfaceScenes; }

private:
    // Device loss, a failing device, an inactive full-screen application (the frame's end).
    void WatchDevice();

    std::vector<TXalGraphicScene*> FScenes, FInterfaceScenes;
    std::vector<TXalGraphicScene*> FDrawCopy;  // the list being drawn, copied
    std::vector<TXalGraphicScene*> FShotsAtFrameEnd;
    TXalGraphicScene* FMainScene = nullptr;
    TXalGraphicScene* FReflectionScene = nullptr;
    bool FInFrame = false;
    TXalProfile* FProfile = nullptr;
    TTimeInfoStatistique* FTimeInfo = nullptr;
};

// The current layer container (nil when none).
TCalqueIMContainerCommon* CurrentCalqueIMContainer();
