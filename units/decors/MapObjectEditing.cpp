/*
 * Supports editing of placed decors and vignettes: their highlight and selection boxes, their
 * database names, their moves on a floor and their save records. A local rename goes through
 * RenameMapObject, and BroadcastMapObjectName sends the name to the other peers; on arrival
 * ApplyReceivedMapObjectName checks it and renames without sending it on. The save functions keep
 * one record per unit, made on first need and then reused.
 */
#include "units/decors/MapObjectEditing.h"

#include "effects/EffectsImports.h"
#include "effects/misc/EffetDivers.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "render/scene/XalScalable.h"
#include "units/UnitsContext.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonBoundingBox.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

void TMapObjectEditBoxes::Set(bool highlight, bool on, TMobile* parent) {
    // References choose the flag and box pair once, so the rest works the same for both boxes.
    bool& shown = highlight ? Highlighted : Selected;
    TMobile*& son = highlight ? Highlight : Selection;
    // The flag is compared and not the pointer: if no box could be made, asking again does not
    // retry until it has been switched off.
    if (shown == on) return;
    shown = on;
    if (on) {
        const auto& make = UnitsImports().MakeEditBox;
        if (make && parent) son = make(parent, highlight);
        return;
    }
    // The box may already be dying, for instance along with its parent, and must not be killed
    // twice.
    if (son && !son->IsDying() && !son->IsXalDead()) son->Kill();
    son = nullptr;
}

TMobile* MakeMapObjectEditBox(TMobile* parent, bool highlight) {
    TD3DVector mini = highlight ? TD3DVector{-400, -400, 0} : TD3DVector{-200, -200, 0};
    TD3DVector maxi = highlight ? TD3DVector{400, 400, 700} : TD3DVector{200, 200, 500};
    // The box is in world measures; the model it hangs under may be scaled (a mesh made one unit
    // high is), and its son would grow with it over the whole view.
    if (auto* scalable = dynamic_cast<IIXalScalable*>(parent)) {
        const TD3DVector k = scalable->GetScale();
        // Under a model scaled by 2, a side of 400 is made 200 and grows back to 400. A scale too
        // near zero is not divided by, which would blow the box up.
        auto unscale = [](float v, float by) { return by > 1e-6f || by < -1e-6f ? v / by : v; };
        mini = {unscale(mini.x, k.x), unscale(mini.y, k.y), unscale(mini.z, k.z)};
        maxi = {unscale(maxi.x, k.x), unscale(maxi.y, k.y), unscale(maxi.z, k.z)};
    }
    if (highlight) return TMobileSonBoundingBox::CreateUnder(parent, mini, maxi, 0xFF0000FFu, 0xFF8080FFu);
    return TMobileSonBoundingBox::CreateUnder(parent, mini, maxi, 0xFF00FF00u, 0xFF80FF80u);
}

void TMapObjectEditBoxes::Clear() {
    Set(false, false, nullptr);
    Set(true, false, nullptr);
}

bool RenameMapObject(TSuperXalObject* object, const char* prefix, std::string& current, const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    const std::string full = prefix + name;
    // Tested before anything changes, so a refusal leaves the old name and its registration in
    // place.
    if (name != current && db && !name.empty() && db->FindObject(full)) {
        const bool decor = std::string(prefix) == kDecorsPrefix;
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             std::string(decor ? "Ce nom de décors [" : "Ce nom de vignette [") + name +
                                 "] existe déjà, utilisez un autre nom.");
        return false;
    }
    if (name == current) return true;
    if (db) {
        const std::string old = prefix + current;
        // The old entry goes only if it still leads to this object; the same name held by another
        // object stays.
        if (!current.empty() && db->FindObject(old) == object) db->RemoveName(old);
        // An empty name is allowed and leaves the object without a database entry.
        if (!name.empty()) XalRegisterInQDLDatabase(object, full);
    }
    current = name;
    return true;
}

void BroadcastMapObjectName(TunitBalise* unit, const std::string& dbName) {
    const TEffectsImports& imports = EffectsImports();
    // Only the owner's copy announces a name, and the unit needs an identifier for the peers to
    // find it by.
    if (!unit || unit->GetIsReseau() || !unit->GetUnitID()) return;
    if (!imports.IsNetworkGame || !imports.IsNetworkGame() || !imports.SendEffet) return;
    auto* name = XalNew<TEffetAddInDatabaseWithName>();
    name->DBName = dbName;
    auto* who = XalNew<TFromUnitID_CibleSelectionneur>();
    // The selector's list gets its own copy, so the unit's identifier stays with the unit.
    who->UnitIdList->Add(unit->GetUnitID()->Clone());
    auto* effet = XalNew<TEffetDescriptorSurCible>();
    effet->Cible = who;
    effet->Effet = name;
    imports.SendEffet(effet, unit->GetUnitID(), true);
}

bool IsAcceptableReceivedName(const std::string& dbName, const char* prefix) {
    const std::string p = prefix;
    // A bare prefix is refused too, as at least one character must follow it.
    if (dbName.size() <= p.size() || dbName.compare(0, p.size(), p) != 0) return false;
    const std::string rest = dbName.substr(p.size());
    if (rest == "." || rest == "..") return false;
    // The rest must be a single plain name: "a/b" and "c:d" are refused because they read as
    // paths.
    return rest.find_first_of("/\\:") == std::string::npos;
}

bool ApplyReceivedMapObjectName(TunitBalise* unit, const std::string& dbName) {
    if (auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(unit)) {
        // A refused name falls through to the message below, just like a unit of another kind.
        if (IsAcceptableReceivedName(dbName, kDecorsPrefix))
            return d->RenameWithoutBroadcast(dbName.substr(std::string(kDecorsPrefix).size()));
    } else if (auto* v = dynamic_cast<TVignette*>(unit)) {
        if (IsAcceptableReceivedName(dbName, kVignettePrefix))
            return v->RenameWithoutBroadcast(dbName.substr(std::string(kVignettePrefix).size()));
    }
    SendDebugMessage("Map objects : the name [" + dbName + "] received for a " +
                     (unit ? unit->ClassName() : std::string("missing unit")) + " is refused");
    return false;
}

bool MoveMapObjectOnFloor(TunitBalise* unit, const TD3DVector& point, float altitude) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    TPlancher* floor = p ? p->GetPlancher() : nullptr;
    // The object keeps to its present floor: a point outside it is refused and nothing moves.
    if (!floor || !floor->IsPointInside(point)) return false;
    TD3DVector at = point;
    // The height given in the point is ignored: a floor at 120 with an altitude of 30 puts the
    // object at 150.
    at.z = floor->GetAltitude(point) + altitude;
    p->SetPosition(at);
    p->UpdateVisibility();
    return true;
}

TSaveKardunObject* MapObjectSaveRecord(TunitBalise* unit) {
    if (!unit) return nullptr;
    if (TSaveKardunObject* r = unit->GetSaveRecordField()) return r;
    auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
    auto* saver = type ? dynamic_cast<IIUBSauvegardor*>(type->UBSauvegardor) : nullptr;
    if (!saver) return nullptr;
    TSaveKardunObject* r = saver->MakeRecord(unit);
    // Kept on the unit so that later calls return the same record; a null result is simply tried
    // again next time.
    unit->SetSaveRecordField(r);
    return r;
}

bool CollectMapObjectRecord(TunitBalise* unit, int32_t pass, int32_t& lastPass, TNewList* records) {
    // The caller's stamp makes a unit reached twice in one pass count once. True means first
    // visit, even when no record was added.
    if (pass == lastPass) return false;
    lastPass = pass;
    TSaveKardunObject* r = MapObjectSaveRecord(unit);
    // Only editable records are wanted, and the search keeps one already listed from being added
    // again.
    if (r && records && dynamic_cast<IIEditableSave*>(r) && records->IndexOf(r) < 0) records->Add(r);
    return true;
}
