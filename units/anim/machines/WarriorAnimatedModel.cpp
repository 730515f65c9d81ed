#include "units/anim/machines/WarriorAnimatedModel.h"

#include "render/world/graphics/UnitKindCaracs.h"
#include "units/anim/flyers/FlyerMachines.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

namespace {
TAnimStateMachine* WalkerMachineFor(TGraphicCarac3DMobile* mobile, TMobileSonAnimLod3DWithStateMachine* model) {
    if (auto* tireur = dynamic_cast<TGraphicCarac3DWalkerTireur*>(mobile)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireur>();
        m->Create(model, tireur->EffetAction, tireur->EffetTir, tireur->EffetOnStop, tireur->EffetMouvement,
                  tireur->EffetRepos);
        return m;
    }
    auto* m = XalNew<TAnimStateMachineWalker>();
    m->Create(model, mobile->EffetOnStop, mobile->EffetMouvement, mobile->EffetRepos);
    return m;
}
}  // namespace

TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    auto* scene = dynamic_cast<TGraphicCaracWithScene*>(carac);
    auto* mobile = dynamic_cast<TGraphicCarac3DMobile*>(carac);
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!scene || !position || !(mobile || HasFlyerMachine(scene))) return nullptr;
    scene->EnsurePrepared();
    auto* model = position->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    model->Setup(nullptr, scene->MultiCalqueIM, scene->Scene3D);
    // Crawlers, flyers and used objects: their own characteristics' classes, tried first since
    // the crawler's and the walking flyer's derive from the walker shooter's.
    TAnimStateMachine* machine = FlyerMachineForCarac(scene, model);
    if (!machine) machine = WalkerMachineFor(mobile, model);
    model->SetOwnsStateMachine(true);
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit)) {
        warrior->SetAnimStateMachine(machine);
        // Effects that look for the unit's model find the animated one.
        if (position->GetModelMobile() == position) position->SetModelMobile(model);
    }
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    model->UpdateVisibility();
    return model;
}
