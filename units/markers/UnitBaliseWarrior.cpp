/*
 * Runs a fighting unit from its set-up to its death: nested switches for its brain and machines,
 * the parts and lists it owns, its current order, its movement, whether the local camp sees it,
 * and its selection and highlight marks. A new order replaces the owned block, sets the direction
 * and wakes the decider if that is active. The world's questions are answered from the type's
 * descriptors or by the spell handler, with a neutral answer when these are missing. OnKill drops
 * most parts while the object still exists, and ReleaseResources frees what is left, so a freed
 * pointer has to be cleared as well.
 */
#include "units/markers/UnitBaliseWarrior.h"

#include "render/world/graphics/GraphicCaracModel3D.h"

#include "units/anim/AnimStateMachine.h"

#include <cmath>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsContext.h"
#include "effects/EffectsImports.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/misc/EffetDivers.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "render/scene/XalScalable.h"
#include "qdl/db/QDLDatabase.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/combat/SoldatCarac.h"
#include "units/types/InterfaceDescriptor.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"
#include "world/floors/Ascenseur.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobileSonBoundingBox.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TUnitBaliseWarrior)
XAL_IMPLEMENT_CLASS(TNewBatiment)
XAL_IMPLEMENT_CLASS(TMarine)

namespace {
double WarriorGameTime() { return CFFlags() ? CFFlags()->FGameTime : 0.0; }
int32_t WarriorTurn() { return CFFlags() ? CFFlags()->FTurnNumber : 0; }
// An enemy seen or detected within this many seconds stays shown.
constexpr double kDetectionMemory = 10.0;
constexpr const char* kLoadSpreadingLayer = "DARE Odr Pattern Timer [GC]";
// Below this distance an order's point gives no direction: the previous one stays.
constexpr float kMinOrderDistance = 1.0f;

// A separate object, so that the selector's list in SendToPeers does not hold the unit's own
// FUnitID.
TUnitID* CopyUnitID(const TUnitID* id) {
    auto* copy = XalNew<TUnitID>();
    copy->PlayerID = id->PlayerID;
    copy->UnitIndex = id->UnitIndex;
    return copy;
}
}  // namespace

void TUnitBaliseWarrior::InitWarrior() {
    // Well before any remembered time: at game time 0 the memory reaches back to -10, so a new
    // unit counts as not detected.
    FTimeDetected = -1000;
    FOrderDirection = {1, 0, 0};
    SetSortilegeHandler(TSortilegeHandler::Create(this));
}

// A positive delta is used up by the first loop and a negative one by the second: -2 skips the
// first and calls DecIncontrolable twice.
void TUnitBaliseWarrior::ChangeIncontrolableCount(int32_t delta) {
    for (; delta > 0; --delta) IncIncontrolable();
    for (; delta < 0; ++delta) DecIncontrolable();
}

TTypeWarrior* TUnitBaliseWarrior::GetTypeWarrior() const { return XalCast<TTypeWarrior>(GetUnitType()); }

TSoldatCarac* TUnitBaliseWarrior::GetSoldatCarac() const { return XalCast<TSoldatCarac>(FSoldatCarac); }

TMouvementDescriptor* TUnitBaliseWarrior::GetMouvementDescriptor() const {
    return XalCast<TMouvementDescriptor>(FMouvementDescriptor);
}

// ---------------------------------------------------------------------------------------------
// Counters

void TUnitBaliseWarrior::Lobotomise() {
    if (IsDying() || IsXalDead()) return;
    // Only the first of several nested calls stops the machines, and only the DeLobotomise that
    // brings the count back to 0 restarts them. After two calls FLobotomie is 2, so one
    // DeLobotomise leaves 1 and the machines stay stopped.
    if (FLobotomie == 0)
        if (auto* machines = dynamic_cast<IIUnitMachines*>(FRequestor)) machines->StopMachines();
    ++FLobotomie;
    DisableBrain();
}

void TUnitBaliseWarrior::DeLobotomise() {
    if (IsDying() || IsXalDead()) return;
    if (FLobotomie > 0) {
        --FLobotomie;
        if (FLobotomie == 0)
            if (auto* machines = dynamic_cast<IIUnitMachines*>(FRequestor)) machines->StartMachines();
    }
    EnableBrain();
}

void TUnitBaliseWarrior::DisableBrain() {
    if (IsDying() || IsXalDead()) return;
    // Counts the callers that hold the brain off, so that one of them ending does not wake a unit
    // another still wants still. Lobotomise adds to the same count.
    ++FBrainOff;
    if (auto* decider = dynamic_cast<IIUnitBehaviourPart*>(FDecider)) decider->SetBehaviourActive(false);
}

void TUnitBaliseWarrior::EnableBrain() {
    // A dying unit's decider stays off; an unbalanced call leaves the counter at 0.
    if (IsDying() || IsXalDead() || FBrainOff == 0) return;
    if (--FBrainOff == 0)
        if (auto* decider = dynamic_cast<IIUnitBehaviourPart*>(FDecider)) decider->SetBehaviourActive(true);
}

bool TUnitBaliseWarrior::IsDeciderActive() const {
    auto* decider = dynamic_cast<IIUnitDecider*>(FDecider);
    return decider && decider->IsBehaviourActive();
}

// ---------------------------------------------------------------------------------------------
// Parts

void TUnitBaliseWarrior::SetAnimStateMachine(TSuperXalObject* machine) {
    FMachine = machine;
    // A position that is its own model has no figure yet, and the machine takes that place; a
    // different model already set is kept.
    if (auto* model = dynamic_cast<TMobile*>(machine))
        if (FMobilePosition && FMobilePosition->GetModelMobile() == FMobilePosition) FMobilePosition->SetModelMobile(model);
    ResetOrderInterfaceParam();
}

void TUnitBaliseWarrior::SetRequestor(TSuperXalObject* requestor) {
    // Setting the same part again has to do nothing: without this test the object would be freed
    // and then kept. The path handler's and scanner's setters follow the same rule.
    if (requestor == FRequestor) return;
    XalFree(FRequestor);
    FRequestor = requestor;
}

// The unit owns the handler. Passing nil frees the present one, which is how OnKill and
// ReleaseResources let it go.
void TUnitBaliseWarrior::SetWayPathHandler(TWayPathHandler* handler) {
    if (handler == FWayPathHandler) return;
    XalFree(FWayPathHandler);
    FWayPathHandler = handler;
}

void TUnitBaliseWarrior::SetFacadeEnnemyScanner(TFacadeEnnemyScanner* scanner) {
    if (scanner == FScanner) return;
    XalFree(FScanner);
    FScanner = scanner;
}

// Made on first need, so a nil list means the same as an empty one, as IsAttacked treats it.
TFormationList* TUnitBaliseWarrior::EnsureAttackerList() {
    if (!FAttackers) FAttackers = XalNew<TFormationList>();
    return FAttackers;
}

bool TUnitBaliseWarrior::IsAttacked() const { return FAttackers && !FAttackers->IsEmpty(); }

TKillableList* TUnitBaliseWarrior::EnsureAttachedOrderList() {
    if (!FAttachedOrders) FAttachedOrders = XalNew<TKillableList>();
    return FAttachedOrders;
}

TFormationList* TUnitBaliseWarrior::EnsureGroupUnits() {
    if (!FGroupUnits) FGroupUnits = XalNew<TFormationList>();
    return FGroupUnits;
}

TNewList* TUnitBaliseWarrior::EnsureAdditionalPropertyList() {
    if (!FAdditionalPropertyList) FAdditionalPropertyList = XalNew<TNewList>();
    return FAdditionalPropertyList;
}

void TUnitBaliseWarrior::RemoveCarriedPlancher(TPlancher* floor) {
    if (FPlanchers && floor) FPlanchers->Remove(floor);
}

// ---------------------------------------------------------------------------------------------
// Orders

void TUnitBaliseWarrior::ResetOrderInterfaceParam() {
    // The new order is a move and attack to the place where the unit already stands, facing as it
    // does now: in effect, stay here.
    GetOrientation(FOrderDirection);
    TD3DVector here;
    GetPosition(here);
    TPlancher* floor = FMobilePosition ? FMobilePosition->GetPlancher() : nullptr;
    TOrderInterfaceParam* block =
        TOrderInterfaceParam::CreateMoveAndAttackForUnit(this, false, false, false, floor, here);
    if (FOrderParam) {
        // The old block is detached before it is freed, with its successor passed along;
        // ReleaseResources passes nil because none follows.
        FOrderParam->DetachTargetsFromCarriers(block);
        XalFree(FOrderParam);
    }
    FOrderParam = block;
    const int32_t previousTurn = FOrderTurn;
    FOrderTurn = WarriorTurn();
    FOrderTime = WarriorGameTime();
    // A second reset in the same turn does not wake the decider again: with FOrderTurn already at
    // 40 in turn 40 the test fails. IsDeciderActive has made this same cast and found it good,
    // hence no nil test.
    if (IsDeciderActive() && FOrderTurn != previousTurn) dynamic_cast<IIUnitDecider*>(FDecider)->WakeUp();
}

// Takes ownership of the block, whether it becomes the order or is dropped as a repeat. Nil and
// the block already held change nothing.
void TUnitBaliseWarrior::SetOrderInterfaceParam(TOrderInterfaceParam* block) {
    if (!block || block == FOrderParam) return;
    // A repeated order leaves the running one with its turn, time and direction, and does not
    // disturb the decider.
    if (FOrderParam && FOrderParam->IsSameOrder(block)) {
        // The caller handed the block over: an ignored one goes here.
        XalFree(block);
        return;
    }
    // Raised while the old block goes and the decider wakes. The early returns all come before it,
    // so it cannot stay up.
    FSettingOrder = true;
    TD3DVector here;
    GetPosition(here);
    const TD3DVector& to = block->GetPointPicked();
    // Flat direction to the point, of length 1: from (0, 0) to (30, 40) the length is 50 and the
    // direction (0.6, 0.8, 0). Height is left out.
    const float dx = to.x - here.x, dy = to.y - here.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // At the unit's own point there is no direction to take.
    if (length >= kMinOrderDistance) FOrderDirection = {dx / length, dy / length, 0};
    if (FOrderParam) {
        FOrderParam->DetachTargetsFromCarriers(block);
        XalFree(FOrderParam);
    }
    FOrderParam = block;
    FOrderTurn = WarriorTurn();
    FOrderTime = WarriorGameTime();
    if (IsDeciderActive()) {
        // Emptied before the wake-up, so that the decider does not start the new order from what
        // was gathered under the old one.
        if (FScanner) FScanner->ClearLists();
        dynamic_cast<IIUnitDecider*>(FDecider)->WakeUp();
    }
    FSettingOrder = false;
}

// Puts back a known order as it was: turn, time and direction come from the caller instead of the
// clock and the unit's position. Unlike SetOrderInterfaceParam it compares no orders, clears no
// scanner lists and wakes no decider. The block becomes the unit's own.
void TUnitBaliseWarrior::RestoreOrderInterfaceParam(TOrderInterfaceParam* block, int32_t turn, double time,
                                                    const TD3DVector& direction) {
    if (!block || block == FOrderParam) return;
    if (FOrderParam) {
        FOrderParam->DetachTargetsFromCarriers(block);
        XalFree(FOrderParam);
    }
    FOrderParam = block;
    FOrderDirection = direction;
    RestoreOrderTime(turn, time);
}

// ---------------------------------------------------------------------------------------------
// Footprint

int32_t TUnitBaliseWarrior::Footprint() const {
    // A unit without a type counts as the smallest footprint.
    TTypeWarrior* type = GetTypeWarrior();
    return type ? type->GetEncombrementEnFormation() : 1;
}

// Two sizes only: a footprint of 1 gives 68 and any other value 500. UpdateSelectionMark falls
// back on it for the box's half-width.
float TUnitBaliseWarrior::GetEncombrementRadius() const { return Footprint() == 1 ? 68.f : 500.f; }

// ---------------------------------------------------------------------------------------------
// Moving

TPathControlerCaseEvaluator* TUnitBaliseWarrior::GetPathControlerCaseEvaluator() {
    // An evaluator set on the unit wins over the one found by name.
    return FCaseEvaluator ? FCaseEvaluator : FindPathCaseEvaluator("Soldat");
}

void TUnitBaliseWarrior::GetMouvement(TWayPathMovement& out) {
    TMouvementDescriptor* m = GetMouvementDescriptor();
    // Without a descriptor the caller's structure is left as it was, so it has to hold usable
    // values beforehand.
    if (!m) return;
    out.MouvementParSeconde = m->GetMouvementParSeconde();
    out.TempsEnSecondePourDemiTour = m->TempsEnSecondePourDemiTour;
    out.RotationEnMouvement = m->RotationEnMouvement;
    out.FinDeRotationEnMouvement = m->FinDeRotationEnMouvement;
    out.AltitudeSurPlancherEnVol = m->AltitudeSurPlancherEnVol;
    out.DistanceAnticipationPlancherEnCase = m->DistanceAnticipationPlancherEnCase;
    out.VitesseVerticale = m->VitesseVerticale;
}

bool TUnitBaliseWarrior::IsToujoursVolant() {
    TMouvementDescriptor* m = GetMouvementDescriptor();
    return m && m->ToujoursVolant;
}

TAnimStateRequestor* TUnitBaliseWarrior::GetAnimStateRequestor() {
    return dynamic_cast<TAnimStateRequestor*>(FRequestor);
}

void TUnitBaliseWarrior::SetAnimStateRequestor(TAnimStateRequestor* requestor) { SetRequestor(requestor); }

float TUnitBaliseWarrior::GetAnimSpeed() {
    TAnimStateRequestor* r = GetAnimStateRequestor();
    TAnimStateMachine* m = r ? r->GetFirstMachine() : nullptr;
    return m ? m->GetVitesse() : 0;
}

// A unit with an animation machine moves through its requestor, and the position mobile is not
// touched here. Without one the position mobile is written directly.
void TUnitBaliseWarrior::SubmitPosition(const TD3DVector& point, const TD3DVector& heading, double elapsed,
                                        TPlancher* floor) {
    TAnimStateRequestor* r = GetAnimStateRequestor();
    if (r && r->GetFirstMachine()) {
        r->SubmitPosition(point, heading, float(elapsed), floor);
        return;
    }
    if (!FMobilePosition) return;
    // A nil floor means keep the present one, and setting the same floor again is spared.
    if (floor && FMobilePosition->GetPlancher() != floor) FMobilePosition->SetPlancher(floor);
    FMobilePosition->SetPositionAndOrientation(point, heading);
}

void TUnitBaliseWarrior::TakeLift(TPathControlerCase* liftCell) {
    TAscenseur* lift = liftCell ? liftCell->GetAscenseur() : nullptr;
    // A lift is never alive: only its death counts.
    if (!lift || lift->IsXalDead() || lift->IsDying() || !IsAlive()) return;
    // Both sides get their request, the unit to use and the lift to be used; a side without a
    // requestor is skipped.
    if (TAnimStateRequestor* mine = AnimStateRequestorOf(this)) mine->RequestUtilise(lift);
    if (TAnimStateRequestor* its = AnimStateRequestorOf(lift)) its->RequestEtreUtilise(this);
}

bool TUnitBaliseWarrior::GiveOrderAgain() {
    THelperCohorte* cohort = THelperCohorte::Global();
    if (!FOrderParam || !cohort) return false;
    // Sent as a clone because the unit goes on owning FOrderParam: handing over that very block
    // would give it two owners.
    cohort->GiveOrderToUnit(this, FOrderParam->CloneForUnit(this), false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Detection and display

void TUnitBaliseWarrior::SetTimeDetected(double t) {
    // Has to be read before the new time is stored. At game time 100 a last detection at 85 is
    // older than 90, so the unit was forgotten and its visibility is worked out again; one at 95
    // was still remembered and needs no update.
    const bool wasForgotten = FTimeDetected < WarriorGameTime() - kDetectionMemory;
    FTimeDetected = t;
    if (wasForgotten && FMobilePosition) FMobilePosition->UpdateVisibility();
    // One timer serves a whole sighting. OnRecheckTimer ends it and clears the field, so that a
    // later detection can start another.
    if (IsVisible() && !FRecheckTimer) {
        // On the layer that spreads its tasks' load over the turns.
        TTaskControler* controller = TTaskControler::Global();
        IITaskLayer* layer = controller ? controller->FindLayer(kLoadSpreadingLayer) : nullptr;
        if (!layer) layer = CalqueDivers();
        if (layer) FRecheckTimer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(this, layer, this);
    }
}

void TUnitBaliseWarrior::OnRecheckTimer() {
    // Still remembered: the timer goes on and tests again after its next wait.
    if (FTimeDetected >= WarriorGameTime() - kDetectionMemory) return;
    if (IsVisible() && FMobilePosition) FMobilePosition->UpdateVisibility();
    if (FRecheckTimer) {
        TMicroTimer_IIOnTimer* timer = FRecheckTimer;
        // Cleared before the kill, so that whatever the kill sets off finds no timer here. OnKill
        // does the same.
        FRecheckTimer = nullptr;
        timer->Kill();
    }
}

// The re-check runs only while the warrior is in view: its wait is a re-test time of the view,
// drawn from the presentation's generator so that the match does not depend on the screen.
double TUnitBaliseWarrior::GetTimerWaitEnSecondes() { return 1.0 + XalVisualRandom(10) / 10.0; }

bool TUnitBaliseWarrior::IsShown() const {
    if (FNotShown) return false;  // inside a warp or a container: hidden from every camp
    TCamp* local = WorldContext().LocalCamp;
    const TCFFlags* flags = CFFlags();
    const bool fog = flags && flags->FUseFogOfWar && flags->FFogOfWarOption;
    // Fog hides only units of camps that are not friendly; a unit without a camp is shown as well.
    if (!FCamp || FCamp == local || TCamp::AreFriends(FCamp, local) || !fog) return true;
    TSoldatCarac* carac = GetTypeWarrior() ? dynamic_cast<TSoldatCarac*>(GetTypeWarrior()->SoldatCarac) : nullptr;
    if (!carac || !carac->Visualisable) return false;
    if (carac->ToujoursVisible) return true;
    // The fog test above passed, so flags is not nil here.
    const double since = flags->FGameTime - kDetectionMemory;
    TQuadTreeHead* vision = local ? local->GetVisionQuadTree() : nullptr;
    auto* p = dynamic_cast<TMobilePositionGW*>(FMobilePosition);
    if (!vision || !p) return false;
    // Both have to be recent: the local camp's view of the cell and the detection of the unit
    // itself. At game time 100 the limit is 90, so a cell seen at 95 does not show a unit last
    // detected at 88.
    return vision->IsMarkedSince(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p),
                                 since) &&
           FTimeDetected >= since;
}

void TUnitBaliseWarrior::GetAimPosition(TD3DVector& out) const {
    GetPosition(out);
    TTypeWarrior* type = GetTypeWarrior();
    // The AI asks it of every candidate of a choice: a kept cast, not dynamic_cast's walk.
    auto* look = type ? XalCast<TInterfaceDescriptor>(type->InterfaceDescriptor) : nullptr;
    // Without a selection box the aim stays at the unit's position. With one, the box's centre is
    // added as it is, neither turned nor scaled: position (100, 200, 0) and centre (0, 0, 90) give
    // (100, 200, 90).
    if (!look || !look->BoundingBoxDescriptor) return;
    const TD3DVector c = look->BoundingBoxDescriptor->GetCentreSelection();
    out = {out.x + c.x, out.y + c.y, out.z + c.z};
}

namespace {
// The shown mobile, else the position itself (a unit without a model still shows its mark).
TMobile* SelectionMarkFather(const TUnitBaliseWarrior* unit) {
    // The mark hangs under this mobile, so GetSelectionMark and UpdateSelectionMark both have to
    // go through here to agree on where it is.
    if (TMobile* shown = unit->GetShownMobile()) return shown;
    return unit->GetMobilePosition();
}
}  // namespace

// FSelectionMark may name a mobile that is gone, so it is only compared by address with the
// father's sons and not followed. When the shown mobile changes, the old mark is no longer found
// and the result is nil.
TMobile* TUnitBaliseWarrior::GetSelectionMark() const {
    TMobile* shown = SelectionMarkFather(this);
    TXalList* sons = shown && FSelectionMark ? shown->GetSons() : nullptr;
    // A dying son has left its father's list, so only a live mark is found.
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (static_cast<TMobile*>(n) == FSelectionMark) return FSelectionMark;
    return nullptr;
}

void TUnitBaliseWarrior::UpdateSelectionMark() {
    TMobile* mark = GetSelectionMark();
    // Keeps the checked value, so a stale pointer turns to nil before anything below uses it.
    FSelectionMark = mark;
    // The mark follows the state and not the event: the method can be called at any change, and
    // makes, keeps or kills the mark as needed. A dying unit loses its mark even while selected.
    const bool want = IsSelected() && !IsDying() && !IsXalDead();
    if (!want) {
        if (mark) mark->Kill();
        FSelectionMark = nullptr;
        return;
    }
    if (mark) return;
    TMobile* father = SelectionMarkFather(this);
    // The figure's own box, in its frame: the mark then encloses the figure whatever its effects
    // make of it (its size, a crawler lying flat, a flyer hovering), which a box fixed at the
    // moment of the selection did not.
    if (auto* model = dynamic_cast<TMobileSonAnimLod3D*>(father)) {
        const TD3DVector a = model->GetBoundingBoxMin(), b = model->GetBoundingBoxMax();
        // A box that is flat or inverted on any axis is of no use, and the type's data is tried
        // instead.
        if (b.x > a.x && b.y > a.y && b.z > a.z) {
            FSelectionMark = TMobileSonBoundingBox::CreateUnder(father, a, b, 0xFF00FF00u, 0xFF80FF80u);
            return;
        }
    }
    TD3DVector mini{}, maxi{};
    TTypeWarrior* type = GetTypeWarrior();
    auto* look = type ? dynamic_cast<TInterfaceDescriptor*>(type->InterfaceDescriptor) : nullptr;
    if (look && look->BoundingBoxDescriptor) {
        const TD3DVector c = look->BoundingBoxDescriptor->GetCentreSelection();
        const TD3DVector s = look->BoundingBoxDescriptor->GetSizeSelection();
        // The data gives a centre and full sizes: centre 90 and size 180 in height make a box from
        // 0 to 180.
        mini = {c.x - s.x / 2, c.y - s.y / 2, c.z - s.z / 2};
        maxi = {c.x + s.x / 2, c.y + s.y / 2, c.z + s.z / 2};
    }
    // Only width and depth are tested, so a data box without height is still taken.
    if (maxi.x <= mini.x || maxi.y <= mini.y) {
        // No selection box in the data: the footprint, as tall as it is wide.
        const float r = GetEncombrementRadius();
        // A footprint of 1 gives a box from -68 to 68 across and from 0 to 136 in height.
        mini = {-r, -r, 0};
        maxi = {r, r, 2 * r};
    }
    // The box is in the unit's measures; the model it hangs under may be scaled, and its son
    // would grow with it.
    if (auto* scalable = dynamic_cast<IIXalScalable*>(father)) {
        const TD3DVector k = scalable->GetScale();
        // With a scale of 2 a half-width of 68 becomes 34, which the father's scale brings back to
        // 68. A scale near zero leaves the value as it is, to avoid dividing by it.
        auto unscale = [](float v, float by) { return by > 1e-6f || by < -1e-6f ? v / by : v; };
        mini = {unscale(mini.x, k.x), unscale(mini.y, k.y), unscale(mini.z, k.z)};
        maxi = {unscale(maxi.x, k.x), unscale(maxi.y, k.y), unscale(maxi.z, k.z)};
    }
    FSelectionMark = TMobileSonBoundingBox::CreateUnder(father, mini, maxi, 0xFF00FF00u, 0xFF80FF80u);
}

void TUnitBaliseWarrior::UpdateHighlight() {
    TUnitsContext& units = UnitsContext();
    // The name is looked up once, found or not, so a missing effect is not searched for at each
    // change. A first call made before the effect is in the database leaves no default until
    // ReleaseClickEffects resets the flag.
    if (!units.DefaultHighlightLookedUp) {
        units.DefaultHighlightLookedUp = true;
        if (TQDLDatabase* db = TQDLDatabase::Global())
            units.DefaultHighlightEffet = db->FindObject("EffetClick/EffetHighLightDefault");
    }
    TUnitBaliseGeneric::UpdateHighlight();
    if (!FMobilePosition) return;
    if (!IsHighlighted()) {
        // A mark already on its way out is only forgotten, not killed again.
        if (FHighlightMark && !FHighlightMark->IsDying()) FHighlightMark->Kill();
        FHighlightMark = nullptr;
        return;
    }
    TMobile* shown = GetShownMobile();
    if (!shown) return;
    TTypeWarrior* type = GetTypeWarrior();
    auto* look = type ? dynamic_cast<TInterfaceDescriptor*>(type->InterfaceDescriptor) : nullptr;
    // The type's own effect comes before the common default. With neither, the mark is still made
    // but plays nothing.
    auto* effet = look && look->EffetHighlight ? look->EffetHighlight
                                               : dynamic_cast<TEffetDescriptor*>(units.DefaultHighlightEffet);
    // Each call on a highlighted unit makes a new mark, so the former one has to go first or the
    // two would show together.
    if (FHighlightMark && !FHighlightMark->IsDying()) FHighlightMark->Kill();
    auto* mark = shown->CreateSon<TMobileSonHighLight>();
    FHighlightMark = mark;
    if (effet) mark->LaunchEffet(effet);
}

bool TUnitBaliseWarrior::CanBeSelected() const {
    TSoldatCarac* carac = GetSoldatCarac();
    if (!carac || !carac->Selectionnable) return false;
    // FUltraControl lifts the camp rule only: a unit that is not Selectionnable has been refused
    // already.
    if (CFFlags() && CFFlags()->FUltraControl) return true;
    TCamp* local = WorldContext().LocalCamp;
    return FCamp == local || TCamp::AreAllied(local, FCamp);
}

bool TUnitBaliseWarrior::CanAct() const {
    // Without an animation machine the answer is yes, whatever the movement descriptor says; with
    // one, ToujoursVolant refuses it.
    if (!FMachine) return true;
    TMouvementDescriptor* m = GetMouvementDescriptor();
    return !(m && m->ToujoursVolant);
}

// ---------------------------------------------------------------------------------------------
// Life

void TUnitBaliseWarrior::OnDie() {
    TTypeWarrior* type = GetTypeWarrior();
    TEffetDescriptor* effet =
        type && type->MortDescriptorComponent ? type->MortDescriptorComponent->EffetMort : nullptr;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    // The death effect needs both a descriptor from the type and a launcher; a unit lacking either
    // dies without one.
    if (!effet || !launcher) return;
    TD3DVector here, heading;
    GetPosition(here);
    GetOrientation(heading);
    TPlancher* floor = FMobilePosition ? FMobilePosition->GetPlancher() : nullptr;
    // A scaled figure gets a scaled effect, so that the two match in size.
    if (auto* scalable = dynamic_cast<IIXalScalable*>(GetShownMobile()))
        launcher->LaunchAtPositionScaled(effet, here, heading, FCamp, floor, nullptr, FIsReseau, scalable->GetScale());
    else
        launcher->LaunchAtPosition(effet, here, heading, FCamp, floor, nullptr, FIsReseau);
}

// Wraps the effect in an envelope aimed at this unit by its ID and hands it to the sender. The
// callers test FUnitID first, because CopyUnitID reads it without a check, and they pass a newly
// made effect descriptor, which the cast below relies on.
void TUnitBaliseWarrior::SendToPeers(TSuperXalObject* effect) {
    const TEffectsImports& imports = EffectsImports();
    auto* selector = XalNew<TFromUnitID_CibleSelectionneur>();
    selector->UnitIdList->Add(CopyUnitID(FUnitID));
    auto* envelope = XalNew<TEffetDescriptorSurCible>();
    envelope->Cible = selector;
    envelope->Effet = static_cast<TEffetDescriptor*>(effect);
    if (imports.SendEffet) imports.SendEffet(envelope, FUnitID, true);
    else FreeAdditionalPropertyMirrorEffet(envelope);
}

void TUnitBaliseWarrior::BroadcastDeath() {
    const TEffectsImports& imports = EffectsImports();
    // A unit with FIsReseau set sends nothing about its own death, nor does one without an ID or
    // outside a network game.
    if (FIsReseau || !FUnitID || !imports.IsNetworkGame || !imports.IsNetworkGame()) return;
    auto* suicide = XalNew<TEffetSuicide>();
    // Set when the death did not come from an effect.
    suicide->NoMutation = !FDiedByEffet;
    SendToPeers(suicide);
}

void TUnitBaliseWarrior::BroadcastCamp(TCamp* camp) {
    // Only the host tells: of its own units and of the joiners' copies alike (its spells and
    // altars change those too); a joiner's word on a camp is taken by nobody.
    const TEffectsImports& imports = EffectsImports();
    if (!FUnitID || !imports.IsNetworkHost || !imports.IsNetworkHost()) return;
    auto* join = XalNew<TEffetRejoindreCamp>();
    join->Camp = camp;
    SendToPeers(join);
}

void TUnitBaliseWarrior::LeaveContainer(TPlancher* floor) {
    // Only a unit with FIsReseau set comes out again: it is put on the given floor, if there is
    // one, and DeLobotomise takes back one level of its switch-off. Any other is killed.
    if (!FIsReseau) {
        Kill();
        return;
    }
    if (floor && FMobilePosition) FMobilePosition->SetPlancher(floor);
    DeLobotomise();
}

void TUnitBaliseWarrior::OnKill() {
    // The timer calls back into this unit, so it is stopped before the parts go.
    if (FRecheckTimer) {
        TMicroTimer_IIOnTimer* timer = FRecheckTimer;
        FRecheckTimer = nullptr;
        timer->Kill();
    }
    if (FAdditionalPropertyList) {
        // The properties are freed one by one before the list that holds them.
        for (int i = 0; i < FAdditionalPropertyList->GetCount(); ++i)
            XalFree(static_cast<TSuperXalObject*>(FAdditionalPropertyList->GetItem(i)));
        XalFreeAndNil(FAdditionalPropertyList);
    }
    if (FAttachedOrders) {
        // Each order leaves the list as it dies: gathered first.
        std::vector<TKillableXalObject*> orders;
        for (FAttachedOrders->First(); !FAttachedOrders->IsDone(); FAttachedOrders->Next())
            orders.push_back(FAttachedOrders->GetCurrent());
        // One order's death may bring down another from the gathered list, so the state is tested
        // at each step.
        for (TKillableXalObject* o : orders)
            if (o && !o->IsDying() && !o->IsXalDead()) o->Kill();
        FAttachedOrders->Kill();
        FAttachedOrders = nullptr;
    }
    XalFreeAndNil(FSortilegeHandler);
    // The base class does its part while the path handler, the scanner and the requestor still
    // exist.
    TUnitBaliseGeneric::OnKill();
    SetWayPathHandler(nullptr);
    XalFreeAndNil(FScanner);
    XalFreeAndNil(FGroupUnits);
    // Without a machine the requestor stays until ReleaseResources.
    if (FMachine) XalFreeAndNil(FRequestor);
}

void TUnitBaliseWarrior::ReleaseResources() {
    // What OnKill has cleared is nil by now, so after a kill the work left is mainly the order
    // block and the attacker list. Without a kill before it, this frees the parts by itself.
    if (FRecheckTimer) {
        FRecheckTimer->Kill();
        FRecheckTimer = nullptr;
    }
    if (FOrderParam) {
        // The order outlives OnKill and is let go only here, with no successor to pass on.
        FOrderParam->DetachTargetsFromCarriers(nullptr);
        XalFreeAndNil(FOrderParam);
    }
    XalFreeAndNil(FAttackers);
    XalFreeAndNil(FAdditionalPropertyList);
    XalFreeAndNil(FAttachedOrders);
    SetWayPathHandler(nullptr);
    XalFreeAndNil(FScanner);
    XalFreeAndNil(FGroupUnits);
    XalFreeAndNil(FRequestor);
    TUnitBaliseGeneric::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// What the world asks

bool TUnitBaliseWarrior::IsDetectable() {
    TSoldatCarac* carac = GetSoldatCarac();
    return carac && carac->Detectable;
}

bool TUnitBaliseWarrior::IsInvisibleFor(int32_t viewerValue) {
    TSortilegeHandler* spells = GetSortilegeHandler();
    // Without a spell handler the unit is invisible to nobody.
    return spells && spells->IsInvisible(viewerValue);
}

float TUnitBaliseWarrior::ApplyLimiteDistanceDeVisionFOW(float d) {
    TSortilegeHandler* spells = GetSortilegeHandler();
    // The handler works in whole units: 350.7 goes in as 350. Without a handler the distance comes
    // back untouched, fraction included.
    return spells ? float(spells->ApplyLimiteDistanceDeVisionFOW(int32_t(d))) : d;
}

float TUnitBaliseWarrior::ApplyLimiteDistanceDeVisionReaction(float d) {
    TSortilegeHandler* spells = GetSortilegeHandler();
    return spells ? float(spells->ApplyLimiteDistanceDeVisionReaction(int32_t(d))) : d;
}

bool TUnitBaliseWarrior::IsConfused() {
    TSortilegeHandler* spells = GetSortilegeHandler();
    return spells && spells->IsConfused();
}

float TUnitBaliseWarrior::ApplyMultiplicateurVitesse(float speed) {
    TSortilegeHandler* spells = GetSortilegeHandler();
    // Unlike the two distances, the speed is passed with its fraction.
    return spells ? spells->ApplyMultiplicateurVitesse(speed) : speed;
}

bool TUnitBaliseWarrior::GetScannerParams(TScannerParams& out) {
    TTypeWarrior* type = GetTypeWarrior();
    TScannerDescriptor* d = type ? type->ScannerDescriptor : nullptr;
    // On false the caller's structure has not been touched.
    if (!d) return false;
    out.AltitudeDeVision = d->AltitudeDeVision;
    out.DistanceDeVisionFOW = d->DistanceDeVisionFOW;
    out.DistanceDeVisionReaction = d->DistanceDeVisionReaction;
    out.TirDirect = d->TirDirect;
    out.Paranoiaque = d->Paranoiaque;
    const TScannerAnalysor* a = d->ScannerAnalysor;
    // A descriptor without an analyser still succeeds: its three category lists are then nil, and
    // have to be read as no preference given.
    out.Preferentielle.List = a ? a->UnitIACategoryPreferentielleList : nullptr;
    out.Moyenne.List = a ? a->UnitIACategoryMoyenneList : nullptr;
    out.AEviter.List = a ? a->UnitIACategoryAEviterList : nullptr;
    return true;
}

bool TUnitBaliseWarrior::GetAltitudeDeVision(float& out) {
    TTypeWarrior* type = GetTypeWarrior();
    TScannerDescriptor* d = type ? type->ScannerDescriptor : nullptr;
    // As in GetScannerParams, false leaves the output as it was.
    if (!d) return false;
    out = d->AltitudeDeVision;
    return true;
}

bool TUnitBaliseWarrior::IsBlessable() {
    TSoldatCarac* carac = GetSoldatCarac();
    return carac && carac->Blessable;
}

bool TUnitBaliseWarrior::HasHierarchyDescriptor() {
    TTypeWarrior* type = GetTypeWarrior();
    return type && type->HierarchyDescriptor;
}

TSuperXalObject* TUnitBaliseWarrior::GetEffetOnOrder(int32_t& priority) {
    TTypeWarrior* type = GetTypeWarrior();
    TMortDescriptorComponent* d = type ? type->MortDescriptorComponent : nullptr;
    // Written in both cases, so the caller may read it even when the result is nil: 0 without a
    // descriptor, otherwise the descriptor's value even if it names no effect.
    priority = d ? int32_t(d->PrioriteEffetOnOrder) : 0;
    return d ? d->EffetOnOrder : nullptr;
}

bool TUnitBaliseWarrior::NeedsPlancher() {
    TMouvementDescriptor* m = GetMouvementDescriptor();
    // Without a movement descriptor the unit is taken to need a floor; ToujoursVolant is the one
    // thing that frees it from that.
    return !(m && m->ToujoursVolant);
}

// ---------------------------------------------------------------------------------------------
// What the effects ask

void AddObjectKilledWithUnit(TunitBalise* unit, TKillableXalObject* object) {
    // An object added here is killed along with the unit, in OnKill. A nil object, a nil unit or
    // one that is not a warrior is ignored.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && object) w->EnsureAttachedOrderList()->Add(object);
}

TNewList* UnitAdditionalPropertyList(TunitBalise* unit, bool create) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    if (!w) return nullptr;
    // Without create the unit is left as it is, and nil may then mean a list not made yet as well
    // as a unit that is not a warrior.
    return create ? w->EnsureAdditionalPropertyList() : w->GetAdditionalPropertyList();
}

void SetUnitSentinelle(TunitBalise* unit) {
    // Units that are not warriors have no such mode here and are passed over.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) w->SetModeReactivite(TWarriorReaction::mrSentinelle);
}
