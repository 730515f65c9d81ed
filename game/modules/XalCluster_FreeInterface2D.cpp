/*
 * Runs an interface screen as a main loop nested in Initialise. The first run makes the quit
 * event, registers the module in the QDL database and loads the data; each run then notes the
 * scene's frame count, pushes the main frame, loops, and pops back to that count. The quit event,
 * the input handler and the elapsed time all end the loop through FQuitRequested, which
 * ShouldStopLoop reports. DeclareSubClusters must have run first, since the first run uses the
 * loader it creates.
 */
#include "game/modules/XalCluster_FreeInterface2D.h"

#include "app/modules/ModuleSteps.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/input/InputMessages.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalCluster_FreeInterface2D)
void TXalCluster_FreeInterface2D::BindProperties(TPropertyBinder<TXalCluster_FreeInterface2D>& b) {
    b.readonly("RequestQuitASAP", &TXalCluster_FreeInterface2D::GetRequestQuitASAP);
}

namespace {
// The screen opens its main frame over whatever is shown and, when it ends, pops every frame
// opened since (its own and those its buttons pushed).
void NoteFrameCount(TXalCluster& module) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    static_cast<TXalCluster_FreeInterface2D&>(module).SetFrameCountAtOpen(scene ? scene->GetFrameCount() : 0);
}
void OpenMainFrame(TXalCluster& module) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TQDLDatabase* db = TQDLDatabase::Global();
    const std::string name = static_cast<TXalCluster_FreeInterface2D&>(module).GetNamespace() + "/MainFrame";
    // A missing database, an unknown name and an object of another class all give null: nothing is
    // pushed, and the closing step still works from the noted count.
    auto* frame = db ? dynamic_cast<TIFNewFrame*>(db->FindObject(name)) : nullptr;
    if (scene && frame) scene->PushFrame(frame);
}
void CloseOpenedFrames(TXalCluster& module) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene) return;
    scene->CloseModalControl();
    scene->ClearModalFramePile();
    // With 2 frames noted at opening and 5 present now, 3 are popped; with 2 or fewer present,
    // none is.
    const int keep = static_cast<TXalCluster_FreeInterface2D&>(module).GetFrameCountAtOpen();
    while (scene->GetFrameCount() > keep) scene->PopFrame();
}

// The count has to be noted before the push: taken after it, it would include the main frame,
// which closing would then leave in the scene.
const TModuleStep kOpenSteps[] = {
    {"note the interface scene's frame count", 10, &NoteFrameCount},
    {"open the main frame as the top frame", 10, &OpenMainFrame},
};
const TModuleStep kCloseSteps[] = {
    {"close the modal control, empty the modal pile, pop the frames opened since", 10, &CloseOpenedFrames},
};
const TModuleStepRegistrar kOpenRegistrar{"TXalCluster_FreeInterface2D", kOpenSteps};
const TModuleStepRegistrar kCloseRegistrar{"TXalCluster_FreeInterface2D", kCloseSteps};
}  // namespace

void TXalCluster_FreeInterface2D::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    // Only created here; the loading itself waits for the first Initialise.
    FLoad = XalNew<TXalCluster_LoadQDL>(FNamespace, false, FMask);
}

void TXalCluster_FreeInterface2D::ReleaseResources() {
    // The database gives up its entry before the module goes, so that no later lookup by name
    // reaches a released object.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    if (FLoad) {
        FLoad->Shutdown();
        XalFreeAndNil(FLoad);
    }
    XalFreeAndNil(FRequestQuitASAP);
    inherited::ReleaseResources();
}

void TXalCluster_FreeInterface2D::OnRequestQuitASAP(TSuperXalObject*, int32_t) { RequestQuit(); }

void TXalCluster_FreeInterface2D::Initialise() {
    inherited::Initialise();
    // Later runs reuse the event, the name and the loaded data. The event and the name are made
    // before the load, so that the data being read can refer to them.
    if (GetCurrentRun() == 0) {
        FRequestQuitASAP = XalNew<TXalNotifyEventObject_WithEvent>(
            TXalNotifyEvent::Of<&TXalCluster_FreeInterface2D::OnRequestQuitASAP>(this));
        if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(FNamespace + "/XalCluster", this);
        FLoad->Run();
    }
    const std::string frame = FNamespace + "/MainFrame";
    TQDLDatabase* db = TQDLDatabase::Global();
    // A missing frame is only logged: the loop still runs and ends by its duration, by input or by
    // a request.
    if (!db || !db->FindObject(frame)) SendDebugMessage(ClassName() + " : no frame " + frame);
    RunModuleSteps(*this, kOpenSteps);
    // Reset after the open steps, so a quit left over from the previous run does not end this one
    // at once.
    FQuitRequested = false;
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) c->SetRenderingSuspended(false);
    SendDebugMessage("Loop : " + FNamespace);
    // Seconds, taken after loading and opening, so neither counts towards the screen's duration.
    FLoopStart = double(platform::Clock().NowNs()) * 1e-9;
    // 0 means no handler was added, and the removal after the loop is then skipped.
    int handler = 0;
    if (FEndsByInput)
        handler = platform::Application().AddHandler([this](const platform::TAppMessage& m) {
            if (m.Id == platform::kMsgKeyDown || m.Id == platform::kMsgSysKeyDown || m.Id == platform::kMsgLButtonDown ||
                m.Id == platform::kMsgRButtonDown || m.Id == platform::kMsgMButtonDown)
                FQuitRequested = true;
            return false;
        });
    RunLoop();
    // The handler captures this module, so it must not stay registered once the loop is over.
    if (handler) platform::Application().RemoveHandler(handler);
    SendDebugMessage("End of loop : " + FNamespace);
    RunModuleSteps(*this, kCloseSteps);
}

bool TXalCluster_FreeInterface2D::ShouldStopLoop() {
    // The flag stays set once the time is up. With a duration of 8 and a loop begun at 100 s, the
    // first check at 108 s or later ends it; a duration of 0 turns the test off.
    if (!FQuitRequested && FDuration > 0 && double(platform::Clock().NowNs()) * 1e-9 - FLoopStart >= FDuration) FQuitRequested = true;
    return FQuitRequested;
}
