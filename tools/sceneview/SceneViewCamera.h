#pragma once
// sceneview's moving cameras: --mover=topview|tournament|freefly|follow drives the view with
// the game's camera navigator on the demo data, --input=FILE replays a camera input script
// (keys, mouse and wheel per frame) through the platform's input events, --play=FILE plays a
// recorded camera animation. The scene keeps its own navigator; each frame the game camera's
// view is copied into it.

#include <memory>
#include <string>
#include <vector>

class TSuperCameraNavigator;
class TXalViewport;

struct TSceneViewCameraOptions {
    std::string Mover;      // empty: the scene's own fixed camera
    std::string InputFile;  // a camera input script
    std::string PlayFile;   // a camera record
    bool Any() const { return !Mover.empty() || !InputFile.empty() || !PlayFile.empty(); }
};

class ISceneViewOption;
// The option object sceneview lists (SceneViewOptions.cpp).
std::unique_ptr<ISceneViewOption> MakeSceneViewCameraOption();

// Takes "--mover=…", "--input=…" and "--play=…"; false for any other argument. A bad value
// leaves a message in `error`.
bool ParseSceneViewCameraOption(const std::string& argument, TSceneViewCameraOptions& options, std::string& error);
// The lines of the options for the tool's usage text.
const char* SceneViewCameraUsage();

class TSceneViewCamera {
public:
    TSceneViewCamera();
    ~TSceneViewCamera();
    TSceneViewCamera(const TSceneViewCamera&) = delete;
    TSceneViewCamera& operator=(const TSceneViewCamera&) = delete;

    // Opens the demo data (`dataRoot`: the folder holding DataLight and Data), loads the input
    // recorder and the record, creates the game navigator on the viewport and starts the asked
    // mover from the scene camera's view. False with a message when something is missing.
    bool Start(const TSceneViewCameraOptions& options, const std::string& dataRoot, TSuperCameraNavigator* sceneCamera,
               TXalViewport* viewport, float screenWidth, float screenHeight, std::string& error);
    // The number of frames to draw: the script's length, or the record's at 60 frames a second
    // (at least 1).
    int FrameCount() const;
    // The demo cameras' distances and speeds are the arena's: a field of `side` units gets
    // them scaled down alike.
    void ScaleForField(float side);
    // One frame: the script's events, one input sample, the mover's move, the clock; then the
    // game camera's view is copied into the scene camera.
    void Frame(int frame);
    // Frames worth a picture: the first and the last; while playing a record, one a second.
    bool ShouldSave(int frame) const;
    // "frame N: position (x, y, z) yaw Y" every 10 frames, else empty.
    std::string Report(int frame) const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
