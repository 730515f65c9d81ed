/*
 * Finds what lies under the mouse and under the centre of the view, and keeps the answers until
 * the next input snapshot. While the pick is active its input callback runs UpdatePick, which asks
 * the dynamic land positions first and otherwise shoots a ray through the box tree. The game's
 * pick then looks for units: the selection helper gathers the visible ones whose box meets the
 * cursor, and the nearest on screen wins. Pick and helper are each reached through one slot of the
 * interface's context. Setup makes the lists and references that the update writes to, so it comes
 * before any use of a pick.
 */
#include "ui/pick/TourInfoPick.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/object/XalClass.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputState.h"
#include "units/combat/SoldatCarac.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TDynamicLandPosition)
XAL_IMPLEMENT_CLASS(THelperSelection)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTourInfoPick)
XAL_IMPLEMENT_CLASS(TTourInfoPickKardun)

namespace {
// A Boolean published by `o`, false when it has none of that name.
bool PickBoolProperty(const TSuperXalObject* o, std::string_view name) {
    if (!o) return false;
    const TXalPropInfo* p = o->GetClassType()->FindProperty(name);
    // A class that does not publish the name stops here, before the value is read. Any nonzero
    // ordinal counts as true.
    return p && GetOrdProp(o, name) != 0;
}

// Nil comes back both for a nil object and for a class without that property, so a caller can cast
// the result directly and test once.
TSuperXalObject* PickObjectProperty(const TSuperXalObject* o, std::string_view name) {
    if (!o || !o->GetClassType()->FindProperty(name)) return nullptr;
    return GetObjectProp(o, name);
}

// Setup makes one of these for each result and ReleaseResources frees it. In between the list
// stays and just the object inside it changes.
TKillableList_OneKillableXalObject* PickNewReference() { return XalNew<TKillableList_OneKillableXalObject>(); }

// A nil list reads as nothing found, so the getters also answer before Setup and after
// ReleaseResources.
TKillableXalObject* PickReferenced(TKillableList_OneKillableXalObject* list) {
    return list ? list->GetObject() : nullptr;
}

// A nil object is a normal argument here: it is how a miss is recorded.
void PickSetReferenced(TKillableList_OneKillableXalObject* list, TKillableXalObject* object) {
    if (list) list->SetObject(object);
}

// The larger of the two differences plus half the smaller.
float PickFastPlanarDistance(const TD3DVector& a, const TD3DVector& b) {
    const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    // Ranks distances without a square root. Differences of 30 and 40 give 40 + 15 = 55 where the
    // true distance is 50. The result is never below the true distance and at most about 12% above
    // it, which is enough to compare units near a cursor.
    return std::max(dx, dy) + 0.5f * std::min(dx, dy);
}
}  // namespace

// ---- dynamic land positions ----

void TDynamicLandPosition::AfterConstruction() {
    TXalListNode_AllocNormal::AfterConstruction();
    // The node is its own data, so a walk that reads a node's data gets the position itself.
    SetData(this);
    // A position made while there is no pick joins no list here.
    if (TTourInfoPick* pick = TTourInfoPick::Global()) pick->AddDynamicLandPosition(this);
}

void TDynamicLandPosition::XalLoaded() {
    TXalListNode_AllocNormal::XalLoaded();
    // Construction may already have linked the position. Adding unlinks first, so a second call
    // leaves one entry, moved to the head.
    if (TTourInfoPick* pick = TTourInfoPick::Global()) pick->AddDynamicLandPosition(this);
}

// ---- unit traits ----

bool IIPickUnitTraits::IsSelectionnable(TunitBalise* unit) {
    // A nil unit, a type that is no TTypeWarrior and a type without characteristics all count as
    // not selectable.
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    if (!type || !type->SoldatCarac) return false;
    // The fight rules' characteristics are read directly: a lookup by name for each unit under
    // each cursor was most of a pick's time in a crowd.
    if (auto* carac = dynamic_cast<TSoldatCarac*>(type->SoldatCarac)) return carac->Selectionnable;
    // Characteristics of another class may still publish the flag under the same name, so the
    // slower lookup remains as the second way.
    return PickBoolProperty(type->SoldatCarac, "Selectionnable");
}

// The two outputs are written on success alone. On false they keep what the caller put there, so
// they cannot serve as a result without testing the return value.
bool IIPickUnitTraits::GetSelectionBox(TunitBalise* unit, TD3DVector& centreOffset, TD3DVector& size) {
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    if (!type || !type->InterfaceDescriptor) return false;
    // Reached by property name because the descriptor is held as a general object. A missing
    // property and an object of another class both end as nil after the cast.
    auto* box = dynamic_cast<TBoundingBoxDescriptor*>(PickObjectProperty(type->InterfaceDescriptor, "BoundingBoxDescriptor"));
    if (!box) return false;
    centreOffset = box->GetCentreSelection();
    // This is the full size; THelperSelection::GetSelectionBox halves it.
    size = box->GetSizeSelection();
    return true;
}

// ---- screen-space tests ----

THelperSelection* THelperSelection::Create(TSuperCameraNavigator* camera, TXalViewport* viewport) {
    auto* h = XalNew<THelperSelection>();
    h->FCamera = camera;
    h->FViewport = viewport;
    // The traits must exist from the start, because the box and selection tests call through
    // FTraits without a nil test.
    h->FTraits = new IIPickUnitTraits;
    // There is one helper at a time. A second Create frees the first, so a pointer kept from an
    // earlier call ends here.
    if (UiContext().HelperSelection) XalFree(UiContext().HelperSelection);
    UiContext().HelperSelection = h;
    return h;
}

THelperSelection* THelperSelection::Global() { return UiContext().HelperSelection; }

void THelperSelection::ReleaseResources() {
    delete FTraits;
    FTraits = nullptr;
    // The slot is cleared just when it still names this helper, so releasing an old helper cannot
    // unhook its successor.
    if (UiContext().HelperSelection == this) UiContext().HelperSelection = nullptr;
    TSuperXalObject::ReleaseResources();
}

void THelperSelection::SetUnitTraits(IIPickUnitTraits* traits) {
    // The installed traits go before the new ones are stored. References got from Traits() end
    // here, and the argument must be another object than the one installed.
    delete FTraits;
    FTraits = traits ? traits : new IIPickUnitTraits;
}

TD3DVector THelperSelection::ClampToViewport(const TD3DVector& p) const {
    if (!FViewport) return p;
    const float x0 = float(FViewport->dwX), y0 = float(FViewport->dwY);
    // For a viewport at (100, 50) of 800 by 600, x is kept in 100 to 900 and y in 50 to 650, so
    // the point (950, 20) becomes (900, 50). The z passes through.
    return TD3DVector{std::clamp(p.x, x0, x0 + float(FViewport->dwWidth)),
                      std::clamp(p.y, y0, y0 + float(FViewport->dwHeight)), p.z};
}

namespace {
// The unit must not be nil. Characteristics of whatever class count, not just TSoldatCarac.
bool HasSoldierData(TunitBalise* unit) {
    auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
    return type && type->SoldatCarac;
}
}  // namespace

// Gives the box in world space from the first source that applies: the traits' own box, the editor
// box, then a small default. The unit must not be nil, and both outputs are filled in each case.
void THelperSelection::GetSelectionBox(TunitBalise* unit, TD3DVector& centre, TD3DVector& half) {
    TD3DVector position{0, 0, 0};
    unit->GetPosition(position);
    TD3DVector offset{0, 0, 0}, size{0, 0, 0};
    if (FTraits->GetSelectionBox(unit, offset, size)) {
        centre = VecAdd(position, offset);
        half = TD3DVector{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
        // The widening is added to the half-sizes, so a half of 50 becomes 250 and the box grows
        // from 100 to 500 across. The height is left alone.
        if (FTraits->IsMovingWarrior(unit)) {
            // A walking unit is hard to hit: its box is widened.
            half.x += 200;
            half.y += 200;
        }
    } else if (dynamic_cast<IIEditable*>(unit) && !HasSoldierData(unit)) {
        // A decor or a marker (no box, no soldier's data) is taken by its editor selection box.
        centre = VecAdd(position, TD3DVector{0, 0, 250});
        // The half-height equals the lift of the centre, so the box stands on the unit's position
        // and reaches 500 above it.
        half = TD3DVector{200, 200, 250};
    } else {
        // The default for a unit with no box of its own: 100 wide and 200 high, again standing on
        // the position.
        centre = VecAdd(position, TD3DVector{0, 0, 100});
        half = TD3DVector{50, 50, 100};
    }
}

bool THelperSelection::IsInScreenRectangle(TunitBalise* unit, const TD3DVector& c1, const TD3DVector& c2) {
    // The zero sizes are refused because width and height are divisors below.
    if (!unit || !FCamera || !FViewport || FViewport->dwWidth == 0 || FViewport->dwHeight == 0) return false;
    // A rectangle dragged past the viewport's edge is cut back to it before the test.
    const TD3DVector a = ClampToViewport(c1), b = ClampToViewport(c2);
    TD3DVector centre, half;
    GetSelectionBox(unit, centre, half);
    TD3DVector screen;
    float w = 0;
    // Just the success of this projection matters; the screen point is not used. A unit whose box
    // centre does not project is refused, even if a corner of its box would.
    if (!FCamera->ProjectToScreen(centre, screen, w)) return false;
    const float width = float(FViewport->dwWidth), height = float(FViewport->dwHeight);
    // The corners may come in either order, so they are sorted while being scaled. With a width of
    // 800, corners at x 600 and 200 give a window from 0.25 to 0.75.
    const TD3DVector windowMin{std::min(a.x, b.x) / width, std::min(a.y, b.y) / height, 0};
    const TD3DVector windowMax{std::max(a.x, b.x) / width, std::max(a.y, b.y) / height, 0};
    bool visible = false, partial = false;
    TD3DVector low, high;
    // The centre and half-size become the two opposite corners that the camera's test takes.
    VecSub(centre, half, low);
    VecAddTo(centre, half, high);
    FCamera->TestBoxWithScreenRect(low, high, windowMin, windowMax, 0, visible, partial);
    // Visible alone decides; the partial flag is asked for by the call but not read.
    return visible;
}

TunitBalise* THelperSelection::ClosestToScreenPoint(TNewList* list, const TD3DVector& p) const {
    if (!list || !FCamera) return nullptr;
    TunitBalise* best = nullptr;
    float bestDistance = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* unit = dynamic_cast<TunitBalise*>(list->GetItem(i));
        if (!unit) continue;
        TD3DVector position{0, 0, 0}, screen{0, 0, 0};
        // Units are compared by their own position, not by their box centre, so the nearest one is
        // judged by where it stands.
        unit->GetPosition(position);
        float w = 0;
        if (!FCamera->ProjectToScreen(position, screen, w)) continue;
        const float d = PickFastPlanarDistance(screen, p);
        // The test on best lets the first unit in, since bestDistance starts at 0 and no distance
        // is below that.
        if (!best || d < bestDistance) {
            best = unit;
            bestDistance = d;
        }
    }
    return best;
}

void THelperSelection::CollectVisibleUnitsInRect(const TD3DVector& c1, const TD3DVector& c2, TNewList* list) {
    // Found units are added after whatever the list already holds. The check for repeats covers
    // this call alone, so a caller who wants a fresh answer passes an empty list.
    if (!list) return;
    TXalList* managers = GetVisibilityManagerList();
    // A unit with several visible parts is met once per part and listed once, at the first
    // meeting that finds it. Only the units in the rectangle are remembered, and the type's
    // data is asked of them alone: a cursor meets thousands of units and keeps a handful.
    std::unordered_set<TunitBalise*> listed;
    for (TXalListNode* n = managers ? managers->Head() : nullptr; n; n = n->GetNext()) {
        auto* manager = dynamic_cast<TVisibilityManager*>(n->GetData());
        TMobile* mobile = manager ? manager->GetMobile() : nullptr;
        TunitBalise* unit = mobile ? mobile->GetUnitBalise() : nullptr;
        // The plain flags are tested before the costlier box projection. The manager is not nil
        // once a unit was reached through it.
        if (!unit || unit->IsXalDead() || !manager->GetAnswer() || !unit->IsVisible()) continue;
        if (!IsInScreenRectangle(unit, c1, c2) || !FTraits->IsSelectionnable(unit)) continue;
        if (listed.insert(unit).second) list->Add(unit);
    }
}

// ---- the pick ----

void TTourInfoPick::BindProperties(TPropertyBinder<TTourInfoPick>& b) {
    b.prop("Scene", &TTourInfoPick::Scene);
    b.prop("DebugMode", &TTourInfoPick::DebugMode);
    b.readonly("PickPointX", &TTourInfoPick::GetPickPointX);
    b.readonly("PickPointY", &TTourInfoPick::GetPickPointY);
    b.readonly("PickPointZ", &TTourInfoPick::GetPickPointZ);
}

void TTourInfoPick::Setup(TXalGraphicScene_3D* scene) {
    // Set first, because camera, viewport and box tree fall back on the scene.
    Scene = scene ? scene : MainScene3D();
    // The list must exist before the pick is published in the context: a position that finds the
    // global pick without a list is not added.
    FLandPositions = XalNew<TXalList>();
    FUnitUnderMouse = PickNewReference();
    FTargetUnderMouse = PickNewReference();
    FPlancherUnderMouse = PickNewReference();
    FPlancherAtCenter = PickNewReference();
    // A former pick is freed before this one takes the slot, so there is one global pick.
    if (UiContext().TourInfoPick && UiContext().TourInfoPick != this) XalFree(UiContext().TourInfoPick);
    UiContext().TourInfoPick = this;
    XalRegisterInQDLDatabase(this, "M3D/TOURINFO/TourInfoPick");
    // Comes last, because from here on the callback can run UpdatePick, which walks the land
    // positions without a nil test.
    SetActive(true);
}

TTourInfoPick* TTourInfoPick::Global() { return UiContext().TourInfoPick; }

bool PickIsOnDynamicLandPosition() {
    TTourInfoPick* pick = TTourInfoPick::Global();
    return pick && pick->IsOnDynamicLandPosition();
}

void TTourInfoPick::ReleaseResources() {
    // The callback goes first, so that no input snapshot can reach the pick while its lists are
    // being freed.
    SetActive(false);
    if (FLandPositions) {
        // The positions belong to their makers: they only leave the list.
        while (TXalListNode* n = FLandPositions->Head()) n->Unlink();
        XalFree(FLandPositions);
        FLandPositions = nullptr;
    }
    // The loop runs over the addresses of the fields, so each field itself becomes nil and the
    // getters then answer nil.
    for (TKillableList_OneKillableXalObject** l :
         {&FUnitUnderMouse, &FTargetUnderMouse, &FPlancherUnderMouse, &FPlancherAtCenter}) {
        if (*l) XalFree(*l);
        *l = nullptr;
    }
    if (UiContext().TourInfoPick == this) UiContext().TourInfoPick = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TTourInfoPick::SetActive(bool on) {
    // A repeated call must do nothing: a second activation would make another callback and lose
    // the pointer to the first.
    if (on == FActive) return;
    FActive = on;
    if (on) {
        FCallback = TUserInputDependantCallbackObject::CreatePriority(this);
    } else {
        // The pick owns its callback, and deleting it is what ends the updates.
        delete FCallback;
        FCallback = nullptr;
    }
}

void TTourInfoPick::AddDynamicLandPosition(TDynamicLandPosition* position) {
    if (!position || !FLandPositions) return;
    // Unlinking first lets a position that is already in the list be added again: it moves to the
    // head and stays there once.
    position->Unlink();
    position->PrependTo(FLandPositions);
}

void TTourInfoPick::RemoveDynamicLandPosition(TDynamicLandPosition* position) {
    // The owner is compared so that a position linked into some other list is left where it is.
    if (position && position->GetOwner() == FLandPositions) position->Unlink();
}

TunitBalise* TTourInfoPick::GetUnitUnderMouse() const {
    // The cast relies on SetUnitUnderMouse, which takes nothing but a TunitBalise for this
    // reference. Code that fills the reference another way must keep to that type.
    return static_cast<TunitBalise*>(PickReferenced(FUnitUnderMouse));
}
TunitBalise* TTourInfoPick::GetTargetUnitUnderMouse() const {
    return static_cast<TunitBalise*>(PickReferenced(FTargetUnderMouse));
}
TPlancher* TTourInfoPick::GetPlancherUnderMouse() const {
    // UpdatePick stores nothing but floors in this reference and the next, which is what the cast
    // depends on.
    return static_cast<TPlancher*>(PickReferenced(FPlancherUnderMouse));
}
TPlancher* TTourInfoPick::GetPlancherAtScreenCenter() const {
    return static_cast<TPlancher*>(PickReferenced(FPlancherAtCenter));
}
void TTourInfoPick::SetUnitUnderMouse(TunitBalise* unit) { PickSetReferenced(FUnitUnderMouse, unit); }
void TTourInfoPick::SetTargetUnitUnderMouse(TunitBalise* unit) { PickSetReferenced(FTargetUnderMouse, unit); }

// Each of the three is replaced on its own: one passed as nil goes back to the scene's.
void TTourInfoPick::SetView(TSuperCameraNavigator* camera, TXalViewport* viewport, TBoxTreeNode* boxTree) {
    FCamera = camera;
    FViewport = viewport;
    FBoxTree = boxTree;
}

TSuperCameraNavigator* TTourInfoPick::GetCamera() const {
    // The pick's own camera wins over the scene's. Without either the answer is nil, and callers
    // must test for that.
    if (FCamera) return FCamera;
    return Scene ? Scene->GetCamera() : nullptr;
}

TXalViewport* TTourInfoPick::GetViewport() const {
    if (FViewport) return FViewport;
    return Scene ? Scene->GetViewport() : nullptr;
}

TBoxTreeNode* TTourInfoPick::GetBoxTree() const {
    if (FBoxTree) return FBoxTree;
    return Scene ? Scene->GetBoxTree() : nullptr;
}

bool TTourInfoPick::PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool flag, TPlancher*& floor) {
    (void)p, (void)point, (void)flag;
    // The floor is cleared but the point is not written, the same way a miss behaves in the game's
    // pick.
    floor = nullptr;
    return false;
}

bool TTourInfoPick::PickAlongRay(const TD3DVector& from, const TD3DVector& to, TPlancher*& floor,
                                 TD3DVector& point) {
    (void)from, (void)to, (void)point;
    // Follows the same rule on a miss: no floor, and the point untouched.
    floor = nullptr;
    return false;
}

void TTourInfoPick::UpdatePick() {
    TVirtualUserInputState* state = CurrentUserInputState();
    TXalViewport* viewport = GetViewport();
    // Without a viewport the results of the last update all stay as they were.
    if (!viewport) return;
    const float x0 = std::round(float(viewport->dwX)), y0 = std::round(float(viewport->dwY));
    TD3DVector mouse{0, 0, 0};
    if (state) state->GetMousePosition(mouse);
    // With the mouse outside the viewport, the mouse's point, floor and flags keep their last
    // values. The centre is still picked below.
    if (state && viewport->ContainsPointXY(mouse.x, mouse.y, 0)) {
        // Stored relative to the viewport's corner: with the corner at (100, 50), a mouse at (300,
        // 250) is kept as (200, 200).
        FLastMousePoint = TD3DVector{mouse.x - x0, mouse.y - y0, 0};
        FOnLandPosition = false;
        for (TXalListNode* n = FLandPositions->Head(); n; n = n->GetNext()) {
            // AddDynamicLandPosition is what fills this list, so its nodes can be cast directly.
            auto* land = static_cast<TDynamicLandPosition*>(n);
            // The first position that claims the mouse wins, and the loop ends there. The ray pick
            // below is then skipped.
            if (!land->IsUnderMouse()) continue;
            land->GetLandPosition(FPickPoint);
            PickSetReferenced(FPlancherUnderMouse, land->GetPlancher());
            FPickPointFlat = TD3DVector{FPickPoint.x, FPickPoint.y, 0};
            FOnLandPosition = true;
            FMousePickSucceeded = true;
            break;
        }
        if (!FOnLandPosition) {
            TPlancher* floor = nullptr;
            // The screen point in back-buffer pixels, as the camera projects.
            const TD3DVector screen{FLastMousePoint.x + x0, FLastMousePoint.y + y0, 0};
            // On a miss in the game's pick FPickPoint keeps its old value, so the flag must be
            // read together with the point.
            FMousePickSucceeded = PickAtScreenPoint(screen, FPickPoint, true, floor);
            // Stored on a miss too: the nil floor replaces the one of the last snapshot.
            PickSetReferenced(FPlancherUnderMouse, floor);
            FPickPointFlat = TD3DVector{FPickPoint.x, FPickPoint.y, 0};
        }
    }
    // The centre keeps its own success flag: the sound listener's point must not say that the
    // mouse hit the ground.
    TPlancher* centreFloor = nullptr;
    // For a viewport at (0, 0) of 1024 by 768 this is (512, 384).
    const TD3DVector centre{x0 + float(viewport->dwWidth) / 2, y0 + float(viewport->dwHeight) / 2, 0};
    FCenterPickSucceeded = PickAtScreenPoint(centre, FCenterPoint, true, centreFloor);
    PickSetReferenced(FPlancherAtCenter, centreFloor);
}

// ---- the game's pick ----

bool TTourInfoPickKardun::PickRay(const TD3DVector& from, const TD3DVector& direction, TPlancher*& floor,
                                  TD3DVector& point) {
    // Cleared before the first return, so a caller never sees a floor left over from an earlier
    // pick.
    floor = nullptr;
    TBoxTreeNode* tree = GetBoxTree();
    if (!tree) return false;
    TRay ray(from, direction);
    TD3DVector hit{0, 0, 0};
    TBoxTreePickableObject* object = nullptr;
    float distance = 0;
    if (!tree->PickRay(ray, hit, object, distance)) return false;
    floor = object ? dynamic_cast<TPlancher*>(object->GetOwnerData()) : nullptr;
    // A hit on something that is no floor, or with no object named, is credited to the world's
    // floor. A successful pick thus has a floor whenever the world has one.
    if (!floor) floor = WorldContext().WorldFloor;
    // The point is written after a hit alone, which is what lets callers keep their old point on a
    // miss.
    point = hit;
    return true;
}

bool TTourInfoPickKardun::PickAtScreenPoint(const TD3DVector& p, TD3DVector& point, bool flag, TPlancher*& floor) {
    (void)flag;
    floor = nullptr;
    TSuperCameraNavigator* camera = GetCamera();
    // Without a viewport on the camera there is no screen to convert the point from, so this
    // counts as a miss.
    if (!camera || !camera->GetViewport()) return false;
    const TD3DVector eye = camera->GetPosition();
    // A second point under the same pixel, deeper in the view. Together with the eye it gives the
    // ray its direction.
    const TD3DVector far = camera->ScreenToWorld(TD3DVector{p.x, p.y, 1.0f});
    // A miss leaves the point as it was.
    TD3DVector direction;
    // The direction keeps its full length from eye to far point; it is not normalised here.
    VecSub(far, eye, direction);
    return PickRay(eye, direction, floor, point);
}

bool TTourInfoPickKardun::PickAlongRay(const TD3DVector& from, const TD3DVector& to, TPlancher*& floor,
                                       TD3DVector& point) {
    TD3DVector direction;
    // The second point serves to aim the ray. Hits, misses and the fallback floor follow PickRay,
    // as for a screen point.
    VecSub(to, from, direction);
    return PickRay(from, direction, floor, point);
}

void TTourInfoPickKardun::UpdatePick() {
    // The ground comes first and the units second. PickUnits runs even when the base returned
    // early for want of a viewport.
    TTourInfoPick::UpdatePick();
    PickUnits();
}

void TTourInfoPickKardun::PickUnits() {
    // Both units are cleared before the early return, so a snapshot without helper or input leaves
    // nil instead of the units of an older one.
    SetUnitUnderMouse(nullptr);
    SetTargetUnitUnderMouse(nullptr);
    THelperSelection* helper = THelperSelection::Global();
    TVirtualUserInputState* state = CurrentUserInputState();
    if (!helper || !state) return;
    TD3DVector mouse{0, 0, 0};
    state->GetMousePosition(mouse);
    TNewList* all = XalNew<TNewList>();
    TNewList* others = XalNew<TNewList>();
    // The same point is passed as both corners, which makes a rectangle of no size: a unit is met
    // when its selection box covers the cursor.
    helper->CollectVisibleUnitsInRect(mouse, mouse, all);
    TCamp* player = WorldContext().LocalCamp;
    for (int i = 0; i < all->GetCount(); ++i) {
        // The helper lists nothing but units, so the cast needs no test.
        auto* unit = static_cast<TunitBalise*>(all->GetItem(i));
        // Keeps the units that are not friends of the player's camp; they are the first choice for
        // an order's target.
        if (!TCamp::AreFriends(player, unit->GetCamp())) others->Add(unit);
    }
    TunitBalise* under = helper->ClosestToScreenPoint(all, mouse);
    TunitBalise* target = helper->ClosestToScreenPoint(others, mouse);
    SetUnitUnderMouse(under);
    // A unit that is no friend is preferred as target even when a friend is nearer. With a friend
    // 5 pixels away and an enemy at 20, the unit under the mouse is the friend and the target is
    // the enemy. With no such enemy, both are the friend.
    SetTargetUnitUnderMouse(target ? target : under);
    XalFree(others);
    XalFree(all);
}
