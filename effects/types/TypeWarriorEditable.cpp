// The editor's creation of decors and markers through their unit types.

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {
// The floor to build on, nil when the point lies outside the game world.
TPlancher* EditFloorFor(const TD3DVector& point, TPlancher* floor) {
    const TWorldContext& w = WorldContext();
    // Without a loaded game world every point counts as outside, so nothing can be created.
    if (!w.GameWorld || !w.GameWorld->IsInside(point)) return nullptr;
    // The caller's floor wins over the world's. The result can still be null when neither exists,
    // and both callers treat that like a point outside.
    return floor ? floor : w.WorldFloor;
}

// The first neutral camp of the map; nil (which every camp counts as a friend) without one.
TCamp* NeutralCampOfMap() {
    TNewList* camps = WorldContext().CampList;
    // The list is tested in the loop condition, so a map without camps falls through to null. The
    // entries must be TSuperXalObject instances, since the static cast does not check them before
    // the dynamic one.
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* c = dynamic_cast<TCampNeutre*>(static_cast<TSuperXalObject*>(camps->GetItem(i)))) return c;
    return nullptr;
}
}  // namespace

std::string EditShortNameOf(const TSuperXalObject* type) {
    const std::string name = GetQDLName(type);
    const size_t slash = name.find('/');
    // Only the first slash counts: "TypeWarrior/Arbre" gives "Arbre", "TypeWarrior/Decors/Arbre"
    // gives "Decors/Arbre", and "Arbre" stays as it is.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void TTypeWarriorVignette::GetEditShortName(std::string& out) { out = EditShortNameOf(this); }
void TTypeWarriorDecors::GetEditShortName(std::string& out) { out = EditShortNameOf(this); }

IIEditable* TTypeWarriorVignette::CreateEditable(const TD3DVector& point, const TD3DVector& orientation,
                                                 const TD3DVector& scale, int32_t campId, TPlancher* floor) {
    (void)orientation, (void)scale, (void)campId;
    TPlancher* on = EditFloorFor(point, floor);
    if (!on) return nullptr;
    TCamp* camp = VignetteDescriptor && VignetteDescriptor->Camp ? VignetteDescriptor->Camp : WorldContext().LocalCamp;
    // No unit identifier is passed. The cast gives null when the type has no factory or the unit
    // is not editable.
    return dynamic_cast<IIEditable*>(CreateUnit(point, on, nullptr, camp));
}

IIEditable* TTypeWarriorDecors::CreateEditable(const TD3DVector& point, const TD3DVector& orientation,
                                               const TD3DVector& scale, int32_t campId, TPlancher* floor) {
    (void)campId;
    TPlancher* on = EditFloorFor(point, floor);
    if (!on) return nullptr;
    auto* editable = dynamic_cast<IIEditable*>(CreateUnit(point, on, nullptr, NeutralCampOfMap()));
    // Must come before the two setters, which need a unit that was built and is editable.
    if (!editable) return nullptr;
    // CreateUnit takes a position but no orientation or scale, so these are applied once the unit
    // exists.
    editable->SetEditOrientation(orientation);
    editable->SetEditScale(scale);
    return editable;
}
