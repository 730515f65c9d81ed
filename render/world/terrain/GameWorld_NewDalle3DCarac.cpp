/*
 * Turns a loaded terrain description into a live terrain and settles who frees it. Loading calls
 * the virtual CreateGameWorld, links the result and the description to each other, then offers the
 * terrain to the scene; FOwnsWorld records whether this object still has to free it. The two links
 * are cut from whichever side goes first: ReleaseResources clears the terrain's Carac, and
 * ForgetGameWorld clears the pointer held here. BuildWithError is the helper through which a
 * derived description builds a terrain that uses an error file.
 */
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperGameWorld_NewDalle3DCarac)
void TSuperGameWorld_NewDalle3DCarac::BindProperties(TPropertyBinder<TSuperGameWorld_NewDalle3DCarac>& b) {
    using C = TSuperGameWorld_NewDalle3DCarac;
    b.prop("OrigineX", &C::OrigineX);
    b.prop("OrigineY", &C::OrigineY);
    b.prop("WorldSize", &C::WorldSize);
    b.prop("HighField", &C::HighField).owned();
    b.prop("NbDalle3D", &C::NbDalle3D);
    b.prop("PuissanceMax", &C::PuissanceMax);
    b.prop("GameWorldName", &C::GameWorldName);
    b.prop("Scene", &C::Scene);
    b.readonly("GameWorld_Created", &C::GetGameWorld_Created);
}

void TSuperGameWorld_NewDalle3DCarac::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (GameWorld_Created || !CanCreateGameWorld()) return;
    TSuperGameWorld_NewDalle3D* world = CreateGameWorld();
    if (!world) return;
    world->Carac = this;
    GameWorld_Created = world;
    FOwnsWorld = true;
    // Being listed for the inspector does not pass ownership. Only AddGameWorld does, so with no
    // scene, or one of another kind, the flag stays true and ReleaseResources frees the terrain.
    if (Scene) {
        if (TNewList* inspector = Scene->GetSceneObjectListForDataBaseInspector()) inspector->Add(world);
        if (auto* common = dynamic_cast<TXalGraphicScene_3D_Common*>(Scene)) {
            common->AddGameWorld(world);
            FOwnsWorld = false;
        }
    }
}

void TSuperGameWorld_NewDalle3DCarac::ForgetGameWorld(TSuperGameWorld_NewDalle3D* world) {
    if (GameWorld_Created != world) return;
    GameWorld_Created = nullptr;
    FOwnsWorld = false;
}

void TSuperGameWorld_NewDalle3DCarac::ReleaseResources() {
    if (GameWorld_Created) {
        TSuperGameWorld_NewDalle3D* w = GameWorld_Created;
        // Both links are cut before the free, so a terrain that calls ForgetGameWorld while dying
        // no longer matches and changes nothing.
        GameWorld_Created = nullptr;
        w->Carac = nullptr;
        if (FOwnsWorld) XalFree(w);
        FOwnsWorld = false;
    }
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TSuperGameWorld_NewDalle3DCarac::ListSubObjects(TNewList* list) {
    if (GameWorld_Created) GameWorld_Created->ListSubObjects(list);
}

std::string TSuperGameWorld_NewDalle3DCarac::ErrorFileName() const {
    const std::string field = HighField ? HighField->GetHighFieldName() : std::string();
    const size_t slash = field.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : field.substr(0, slash + 1);
    if (!GameWorldName.empty()) return folder + GameWorldName;
    const size_t dot = field.find_last_of('.');
    // A dot counts as an extension only after the last separator: "maps/a.b/ground" is returned
    // whole, while "maps/ground.raw" gives "maps/ground".
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? field : field.substr(0, dot);
}

TSuperGameWorld_NewDalle3D* TSuperGameWorld_NewDalle3DCarac::BuildWithError(
    TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* world) {
    try {
        TXalArraySingle* heights = HighField ? HighField->GetHighField() : nullptr;
        world->CreateWithError(heights, OrigineX, OrigineY, WorldSize, NbDalle3D,
                               dynamic_cast<TXalGraphicScene_3D*>(Scene),
                               HighField ? HighField->GetHighFieldName() : std::string(), ErrorFileName(), 0,
                               PuissanceMax);
    } catch (const EXalError& e) {
        // The map loads on without its ground rather than stopping.
        SendDebugMessage(std::string("Terrain non construit : ") + e.what());
        XalFree(world);
        return nullptr;
    }
    return world;
}
