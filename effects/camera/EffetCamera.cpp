/*
 * Acts on the camera for four effects whose data names a mover, a target selector or a position
 * selector. Loading only reports missing or mistyped references, so CanLaunch and Execute test
 * them again before use. Execute resolves the named mover to the one the main camera really uses,
 * asks the selector for its mobiles or positions in a temporary list, applies the change and frees
 * that list. The last effect bypasses the mover lookup and writes straight to the main navigator.
 */
#include "effects/camera/EffetCamera.h"

#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_PlaceCamera)
void TEffet_PlaceCamera::BindProperties(TPropertyBinder<TEffet_PlaceCamera>& b) {
    b.prop("CibleParam", &TEffet_PlaceCamera::CibleParam);
    b.prop("CameraMover", &TEffet_PlaceCamera::CameraMover);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_PlaceUnitFromCamera)
void TEffet_PlaceUnitFromCamera::BindProperties(TPropertyBinder<TEffet_PlaceUnitFromCamera>& b) {
    b.prop("CibleParam", &TEffet_PlaceUnitFromCamera::CibleParam);
    b.prop("CameraMover", &TEffet_PlaceUnitFromCamera::CameraMover);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_ChangeCameraMover)
void TEffet_ChangeCameraMover::BindProperties(TPropertyBinder<TEffet_ChangeCameraMover>& b) {
    b.prop("CameraMover", &TEffet_ChangeCameraMover::CameraMover);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_SetPositionOrientationCamera)
void TEffet_SetPositionOrientationCamera::BindProperties(TPropertyBinder<TEffet_SetPositionOrientationCamera>& b) {
    b.prop("PositionParam", &TEffet_SetPositionOrientationCamera::PositionParam);
}

void AppendCameraEffectClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TEffet_PlaceCamera::StaticClass(), TEffet_PlaceUnitFromCamera::StaticClass(),
                           TEffet_ChangeCameraMover::StaticClass(), TEffet_SetPositionOrientationCamera::StaticClass()})
        list.push_back(c);
}

TCameraMover3DVueDuDessus* AsTopViewCameraMover(TSuperXalObject* o) { return dynamic_cast<TCameraMover3DVueDuDessus*>(o); }

namespace {

// A mover a map's data names drives no camera of itself: the main camera's own mover of its kind
// stands for it (the mover a scene description names is taken the same way).
template <class M>
M* DrivenMover(M* described) {
    // A mover that already has a navigator drives a camera and is used as it is. Null also leaves
    // here, so a caller gets null only when it passed null.
    if (!described || described->Navigator()) return described;
    // The main navigator may be absent or of a class that keeps no movers by kind; the cast then
    // gives null and the lookup is skipped.
    if (auto* nav = dynamic_cast<TCameraNavigator*>(MainCameraNavigator()))
        if (auto* own = dynamic_cast<M*>(nav->MoverOfKind(described))) return own;
    // Without a counterpart the described mover itself is returned, so callers still have an
    // object to act on.
    return described;
}

// Formats X and Y for the debug messages. The conversion cuts toward zero, so (12.9, -3.7) prints
// as (12, -3).
std::string CameraPoint(const TD3DVector& p) {
    return "(" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
}

// Gives the context carried by an instantaneous effect order. An order of another class, or null,
// yields null, which the selectors then receive as their context.
TEffetContextParam* CameraOrderContext(TContainerOrder* order) {
    auto* o = dynamic_cast<TOrderForEffetInstantane*>(order);
    return o ? o->_EffetContextParam : nullptr;
}

// The selected mobiles, in a list the caller frees.
TNewList* CameraSelectMobiles(TCibleSelectionneur* selector, TContainerOrder* order) {
    // The support is looked up from the order itself, so both effects that use this helper select
    // relative to whatever launched them. Freeing the list must not be taken as freeing the
    // mobiles, which stay in the world.
    auto* list = XalNew<TNewList>();
    selector->SelectCibles(TSuperOrder_NewEffet::FindEffetSupport(order), order, CameraOrderContext(order), list,
                           nullptr);
    return list;
}

void CameraOkBox(const TEffetDescriptor* d, const std::string& message) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                         "Erreur dans " + d->GetErrorPrefix() + "\r\n" + message);
}

// The three texts of a missing or mistyped top-view mover or a missing selector.
void CameraCheckTopView(const TSuperXalObject* mover, const TCibleSelectionneur* selector,
                        const std::function<void(const std::string&)>& report) {
    // Null is tested before the type because the second message calls ClassName on the object. At
    // most one of the two mover messages is reported.
    if (!mover) report(std::string("CameraMover n") + "'" + "est pas defini.");
    else if (!dynamic_cast<const TCameraMover3DVueDuDessus*>(mover))
        report(std::string("CameraMover n") + "'" + "est pas du bon type [" + mover->ClassName() +
               "] au lieu de TCameraMover3DVuDuDessus.");
    // Tested apart from the mover, so data lacking both references produces two reports. The
    // callback lets each effect choose how they are shown.
    if (!selector) report(std::string("CibleParam n") + "'" + "est pas defini.");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TEffet_PlaceCamera::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    CameraCheckTopView(CameraMover, CibleParam, [this](const std::string& m) { ReportLoadError(m); });
}

bool TEffet_PlaceCamera::CanLaunch() { return CibleParam && AsTopViewCameraMover(CameraMover); }

void TEffet_PlaceCamera::Execute(TContainerOrder* order) {
    // DrivenMover passes null through, so the single test below covers a missing mover as well as
    // one of the wrong class.
    TCameraMover3DVueDuDessus* mover = DrivenMover(AsTopViewCameraMover(CameraMover));
    if (!mover || !CibleParam) return;
    TNewList* list = CameraSelectMobiles(CibleParam, order);
    TD3DVector sum{0, 0, 0};
    int count = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(list->GetItem(i));
        // Items that are not mobiles are left out of both the sum and the count, so they cannot
        // pull the mean toward the origin.
        if (!m) continue;
        TD3DVector p;
        m->GetPosition(p);
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        ++count;
    }
    XalFree(list);
    // With no mobile selected the view stays as it was, and the division below never sees zero.
    // The list is already freed at this point.
    if (count == 0) return;
    const float n = float(count);
    // Plain average on the three axes: mobiles at (100, 0, 0) and (300, 200, 0) give (200, 100,
    // 0). Every mobile weighs the same.
    const TD3DVector centre{sum.x / n, sum.y / n, sum.z / n};
    mover->Activate();
    mover->SetFollowedPosition(centre);
    // The zoom goes back to its default only when the mover has dynamic properties; otherwise
    // DistanceZoom keeps its current value.
    if (TCameraDynamicProperty* p = mover->GetCameraDynamicProperty()) mover->DistanceZoom = p->ZoomDefaut;
    SendDebugMessage("Camera : " + GetQDLName(this) + " centres the top view on " + std::to_string(count) +
                     " unit(s) at " + CameraPoint(centre));
}

// ---------------------------------------------------------------------------------------------

void TEffet_PlaceUnitFromCamera::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    CameraCheckTopView(CameraMover, CibleParam, [this](const std::string& m) { CameraOkBox(this, m); });
}

bool TEffet_PlaceUnitFromCamera::CanLaunch() { return CibleParam && AsTopViewCameraMover(CameraMover); }

void TEffet_PlaceUnitFromCamera::Execute(TContainerOrder* order) {
    TCameraMover3DVueDuDessus* mover = DrivenMover(AsTopViewCameraMover(CameraMover));
    if (!mover || !CibleParam) return;
    TNewList* list = CameraSelectMobiles(CibleParam, order);
    // Read once before any unit is moved; only its height is used below, so every unit starts from
    // the same Z.
    const TD3DVector followed = mover->GetFollowedPosition();
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(list->GetItem(i));
        TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
        // Mobiles without a unit and dead units are passed over; the rest of the selection is
        // still placed.
        if (!u || !u->IsAlive()) continue;
        // X and Y come from the mover's own fields and Z from the followed position. The point is
        // rebuilt for each unit because the clamp below may alter it.
        TD3DVector point{mover->PositionToFollow_X, mover->PositionToFollow_Y, followed.z};
        TMobilePosition* position = m->GetMobilePosition();
        // Each unit is clamped to the floor it stands on, so units on different floors can end at
        // different points. Without a position or a floor the point is used unclamped.
        if (TPlancher* floor = position ? position->GetPlancher() : nullptr) point = floor->ClampInside(point);
        u->SetPosition(point);
        SendDebugMessage("Camera : " + GetQDLName(this) + " puts " + UnitLogName(u) + " at " +
                         CameraPoint(point));
    }
    XalFree(list);
}

// ---------------------------------------------------------------------------------------------

void TEffet_ChangeCameraMover::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    if (!CameraMover) CameraOkBox(this, std::string("CameraMover n") + "'" + "est pas defini.");
    else if (!dynamic_cast<TSuperCameraMover*>(CameraMover))
        CameraOkBox(this, std::string("CameraMover n") + "'" + "est pas du type TSuperCameraMover mais du type [" +
                              CameraMover->ClassName() + "]");
}

// The cast gives null both for a missing reference and for an object of another class, so one test
// covers the two errors reported at load.
bool TEffet_ChangeCameraMover::CanLaunch() { return dynamic_cast<TSuperCameraMover*>(CameraMover) != nullptr; }

void TEffet_ChangeCameraMover::Execute(TContainerOrder* order) {
    (void)order;
    // Here the lookup works with the base mover class, so any kind of mover is accepted, not just
    // the top view. Only the activation is done; position and zoom are left alone.
    if (auto* mover = DrivenMover(dynamic_cast<TSuperCameraMover*>(CameraMover))) {
        mover->Activate();
        SendDebugMessage("Camera : " + GetQDLName(this) + " makes " + mover->ClassName() + " the camera's mover");
    }
}

// ---------------------------------------------------------------------------------------------

void TEffet_SetPositionOrientationCamera::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    if (!PositionParam) ReportLoadError("PositionParam n'est pas defini.");
}

void TEffet_SetPositionOrientationCamera::Execute(TContainerOrder* order) {
    if (!PositionParam) return;
    auto* list = XalNew<TNewList>();
    // The selector gets no support, only the order and its context, unlike the mobile selection in
    // the other effects.
    PositionParam->SelectPositions(nullptr, order, CameraOrderContext(order), list);
    TSuperCameraNavigator* nav = MainCameraNavigator();
    // Only the first item counts, whatever the selector returns. An empty list, or a first item of
    // another class, leaves the camera untouched but still reaches the cleanup below.
    auto* first = list->GetCount() > 0 ? dynamic_cast<TXalPosition*>(list->GetItem(0)) : nullptr;
    if (first && nav) {
        TD3DVector p, d;
        first->GetPosition3D(p);
        first->GetOrientation(d);
        nav->SetPosition(p);
        nav->SetDirection(d);
        // Restart comes after both setters, so the mover restarts with the new place and direction
        // already on the navigator. A navigator without a mover simply keeps what was set.
        if (auto* withMover = dynamic_cast<TSuperCameraNavigatorWithMover*>(nav))
            if (TSuperCameraMover* mover = withMover->GetCameraMover()) mover->Restart();
        SendDebugMessage("Camera : " + GetQDLName(this) + " sets the camera at " + CameraPoint(p) + ", height " +
                         std::to_string(int(p.z)));
    }
    // Fixed positions stay their selector's; any other selector hands over new ones.
    if (!dynamic_cast<TPositionFixe_CibleSelectionneur*>(PositionParam))
        for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    // The list goes last because the loop above still reads the positions through it; freeing the
    // list alone would leave the newly made positions behind.
    XalFree(list);
}
