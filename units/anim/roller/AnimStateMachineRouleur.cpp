/*
 * Gives rolling units their state machine and two position classes that tilt the unit's matrix.
 * RouleurMachineForCarac builds the machine, and InclinedPositionClassName chooses the position
 * class from the movement descriptor. One class lays the unit on the floor's local frame; the
 * other leans it along its movement, reading the machine's direction and moving the stored FUp a
 * step at each matrix computation. A timer keeps those computations coming while the unit leans,
 * so FUp, FSeen and FTiltTimer must stay in step.
 */
#include "units/anim/roller/AnimStateMachineRouleur.h"

#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "effects/types/TypeWarrior.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/floors/Plancher.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateRouleurRoule)
XAL_IMPLEMENT_CLASS(TAnimStateMachineRouleurToujoursMvt)
XAL_IMPLEMENT_CLASS(TMobilePositionInclineAvecLeSol)
XAL_IMPLEMENT_CLASS(TMobilePositionInclineAvecLaVitesse)

namespace {
// The machine of the unit a position carries, when it has one.
TAnimStateMachine* MachineOf(const TMobile* position) {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(position->GetUnitBalise());
    return warrior ? dynamic_cast<TAnimStateMachine*>(warrior->GetAnimStateMachine()) : nullptr;
}

// A rotation about Z toward the horizontal heading; a vertical or null heading keeps X.
TD3DMatrix HeadingMatrix(const TD3DVector& o) {
    // Only the horizontal part counts: (3, 4, 7) has length 5 here and gives the direction (0.6,
    // 0.8, 0).
    const float len = std::sqrt(o.x * o.x + o.y * o.y);
    return MatrixFromDirectionXY(len > 0 && std::isfinite(len) ? TD3DVector{o.x / len, o.y / len, 0} : kVecX);
}

// Matrices here hold the translation in the fourth row. Called after the products, it replaces
// whatever translation they left and restores the last column to 0, 0, 0, 1.
void SetTranslation(TD3DMatrix& m, const TD3DVector& p) {
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    m.m[3][3] = 1;
}

float TurnSeconds() {
    TTaskControler* c = TTaskControler::Global();
    // The length of the previous turn; 0.05 s stands in when there is no controller or the value
    // is not a positive finite number.
    const float s = c ? c->GetDureeTourPrecedentEnSec() : 0.05f;
    return std::isfinite(s) && s > 0 ? s : 0.05f;
}

// The exact comparison works because NextUp returns kVecZ itself once the lean is small enough.
bool IsVertical(const TD3DVector& v) { return v.x == 0 && v.y == 0 && v.z == 1; }
}  // namespace

// ---- roller ----

void TAnimStateMachineRouleurToujoursMvt::CreateRouleur(TMobileSonAnimLod3DWithStateMachine* model,
                                                        TEffetDescriptor* effetMouvement) {
    FRoule = NewState<TAnimStateRouleurRoule>();
    FRoule->Create(this, effetMouvement);
    Create(model);
    // The state is set directly, so the machine starts out rolling.
    FCurrent = FRoule;
}

TAnimStateMachine* RouleurMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    auto* vol = dynamic_cast<TGraphicCarac3DVol*>(carac);
    // A nil carac or one of another class gets no machine.
    if (!vol) return nullptr;
    auto* machine = XalNew<TAnimStateMachineRouleurToujoursMvt>();
    machine->CreateRouleur(model, vol->EffetMouvement);
    return machine;
}

std::string InclinedPositionClassName(const TMouvementDescriptor* descriptor) {
    if (!descriptor) return {};
    // The ground wins when both flags are set. The strings must match the class names implemented
    // above.
    if (descriptor->InclinaisonAvecLeSol) return "TMobilePositionInclineAvecLeSol";
    if (descriptor->InclinaisonAvecLaVitesse) return "TMobilePositionInclineAvecLaVitesse";
    return {};
}

// ---- laid on the ground ----

void TMobilePositionInclineAvecLeSol::ComputeMatrix(TD3DMatrix& out) {
    TD3DVector o{};
    GetOrientation(o);
    out = HeadingMatrix(o);
    TAnimStateMachine* machine = MachineOf(this);
    TPlancher* floor = GetPlancher();
    // A unit that always flies keeps its level heading, as does one without a floor; a unit
    // without a machine is still laid on the ground.
    if (!(machine && machine->IsToujoursVolant()) && floor) {
        TD3DMatrix ground{};
        floor->GetLocalRepere(FPos, ground);
        // The heading first, then the ground's frame (the product applies its second matrix first).
        const TD3DMatrix heading = out;
        AffineMatrixMultiply(ground, heading, out);
    }
    SetTranslation(out, FPos);
    FMatrixUpToDate = true;
}

// ---- leaning with the speed ----

TD3DVector TMobilePositionInclineAvecLaVitesse::NextUp(const TD3DVector& up, const TD3DVector& target, float weight) {
    // A weighted mean of the old up and the target: a larger weight means a slower change. From
    // (0, 0, 1) toward (0.447, 0, 0.894) with weight 2, the sum (0.447, 0, 2.894) normalizes to
    // about (0.153, 0, 0.988).
    TD3DVector next{up.x * weight + target.x, up.y * weight + target.y, up.z * weight + target.z};
    const float len = std::sqrt(next.x * next.x + next.y * next.y + next.z * next.z);
    // Written as a negation so that a NaN length also falls back to vertical.
    if (!(len > 0) || !std::isfinite(len)) return kVecZ;
    next = {next.x / len, next.y / len, next.z / len};
    // The mean only approaches vertical; without this snap the lean would never quite end and the
    // timer would keep running.
    if (std::fabs(next.x) < 0.01f && std::fabs(next.y) < 0.01f) return kVecZ;
    return next;
}

void TMobilePositionInclineAvecLaVitesse::TiltAxes(const TD3DVector& up, TD3DVector& x, TD3DVector& y,
                                                   TD3DVector& z) {
    if (IsVertical(up)) {
        x = kVecX, y = {0, 1, 0}, z = kVecZ;
        return;
    }
    z = up;
    // For up = (0.6, 0, 0.8) this gives X = (0.8, 0, -0.6), and Y below stays (0, 1, 0). Up must
    // not lie along the world's Y, where the product is null.
    VecCross(TD3DVector{0, 1, 0}, up, x);
    VecNormalize(x);
    // Y from the other two, not from the world's X: on a diagonal lean both crosses with the
    // world's axes would give axes that are not square to each other.
    VecCross(z, x, y);
    VecNormalize(y);
}

void TMobilePositionInclineAvecLaVitesse::ComputeMatrix(TD3DMatrix& out) {
    TAnimStateMachine* any = MachineOf(this);
    if (!any) {
        TMobilePositionGenericFOW::ComputeMatrix(out);
        return;
    }
    // A machine without movement never moves the unit: it counts as stopped.
    auto* machine = dynamic_cast<TAnimStateMachineWithMouvement*>(any);
    const TD3DVector p = FPos;
    // Height is ignored: a unit whose x and y have not changed since the last computation counts
    // as stopped, whatever its machine says.
    const bool stopped =
        (p.x == FSeen.x && p.y == FSeen.y) || !machine || !machine->IsEnMouvement();
    TD3DVector target = kVecZ;
    float factor = 100;
    if (!stopped) {
        const TD3DVector& d = machine->GetDirection();
        // Adding 2 to the height limits the lean: a horizontal direction of length 1 tilts by
        // about 27 degrees at most.
        target = {d.x, d.y, d.z + 2};
        VecNormalizeSafe(target);
        factor = 40;
    }
    // For a turn of 0.05 s the weight is 2 when moving and 5 when stopped, so the unit leans
    // faster than it straightens.
    FUp = NextUp(FUp, target, factor * TurnSeconds());
    FSeen = p;
    TD3DVector x, y, z;
    TiltAxes(FUp, x, y, z);
    if (IsVertical(FUp)) {
        KillTiltTimer();
    } else if (!FTiltTimer && !IsDying()) {
        // One timer at most, and none for a dying position. Without a layer nothing is created,
        // and the next computation tries again.
        if (IITaskLayer* layer = PatternTimerLayer()) FTiltTimer = TMicroTimer_IIOnTimer::Create(this, layer);
    }
    TD3DMatrix tilt = kIdentityMatrix;
    const TD3DVector rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        tilt.m[r][0] = rows[r].x;
        tilt.m[r][1] = rows[r].y;
        tilt.m[r][2] = rows[r].z;
        tilt.m[r][3] = 0;
    }
    TD3DVector o{};
    GetOrientation(o);
    // The heading is applied first and the tilt second, so the lean follows the world direction of
    // movement and does not turn with the unit.
    AffineMatrixMultiply(tilt, HeadingMatrix(o), out);
    SetTranslation(out, p);
    FMatrixUpToDate = true;
}

void TMobilePositionInclineAvecLaVitesse::OnTiltTimer() {
    // Only marks the matrix as stale; the next computation moves FUp one step further, which lets
    // a stopped unit straighten up.
    if (!IsVertical(FUp)) ClearMatrixUpToDate();
}

void TMobilePositionInclineAvecLaVitesse::KillTiltTimer() {
    if (!FTiltTimer) return;
    TMicroTimer_IIOnTimer* timer = FTiltTimer;
    // Cleared before the kill, so that a call coming back here finds no timer. The three endings
    // below can each call this in turn.
    FTiltTimer = nullptr;
    timer->Kill();
}

void TMobilePositionInclineAvecLaVitesse::OnUnitBaliseKilled() {
    KillTiltTimer();
    TMobilePositionGenericFOW::OnUnitBaliseKilled();
}

void TMobilePositionInclineAvecLaVitesse::OnKill() {
    KillTiltTimer();
    TMobilePositionGenericFOW::OnKill();
}

void TMobilePositionInclineAvecLaVitesse::ReleaseResources() {
    KillTiltTimer();
    TMobilePositionGenericFOW::ReleaseResources();
}
