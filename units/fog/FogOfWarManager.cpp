/*
 * Puts the configuration's fog flag behind an object that data can find by name. The manager keeps
 * no state of its own: the getter, the setter and the static test go straight to the configuration
 * flags, read false while there are none, and a set is then dropped. Its life is marked by two
 * registrations, in the units context and in the database, made after construction and undone on
 * release.
 */
#include "units/fog/FogOfWarManager.h"

#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "world/movement/GameWorldIterators.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFogOfWarManager)
void TFogOfWarManager::BindProperties(TPropertyBinder<TFogOfWarManager>& b) {
    b.prop("UseFogOfWar", &TFogOfWarManager::GetUseFogOfWar, &TFogOfWarManager::SetUseFogOfWar);
}

namespace {
constexpr const char* kFogOfWarName = "System/FogOfWarManager";
}  // namespace

void TFogOfWarManager::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    UnitsContext().FogOfWarManager = this;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kFogOfWarName, this);
}

void TFogOfWarManager::ReleaseResources() {
    // Each registration is undone only if it still names this object, so releasing an older
    // manager leaves its successor's in place.
    if (UnitsContext().FogOfWarManager == this) UnitsContext().FogOfWarManager = nullptr;
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->FindObject(kFogOfWarName) == this) db->RemoveName(kFogOfWarName);
    TSuperXalObject::ReleaseResources();
}

bool TFogOfWarManager::GetUseFogOfWar() const {
    const TCFFlags* flags = CFFlags();
    return flags && flags->FUseFogOfWar;
}

void TFogOfWarManager::SetUseFogOfWar(bool v) {
    if (TCFFlags* flags = CFFlags()) flags->FUseFogOfWar = v;
}

bool TFogOfWarManager::IsFogOfWarActive() {
    const TCFFlags* flags = CFFlags();
    return flags && flags->FUseFogOfWar && flags->FFogOfWarOption;
}

TFogOfWarManager* TFogOfWarManager::Global() {
    return static_cast<TFogOfWarManager*>(UnitsContext().FogOfWarManager);
}

void CreateFogOfWarAndOptions() {
    // The result is not kept here: AfterConstruction files the manager in the units context, where
    // Global() finds it next time.
    if (!TFogOfWarManager::Global()) XalNew<TFogOfWarManager>();
    if (!GetOptionIA()) XalNew<TOptionIA>();
    if (!THelperPorteeDeTir::Global()) XalNew<THelperPorteeDeTir>();
}
