#include "units/anim/machines/WarriorAnimatedModel.h"

#include <exception>

#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/units/UnitBalise.h"

namespace {
// The placeholder the model shows until its rest animation gives it its mesh; nil when even
// the placeholder cannot be had (the model then waits for its first mesh with nothing).
TNewXalXFile_LodContainer* PlaceholderMesh() {
    try {
        return TNewXalXFile_LodContainer_Dico::Global()->GetEmptyXFileContainer();
    } catch (const std::exception& e) {
        SendDebugMessage(std::string("Unit model : no placeholder mesh : ") + e.what());
        return nullptr;
    }
}
}  // namespace

TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    auto* mobile = dynamic_cast<TGraphicCarac3DMobile*>(carac);
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!mobile || !position) return nullptr;
    mobile->EnsurePrepared();
    // Only a fighting unit's position carries a model.
    if (!dynamic_cast<TMobilePositionGeneric*>(position)) return nullptr;
    auto* model = position->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    // Characteristics loaded before the arena scene existed name no scene: the main one draws.
    TXalGraphicScene_3D* scene = mobile->Scene3D ? mobile->Scene3D : RenderScene().MainScene3D;
    TMultiCalqueIMArray* layers = mobile->MultiCalqueIM;
    if (!layers && scene) layers = scene->GetDefaultMultiCalqueIMArray();
    model->Setup(PlaceholderMesh(), layers, scene);
    if (TBoundingBoxDescriptor* box = mobile->BoundingBoxToUse) {
        const TD3DVector centre = box->GetCentreSelection(), size = box->GetSizeSelection();
        model->SetOwnBox({centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2},
                         {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2});
    }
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
        // The unit is shown by its model: effects that look for it find the animated one.
        if (position->GetModelMobile() == position || !position->GetModelMobile()) position->SetModelMobile(model);
    }
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    model->RegisterVisibility();
    model->UpdateVisibility();
    if (mobile->MobileName)
        if (auto* helper = TVirtualHelper_CreateAdditionalPropertyMobile::Global())
            helper->NameMobile(model, mobile->MobileName->GetAsRawText());
    // What the carac itself hangs on the model (shadow, marks ...).
    if (TNewList* list = mobile->GraphicCaracAutoBuildList)
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* item = dynamic_cast<TGraphicCaracAutoBuild*>(static_cast<TSuperXalObject*>(list->GetItem(i)))) {
                item->EnsurePrepared();
                item->BuildMobile(model);
            }
    return model;
}
