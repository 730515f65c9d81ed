/*
 * Supplies the camera side of the keyboard commands. FillCameraKeyCommandHooks stores the
 * functions above it in the shared hook table, and ClearCameraKeyCommandHooks empties the same
 * entries. The functions look up the navigator, movers and selection at each call instead of
 * holding on to them, and do nothing, or report false or "none", when these are missing. Besides
 * switching and zooming cameras, one hook describes the current state as a line of text for input
 * scripts.
 */
#include "game/camera/KeyCommandCamera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "ui/UiContext.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/keys/KeyCommandHooks.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

namespace {
// Past this maximum distance a top-down mover is in free zoom.
constexpr float kFreeZoomThreshold = 400000.0f;
// The maximum must stay above kFreeZoomThreshold, since ToggleFreeZoomOf recognises free zoom by
// ZoomMax alone.
constexpr float kFreeZoomMin = 100.0f;
constexpr float kFreeZoomMax = 500000.0f;

TFormationList* KeySelectedUnits() {
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    return h ? h->GetSelectedUnits() : nullptr;
}

// Tells whether the active mover is the top view or the follower; false when no mover is active,
// so two null pointers never count as a match.
bool TopOrFollowCurrent() {
    TCameraNavigator* nav = GameCameraNavigator();
    if (!nav || !nav->GetCameraMover()) return false;
    TSuperCameraMover* current = nav->GetCameraMover();
    return current == nav->GetVuDuDessusCameraMover() || current == nav->GetSuiveurCameraMover();
}

void TopViewOverSelected() {
    TCameraNavigator* nav = GameCameraNavigator();
    TFormationList* selected = KeySelectedUnits();
    TCameraMover3DVueDuDessus* top = nav ? nav->GetVuDuDessusCameraMover() : nullptr;
    // An empty selection has no centre, so the camera stays where it is.
    if (!top || !selected || FormationUnits(selected).empty()) return;
    TD3DVector centre;
    selected->GetBarycentre(centre);
    // Placed before it is activated, so the view opens over the units and not over its old
    // position.
    top->PlaceOn(centre);
    top->Activate();
}

// The unit after the one followed, in selection order; the first when the followed one is last
// or not selected.
void FollowNextSelectedUnit() {
    TCameraNavigator* nav = GameCameraNavigator();
    TCameraMoverSuiveur* follower = nav ? nav->GetSuiveurCameraMover() : nullptr;
    const std::vector<TunitBalise*> selected = FormationUnits(KeySelectedUnits());
    if (!follower || selected.empty()) return;
    TKillableXalObject* followed = follower->GetFollowedUnit();
    // The followed unit is known only by its base class, so each selected unit is converted to
    // that class before the addresses are compared.
    auto at = std::find_if(selected.begin(), selected.end(),
                           [followed](TunitBalise* u) { return static_cast<TKillableXalObject*>(u) == followed; });
    // For a selection A, B, C: following A leads to B, following C wraps to A, and following none
    // or an unselected unit starts at A. The end test comes first because at + 1 is not valid on
    // the end iterator.
    TunitBalise* next = (at == selected.end() || at + 1 == selected.end()) ? selected.front() : *(at + 1);
    follower->FollowUnit(next);
    follower->Activate();
}

// Free-fly current: out of aeroplane mode onto the ground, else back to the top view; free-fly
// not current: aeroplane mode, free height, current.
void CycleCameraModes() {
    TCameraNavigator* nav = GameCameraNavigator();
    TCameraMoverFreeflyLike* fly = nav ? nav->GetFreeflyLikeCameraMover() : nullptr;
    if (!fly) return;
    // From the top view, repeated presses go to aeroplane mode, then free-fly held relative to the
    // ground, then back to the top view. The aeroplane flag tells the two free-fly stages apart.
    // If there is no top view, the last press changes nothing.
    if (nav->GetCameraMover() == fly) {
        if (fly->CommeUnAvion) {
            fly->CommeUnAvion = false;
            fly->SetHauteurParRapportAuSol(true);
        } else if (TCameraMover3DVueDuDessus* top = nav->GetVuDuDessusCameraMover()) {
            top->Activate();
        }
        return;
    }
    fly->CommeUnAvion = true;
    fly->SetHauteurParRapportAuSol(false);
    fly->Activate();
}

// Switches one mover between its own zoom limits and the wide free-zoom ones. No separate flag is
// kept: a ZoomMax of 20000 is below the threshold and becomes 500000, which the next press finds
// above 400000 and takes as the sign to restore the settings.
void ToggleFreeZoomOf(TCameraMover3DVueDuDessus* mover) {
    TCameraDynamicProperty* p = mover ? mover->GetCameraDynamicProperty() : nullptr;
    if (!p) return;
    if (p->ZoomMax > kFreeZoomThreshold) {
        // The settings' limits come back from the mover's file.
        mover->LoadCameraProperty(mover->PropertyFile());
        // Fetched again because the reload may have replaced the property object.
        p = mover->GetCameraDynamicProperty();
        // The distance may lie far outside the restored limits: 300000 with limits 500 to 20000
        // becomes 20000. The inner max keeps the upper bound from falling below the lower one,
        // which std::clamp does not allow.
        if (p) mover->DistanceZoom = std::clamp(mover->DistanceZoom, p->ZoomMin, std::max(p->ZoomMin, p->ZoomMax));
        return;
    }
    p->ZoomMin = kFreeZoomMin;
    p->ZoomMax = kFreeZoomMax;
}

void ToggleFreeZoomOfMovers() {
    TCameraNavigator* nav = GameCameraNavigator();
    if (!nav) return;
    // Each mover is judged by its own ZoomMax, so if the two differ, one press can widen one and
    // restore the other.
    ToggleFreeZoomOf(nav->GetSuiveurCameraMover());
    ToggleFreeZoomOf(nav->GetVuDuDessusCameraMover());
}

// One line for an input script's log: the camera's mover and place, the selection, group 1, the
// followed unit, the cursor's device calls and the interface's frame, for a run's checks to read.
std::string DescribeForInputScript() {
    std::string line = "camera";
    TCameraNavigator* nav = GameCameraNavigator();
    TSuperCameraMover* mover = nav ? nav->GetCameraMover() : nullptr;
    // The null test comes first: a mover can only have come from a navigator, so the branches
    // after it may use nav freely.
    if (!mover) line += " none";
    else if (mover == nav->GetVuDuDessusCameraMover()) line += " top view";
    else if (mover == nav->GetSuiveurCameraMover()) line += " follow";
    else if (mover == nav->GetFreeflyLikeCameraMover()) line += " freefly";
    else line += " other";
    if (nav) {
        const TD3DVector p = nav->GetPosition();
        // Coordinates are rounded to whole units, so 12.6 is written as 13.
        line += " at " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y)) + " " +
                std::to_string(std::lround(p.z));
    }
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    const std::vector<TunitBalise*> selected = FormationUnits(h ? h->GetSelectedUnits() : nullptr);
    line += ", selected " + std::to_string(selected.size());
    if (!selected.empty()) {
        TD3DVector p;
        selected.front()->GetPosition(p);
        line += ", first at " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y));
    }
    TFormationList* group = h ? h->GetGroup(1) : nullptr;
    // A missing group is passed on as a null list and is expected to count as zero units.
    line += ", group 1 " + std::to_string(FormationUnits(group).size());
    if (group && !FormationUnits(group).empty()) {
        TD3DVector centre;
        group->GetBarycentre(centre);
        line += ", group 1 at " + std::to_string(std::lround(centre.x)) + " " + std::to_string(std::lround(centre.y));
    }
    // The ground point the top view turns around and looks at.
    if (TCameraMover3DVueDuDessus* top = nav ? nav->GetVuDuDessusCameraMover() : nullptr; top && mover == top) {
        const TD3DVector p = top->GetFollowedPosition();
        line += ", top view over " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y));
    }
    if (TCameraMoverSuiveur* follower = nav ? nav->GetSuiveurCameraMover() : nullptr)
        line += follower->GetFollowedUnit() ? ", following a unit" : ", following none";
    if (TMouseCursor* cursor = UiContext().MouseCursor)
        line += ", cursor images " + std::to_string(cursor->ImagesGiven()) + " positions " +
                std::to_string(cursor->PositionsGiven());
    else
        line += ", no cursor";
    // The game's turn and pause: a stopped match counts no turn.
    if (const TTaskControler* tasks = TaskControler())
        line += ", turn " + std::to_string(tasks->GetNoTour()) + (tasks->GetPauseMode() ? " paused" : "");
    // The interface's screen: the main menu, the match frame, and the menu open over it.
    const TXalGraphicScene_Interface2D* scene = InterfaceScene();
    const TIFNewFrame* frame = scene ? scene->GetCurrentFrame() : nullptr;
    // The modal frame is asked for only while a modal control is open; otherwise the line has no
    // modal part.
    const TIFNewFrame* modal = scene && scene->GetXalWinControlModal() ? scene->GetCurrentModalFrame() : nullptr;
    if (modal) line += ", modal " + GetQDLName(modal);
    line += ", frame " + (frame ? GetQDLName(frame) : std::string("none"));
    return line;
}
}  // namespace

// Call this once the hook table exists; the navigator may come later or be replaced, because each
// hook finds it when called. The lambdas capture nothing, so they hold no object that could go
// stale.
void FillCameraKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsTopOrFollowMoverCurrent = &TopOrFollowCurrent;
    h.TopViewOverSelection = &TopViewOverSelected;
    h.FollowNextSelected = &FollowNextSelectedUnit;
    h.SetCameraMayMove = [](bool mayMove) {
        if (TCameraNavigator* nav = GameCameraNavigator()) nav->CanMove = mayMove;
    };
    h.GetCameraMayMove = [] {
        TCameraNavigator* nav = GameCameraNavigator();
        // Without a navigator the answer is that the camera may not move.
        return nav && nav->CanMove;
    };
    h.CycleCameraMode = &CycleCameraModes;
    h.ToggleFreeZoom = &ToggleFreeZoomOfMovers;
    UiImports().DescribeForInputScript = &DescribeForInputScript;
}

// Must mirror FillCameraKeyCommandHooks: a hook added there and not cleared here would stay
// callable after the camera side has been withdrawn.
void ClearCameraKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsTopOrFollowMoverCurrent = nullptr;
    h.TopViewOverSelection = nullptr;
    h.FollowNextSelected = nullptr;
    h.SetCameraMayMove = nullptr;
    h.GetCameraMayMove = nullptr;
    h.CycleCameraMode = nullptr;
    h.ToggleFreeZoom = nullptr;
    UiImports().DescribeForInputScript = nullptr;
}
