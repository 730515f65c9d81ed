// Draws a common 3D scene the way the game's frame does: a camera looks over a generated field
// of boxes kept in a box tree; each turn the tree decides what the camera sees and the boxes in
// view are drawn through the render layers, coloured by what it said.
//   sceneview [--backend=gl|null] [--mode=800x600x32] [--boxes=N] [--seed=N] [--frames=N]
//             [--shot] [--stats] [--pick=X,Y]
// --shot asks the scene for a screenshot (SceneView0001.tga, the next free number, in the
// user's data folder, Screenshots/); --stats prints visible of total and the frame's counters; --pick names the
// box under that pixel and draws it red. The null backend records instead of drawing.
// Options of other files (SceneViewOptions.h) take the arguments sceneview does not know.

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/object/XalException.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "tools/sceneview/ArenaMapRun.h"
#include "tools/sceneview/BoxFieldScene.h"
#include "tools/sceneview/SceneViewOptions.h"
#include "tools/common/ToolEngine.h"
#include "tools/common/ToolOptions.h"
#include "platform/UserStore.h"
#include "game/startup/DataLanguageImports.h"

namespace {

struct TOptions {
    std::string Backend;
    std::string Mode = "800x600x32";
    int32_t Boxes = 2000;
    uint32_t Seed = 1;
    int32_t Frames = 1;
    bool Shot = false, Stats = false, Pick = false;
    float PickX = 0, PickY = 0;
    // The options other files add.
    std::vector<std::unique_ptr<ISceneViewOption>> Extra = MakeSceneViewOptions();
};

// -1 when the run goes on, else the exit status.
int ParseArgs(int argc, char** argv, TOptions& o) {
    TToolOptions args("sceneview", "[options]",
                      "Draws a common 3D scene the way the game's frame does: a camera over a field of boxes in a "
                      "box tree.");
    args.Choice("--backend", o.Backend, {"gl", "null"}, "the device backend (default: the game's choice)");
    args.Text("--mode", o.Mode, "WxHxB", "the display mode (default 800x600x32)");
    args.Int("--boxes", o.Boxes, 0, 1000000, "N", "boxes in the field, 0 to 1000000 (default 2000)");
    args.Int("--seed", o.Seed, 0, 4294967295LL, "N", "the field's random seed (default 1)");
    args.Int("--frames", o.Frames, 1, 1000000, "N", "frames to run (default 1)");
    args.Flag("--shot", o.Shot, "save the last frame as the scene's screenshot (in the user's data folder, "
                                "Screenshots/)");
    args.Flag("--stats", o.Stats, "print what is in view and the frame's counters");
    args.Custom("--pick", "X,Y", "name the box under that pixel and draw it red",
                [&o](const std::string& v, std::string& error) {
                    char tail = 0;
                    if (std::sscanf(v.c_str(), "%f,%f%c", &o.PickX, &o.PickY, &tail) != 2) {
                        error = "takes two numbers, X,Y";
                        return false;
                    }
                    o.Pick = true;
                    return true;
                });
    args.More = "cameras and the arena scene:\n";
    for (auto& e : o.Extra) args.More += "  " + e->Usage() + "\n";
    args.Other = [&o](const std::string& a) {
        for (auto& e : o.Extra) {
            if (!e->Parse(a)) continue;
            return e->Failed() ? 2 : 1;
        }
        return 0;
    };
    return args.Parse(argc, argv);
}

int Run(const TOptions& o) {
    // The arena scene over a map is a run of its own.
    if (TArenaMapOption* arena = TArenaMapOption::Find(o.Extra); arena && arena->Asked())
        return arena->Run({o.Backend, o.Boxes, o.Seed, o.Frames, o.Shot, o.Stats});
    if (const int rc = OpenToolDevice("sceneview", o.Backend, o.Mode)) return rc;
    TXalDirectXResolutionReadOnly* r = XalDirectX8Init()->GetResolution();
    // Screenshots go below the data root: here, a folder of the user's, never the current one.
    const std::string shots = platform::UserDataFolder() + "Screenshots/";
    if (o.Shot) platform::CreateFolders(shots);
    TDirectoryManager* files = TDirectoryManager::CreateOnRoot(shots);
    int rc = 0;
    {
        TToolEngine engine;
        auto* viewport = XalNew<TXalViewportFullScreen>();
        TD3DVector position, direction;
        const float side = std::max(200.0f, 20.0f * std::sqrt(float(o.Boxes)));
        TBoxFieldScene::CameraFor(side, position, direction);
        TSuperCameraNavigator* camera = nullptr;
        for (auto& e : o.Extra)
            if (!camera) camera = e->MakeCamera(position, direction, 1.0f, side * 4, 0.9f, viewport);
        if (!camera) camera = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 1.0f, side * 4, 0.9f, viewport);
        camera->MakeMainNavigator();
        auto* scene = XalNew<TBoxFieldScene>(camera, viewport, o.Boxes, o.Seed);
        engine.Container->SetMainScene(scene);
        scene->MakeMainScene();
        scene->LoadWorld();
        TSceneViewRun run{scene, camera, viewport, side, 0, o.Frames};

        if (o.Pick) {
            const int32_t picked = scene->Pick(o.PickX, o.PickY);
            scene->SetPicked(picked);
            if (picked < 0) {
                std::cout << "pick " << o.PickX << "," << o.PickY << ": no box\n";
            } else {
                const TFieldBox& b = scene->Boxes()[size_t(picked)];
                std::cout << "pick " << o.PickX << "," << o.PickY << ": box " << picked << " at "
                          << VecToText(b.Min) << " .. " << VecToText(b.Max) << "\n";
            }
        }
        for (int32_t f = 0; f < run.Frames; ++f) {
            run.Frame = f;
            for (auto& e : o.Extra) e->BeforeTurn(run);
            // A turn (the scene's per-turn work), then the frame, then the present.
            scene->UpdateNow();
            scene->TakeAScreenShot = (o.Shot && f == run.Frames - 1) || run.Shot;
            engine.Container->DrawFrame();
            if (!scene->LastScreenShotName().empty() && scene->TakeAScreenShot == false && o.Shot &&
                f == run.Frames - 1)
                std::cout << "saved " << shots << scene->LastScreenShotName() << " ("
                          << r->Width() << "x" << r->Height() << ")\n";
            engine.Wrapper->Present();
        }
        const TBoxFieldStats& s = scene->Stats();
        std::cout << "visible " << s.Visible << " of " << s.Total << " boxes\n";
        if (o.Stats) {
            std::cout << "  wholly in view " << s.Wholly << ", partly " << s.Partly << "\n"
                      << "  tree: " << s.LeavesVisible << " of " << s.Leaves << " leaves in view, " << s.LeavesTested
                      << " tested box by box\n"
                      << "  frame: " << engine.Wrapper->NbDrawPrimitiveCalled << " draws, "
                      << engine.Wrapper->NbTriangleDrawed << " triangles\n";
        }
        for (auto& e : o.Extra)
            if (int status = e->AfterRun(run); status != 0) rc = status;
        if (o.Shot && scene->LastScreenShotName().empty()) {
            std::cerr << "sceneview: no screenshot was written\n";
            rc = 1;
        }
        XalFree(scene);
        XalFree(camera);
        XalFree(viewport);
    }
    XalFree(files);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TOptions o;
    if (const int status = ParseArgs(argc, argv, o); status >= 0) return status;
    platform::SetDebugOutputOn(false);
    int rc;
    try {
        rc = Run(o);
    } catch (const std::exception& e) {
        std::cerr << "sceneview: " << e.what() << "\n";
        rc = 1;
    }
    ReleaseDirectX8Init();
    return rc;
}
