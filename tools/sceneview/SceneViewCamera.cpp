/*
 * Moves sceneview's view with one of the game's cameras. The option object takes the arguments,
 * makes the navigator the scene looks through and, beside it, a TSceneViewCamera holding a second
 * navigator that a mover or a recorded animation drives. Each turn the script's events go to the
 * replay environment's tracker, the second navigator takes its input and moves, and its view is
 * copied into the scene's. Start has to succeed before frames are run or scaled, because it makes
 * that second navigator; the scaling comes once, at frame 0, before the first move.
 */
#include "tools/sceneview/SceneViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"
#include "render/scene/RenderSceneImports.h"
#include "tools/common/ToolDataRoot.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/CameraReplay.h"
#include "render/scene/camera/XalViewport.h"
#include "tools/sceneview/BoxFieldScene.h"
#include "tools/sceneview/SceneViewOptions.h"

namespace {
// Given to the replay environment as its rate, and used to turn a record's duration into frames
// and to space its pictures, so the three stay in step.
constexpr int kFramesPerSecond = 60;

// Gives what follows "name=", so "--input=a=b" yields "a=b". A different argument and an empty
// value both give an empty string, which is why the callers test the prefix first.
std::string ValueOf(const std::string& argument, const char* name) {
    const std::string prefix = std::string(name) + "=";
    return argument.rfind(prefix, 0) == 0 ? argument.substr(prefix.size()) : std::string();
}
}  // namespace

// True means the argument is claimed, not that it is valid: a bad value also returns true, with
// `error` filled. A repeated option overwrites the earlier value.
bool ParseSceneViewCameraOption(const std::string& a, TSceneViewCameraOptions& o, std::string& error) {
    if (a.rfind("--mover=", 0) == 0) {
        o.Mover = ValueOf(a, "--mover");
        // "--mover=" with nothing after it fails here too, so an empty Mover can only mean that no
        // mover was accepted.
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
    // Db, Dm and Source are set only when Start made them. Null tells the destructor that there is
    // nothing of its own to free.
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TDataFatComponent_RealDisk* Source = nullptr;  // the data tree beside the tool's own root
    TCameraNavigator* Nav = nullptr;
    TAnimCameraRecord* Record = nullptr;
    // Borrowed: the run frees it, after AfterRun has dropped this object.
    TSuperCameraNavigator* SceneCamera = nullptr;
    int Frames = 1;
};

TSceneViewCamera::TSceneViewCamera() : F(std::make_unique<TState>()) {}

// The order matters: the global pointer into F is cleared first, and the navigator, whose player
// may hold the record, goes before the namespace that owns the record. The database itself goes
// last.
TSceneViewCamera::~TSceneViewCamera() {
    RenderSceneImports().CameraEnvironment = nullptr;
    XalFree(F->Nav);
    if (F->Db) {
        // The loaded data (the recorder, the record) goes with the database.
        F->Db->KillNamespace("DefaultInput");
        F->Db->KillNamespace("SceneView");
    }
    if (F->Source) {
        // Freed only once the list has given it up, so that the list does not keep a pointer to a
        // freed source.
        if (TNewMultiDat* list = TNewMultiDat::GlobalIfAny(); list && list->RemoveSource(F->Source)) XalFree(F->Source);
    }
    XalFree(F->Dm);
    XalFree(F->Db);
}

bool TSceneViewCamera::Start(const TSceneViewCameraOptions& options, const std::string& dataRoot,
                             TSuperCameraNavigator* sceneCamera, TXalViewport* viewport, float screenWidth,
                             float screenHeight, std::string& error) {
    F->Options = options;
    F->SceneCamera = sceneCamera;
    // The script is read before any class is registered or data loaded, so an unreadable or
    // malformed one fails with the globals untouched.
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
    // sceneview roots its files (the screenshots) in the current folder: the data tree joins
    // it as one more source.
    if (!DirectoryManager()) {
        F->Dm = TDirectoryManager::CreateOnRoot(dataRoot);
    } else {
        F->Source = TDataFatComponent_RealDisk::CreateOnFolder(dataRoot);
        TNewMultiDat::Global()->AddSource(F->Source);
    }
    RenderSceneImports().CameraEnvironment = &F->Env;
    TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput",
                                                    "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
    F->Nav = XalNew<TCameraNavigator>(screenWidth, viewport, screenHeight);
    // The game camera begins from the scene camera's view, so the picture starts from where the
    // scene was looking.
    if (sceneCamera) {
        F->Nav->SetUp(sceneCamera->GetUp());
        F->Nav->SetPositionAndDirection(sceneCamera->GetPosition(), sceneCamera->GetDirection());
    }
    // A record wins over --mover, which is then ignored. Script events are still applied each
    // frame, but the record alone sets the length.
    if (!options.PlayFile.empty()) {
        TQDLDatabase_Load::Global()->LoadFileInNamespace("SceneView", options.PlayFile);
        TNewList* loaded = TQDLDatabase::Global()->ListNamespace("SceneView", true);
        // The first camera record found in the file is played; objects of other classes give null
        // in the cast and are passed over.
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
        // The extra frame counts both ends: 2.5 seconds give 150 + 1 = 151 frames, numbered 0 to
        // 150.
        F->Frames = std::max(1, int(std::ceil(F->Record->GetTotalDuration() * kFramesPerSecond)) + 1);
    } else {
        // With --input alone the mover is topview.
        TSuperCameraMover* m = CameraMoverByName(F->Nav, options.Mover.empty() ? "topview" : options.Mover);
        if (options.Mover == "follow") {
            // No units here: the follower holds the point under the view.
            F->Nav->GetSuiveurCameraMover()->SetInnerMover(nullptr);
        }
        if (m == F->Nav->GetStandardCameraMover() && sceneCamera) {
            // The standard camera watches a point of its own: the one the scene camera looks at.
            TD3DVector hit;
            const TD3DVector d = sceneCamera->GetDirection();
            // If the ray hits nothing, the mover keeps the target point it had.
            if (F->Env.PickAlongRay(sceneCamera->GetPosition(), d, hit)) m->SetTargetPoint(hit);
            // The heading on the ground in degrees, counted from the x axis; height plays no part.
            // A direction of (0, 1) gives 90, and (-1, 0) gives 180.
            m->SetTargetObject(float(std::atan2(double(d.y), double(d.x)) * 57.29577951308232));
        }
        F->Nav->SetCameraMover(m);
        // LastFrame is an index: a last event at frame 119 gives 120 frames. The lower bound keeps
        // one frame to draw when there is no script.
        F->Frames = std::max(1, F->Script.LastFrame() + 1);
    }
    return true;
}

int TSceneViewCamera::FrameCount() const { return F->Frames; }

// Events go in before the input sample so that they count in this same frame. The clock advances
// after the move, so frame 0 runs at the starting time; since it accumulates, frames must be run
// in order, once each.
void TSceneViewCamera::Frame(int frame) {
    F->Script.ApplyFrame(frame, F->Env.Tracker);
    F->Nav->OnUserInput();
    F->Nav->BeforeRender();
    F->Env.Clock += F->Env.StepInSeconds();
    if (TSuperCameraNavigator* s = F->SceneCamera) {
        s->SetUp(F->Nav->GetUp());
        s->SetPositionAndDirection(F->Nav->GetPosition(), F->Nav->GetDirection());
        if (F->Record) s->SetDirectXFOV(F->Nav->GetDirectXFOV());  // a record carries its field of view
    }
}

// A record of 151 frames saves 0, 60, 120 and 150; a mover run of that length saves 0 and 150. The
// last frame here is this camera's own, even if the run goes on longer.
bool TSceneViewCamera::ShouldSave(int frame) const {
    if (frame == 0 || frame == F->Frames - 1) return true;
    return !F->Options.PlayFile.empty() && frame % kFramesPerSecond == 0;
}

// For 25 frames, lines come at 0, 10, 20 and 24.
std::string TSceneViewCamera::Report(int frame) const {
    if (frame % 10 != 0 && frame != F->Frames - 1) return {};
    const TD3DVector p = F->Nav->GetPosition();
    char line[160];
    std::snprintf(line, sizeof line, "frame %d: position (%.1f, %.1f, %.1f) yaw %.1f", frame, p.x, p.y, p.z,
                  F->Nav->GetYawInDeg());
    return line;
}

namespace {

// Multiplies in place, so a second call on the same property would compound. `zoomIsDistance` is
// false for a camera whose zoom values are not lengths; they and the camera-change values then
// stay as loaded.
void ScaleProperty(TCameraDynamicProperty* p, float k, bool zoomIsDistance) {
    if (!p) return;
    p->HauteurMax *= k;
    p->VitesseTranslationMax *= k;
    p->FrottementTranslationSolide *= k;
    p->DistanceRotationVisuPoint *= k;
    p->AltitudeCameraMin *= k;
    p->SizeRayonLissageAltitude *= k;
    if (zoomIsDistance) {
        p->ZoomMin *= k;
        p->ZoomMax *= k;
        p->ZoomDefaut *= k;
        p->VitesseChangementCameraMax *= k;
        p->FrottementChangementCameraSolide *= k;
    }
}

}  // namespace

// A side of 2500 leaves the values alone. The default 2000 boxes give a side of about 894 and a
// factor near 0.36; a side above 2500 enlarges them. Call it once, after Start.
void TSceneViewCamera::ScaleForField(float side) {
    const float k = side / 2500.0f;
    TCameraNavigator* n = F->Nav;
    if (!n || k <= 0) return;
    ScaleProperty(n->GetStandardCameraMover()->Property(), k, false);
    // The cast gives both entries one type, which the braced list needs.
    for (TCameraMover3DVueDuDessus* m : {n->GetVuDuDessusCameraMover(), static_cast<TCameraMover3DVueDuDessus*>(n->GetSuiveurCameraMover())}) {
        ScaleProperty(m->GetCameraDynamicProperty(), k, true);
        // The current distance is held apart from the property, so it has to be set to the scaled
        // default as well.
        if (m->GetCameraDynamicProperty()) m->DistanceZoom = m->GetCameraDynamicProperty()->ZoomDefaut;
    }
    TCameraMoverFreeflyLike* free = n->GetFreeflyLikeCameraMover();
    ScaleProperty(free->GetCameraDynamicProperty(), k, true);
    if (free->GetCameraDynamicProperty()) free->DistanceHauteur = free->GetCameraDynamicProperty()->ZoomDefaut;
}

// ---- the option sceneview asks ----
namespace {

class TSceneViewCameraOption : public ISceneViewOption {
public:
    std::string Usage() const override { return "[--mover=topview|tournament|freefly|follow] [--input=FILE] [--play=FILE]"; }
    // A malformed value is reported and still claimed, so sceneview does not treat it as unknown.
    // FFailed stays set even if a good value follows.
    bool Parse(const std::string& argument) override {
        std::string error;
        if (!ParseSceneViewCameraOption(argument, FOptions, error)) return false;
        if (!error.empty()) {
            std::fprintf(stderr, "sceneview: %s\n", error.c_str());
            FFailed = true;
        }
        return true;
    }
    bool Failed() const override { return FFailed; }

    // Null when no camera option was given, which leaves sceneview to make its plain navigator. If
    // the start fails, the camera is still returned and the view stays fixed; AfterRun then turns
    // the failure into the exit status.
    TSuperCameraNavigator* MakeCamera(const TD3DVector& position, const TD3DVector& direction, float front, float back,
                                      float fieldOfView, TXalViewport* viewport) override {
        if (!FOptions.Any()) return nullptr;
        auto* camera = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, front, back, fieldOfView, viewport);
        FCamera = std::make_unique<TSceneViewCamera>();
        const float w = viewport ? float(viewport->dwWidth) : 800, h = viewport ? float(viewport->dwHeight) : 600;
        // Filled by whichever step fails: with no root, Start is not called and the message is
        // ToolDataRoot's.
        std::string error;
        // The demo tree's camera data, read from the tools' copy: loads write beside what they read.
        const std::string root = ToolDataRoot("", error);
        // The field is not known yet: the first turn scales the cameras to it.
        if (root.empty() || !FCamera->Start(FOptions, root, camera, viewport, w, h, error)) {
            std::fprintf(stderr, "sceneview: %s\n", error.c_str());
            FCamera.reset();
        }
        return camera;
    }

    void BeforeTurn(TSceneViewRun& run) override {
        if (!FCamera) return;
        if (run.Frame == 0) {
            FCamera->ScaleForField(run.FieldSide);
            // Only lengthens the run: --frames=10 with a 151-frame record becomes 151, while
            // --frames=300 stays. The caller's loop reads Frames again each turn.
            run.Frames = std::max(run.Frames, FCamera->FrameCount());
        }
        // The picture asked for in one turn is taken after BeforeTurn returns, so its name can be
        // printed only at the next turn.
        if (run.Frame > 0) ReportShot(run);
        FCamera->Frame(run.Frame);
        const std::string line = FCamera->Report(run.Frame);
        if (!line.empty()) std::printf("%s\n", line.c_str());
        // The last frame's picture is --shot's.
        run.Shot = FCamera->ShouldSave(run.Frame) && run.Frame != run.Frames - 1;
    }

    int AfterRun(TSceneViewRun&) override {
        // Options were given but no camera is left, so its start failed.
        if (!FCamera) return FOptions.Any() ? 1 : 0;
        // Dropped now, not with the option object, because the run frees the viewport the
        // navigator was made on soon after.
        FCamera.reset();
        return 0;
    }

private:
    void ReportShot(TSceneViewRun& run);

    TSceneViewCameraOptions FOptions;
    std::unique_ptr<TSceneViewCamera> FCamera;
    std::string FLastShot;
    bool FFailed = false;
};

}  // namespace

// Compares with the last name printed, so that a picture is announced once, however many turns
// pass before the next.
void TSceneViewCameraOption::ReportShot(TSceneViewRun& run) {
    if (!run.Scene) return;
    const std::string& shot = run.Scene->LastScreenShotName();
    if (shot.empty() || shot == FLastShot) return;
    FLastShot = shot;
    std::printf("saved %s/%s\n", platform::CurrentFolder().c_str(), shot.c_str());
}

std::unique_ptr<ISceneViewOption> MakeSceneViewCameraOption() { return std::make_unique<TSceneViewCameraOption>(); }
