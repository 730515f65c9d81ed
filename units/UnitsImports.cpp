/*
 * Answers what the order blocks, the minimap and the conditions ask about a unit, through three
 * stateless service objects that live for the program's run. An answer is worked out from the unit
 * on each call: most methods cast it to a warrior and forward the question, and a unit that is no
 * warrior gets a neutral default. The minimap look goes through the unit's type instead, and the
 * camp marker through the camp's link.
 */
#include "units/UnitsImports.h"

#include "effects/EffectsImports.h"
#include "effects/types/TypeWarrior.h"
#include "render/world/RenderWorldImports.h"
#include "units/camps/Camp2.h"
#include "units/combat/SoldatCarac.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/factories/WarriorKreator.h"
#include "units/types/InterfaceDescriptor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/SaveKardun.h"
#include "units/warps/Warp.h"
#include "world/WorldImports.h"
#include "world/floors/Ascenseur.h"
#include "world/params/OrderInterfaceParam.h"

namespace {
// The order blocks' questions, answered by the warriors. Holds no state.
class TUnitsOrderParamServices final : public IIOrderInterfaceParamServices {
public:
    // A null unit fails the cast just as another unit class does, so both count as 1, not 0.
    int32_t GetEncombrementEnFormation(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w ? w->GetEncombrementEnFormation() : 1;
    }
    TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w ? w->GetOrderInterfaceParam() : nullptr;
    }
    bool CanSucceedTarget(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w && w->IsDetectable() && w->IsBlessable();
    }
    bool IsSavingGame() override {
        // Before the saver has been made, the answer is simply that no save is running.
        TSaveKardun* saver = GetSaveKardun();
        return saver && saver->IsSaving();
    }
};

}  // namespace

IIOrderInterfaceParamServices& UnitsOrderParamServices() {
    static TUnitsOrderParamServices services;
    return services;
}

namespace {
// A unit's minimap look is its type's minimap description.
class TUnitsMinimapUnitInfo final : public IIMinimapUnitInfo {
public:
    bool GetMinimapLook(TunitBalise* unit, TMinimapUnitLook& out) override { return UnitMinimapLook(unit, out); }
    bool IsAttackedFighter(TunitBalise* unit) override {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
        return w && w->IsAttacked();
    }
};
}  // namespace

IIMinimapUnitInfo& UnitsMinimapUnitInfo() {
    static TUnitsMinimapUnitInfo info;
    return info;
}

TUnitsConditionServices& UnitsConditionServices() {
    static TUnitsConditionServices services;
    return services;
}

// Follows unit, type, interface descriptor and minimap descriptor, where a missing or differently
// typed link ends the chain in a null. On false, out is left untouched, so the caller must not
// read it then.
bool UnitMinimapLook(TunitBalise* unit, TMinimapUnitLook& out) {
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    auto* look = type ? dynamic_cast<TInterfaceDescriptor*>(type->InterfaceDescriptor) : nullptr;
    TMinimapDescriptor* d = look ? look->MinimapDescriptor : nullptr;
    if (!d) return false;
    out.HasOwnColour = d->UseSpecifiedMinimapColor;
    out.Colour = d->MinimapColor;
    out.Size = d->MinimapSize;
    out.Key = d->MinimapTextureCursor;
    out.AlwaysShown = d->ToujoursVisibleSurMinimap;
    return true;
}

bool TUnitsConditionServices::IsToujoursVolant(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w && w->IsToujoursVolant();
}

int32_t TUnitsConditionServices::UncontrollableCount(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetIncontrolable() : 0;
}

int32_t TUnitsConditionServices::LobotomyCount(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetLobotomie() : 0;
}

// The lift test accepts a null unit because dynamic_cast does; the camp test reads the creator
// from the unit and so needs its own check. Camp units are told by the creator that made them, not
// by their own class.
bool TUnitsConditionServices::IsStructuralUnit(TunitBalise* unit) {
    return dynamic_cast<TAscenseur*>(unit) || (unit && dynamic_cast<TWarriorKreatorUnitBaliseCamp*>(unit->GetKreator()));
}

bool TUnitsConditionServices::IsModeSentinelle(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w && w->GetModeReactivite() == TWarriorReaction::mrSentinelle;
}

// Null means either that the camp has no link or that its link holds no unit at the moment; links
// outlive the map's camp units, so callers must expect it between maps.
TunitBalise* TUnitsConditionServices::CampMarkerUnit(TCamp* camp) {
    TCamp2* link = Camp2Of(camp);
    return link ? link->GetUnitBaliseCamp() : nullptr;
}
