#include "units/anim/machines/WarriorAnimatedModel.h"

#include "render/world/graphics/UnitKindCaracs.h"
#include "units/anim/altar/AnimStateMachineAltar.h"
#include "units/anim/flyers/FlyerMachines.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "units/anim/transport/ConteneurDeTroupe.h"
#include "units/anim/transport/TransportVolant.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

namespace {
// A model son of the unit's position, without a mesh yet (its first animation gives it one).
TMobileSonAnimLod3DWithStateMachine* NewModelSon(TMobilePosition* position, TGraphicCaracWithScene* carac) {
    carac->EnsurePrepared();
    auto* model = position->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    model->Setup(nullptr, carac->MultiCalqueIM, carac->Scene3D);
    return model;
}

// The model owns the machine; the unit is bound to it and its machines start.
void BindMachine(TunitBalise* unit, TMobilePosition* position, TMobileSonAnimLod3DWithStateMachine* model,
                 TAnimStateMachine* machine) {
    model->SetOwnsStateMachine(true);
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit)) {
        warrior->SetAnimStateMachine(machine);
        // Effects that look for the unit's model find the animated one.
        if (position->GetModelMobile() == position) position->SetModelMobile(model);
    }
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    model->UpdateVisibility();
}

// Units that always roll: their machine comes from their own characteristics.
TMobileSonAnimLod3DWithStateMachine* CreateRouleurModel(TunitBalise* unit, TMobilePosition* position,
                                                        TGraphicCarac3DVol* vol) {
    TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, vol);
    BindMachine(unit, position, model, RouleurMachineForCarac(vol, model));
    return model;
}
}  // namespace

TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!position) return nullptr;
    // Crawlers, flyers and used objects: their own characteristics' classes, tried first since
    // the crawler's and the walking flyer's derive from the walker shooter's.
    auto* scene = dynamic_cast<TGraphicCaracWithScene*>(carac);
    if (scene && HasFlyerMachine(scene)) {
        TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, scene);
        BindMachine(unit, position, model, FlyerMachineForCarac(scene, model));
        return model;
    }
    // Flying transports: their characteristics derive from the flyer's.
    if (auto* flying = dynamic_cast<TGraphicCarac3DTransportVolant*>(carac)) {
        TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, flying);
        BindMachine(unit, position, model, FlyingTransportMachineForCarac(flying, model));
        return model;
    }
    if (auto* vol = dynamic_cast<TGraphicCarac3DVol*>(carac)) return CreateRouleurModel(unit, position, vol);
    auto* mobile = dynamic_cast<TGraphicCarac3DMobile*>(carac);
    if (!mobile) return nullptr;
    TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, mobile);
    TAnimStateMachineWalker* machine = nullptr;
    if (auto* tireur = dynamic_cast<TGraphicCarac3DWalkerTireur*>(mobile)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireur>();
        m->Create(model, tireur->EffetAction, tireur->EffetTir, tireur->EffetOnStop, tireur->EffetMouvement,
                  tireur->EffetRepos);
        machine = m;
    } else if (auto* transport = dynamic_cast<TGraphicCarac3DTransportWalker*>(mobile)) {
        machine = static_cast<TAnimStateMachineWalker*>(TransportMachineForCarac(transport, model));
    } else {
        machine = XalNew<TAnimStateMachineWalker>();
        machine->Create(model, mobile->EffetOnStop, mobile->EffetMouvement, mobile->EffetRepos);
    }
    BindMachine(unit, position, model, machine);
    return model;
}

// ---- buildings ----

TMobileSonAnimLod3DWithStateMachine* CreateBuildingAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    auto* scene = dynamic_cast<TGraphicCaracWithScene*>(carac);
    const bool known = dynamic_cast<TGraphicCarac3DDropZone*>(carac) || dynamic_cast<TGraphicCarac3DAltar*>(carac);
    if (!position || !scene || !known) return nullptr;
    TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, scene);
    TAnimStateMachine* machine = DropZoneMachineForCarac(scene, model);
    if (!machine) machine = AltarMachineForCarac(scene, model);
    BindMachine(unit, position, model, machine);
    return model;
}
