/*
 * Builds a turret as a son of a mobile and drives it with a machine of three states, waiting,
 * aiming and firing, each with its own effect. Update takes over the shooting request of the
 * unit's own machine, if it has one, works out the aim in the unit's frame and compares it with
 * the turret's heading. After starting in the waiting state, the machine aims while the heading is
 * too far off, then fires or waits, and launches an effect only when the state changes. The son
 * frees the machine, and the machine frees its states.
 */
#include "render/world/turret/GraphicCaracTourelle.h"

#include "effects/descriptors/Launchers.h"
#include "effects/functions/XalFunction.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "world/mobiles/Mobile.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {

// Inside this cone (cosine) the turret counts as pointing along its aim.
constexpr float kTourelleConeAlignement = 0.99f;
// Half the side of the turret's visibility box, model units.
constexpr float kTourelleBoxRadius = 1.4f;

}  // namespace

TD3DVector TourelleAimDirection(bool shootRequested, const TD3DVector& target, const TD3DVector& unitPosition,
                                const TD3DVector& rest, const TD3DVector& o) {
    TD3DVector d = shootRequested ? TD3DVector{target.x - unitPosition.x, target.y - unitPosition.y, 0}
                                  : TD3DVector{rest.x, rest.y, 0};
    // A target right on the unit, or a null rest direction, leaves nothing to normalise: the world
    // x axis stands in.
    if (d.x == 0 && d.y == 0)
        d = {1, 0, 0};
    else
        VecNormalize(d);
    // The dot and cross products with o express d in a frame whose x axis is the unit's
    // orientation: facing (0, 1) with the target along (1, 0) gives (0, −1), a turn of −90
    // degrees. The result has length 1 only if o is a horizontal unit vector, and ChooseState
    // needs that for its cosine.
    return {o.x * d.x + o.y * d.y, o.x * d.y - o.y * d.x, 0};
}

// ---------------------------------------------------------------------------------------------
// Classes and properties

XAL_IMPLEMENT_CLASS(TAnimStateTourelle)
XAL_IMPLEMENT_CLASS(TAnimStateTourelleTir)
XAL_IMPLEMENT_CLASS(TAnimStateTourelleVise)
XAL_IMPLEMENT_CLASS(TAnimStateTourelleAttente)
XAL_IMPLEMENT_CLASS(TAnimStateMachineTourelle)
XAL_IMPLEMENT_CLASS(TMobileSonTourelle)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracTourelle)
void TGraphicCaracTourelle::BindProperties(TPropertyBinder<TGraphicCaracTourelle>& b) {
    b.prop("EffetTir", &TGraphicCaracTourelle::EffetTir);
    b.prop("EffetVise", &TGraphicCaracTourelle::EffetVise);
    b.prop("EffetAttente", &TGraphicCaracTourelle::EffetAttente);
    b.prop("Scene3D", &TGraphicCaracTourelle::Scene3D);
    b.prop("MultiCalqueIM", &TGraphicCaracTourelle::MultiCalqueIM);
}

void AppendTurretClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TGraphicCaracTourelle::StaticClass(), TMobileSonTourelle::StaticClass(),
                           TAnimStateMachineTourelle::StaticClass(), TAnimStateTourelle::StaticClass(),
                           TAnimStateTourelleTir::StaticClass(), TAnimStateTourelleVise::StaticClass(),
                           TAnimStateTourelleAttente::StaticClass()})
        list.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// The machine

TAnimStateMachineTourelle::TAnimStateMachineTourelle(TMobileSonGeometric2D* turret, TEffetDescriptor* tir,
                                                     TEffetDescriptor* attente, TEffetDescriptor* vise)
    : FTurret(turret) {
    FTir = XalNew<TAnimStateTourelleTir>();
    FTir->Effet = tir;
    FAttente = XalNew<TAnimStateTourelleAttente>();
    FAttente->Effet = attente;
    FVise = XalNew<TAnimStateTourelleVise>();
    FVise->Effet = vise;
    // The rest direction is the unit's orientation at creation, a world direction: without a
    // request the aim goes back to it even after the unit has turned.
    TunitBalise* unit = turret ? turret->GetUnitBalise() : nullptr;
    if (unit) unit->GetOrientation(FRest);
}

void TAnimStateMachineTourelle::ReleaseResources() {
    // FCurrent only borrows one of the three states, so it is cleared before they are freed.
    FCurrent = nullptr;
    XalFreeAndNil(FTir);
    XalFreeAndNil(FVise);
    XalFreeAndNil(FAttente);
    TSuperXalObject::ReleaseResources();
}

void TAnimStateMachineTourelle::Start() { SetState(EnterInitialState()); }

TAnimStateTourelle* TAnimStateMachineTourelle::EnterInitialState() { return FAttente; }

TD3DVector TAnimStateMachineTourelle::GetAimDirection() {
    TunitBalise* unit = FTurret && !FTurret->IsXalDead() ? FTurret->GetUnitBalise() : nullptr;
    // Without a living turret or a unit, these defaults make the unit's frame the world frame, so
    // the aim is still defined.
    TD3DVector position{}, orientation{1, 0, 0};
    if (unit) {
        unit->GetPosition(position);
        unit->GetOrientation(orientation);
    }
    return TourelleAimDirection(FShootRequested, FRequest, position, FRest, orientation);
}

TAnimStateTourelle* TAnimStateMachineTourelle::ChooseState() {
    const TD3DVector aim = GetAimDirection();
    const TD3DVector heading = FTurret && !FTurret->IsXalDead() ? FTurret->GetDirection() : TD3DVector{1, 0, 0};
    const float c = heading.x * aim.x + heading.y * aim.y + heading.z * aim.z;
    // A cosine of 0.99 is about 8 degrees: 8 degrees off gives 0.9903 and counts as aligned, 9
    // degrees gives 0.9877 and goes back to aiming, even in the middle of firing.
    if (c < kTourelleConeAlignement) return FVise;
    return FShootRequested ? static_cast<TAnimStateTourelle*>(FTir) : FAttente;
}

void TAnimStateMachineTourelle::FollowUnitRequest() {
    TunitBalise* unit = FTurret && !FTurret->IsXalDead() ? FTurret->GetUnitBalise() : nullptr;
    auto* holder = unit ? dynamic_cast<IIWithAnimStateMachine*>(unit) : nullptr;
    TSuperXalObject* own = holder ? holder->GetAnimStateMachine() : nullptr;
    // The machine must not follow itself, hence the test against this. Without another orientable
    // machine on the unit, the last request set through RequestShootPosition stays in force.
    auto* machine = own && own != this ? dynamic_cast<IIAnimStateMachineOrientable*>(own) : nullptr;
    if (!machine) return;
    if (machine->IsShootRequested())
        RequestShootPosition(machine->GetRequestPosition());
    else
        CancelRequest();
}

bool TAnimStateMachineTourelle::AskStateChange() {
    // Not a pure query: it refreshes the request, though the switch of state is left to Update.
    FollowUnitRequest();
    return ChooseState() != FCurrent;
}

void TAnimStateMachineTourelle::Update() {
    FollowUnitRequest();
    TAnimStateTourelle* next = ChooseState();
    if (next != FCurrent) SetState(next);
}

void TAnimStateMachineTourelle::SetState(TAnimStateTourelle* state) {
    // Recorded before the early returns, so a state with no effect, or one chosen for a dead
    // turret, still counts as entered and Update does not enter it again each turn.
    FCurrent = state;
    if (!FTurret || FTurret->IsXalDead()) return;
    TunitBalise* unit = FTurret->GetUnitBalise();
    if (state && state == FTir && unit)
        SendDebugMessage("Turret : " + UnitLogName(unit) + " fires at (" + std::to_string(int(FRequest.x)) + ", " +
                         std::to_string(int(FRequest.y)) + ")");
    if (!state || !state->Effet) return;
    // A state's effect lasts as long as the state: the aim effect never ends by itself.
    FTurret->GetOrderCerveau()->KillAllFils();
    TEffetContextParam* context = unit ? unit->CreateEffetContextParam() : nullptr;
    if (context) context->SetOwnerMobile(FTurret);
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(state->Effet, FTurret, context, nullptr);
}

void TAnimStateMachineTourelle::RequestShootPosition(const TD3DVector& point) {
    // Only stores the point; the state follows at a later Update, which aims first if the turret
    // is not yet turned that way.
    FRequest = point;
    FShootRequested = true;
}

// The machine goes before the brain whose orders name its states.
void TMobileSonTourelle::OnKill() {
    XalFreeAndNil(FMachine);
    TMobileSonAnimLod3D::OnKill();
}

void TMobileSonTourelle::ReleaseResources() {
    XalFreeAndNil(FMachine);
    TMobileSonAnimLod3D::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// The characteristic

void TGraphicCaracTourelle::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    XalCheckDefined(this, "EffetTir", EffetTir);
    XalCheckDefined(this, "EffetVise", EffetVise);
    XalCheckDefined(this, "EffetAttente", EffetAttente);
}

void TGraphicCaracTourelle::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    EnumRessourcesIfAny(EffetTir, list);
    EnumRessourcesIfAny(EffetVise, list);
    EnumRessourcesIfAny(EffetAttente, list);
}

TMobile* TGraphicCaracTourelle::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    // Defaults found here are stored in the properties, so later turrets reuse them; the layers
    // come from the scene, hence this order.
    if (!Scene3D) Scene3D = RenderScene().MainScene3D;
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
    auto* son = parent->CreateSonQuiet<TMobileSonTourelle>();
    // Without a scene nothing draws it: no placeholder either.
    TNewXalXFile_LodContainer* placeholder = nullptr;
    if (Scene3D) {
        try {
            placeholder = TNewXalXFile_LodContainer_Dico::Global()->GetEmptyXFileContainer();
        } catch (const std::exception& e) {
            // The failure is only logged: the son is still built, with a nil placeholder.
            SendDebugMessage(std::string("Turret : no placeholder mesh : ") + e.what());
        }
    }
    son->Setup(placeholder, MultiCalqueIM, Scene3D);
    // About the barrel of the demo turret in the figure's units, wherever it points.
    son->SetOwnBox({-kTourelleBoxRadius, -kTourelleBoxRadius, 0}, {kTourelleBoxRadius, kTourelleBoxRadius, 2.2f});
    // The constructor reads the unit through the son, so the son must already hang from its
    // parent.
    auto* machine = XalNew<TAnimStateMachineTourelle>(son, EffetTir, EffetAttente, EffetVise);
    son->SetMachine(machine);
    // Launches the waiting effect on the son, so it comes once the mesh, box and machine are in
    // place.
    machine->Start();
    son->RegisterVisibility();
    return son;
}
