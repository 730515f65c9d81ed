#include "units/anim/machines/WarriorAnimatedModel.h"

#include "render/world/graphics/UnitKindCaracs.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    auto* mobile = dynamic_cast<TGraphicCarac3DMobile*>(carac);
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!mobile || !position) return nullptr;
    mobile->EnsurePrepared();
    auto* model = position->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    model->Setup(nullptr, mobile->MultiCalqueIM, mobile->Scene3D);
    TAnimStateMachineWalker* machine = nullptr;
    if (auto* tireur = dynamic_cast<TGraphicCarac3DWalkerTireur*>(mobile)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireur>();
        m->Create(model, tireur->EffetAction, tireur->EffetTir, tireur->EffetOnStop, tireur->EffetMouvement,
                  tireur->EffetRepos);
        machine = m;
    } else {
        machine = XalNew<TAnimStateMachineWalker>();
        machine->Create(model, mobile->EffetOnStop, mobile->EffetMouvement, mobile->EffetRepos);
    }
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
