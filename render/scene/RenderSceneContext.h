#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include "render/scene/visibility/VisibilityState.h"

class SSLexTable;
class SSYaccTable;
class TSuperCameraNavigator;
class TCalqueIMContainerCommon;
class TSuperAviRecorder;
class TXalGraphicScene_3D;
class IICameraEnvironment;
class TCameraNavigator;

struct TRenderSceneContext {
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;

    // Cameras: the one that last went to the device and the main one; a navigator leaves either
    // slot when released.
    TSuperCameraNavigator* CurrentCamera = nullptr;
    TSuperCameraNavigator* MainNavigator = nullptr;
    // The frame: the layer container that draws it, the video recorder that takes it, and the
    // main 3D scene (each set by its own construction, cleared by its own release).
    TCalqueIMContainerCommon* LayerContainer = nullptr;
    TSuperAviRecorder* AviRecorder = nullptr;
    TXalGraphicScene_3D* MainScene3D = nullptr;
    // Visibility and picking (box trees, proxies, rays).
    TVisibilityState Visibility;

    // ---- cameras and their input (movers) ----
    // What the game world, the picking and the input give the cameras; nil: the defaults.
    IICameraEnvironment* CameraEnvironment = nullptr;
    // The game's camera navigator while one exists.
    TCameraNavigator* CameraNavigator = nullptr;
};

TRenderSceneContext& RenderScene();
