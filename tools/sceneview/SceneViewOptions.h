#pragma once
// Options that other files add to sceneview: each is an object made for the run, asked about
// every argument sceneview does not know, and told as the run goes. List a new one in
// MakeSceneViewOptions (SceneViewOptions.cpp); SceneView.cpp needs no change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"

class TBoxFieldScene;
class TSuperCameraNavigator;
class TXalViewport;

// The run as the options see it.
struct TSceneViewRun {
    TBoxFieldScene* Scene = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    TXalViewport* Viewport = nullptr;
    float FieldSide = 0;
    int32_t Frame = 0, Frames = 1;
    // Set by an option in BeforeTurn: a picture of this frame; Frames may grow at frame 0.
    bool Shot = false;
};

class ISceneViewOption {
public:
    virtual ~ISceneViewOption() = default;
    // "[--name=...]" for the usage line.
    virtual std::string Usage() const = 0;
    // True when the argument is this option's (a malformed one of its own is reported here and
    // answered true, with Failed() true).
    virtual bool Parse(const std::string& argument) = 0;
    virtual bool Failed() const { return false; }
    // The camera to look through, made over the viewport (nil: the plain navigator); the run
    // frees it.
    virtual TSuperCameraNavigator* MakeCamera(const TD3DVector& position, const TD3DVector& direction, float front,
                                              float back, float fieldOfView, TXalViewport* viewport) {
        (void)position, (void)direction, (void)front, (void)back, (void)fieldOfView, (void)viewport;
        return nullptr;
    }
    // Before each turn's work and frame; after the last frame (figures to print). A non-zero
    // answer of AfterRun becomes the tool's exit status.
    virtual void BeforeTurn(TSceneViewRun& run) { (void)run; }
    virtual int AfterRun(TSceneViewRun& run) {
        (void)run;
        return 0;
    }
};

std::vector<std::unique_ptr<ISceneViewOption>> MakeSceneViewOptions();
