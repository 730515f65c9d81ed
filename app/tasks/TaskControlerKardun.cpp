#include "app/tasks/TaskControlerKardun.h"

#include <algorithm>
#include <cstdio>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TourInfoThingsToDo.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalProfile.h"
#include "platform/Application.h"

XAL_IMPLEMENT_CLASS(TTaskControlerKardun)

namespace {
TTaskControlerKardun* gKardun = nullptr;

// Runs `work` under a task profile.
template <class F> void UnderProfile(TTaskProfileSlot slot, F&& work) {
    TXalProfile* p = GetTaskProfile(slot);
    TXalProfile::Start(p);
    work();
    TXalProfile::Stop(p);
}
}  // namespace

TStepHooks& StepHooks() {
    static TStepHooks hooks;
    return hooks;
}

TTaskControlerKardun* TTaskControlerKardun::Global() { return gKardun; }

void TTaskControlerKardun::AfterConstruction() {
    inherited::AfterConstruction();
    gKardun = this;
    FRenderingSuspended = true;
    FAllocationTrace = TAllocationTrace::FromEnvironment();
}

void TTaskControlerKardun::ReleaseResources() {
    FAllocationTrace.reset();
    if (gKardun == this) {
        gKardun = nullptr;
        SetCalqueTourInfo(nullptr);
    }
    inherited::ReleaseResources();
}

void TTaskControlerKardun::CreateLayers() {
    inherited::CreateLayers();
    TCalqueTask* main = FCalqueMain;
    FAudit = XalNew<TCalqueTask>(nullptr, "DARE CalqueAudit");
    FTourInfo = XalNew<TCalqueTaskNonPausable>(nullptr, "DARE CalqueTourInfo");
    SetCalqueTourInfo(FTourInfo);
    FIAMicroDecideur = XalNew<TCalqueTask>(main, "ZODOZ IA Micro Decideur");
    FOdrPatternTimer = XalNew<TCalqueTaskGestionCharge_IADecideur>(main, "DARE Odr Pattern Timer [GC]");
    FOrderMoveWithPilote = XalNew<TCalqueTask>(main, "ZODOZ OrderMoveWithPilote");
    FAnimLod1 = XalNew<TCalqueTask>(main, "DARE AnimLod3D 1");
    FAnimLod2 = XalNew<TCalqueTask>(main, "DARE AnimLod3D 2");
    for (int n = 0; n < kTimerLayers; ++n) {
        const std::string name =
            n == 0 ? std::string("ZODOZ OrderTimerEffetTimer0") : "DARE OrderTimerEffetTimer" + std::to_string(n);
        FTimers[size_t(n)] = XalNew<TCalqueTask>(main, name);
        if (n < kNonPausableTimerLayers)
            FNonPausableTimers[size_t(n)] = XalNew<TCalqueTaskNonPausable>(
                main, "DARE OrderEffetTimerNonPausableCalqueArray" + std::to_string(n));
    }
    FOrderTimerEffetPost = XalNew<TCalqueTask>(main, "DARE OrderTimerEffetPostCalque");
    FOrderDeplaceUnit = XalNew<TCalqueTask>(main, "ZODOZ OrderDeplaceUnitCalque");
    FPathControler = XalNew<TCalqueTaskGestionCharge>(main, "ZODOZ PathControler");
    FNettoyage = XalNew<TCalqueTaskGestionCharge>(main, "ZODOZ Nettoyage");
}

void TTaskControlerKardun::PrepareInput() {
    if (FAllocationTrace) FAllocationTrace->Turn(GetNoTour());
    platform::TApplication& app = platform::Application();
    app.ProcessMessages();
    if (app.Terminated()) throw EQuitGame("Application.Terminated in UserInputEvent_Prepare", 1);
    if (StepHooks().SwapInput) StepHooks().SwapInput();
}

void TTaskControlerKardun::UpdateAndDraw() {
    UnderProfile(TTaskProfileSlot::TourInfo, [this] { RunTourInfo(); });
    UnderProfile(TTaskProfileSlot::Affich, [this] {
        platform::TApplication& app = platform::Application();
        const int64_t overlays = app.OverlayCalls();
        if (!FRenderingSuspended && StepHooks().DrawFrame) StepHooks().DrawFrame();
        // Forms over the arena (the editor's panels): after the scenes, before the frame is shown,
        // unless the frame drew them already (before its screenshot).
        if (!FRenderingSuspended && app.OverlayCalls() == overlays) app.DrawOverlay();
    });
}

void TTaskControlerKardun::Present() {
    UnderProfile(TTaskProfileSlot::Affich, [this] {
        if (StepHooks().PresentFrame && !FRenderingSuspended) StepHooks().PresentFrame();
        // The 3D device draws into the main window once it opened there; until then (or on the
        // null device, which draws nowhere) the window is cleared, never left with the pixels
        // of the windows that were above it. The first frames precede the device, which adopts
        // the window once it opens: only a window still cleared a while after this loop began
        // (a cold first start's loading forms present many frames before) is told about.
        platform::TApplication& app = platform::Application();
        constexpr int64_t kFramesBeforeTelling = 100;
        if (FClearedFramesBefore < 0) FClearedFramesBefore = app.MainWindowFrames();
        if (!FToldNothingDrawn && app.HasMainWindow() &&
            app.MainWindowFrames() - FClearedFramesBefore >= kFramesBeforeTelling && !FRenderingSuspended) {
            FToldNothingDrawn = true;
            std::fprintf(stderr,
                         "%s: nothing draws into the main window (the graphics device draws elsewhere or nowhere; "
                         "-backend=gl draws there). Close it or press Ctrl-C to quit.\n",
                         app.Title().c_str());
            std::fflush(stderr);
        }
        app.PresentMainWindow();
    });
}

void TTaskControlerKardun::RunTourInfo() {
    FlushXalGCIfRequested();
    if (FTourInfo) FTourInfo->Run();
    if (TGameBigMode* mode = CurrentBigMode()) mode->RunTaskLayer();
    // The benchmark samples there, once the turn's own work is done; empty otherwise.
    if (FAudit) FAudit->Run();
}

float TTaskControlerKardun::GetBlendFactor() const {
    return std::min(1.0f, GetDureeTourPrecedentEnSec() * 20.0f / 2.0f);
}
