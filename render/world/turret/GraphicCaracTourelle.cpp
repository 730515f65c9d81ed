#include "render/world/turret/GraphicCaracTourelle.h"

#include "effects/descriptors/Launchers.h"
#include "effects/functions/XalFunction.h"
#include "foundation/containers/NewList.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "world/mobiles/Mobile.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {

// Inside this cone (cosine) the turret counts as pointing along its aim.
constexpr float kTourelleConeAlignement = 0.99f;

}  // namespace

TD3DVector TourelleAimDirection(bool shootRequested, const TD3DVector& target, const TD3DVector& unitPosition,
                                const TD3DVector& rest, const TD3DVector& o) {
    TD3DVector d = shootRequested ? TD3DVector{target.x - unitPosition.x, target.y - unitPosition.y, 0}
                                  : TD3DVector{rest.x, rest.y, 0};
    if (d.x == 0 && d.y == 0)
        d = {1, 0, 0};
    else
        VecNormalize(d);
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
    TunitBalise* unit = turret ? turret->GetUnitBalise() : nullptr;
    if (unit) unit->GetOrientation(FRest);
}

void TAnimStateMachineTourelle::ReleaseResources() {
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
    if (c < kTourelleConeAlignement) return FVise;
    return FShootRequested ? static_cast<TAnimStateTourelle*>(FTir) : FAttente;
}

void TAnimStateMachineTourelle::Update() {
    TAnimStateTourelle* next = ChooseState();
    if (next != FCurrent) SetState(next);
}

void TAnimStateMachineTourelle::SetState(TAnimStateTourelle* state) {
    FCurrent = state;
    if (!FTurret || FTurret->IsXalDead() || !state || !state->Effet) return;
    // A state's effect lasts as long as the state: the aim effect never ends by itself.
    FTurret->GetOrderCerveau()->KillAllFils();
    TunitBalise* unit = FTurret->GetUnitBalise();
    TEffetContextParam* context = unit ? unit->CreateEffetContextParam() : nullptr;
    if (context) context->SetOwnerMobile(FTurret);
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(state->Effet, FTurret, context, nullptr);
}

void TAnimStateMachineTourelle::RequestShootPosition(const TD3DVector& point) {
    FRequest = point;
    FShootRequested = true;
}

void TMobileSonTourelle::ReleaseResources() {
    XalFreeAndNil(FMachine);
    TMobileSonGeometric2D::ReleaseResources();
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
    if (!Scene3D) Scene3D = RenderScene().MainScene3D;
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
    auto* son = parent->CreateSon<TMobileSonTourelle>();
    auto* machine = XalNew<TAnimStateMachineTourelle>(son, EffetTir, EffetAttente, EffetVise);
    son->SetMachine(machine);
    machine->Start();
    return son;
}
