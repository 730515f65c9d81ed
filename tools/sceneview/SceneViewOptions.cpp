#include "tools/sceneview/SceneViewOptions.h"

#include "tools/sceneview/SceneViewCamera.h"
#include "tools/sceneview/ArenaMapRun.h"

std::vector<std::unique_ptr<ISceneViewOption>> MakeSceneViewOptions() {
    std::vector<std::unique_ptr<ISceneViewOption>> options;
    // One line per option file, e.g. options.push_back(MakeMoverOption());
    options.push_back(MakeSceneViewCameraOption());  // movers: --mover, --input, --play
    options.push_back(MakeArenaMapOption());
    return options;
}
