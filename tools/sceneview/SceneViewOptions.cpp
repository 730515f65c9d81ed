#include "tools/sceneview/SceneViewOptions.h"

#include "tools/sceneview/SceneViewCamera.h"

std::vector<std::unique_ptr<ISceneViewOption>> MakeSceneViewOptions() {
    std::vector<std::unique_ptr<ISceneViewOption>> options;
    // One line per option file, e.g. options.push_back(MakeMoverOption());
    options.push_back(MakeSceneViewCameraOption());  // movers: --mover, --input, --play
    return options;
}
