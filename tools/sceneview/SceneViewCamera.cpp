#include "SceneViewCamera.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/CameraReplay.h"

namespace {
constexpr int kFramesPerSecond = 60;

std::string ValueOf(const std::string& argument, const char* name) {
    const std::string prefix = std::string(name) + "=";
    return argument.rfind(prefix, 0) == 0 ? argument.substr(prefix.size()) : std::string();
}
}  // namespace

bool ParseSceneViewCameraOption(const std::string& a, TSceneViewCameraOptions& o, std::string& error) {
    if (a.rfind("--mover=", 0) == 0) {
        o.Mover = ValueOf(a, "--mover");
        if (o.Mover != "topview" && o.Mover != "tournament" && o.Mover != "freefly" && o.Mover != "follow")
            error = "--mover takes topview, tournament, freefly or follow, not \"" + o.Mover + "\"";
        return true;
    }
    if (a.rfind("--input=", 0) == 0) {
        o.InputFile = ValueOf(a, "--input");
        if (o.InputFile.empty()) error = "--input needs a file";
        return true;
    }
    if (a.rfind("--play=", 0) == 0) {
        o.PlayFile = ValueOf(a, "--play");
        if (o.PlayFile.empty()) error = "--play needs a record file";
        return true;
    }
    return false;
}

const char* SceneViewCameraUsage() {
    return "  --mover=topview|tournament|freefly|follow  move the view with that game camera\n"
           "  --input=FILE   replay a camera input script (keys, mouse, wheel per frame) as input events\n"
           "  --play=FILE    play a recorded camera animation (a record file of the data tree), a picture a second\n";
}

struct TSceneViewCamera::TState {
    TSceneViewCameraOptions Options;
    TCameraReplayEnvironment Env{float(kFramesPerSecond)};
    TCameraInputScript Script;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TCameraNavigator* Nav = nullptr;
    TAnimCameraRecord* Record = nullptr;
    TSuperCameraNavigator* SceneCamera = nullptr;
    int Frames = 1;
};

TSceneViewCamera::TSceneViewCamera() : F(std::make_unique<TState>()) {}

TSceneViewCamera::~TSceneViewCamera() {
    SetCameraEnvironment(nullptr);
    XalFree(F->Nav);
    if (F->Db) {
        // The loaded data (the recorder, the record) goes with the database.
        F->Db->KillNamespace("DefaultInput");
        F->Db->KillNamespace("SceneView");
    }
    XalFree(F->Dm);
    XalFree(F->Db);
}

bool TSceneViewCamera::Start(const TSceneViewCameraOptions& options, const std::string& dataRoot,
                             TSuperCameraNavigator* sceneCamera, TXalViewport* viewport, float screenWidth,
                             float screenHeight, std::string& error) {
    F->Options = options;
    F->SceneCamera = sceneCamera;
    if (!options.InputFile.empty()) {
        std::ifstream in(options.InputFile, std::ios::binary);
        if (!in) {
            error = "cannot read the input script " + options.InputFile;
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!F->Script.Parse(text.str(), error)) {
            error = options.InputFile + ", " + error;
            return false;
        }
    }
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    if (!TQDLDatabase::Global()) F->Db = XalNew<TQDLDatabase>();
    if (!DirectoryManager()) F->Dm = TDirectoryManager::CreateOnRoot(dataRoot);
    SetCameraEnvironment(&F->Env);
    TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput",
                                                    "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
    F->Nav = XalNew<TCameraNavigator>(screenWidth, viewport, screenHeight);
    if (sceneCamera) {
        F->Nav->SetUp(sceneCamera->GetUp());
        F->Nav->SetPositionAndDirection(sceneCamera->GetPosition(), sceneCamera->GetDirection());
    }
    if (!options.PlayFile.empty()) {
        TQDLDatabase_Load::Global()->LoadFileInNamespace("SceneView", options.PlayFile);
        TNewList* loaded = TQDLDatabase::Global()->ListNamespace("SceneView", true);
        for (int i = 0; i < loaded->GetCount() && !F->Record; ++i)
            F->Record = dynamic_cast<TAnimCameraRecord*>(static_cast<TSuperXalObject*>(loaded->GetItem(i)));
        XalFree(loaded);
        if (!F->Record) {
            error = "no camera record in " + options.PlayFile;
            return false;
        }
        TAnimCameraPlayer* player = F->Nav->GetAnimCameraPlayer();
        player->SetRecord(F->Record);
        F->Nav->SetCameraMover(player);
        player->SetPlayTime(0);
        player->Play();
        F->Frames = std::max(1, int(std::ceil(F->Record->GetTotalDuration() * kFramesPerSecond)) + 1);
    } else {
        TSuperCameraMover* m = CameraMoverByName(F->Nav, options.Mover.empty() ? "topview" : options.Mover);
        if (options.Mover == "follow") {
            // No units here: the follower holds the point under the view.
            F->Nav->GetSuiveurCameraMover()->SetInnerMover(nullptr);
        }
        F->Nav->SetCameraMover(m);
        F->Frames = std::max(1, F->Script.LastFrame() + 1);
    }
    return true;
}

int TSceneViewCamera::FrameCount() const { return F->Frames; }

void TSceneViewCamera::Frame(int frame) {
    F->Script.ApplyFrame(frame, F->Env.Tracker);
    F->Nav->OnUserInput();
    F->Nav->BeforeRender();
    F->Env.Clock += F->Env.StepInSeconds();
    if (TSuperCameraNavigator* s = F->SceneCamera) {
        s->SetUp(F->Nav->GetUp());
        s->SetPositionAndDirection(F->Nav->GetPosition(), F->Nav->GetDirection());
        s->SetDirectXFOV(F->Nav->GetDirectXFOV());
    }
}

bool TSceneViewCamera::ShouldSave(int frame) const {
    if (frame == 0 || frame == F->Frames - 1) return true;
    return !F->Options.PlayFile.empty() && frame % kFramesPerSecond == 0;
}

std::string TSceneViewCamera::Report(int frame) const {
    if (frame % 10 != 0 && frame != F->Frames - 1) return {};
    const TD3DVector p = F->Nav->GetPosition();
    char line[160];
    std::snprintf(line, sizeof line, "frame %d: position (%.1f, %.1f, %.1f) yaw %.1f", frame, p.x, p.y, p.z,
                  F->Nav->GetYawInDeg());
    return line;
}
