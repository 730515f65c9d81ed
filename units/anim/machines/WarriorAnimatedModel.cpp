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
#include "units/anim/altar/AnimStateMachineAltar.h"
#include "units/anim/flyers/FlyerMachines.h"
#include "units/anim/machines/WalkerMachines.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "units/anim/transport/ConteneurDeTroupe.h"
#include "units/anim/transport/TransportVolant.h"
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

// A model son of the unit's position on the placeholder mesh (its first animation gives it its
// own), in the characteristics' scene and layers, boxed as they say.
TMobileSonAnimLod3DWithStateMachine* NewModelSon(TMobilePosition* position, TGraphicCaracWithScene* carac) {
    carac->EnsurePrepared();
    auto* model = position->CreateSonQuiet<TMobileSonAnimLod3DWithStateMachine>();
    // Characteristics loaded before the arena scene existed name no scene: the main one draws.
    TXalGraphicScene_3D* scene = carac->Scene3D ? carac->Scene3D : RenderScene().MainScene3D;
    TMultiCalqueIMArray* layers = carac->MultiCalqueIM;
    if (!layers && scene) layers = scene->GetDefaultMultiCalqueIMArray();
    model->Setup(PlaceholderMesh(), layers, scene);
    if (TBoundingBoxDescriptor* box = carac->BoundingBoxToUse) {
        const TD3DVector centre = box->GetCentreSelection(), size = box->GetSizeSelection();
        model->SetOwnBox({centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2},
                         {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2});
    }
    return model;
}

// The model owns the machine; the unit is bound to it, its machines start, and the model shows
// the unit: its box joins the scene's visibility, it is named when the characteristics ask, and
// their own auto-build list hangs on it.
void BindMachine(TunitBalise* unit, TMobilePosition* position, TMobileSonAnimLod3DWithStateMachine* model,
                 TAnimStateMachine* machine, TGraphicCaracWithScene* carac) {
    model->SetOwnsStateMachine(true);
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit)) {
        warrior->SetAnimStateMachine(machine);
        // The unit is shown by its model: effects that look for it find the animated one.
        if (position->GetModelMobile() == position || !position->GetModelMobile()) position->SetModelMobile(model);
    }
    SendDebugMessage("Unit model : " + UnitLogName(unit) + " animated by " + machine->ClassName());
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    model->RegisterVisibility();
    model->UpdateVisibility();
    if (carac->MobileName)
        if (auto* helper = TVirtualHelper_CreateAdditionalPropertyMobile::Global())
            helper->NameMobile(model, carac->MobileName);
    // What the characteristics themselves hang on the model (shadow, marks ...).
    if (TNewList* list = carac->GraphicCaracAutoBuildList)
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* item = dynamic_cast<TGraphicCaracAutoBuild*>(static_cast<TSuperXalObject*>(list->GetItem(i)))) {
                item->EnsurePrepared();
                item->BuildMobile(model);
            }
}

TMobileSonAnimLod3DWithStateMachine* ModelWithMachine(TunitBalise* unit, TMobilePosition* position,
                                                      TGraphicCaracWithScene* carac,
                                                      TAnimStateMachine* (*machineFor)(TGraphicCarac*,
                                                                                       TMobileSonAnimLod3DWithStateMachine*)) {
    TMobileSonAnimLod3DWithStateMachine* model = NewModelSon(position, carac);
    BindMachine(unit, position, model, machineFor(carac, model), carac);
    return model;
}

TAnimStateMachine* WalkerMachineFor(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    auto* mobile = static_cast<TGraphicCarac3DMobile*>(carac);
    if (auto* tireur = dynamic_cast<TGraphicCarac3DWalkerTireur*>(mobile)) {
        auto* m = XalNew<TAnimStateMachineWalkerTireur>();
        m->Create(model, tireur->EffetAction, tireur->EffetTir, tireur->EffetOnStop, tireur->EffetMouvement,
                  tireur->EffetRepos);
        return m;
    }
    if (auto* transport = dynamic_cast<TGraphicCarac3DTransportWalker*>(mobile))
        return TransportMachineForCarac(transport, model);
    auto* m = XalNew<TAnimStateMachineWalker>();
    m->Create(model, mobile->EffetOnStop, mobile->EffetMouvement, mobile->EffetRepos);
    return m;
}

TAnimStateMachine* BuildingMachineFor(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    TAnimStateMachine* machine = DropZoneMachineForCarac(carac, model);
    return machine ? machine : AltarMachineForCarac(carac, model);
}
}  // namespace

TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    auto* scene = dynamic_cast<TGraphicCaracWithScene*>(carac);
    // Only a fighting unit's position carries a model.
    if (!position || !scene || !dynamic_cast<TMobilePositionGeneric*>(position)) return nullptr;
    // Crawlers, flyers and used objects: their own characteristics' classes, tried first since
    // the crawler's and the walking flyer's derive from the walker shooter's.
    if (HasFlyerMachine(scene)) return ModelWithMachine(unit, position, scene, &FlyerMachineForCarac);
    // Flying transports: their characteristics derive from the flyer's.
    if (dynamic_cast<TGraphicCarac3DTransportVolant*>(carac))
        return ModelWithMachine(unit, position, scene, &FlyingTransportMachineForCarac);
    if (dynamic_cast<TGraphicCarac3DVol*>(carac)) return ModelWithMachine(unit, position, scene, &RouleurMachineForCarac);
    if (dynamic_cast<TGraphicCarac3DMobile*>(carac)) return ModelWithMachine(unit, position, scene, &WalkerMachineFor);
    return nullptr;
}

// ---- buildings ----

TMobileSonAnimLod3DWithStateMachine* CreateBuildingAnimatedModel(TunitBalise* unit, TSuperXalObject* carac) {
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    auto* scene = dynamic_cast<TGraphicCaracWithScene*>(carac);
    const bool known = dynamic_cast<TGraphicCarac3DDropZone*>(carac) || dynamic_cast<TGraphicCarac3DAltar*>(carac);
    if (!position || !scene || !known) return nullptr;
    return ModelWithMachine(unit, position, scene, &BuildingMachineFor);
}
