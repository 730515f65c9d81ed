/*
 * Moves a unit along its path and reports how that goes as a state and a reason. Step checks the
 * path, FindSegment turns the time since the last step into a place on it, and Advance works out
 * heading, floor and height there. ApplyMove then tests the cell and cuts the path so that its
 * first point is again where the unit stands. ArriveAtEnd and EnterLift handle the end of the path
 * and a ladder. A second class checks on a timer, for a short while, that the unit stands in a
 * passable cell.
 */
#include "world/movement/WayPathFollower.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/FormationListBase.h"
#include "platform/Random.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/movement/HelperAltitude.h"
#include "world/movement/WayPathHandler.h"
#include "world/movement/WayPathUnit.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TWayPathFollower)
XAL_IMPLEMENT_CLASS(TCollisionDetector)
XAL_MARK_INTERNAL(TWayPathFollower)
XAL_MARK_INTERNAL(TCollisionDetector)

namespace {
TD3DVector FollowerCentreOf(const TPathControlerWayPath* path, int i) {
    TD3DVector c;
    path->Get(i)->GetCentre(c);
    return c;
}

// The horizontal unit vector from a to b; `fallback` when they share X and Y.
TD3DVector FollowerHeading(const TD3DVector& a, const TD3DVector& b, const TD3DVector& fallback) {
    TD3DVector d{b.x - a.x, b.y - a.y, 0};
    if (d.x == 0 && d.y == 0) return fallback;
    VecNormalize(d);
    return d;
}

float FollowerDotXY(const TD3DVector& a, const TD3DVector& b) { return a.x * b.x + a.y * b.y; }

TPlancher* FollowerWorldFloor() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetPlancher() : nullptr;
}

float FollowerSizeCase() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetSizeCase() : TGameWorld::kSizeCase;
}

// A ladder lift asks its floor descriptor; only ladders stop the walk.
bool FollowerIsLadder(TPathControlerCase* cell) {
    return cell && cell->GetTopology() && cell->GetTopology()->Nom == "AscenseurEchelle";
}
}  // namespace

TWayPathFollower::TWayPathFollower(TunitBalise* unit) {
    FUnit = XalNew<TKillableList_OneKillableXalObject>();
    FUnit->SetObject(unit);
    FLastStep = WayPathUnit::Now();
    FLastPlacement = FLastStep;
}

void TWayPathFollower::ReleaseResources() {
    FreePath();
    if (FUnit) FUnit->Kill();
    FUnit = nullptr;
    inherited::ReleaseResources();
}

TunitBalise* TWayPathFollower::GetUnit() const {
    auto* u = FUnit ? static_cast<TunitBalise*>(FUnit->GetObject()) : nullptr;
    return u && !u->IsDying() ? u : nullptr;
}

void TWayPathFollower::FreePath() { XalFreeAndNil(FPath); }

const char* TWayPathFollower::StateText(uint8_t state) {
    switch (state) {
        case kEnMouvement: return "En Mouvement";
        case kEnAttente: return "En Attente";
        case kBloque: return "Bloque";
        case kArrive: return "Arrive";
        case kArrete: return "Arrete";
        default: return "";
    }
}

std::string TWayPathFollower::GetStateText() const {
    return std::string(StateText(FState)) + " " + std::to_string(FReason);
}

// Takes ownership of the path in each case: it is kept, or freed when the unit has no floor. A
// path that is kept starts at the unit's position, which Step needs before it moves anything.
void TWayPathFollower::SetPath(TPathControlerWayPath* path) {
    SetState(kEnAttente, 14);
    FLastStep = WayPathUnit::Now();
    TunitBalise* unit = GetUnit();
    TPlancher* floor = WayPathUnit::FloorOf(unit);
    if (!floor || !path) {
        FreePath();
        XalFree(path);
        SetState(kBloque, 15);
        return;
    }
    TD3DVector here;
    unit->GetPosition(here);
    // With the unit at 10, 0 and new points 12, 0 and 20, 0, a unit that was already walking gets
    // 10, 0 and 20, 0, its first point replaced. A unit without a path gets its position put in
    // front and keeps all three.
    if (FPath) {
        FreePath();
        if (path->Count() > 0)
            path->ReplaceByPoint(0, here, floor);
        else
            path->AddPointLast(here, floor);
    } else if (path->Count() == 0 || !VecEqualsXY(FollowerCentreOf(path, 0), here)) {
        path->InsertPoint(0, here, floor);
    }
    FPath = path;
}

TWayPathFollower::TSavedState TWayPathFollower::GetSavedState() const {
    TSavedState s;
    s.LastStep = FLastStep;
    s.Waiting = FWaiting;
    s.WaitEnd = FWaitEnd;
    s.LastPlacement = FLastPlacement;
    s.ArrivalTime = FArrivalTime;
    s.State = FState;
    s.Reason = FReason;
    s.GroundMemory = FGroundMemory;
    s.GroundMemoryTime = FGroundMemoryTime;
    return s;
}

// Takes the path as it is, without adding the unit's position as SetPath does. A state number
// above kArrete is read as kArrive.
void TWayPathFollower::RestoreSavedState(const TSavedState& state, TPathControlerWayPath* path) {
    FreePath();
    FPath = path;
    FLastStep = state.LastStep;
    FWaiting = state.Waiting;
    FWaitEnd = state.WaitEnd;
    FLastPlacement = state.LastPlacement;
    FArrivalTime = state.ArrivalTime;
    FState = state.State <= kArrete ? state.State : uint8_t(kArrive);
    FReason = state.Reason;
    FGroundMemory = state.GroundMemory;
    FGroundMemoryTime = state.GroundMemoryTime;
}

// Takes ownership of the path. A first point equal to the present end is dropped, so 0, 0 and 5, 0
// followed by 5, 0 and 9, 0 gives three points and no segment of zero length.
void TWayPathFollower::AppendPath(TPathControlerWayPath* path) {
    if (!FPath) {
        SetPath(path);
        return;
    }
    if (!path) return;
    if (path->Count() > 0 && FPath->Count() > 0 &&
        VecEqualsXY(FollowerCentreOf(path, 0), FollowerCentreOf(FPath, FPath->Count() - 1)))
        path->Delete(0);
    FPath->Append(path);
    XalFree(path);
}

// Leaves the state alone; the next Step finds no path and sets kArrive.
void TWayPathFollower::Stop() {
    FLastStep = WayPathUnit::Now();
    FreePath();
}

// Restarts the clock, so that the time spent halted is not walked in one jump.
void TWayPathFollower::Resume() { FLastStep = WayPathUnit::Now(); }

void TWayPathFollower::GetEndPoint(TD3DVector& out) const {
    if (FPath && FPath->Count() > 0) {
        out = FollowerCentreOf(FPath, FPath->Count() - 1);
        return;
    }
    out = kVecZero;
    if (TunitBalise* u = GetUnit()) u->GetPosition(out);
}

TPlancher* TWayPathFollower::GetEndPlancher() const {
    if (FPath && FPath->Count() > 0) return FPath->Get(FPath->Count() - 1)->GetPlancher();
    return WayPathUnit::FloorOf(GetUnit());
}

// Each branch overrides the kEnMouvement set at the start. The path is freed when it ends or
// fails, but kept while the unit waits or time stands still.
void TWayPathFollower::Step() {
    const double now = WayPathUnit::Now();
    SetState(kEnMouvement, 1);
    TunitBalise* unit = GetUnit();
    if (!FPath || !unit) {
        // A unit gone takes its path with it.
        FreePath();
        SetState(kArrive, 2);
        return;
    }
    if (!FPath->IsValid()) {
        SetState(kBloque, 3);
        FreePath();
        return;
    }
    TD3DVector here, orientation;
    unit->GetPosition(here);
    unit->GetOrientation(orientation);
    TPlancher* floor = WayPathUnit::FloorOf(unit);
    if (WayPathUnit::IsLobotomise(unit)) {
        SetState(kEnAttente, 4);
        // The clock still moves on, so the unit does not catch up the held time afterwards.
        FLastStep = now;
        return;
    }
    if (now == FLastStep) {
        // Paused: nothing moves, the path stays.
        if (floor) PlaceUnit(unit, here, orientation, floor, unit->GetAltitude());
        return;
    }
    if (FPath->Count() == 1) {
        ArriveAtEnd(unit);
        FLastStep = now;
        return;
    }
    const TD3DVector first = FollowerCentreOf(FPath, 0);
    bool onFirst;
    // The unit must be within 3 of the first point, and on its floor if it walks, or it is not
    // moved in this step. A flyer more than 0.5 off its flight height goes on even when it is
    // farther away.
    if (WayPathUnit::IsToujoursVolant(unit)) {
        TWayPathMovement mv;
        WayPathUnit::Mouvement(unit, mv);
        THelperAltitude* alt = THelperAltitude::Global();
        const float flight = (alt ? alt->GetAltitude(here) : 0) + mv.AltitudeSurPlancherEnVol;
        onFirst = VecDistanceXY(first, here) < 3 || std::fabs(here.z - flight) > 0.5f;
    } else {
        onFirst = floor == FPath->Get(0)->GetPlancher() && VecDistanceXY(first, here) < 3;
    }
    if (onFirst) {
        int i = 0;
        float t = 0;
        FindSegment(unit, i, t);
        if (FPath && i >= FPath->Count())
            ArriveAtEnd(unit);
        else if (FPath && !FPath->Get(i)->GetPlancher())
            EnterLift(unit, i);
        else if (FPath && (i > 0 || t > 0))
            Advance(unit, i, t);
    }
    // Renewed last, because FindSegment, Advance and ArriveAtEnd measure their elapsed time from
    // the old value.
    FLastStep = now;
}

// Gives the segment that ends at point i and the share t of it to walk. An i equal to the count
// means that the step reaches past the end; an i at a cell without floor means that the unit
// stands before a ladder. The path needs at least two points.
void TWayPathFollower::FindSegment(TunitBalise* unit, int& i, float& t) {
    const double now = WayPathUnit::Now();
    TD3DVector orientation;
    unit->GetOrientation(orientation);
    const TD3DVector dir = FollowerHeading(FollowerCentreOf(FPath, 0), FollowerCentreOf(FPath, 1), orientation);
    // Turns the facing into a speed factor: 1 straight ahead, 0.5 at a right angle, and at least
    // 0.001 when facing away, so that the distance does not drop to 0.
    const float c = std::max((FollowerDotXY(dir, orientation) + 1) * 0.5f, 0.001f);
    TWayPathMovement mv;
    WayPathUnit::Mouvement(unit, mv);
    const float e =
        WayPathUnit::Speed(unit, mv.MouvementParSeconde) * c * float(now - FLastStep) * FSpeedFactor;
    float g = 0, h = 0;
    i = 1;
    while (i < FPath->Count()) {
        TPathControlerCase* cell = FPath->Get(i);
        if (!cell->GetPlancher()) {
            // A ladder ends the search. If there is still ground to cover before it, t is capped
            // at 1 below and the unit stops at the point in front.
            if (FollowerIsLadder(cell)) break;
            // A direct lift is walked through.
            FPath->Delete(i);
            if (i < FPath->Count()) FPath->ReplaceByPoint(i, FollowerCentreOf(FPath, i), FPath->Get(i)->GetPlancher());
            continue;
        }
        h = VecDistanceXY(FollowerCentreOf(FPath, i - 1), FollowerCentreOf(FPath, i));
        g += h;
        ++i;
        if (g >= e) break;
    }
    const bool inside = i < FPath->Count();
    if ((inside || g >= e) && ((inside && FPath->Get(i)->GetPlancher()) || g > 0)) {
        --i;
        // With segments of 4 each and a distance of 6, the loop stops at g = 8, so t = 1 - (8 - 6)
        // / 4 = 0.5 on the second segment. A segment of zero length gives 0 instead of a division
        // by 0.
        t = h > 0 ? std::min(1.0f, 1 - (g - e) / h) : 0;
    } else {
        t = 0;
    }
}

// Where both floors hold the point the higher one wins, and equal heights keep the first point's
// floor. The result is nil when neither holds it and there is no world.
TPlancher* TWayPathFollower::ChooseFloor(const TD3DVector& target, int i) const {
    TPlancher* a = FPath->Get(0)->GetPlancher();
    TPlancher* b = FPath->Get(i)->GetPlancher();
    const bool inA = a && a->IsPointInside(target);
    const bool inB = b && b->IsPointInside(target);
    if (inA && inB) return b->GetAltitude(target) > a->GetAltitude(target) ? b : a;
    if (inA) return a;
    if (inB) return b;
    return FollowerWorldFloor();
}

// Ignores a drop in the ground for 2 seconds, so a flyer does not dip into short gaps. Ground of
// 300 at time 10 still counts at 11 over ground of 100, and 100 counts from 12 on.
float TWayPathFollower::FlyerGround(const TD3DVector& target, double now) {
    THelperAltitude* alt = THelperAltitude::Global();
    float g = alt ? alt->GetAltitude(target) : 0;
    if (now - FGroundMemoryTime < 2 && g < FGroundMemory) {
        g = FGroundMemory;
    } else {
        FGroundMemory = g;
        FGroundMemoryTime = now;
    }
    return g;
}

void TWayPathFollower::Advance(TunitBalise* unit, int i, float t) {
    const double now = WayPathUnit::Now();
    const float dt = float(now - FLastStep);
    TWayPathMovement mv;
    WayPathUnit::Mouvement(unit, mv);
    TD3DVector here, orientation;
    unit->GetPosition(here);
    unit->GetOrientation(orientation);
    const TD3DVector p = FollowerCentreOf(FPath, i - 1), q = FollowerCentreOf(FPath, i);
    TD3DVector target;
    VecLerp(p, q, target, t);
    TD3DVector heading = FollowerHeading(p, q, orientation);

    TTaskControler* tasks = TTaskControler::Global();
    const float lastTurn = tasks ? tasks->GetDureeTourPrecedentEnSec() : dt;
    // A turn is spread over several steps: with 2 seconds for a half turn, a step of 0.1 seconds
    // turns by up to 9 degrees. Each turning step slows the unit by 0.1, down to 0.6, and each
    // straight one gives 0.1 back.
    if (mv.TempsEnSecondePourDemiTour > 0 && FollowerDotXY(heading, orientation) < 0.999f && lastTurn > 0) {
        FSpeedFactor = std::max(0.6f, FSpeedFactor - 0.1f);
        TD3DVector turned;
        VecTurnTowards(orientation, heading, turned, dt * 180.0f / mv.TempsEnSecondePourDemiTour);
        const float aligned = FollowerDotXY(turned, heading);
        if (!mv.RotationEnMouvement && (!mv.FinDeRotationEnMouvement || aligned <= 0.9f) && aligned <= 0.999f)
            target = here;  // turns on the spot
        heading = turned;
    } else {
        FSpeedFactor = std::min(1.0f, FSpeedFactor + 0.1f);
    }

    TPlancher* floor = ChooseFloor(target, i);
    float height = unit->GetAltitude();
    const float v = dt * mv.VitesseVerticale;
    // Pulls the target back towards the unit and chooses the floor again, since the nearer point
    // may lie on another one.
    auto shorten = [&](float factor) {
        target.x = here.x + (target.x - here.x) * factor;
        target.y = here.y + (target.y - here.y) * factor;
        floor = ChooseFloor(target, i);
    };
    if (!floor) return;
    if (!WayPathUnit::IsToujoursVolant(unit)) {
        // The height change is held to v by walking less far: with v = 2 and a climb of 8, the
        // unit covers a quarter of the way.
        const float diff = floor->GetAltitudeOnFloor(target.x, target.y) + height - here.z;
        if (std::fabs(diff) > v && std::fabs(diff) > 0) shorten(v / std::fabs(diff));
    } else {
        const float g = FlyerGround(target, now);
        float hAhead = -1;
        TD3DVector highest = target;
        if (THelperAltitude* alt = THelperAltitude::Global())
            alt->GetHighestPointOnPath(FPath, hAhead, highest, mv.DistanceAnticipationPlancherEnCase * FollowerSizeCase(),
                                       0);
        // Rounded down to a full hundred, so 257.6 becomes 200. The -1 used when nothing is found
        // becomes -100.
        const float H = std::floor(std::round(hAhead) / 100.0f) * 100.0f;
        const float peak = std::max(H, g);
        const float A = g + mv.AltitudeSurPlancherEnVol;
        const float Z = here.z;
        // Reads the floor and target as they are when it is called, so after shorten it gives the
        // height under the shortened target.
        auto floorAt = [&] { return floor->GetAltitudeOnFloor(target.x, target.y); };
        if (std::fabs(A - Z) <= v) {
            height = std::max(0.0f, (peak > g ? A : Z) - floorAt());
        } else if (A > Z + v) {
            shorten(v / (A - Z));
            height = std::max(0.0f, Z + v - floorAt());
        } else if (peak > g && Z < H + mv.AltitudeSurPlancherEnVol && !VecEqualsXY(target, here)) {
            height = std::max(0.0f, Z + v - floorAt());
            const float run = VecDistanceXY(here, highest);
            const float canClimb = mv.MouvementParSeconde > 0 ? mv.VitesseVerticale / mv.MouvementParSeconde : 0;
            if (run > 0 && canClimb > 0) {
                // Compares the slope needed with the slope the unit can climb. A rise of 200 over
                // 400 is 0.5; at 10 up for 40 forward it manages 0.25, so r is 2 and the move is
                // halved.
                const float r = ((peak - g) / run) / canClimb;
                if (r > 1) shorten(1 / r);
            }
        } else {
            height = std::max(0.0f, Z - v - floorAt());
        }
    }
    ApplyMove(unit, i, target, heading, floor, height);
}

void TWayPathFollower::ApplyMove(TunitBalise* unit, int i, const TD3DVector& target, const TD3DVector& heading,
                                 TPlancher* floor, float height) {
    const double now = WayPathUnit::Now();
    TD3DVector here, orientation;
    unit->GetPosition(here);
    unit->GetOrientation(orientation);
    TPlancher* unitFloor = WayPathUnit::FloorOf(unit);
    TPathControlerCase* from = unitFloor ? unitFloor->GetCaseAt(here) : nullptr;
    TPathControlerCase* to = floor->GetCaseAt(target);
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
    // Only a step from a passable cell into an impassable one is held up, so a unit already in an
    // impassable cell can still walk out.
    if (from != to && ev && from && to && ev->IsCasePassable(from, unit) && !ev->IsCasePassable(to, unit)) {
        // The first refusal starts a short random wait. The path is given up only if the cell is
        // still refused once the wait is over, and a move that succeeds clears the wait.
        if (FWaiting && now >= FWaitEnd) {
            FWaiting = false;
            FreePath();
            SetState(kBloque, 6);
        } else {
            if (!FWaiting) {
                TWayPathMovement mv;
                WayPathUnit::Mouvement(unit, mv);
                const int32_t n = std::max<int32_t>(1, int32_t(std::nearbyint(mv.MouvementParSeconde)));
                FWaiting = true;
                FWaitEnd = now + (XalRandom(n) + 0.1) * 0.0005;
            }
            SetState(kEnAttente, 7);
        }
        if (unitFloor) PlaceUnit(unit, here, orientation, unitFloor, unit->GetAltitude());
        return;
    }
    FWaiting = false;
    SetState(kEnMouvement, 5);
    // Drops the points already passed. For i = 3 points 0 and 1 go, the old point 2 is replaced by
    // the target, and the old point 3 is next.
    for (int k = 0; k < i - 1; ++k) FPath->Delete(0);
    FPath->ReplaceByPoint(0, target, floor);
    PlaceUnit(unit, target, heading, floor, height);
}

// The height counts from the floor and is not let below 0. The point is clamped into the floor
// before its altitude is read, so that z belongs to the final place.
void TWayPathFollower::PlaceUnit(TunitBalise* unit, const TD3DVector& point, const TD3DVector& heading,
                                 TPlancher* floor, float height) {
    const double now = WayPathUnit::Now();
    height = std::max(0.0f, height);
    if (height != unit->GetAltitude()) unit->SetAltitude(height);
    TD3DVector p = floor->ClampInside(point);
    p.z = floor->GetAltitude(p) + height;
    WayPathUnit::SubmitPosition(unit, p, heading, now - FLastPlacement, floor);
    FLastPlacement = now;
}

// A flyer first settles at its flight height where it is, keeping the path so that Step comes back
// here. From 20 to a wanted 50 with v = 10 it goes to 30, then 40, and the third step reaches 50
// and ends.
void TWayPathFollower::ArriveAtEnd(TunitBalise* unit) {
    const double now = WayPathUnit::Now();
    const int last = FPath->Count() - 1;
    const TD3DVector end = FollowerCentreOf(FPath, last);
    TPlancher* floor = FPath->Get(last)->GetPlancher();
    if (!floor) floor = WayPathUnit::FloorOf(unit);
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
    TPathControlerCase* cell = floor ? floor->GetCaseAt(end) : nullptr;
    if (!floor || (ev && cell && !ev->IsCasePassable(cell, unit))) {
        SetState(kBloque, 13);
        FreePath();
        return;
    }
    TD3DVector orientation;
    unit->GetOrientation(orientation);
    int32_t reason = 12;
    if (WayPathUnit::IsToujoursVolant(unit)) {
        TWayPathMovement mv;
        WayPathUnit::Mouvement(unit, mv);
        THelperAltitude* alt = THelperAltitude::Global();
        const float wanted =
            (alt ? alt->GetAltitude(end) : 0) + mv.AltitudeSurPlancherEnVol - floor->GetAltitudeOnFloor(end.x, end.y);
        const float current = unit->GetAltitude();
        const float v = float(now - FLastStep) * mv.VitesseVerticale;
        reason = 11;
        if (std::fabs(wanted - current) > 1e-3f) {
            TD3DVector here;
            unit->GetPosition(here);
            if (std::fabs(wanted - current) > v) {
                const float h = current + (wanted > current ? v : -v);
                PlaceUnit(unit, here, orientation, WayPathUnit::FloorOf(unit) ? WayPathUnit::FloorOf(unit) : floor, h);
                SetState(kEnMouvement, wanted > current ? 10 : 9);
                return;
            }
            PlaceUnit(unit, here, orientation, WayPathUnit::FloorOf(unit) ? WayPathUnit::FloorOf(unit) : floor, wanted);
            SetState(kArrive, 8);
            FreePath();
            return;
        }
    }
    FArrivalTime = now;
    PlaceUnit(unit, end, orientation, floor, unit->GetAltitude());
    SetState(kArrive, reason);
    FreePath();
}

// A full floor behind the ladder ends the walk here. Otherwise the cells up to and including the
// ladder are deleted, after TakeLift has been given its cell, and the path goes on from the far
// side.
void TWayPathFollower::EnterLift(TunitBalise* unit, int i) {
    TPathControlerCase* after = i + 1 < FPath->Count() ? FPath->Get(i + 1) : nullptr;
    TPlancher* behind = after ? after->GetPlancher() : nullptr;
    if (behind && behind->IsFull()) {
        FreePath();
        SetState(kArrive, 26);
        return;
    }
    WayPathUnit::TakeLift(unit, FPath->Get(i));
    for (int k = 0; k <= i && FPath->Count() > 0; ++k) FPath->Delete(0);
}

// ---- collision detector ----

TCollisionDetector::TCollisionDetector(TWayPathHandler* handler) : FHandler(handler) {}

void TCollisionDetector::AfterConstruction() {
    inherited::AfterConstruction();
    FCreated = WayPathUnit::Now();
    FTimer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(this, WayPathHandlerTaskLayer(), this);
}

void TCollisionDetector::OnKill() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    // With the handler gone, a timer call that still comes in returns at once.
    FHandler = nullptr;
    inherited::OnKill();
}

void TCollisionDetector::ReleaseResources() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    inherited::ReleaseResources();
}

// The range of the draw grows by 10 with each check, so the waits tend to get longer: a draw of 9
// gives 0.5 seconds, and one of 19 gives 1.
double TCollisionDetector::GetTimerWaitEnSecondes() {
    const int32_t r = XalRandom(10 * FChecks + 10);
    return (r + 1) / 20.0;
}

void TCollisionDetector::OnTimer() {
    if (!FHandler || IsDying()) return;
    TunitBalise* unit = FHandler->GetUnit();
    TPlancher* floor = WayPathUnit::FloorOf(unit);
    if (floor) {
        TD3DVector here;
        unit->GetPosition(here);
        TPathControlerCase* cell = floor->GetCaseAt(here);
        TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
        if (cell && ev && !ev->IsCasePassable(cell, unit)) {
            FHandler->Reset();
            return;
        }
    }
    ++FChecks;
    // Stays the last statement, as the handler lets go of this detector here. The age is looked at
    // only during a check, so the detector can outlast the 2 seconds by one wait.
    if (WayPathUnit::Now() - FCreated > 2) FHandler->FreeCollisionDetector();
}
