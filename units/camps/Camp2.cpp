/*
 * Ties each camp to a unit of its own and carries that tie through creation, saving and killing.
 * CreateCampUnits walks the world's camp list, giving each camp a fresh link and then, when the
 * unit type is found, a unit. SetUnitBaliseCamp pairs the unit pointer with a release spy, and
 * GetUnitBaliseCamp asks that spy before handing the pointer out. KillCampUnits and the link's own
 * release both kill a unit that is still alive and then clear the link.
 */
#include "units/camps/Camp2.h"

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCamp2)
void TCamp2::BindProperties(TPropertyBinder<TCamp2>& b) {
    // Kept out of the saved data as a bare pointer; the next property carries the unit as its save
    // record instead.
    b.prop("UnitBaliseCamp", &TCamp2::GetUnitBaliseCamp, &TCamp2::SetUnitBaliseCamp).stored(false);
    b.prop("_Published_NWUBUnitBaliseCamp", &TCamp2::GetNWUBUnitBaliseCamp, &TCamp2::SetNWUBUnitBaliseCamp);
}

namespace {
constexpr const char* kCampUnitType = "TypeWarrior/TypeWarriorUnitBaliseCamp";

bool IsAliveUnit(const TunitBalise* u) { return u && !u->IsDying() && !u->IsXalDead(); }
}  // namespace

TCamp2* TCamp2::Create(TCamp* camp) {
    auto* link = XalNew<TCamp2>();
    if (camp) camp->SetCamp2(link);
    return link;
}

void TCamp2::ReleaseResources() {
    if (TunitBalise* unit = GetUnitBaliseCamp(); IsAliveUnit(unit)) unit->Kill();
    SetUnitBaliseCamp(nullptr);
    TSuperXalObject::ReleaseResources();
}

TunitBalise* TCamp2::GetUnitBaliseCamp() const {
    // The raw pointer is not reset when the unit is freed, so the spy has to be asked before it is
    // used.
    return FUnitSpy && FUnitSpy->Released() ? nullptr : FUnitBaliseCamp;
}

void TCamp2::SetUnitBaliseCamp(TunitBalise* unit) {
    FUnitBaliseCamp = unit;
    // The spy must change together with the pointer: one left on the former unit would make the
    // new unit read as nil once the former was freed.
    FUnitSpy = unit ? std::make_unique<TXalReleaseSpy>(unit) : nullptr;
}

TSaveKardunObject* TCamp2::GetNWUBUnitBaliseCamp() const {
    TunitBalise* unit = GetUnitBaliseCamp();
    return unit ? unit->GetSaveRecord() : nullptr;
}

void TCamp2::SetNWUBUnitBaliseCamp(TSaveKardunObject* record) {
    // A record whose object is not a unit clears the link, just as a nil record does.
    SetUnitBaliseCamp(record ? dynamic_cast<TunitBalise*>(record->GetObject()) : nullptr);
}

TCamp2* Camp2Of(const TCamp* camp) { return camp ? dynamic_cast<TCamp2*>(camp->GetCamp2()) : nullptr; }

void CreateCampUnits() {
    TNewList* camps = WorldContext().CampList;
    if (!camps) return;
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* type = db ? dynamic_cast<TTypeWarrior*>(db->FindObject(kCampUnitType)) : nullptr;
    // A missing type does not end the function: each camp still gets its new link below, only
    // without a unit.
    if (!type) {
        TUnitsContext& units = UnitsContext();
        if (!units.CampUnitTypeMissingReported) {
            units.CampUnitTypeMissingReported = true;
            SendDebugMessage(std::string("Camp units : no ") + kCampUnitType + ", the camps get no unit");
        }
    }
    TPlancher* floor = WorldContext().WorldFloor;
    for (int i = 0; i < camps->GetCount(); ++i) {
        auto* camp = static_cast<TCamp*>(camps->GetItem(i));
        if (!camp) continue;  // a released camp leaves its slot empty
        // Create replaces the camp's link, so it has to come before the unit is made; a link made
        // afterwards would know no unit.
        TCamp2::Create(camp);
        // The camp factory makes the unit the camp's.
        if (type) type->CreateUnit({0, 0, 0}, floor, nullptr, camp);
    }
}

void KillCampUnits() {
    TNewList* camps = WorldContext().CampList;
    for (int i = 0; camps && i < camps->GetCount(); ++i) {
        TCamp2* link = Camp2Of(static_cast<TCamp*>(camps->GetItem(i)));
        if (!link) continue;
        if (IsAliveUnit(link->GetUnitBaliseCamp())) link->GetUnitBaliseCamp()->Kill();
        link->SetUnitBaliseCamp(nullptr);
    }
}
