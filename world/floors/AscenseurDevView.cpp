/*
 * Blinks markers on a lift's connectors while the view is shown. SetShown makes or kills a timer
 * on a task layer, and each tick of that timer decides whether a second has passed and which ends
 * to mark.
 */
#include "world/floors/AscenseurDevView.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/Ascenseur.h"
#include "world/movement/WayPathUnit.h"

XAL_IMPLEMENT_CLASS(TAscenseur_GraphicAspect)
XAL_MARK_INTERNAL(TAscenseur_GraphicAspect)

void TAscenseur_GraphicAspect::ReleaseResources() {
    StopTimer();
    inherited::ReleaseResources();
}

void TAscenseur_GraphicAspect::StopTimer() {
    // The pointer is dropped with the kill, so a later SetShown(true) makes a fresh timer.
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

void TAscenseur_GraphicAspect::SetShown(bool shown, IITaskLayer* layer) {
    FShown = shown;
    if (!shown) {
        StopTimer();
        return;
    }
    if (!layer) layer = CalqueDivers();
    // Showing an already shown view keeps its first timer, and so its first layer.
    if (!FTimer && layer) FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
}

void TAscenseur_GraphicAspect::OnTimer() {
    if (!FShown || !FAscenseur) return;
    const double now = WayPathUnit::Now();
    // FLastDisplay starts at -1000, so with a clock that starts at zero the first tick displays at
    // once.
    if (now - FLastDisplay < 1) return;
    FLastDisplay = now;
    // Flipped before use: the first display marks the bottom ends.
    FPhase = !FPhase;
    for (int i = 0; i < FAscenseur->GetNbConnecteurs(); ++i) {
        TAscenseurConnecteur* c = FAscenseur->GetConnecteur(i);
        if (FPhase)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(c->GetBottomPoint(), FAscenseur->GetCamp(),
                                                            FAscenseur->GetPlancherBas());
        else
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(c->GetTopPoint(), FAscenseur->GetCamp(),
                                                                 FAscenseur->GetPlancherHaut());
        ++FMarkers;
    }
}
