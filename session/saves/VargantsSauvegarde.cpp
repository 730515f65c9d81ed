/*
 * Writes a saved game in a fixed order: screenshot, metadata, effect maps, then map-object
 * records. WriteSave checks its arguments, picks the root folder and runs WriteSaveFiles while two
 * guard objects hold the global switches in their saving state. In pack mode that root is a
 * temporary folder, packed once the guards have let go and then removed; in plain mode the files
 * stay where they were written. A failed step or a standard exception during the writing ends as
 * false, with the reason in FLastError.
 */
#include "session/saves/VargantsSauvegarde.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/packs/DataTreePacker.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/images/Targa.h"
#include "session/SessionContext.h"
#include "session/saves/SavedGameMetadata.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"

XAL_IMPLEMENT_CLASS(TVargantsSauvegarde)

namespace {
TQDLDatabase_Save* SaveWriterOfSaves() {
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    return saver ? saver : XalNew<TQDLDatabase_Save>();
}

// What a save turns on is turned back on every way out.
class TSaveSwitches {
public:
    TSaveSwitches() {
        SetAutoNaming(true);
        if (TSaveKardun* s = GetSaveKardun()) s->SetSaving(true);
    }
    // The saver is asked for again rather than remembered, so one that appeared or went away
    // during the save is handled.
    ~TSaveSwitches() {
        if (TSaveKardun* s = GetSaveKardun()) s->SetSaving(false);
        // The identifiers the scripts' part gave to selected units were for the save only.
        if (auto* loader = dynamic_cast<TLoadEffetMap*>(EffectsContext().EffetMapLoader)) loader->ForgetUnitIds(nullptr);
        // The records of the snapshot go with their names; the units forget them.
        TNWSaveKardunObject::KillAll();
        SetAutoNaming(false);
        ClearSavedNamespace();
    }
    TSaveSwitches(const TSaveSwitches&) = delete;
    TSaveSwitches& operator=(const TSaveSwitches&) = delete;
};

class TKillSwitchOff {
public:
    // Remembers the state it found and gives that back, so a behaviour already inactive before the
    // save stays inactive after it.
    TKillSwitchOff() : FSwitch(EffectsContext().KillAndXalFree) {
        if (FSwitch) {
            FWas = FSwitch->IsActive();
            FSwitch->SetActive(false);
        }
    }
    ~TKillSwitchOff() {
        if (FSwitch) FSwitch->SetActive(FWas);
    }
    TKillSwitchOff(const TKillSwitchOff&) = delete;
    TKillSwitchOff& operator=(const TKillSwitchOff&) = delete;

private:
    TKillAndXalFreeComportement* FSwitch;
    bool FWas = true;
};

// Nothing is put between the two parts, so `root` must already end with a slash.
std::string SaveDiskPath(const std::string& root, const std::string& dataName) {
    return root + platform::ToSlashes(dataName);
}

void RemoveTreeQuietly(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports instead of throwing and the report is dropped, so a folder
    // that cannot be deleted does not fail the save.
    std::filesystem::remove_all(path, ec);
}
}  // namespace

void TVargantsSauvegarde::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!SessionContext().Sauvegarde) SessionContext().Sauvegarde = this;
}

void TVargantsSauvegarde::ReleaseResources() {
    // Only the registered writer clears the slot; releasing a second one, which AfterConstruction
    // left unregistered, must not take the first away.
    if (SessionContext().Sauvegarde == this) SessionContext().Sauvegarde = nullptr;
    TSuperXalObject::ReleaseResources();
}

TVargantsSauvegarde* TVargantsSauvegarde::Global() { return SessionContext().Sauvegarde; }

bool TVargantsSauvegarde::UsesDataPack() const {
    // Negative means not forced, 0 forces plain folders, anything above forces packs.
    if (FForcedMode >= 0) return FForcedMode != 0;
    const TXalLigneCommande* cl = XalLigneCommande();
    return !(cl && cl->IsDeclared("-SauvegardeQDL") && cl->GetBool("-SauvegardeQDL"));
}

std::string TVargantsSauvegarde::MakeSaveFileName() {
    const platform::TLocalDateTime t = platform::Clock().LocalNow();
    char name[64];
    // Zero-padded fixed widths make the names sort by time as text; 14:07:09.042 gives the ending
    // 140709042.dat.
    std::snprintf(name, sizeof name, "Save_%04d%02d%02d_%02d%02d%02d%03d.dat", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second, t.Millisecond);
    return name;
}

std::string TVargantsSauvegarde::GetProgramFolder() { return platform::UserDataFolder(); }
std::string TVargantsSauvegarde::GetSaveFolder() { return GetProgramFolder() + "Save"; }
std::string TVargantsSauvegarde::GetQDLSaveFolder() { return GetProgramFolder() + "SaveQDL/NoCVS"; }

void TVargantsSauvegarde::DisposeSavedObjects(TNewList* list) {
    if (!list) return;
    while (list->GetCount() > 0) {
        auto* o = static_cast<TSuperXalObject*>(list->GetItem(list->GetCount() - 1));
        // The entry comes off before its object is destroyed, and the count is read again each
        // round, so the loop does not depend on a count taken at the start.
        list->DeleteLast();
        if (!o) continue;
        if (auto* k = dynamic_cast<IIXalKillable*>(o)) k->Kill();
        else XalFree(o);
    }
}

bool TVargantsSauvegarde::WriteSaveFiles(const std::string& root, const std::string& folder,
                                         const std::string& packName, const TTarga* screenShot,
                                         TSavedGameMetadata* metadata) {
    TQDLDatabase_Save* saver = SaveWriterOfSaves();
    if (screenShot) {
        // Save_1.dat gives the stem Save_1; without a dot, find_last_of returns npos and substr
        // keeps the whole name.
        const std::string stem = packName.substr(0, packName.find_last_of('.'));
        // Set before the metadata is saved below, so the written file names its screenshot;
        // without a screenshot the field keeps what the caller left in it.
        metadata->ScreenShotFileName = folder + "\\" + stem + "_SH.tga";
        const std::string path = SaveDiskPath(root, metadata->ScreenShotFileName);
        try {
            platform::CreateFolders(path.substr(0, path.find_last_of('/')));
            screenShot->SaveToFile(path);
        } catch (const std::exception& e) {
            FLastError = "screenshot " + path + " not written: " + e.what();
            return false;
        }
    }
    const std::string base = SaveDiskPath(root, folder);
    if (!saver->SaveObject(base + "/" + GetMetaDataFileName(), metadata)) {
        FLastError = "metadata not written: " + saver->LastSaveError();
        return false;
    }
    // The effect maps and their running scripts, through the map's loader; without one (a
    // save outside a match) the namespace as it stands.
    if (auto* loader = dynamic_cast<TLoadEffetMap*>(EffectsContext().EffetMapLoader)) {
        if (!loader->SaveEffetMap(base + "/EffetMap/EffetMap.qdl", nullptr)) {
            FLastError = "effect maps not written: " + saver->LastSaveError();
            return false;
        }
    } else if (TQDLDatabase* db = TQDLDatabase::Global()) {
        // Only the count is needed, so the list is freed at once; an empty namespace writes no
        // file and is no failure.
        TNewList* maps = db->ListNamespace("EffetMap", true);
        const bool any = maps->GetCount() > 0;
        XalFree(maps);
        if (any && !saver->SaveNamespace(base + "/EffetMap/EffetMap.qdl", "EffetMap")) {
            FLastError = "effect maps not written: " + saver->LastSaveError();
            return false;
        }
    }
    // The map objects as records, one file per type category.
    if (!GetSaveKardun()) SendDebugMessage("Saved game : no map-object saver, no map object saved");
    if (TSaveKardun* records = GetSaveKardun()) {
        // Raised while the records are made and written: an order's targets are named by their
        // records, not by network identifiers.
        struct TSavingFlag {
            // A guard object, so that the early return below and an exception both lower the flag.
            TSaveKardun* Saver;
            explicit TSavingFlag(TSaveKardun* s) : Saver(s) { Saver->SetSaving(true); }
            ~TSavingFlag() { Saver->SetSaving(false); }
        } saving(records);
        records->Prepare();
        // A missing snapshot is logged as 0 records and does not stop the save.
        const int count = records->GetSnapshot() ? records->GetSnapshot()->GetCount() : 0;
        SendDebugMessage("Saved game : " + std::to_string(count) + " map object record(s)");
        if (!saver->SaveNamespaceByFile(base + "/Objets3D", TNWSaveKardunObject::GetNameSpace(), nullptr, "QDL",
                                        [](TSuperXalObject* o, const std::string&) {
                                            return TSaveKardun_Kardun::GroupOf(o);
                                        })) {
            FLastError = "map objects not written: " + saver->LastSaveError();
            return false;
        }
    }
    return true;
}

bool TVargantsSauvegarde::WriteSave(const std::string& folder, const std::string& packName, const TTarga* screenShot,
                                    TSavedGameMetadata* metadata, const std::string& targetRoot) {
    FLastError.clear();
    if (!metadata) {
        FLastError = "no metadata";
        return false;
    }
    const bool packed = UsesDataPack();
    // In pack mode the name becomes part of the pack's path and of the temporary folder's, which
    // is deleted recursively, so it must be a single path component.
    if (packed && !platform::IsPlainComponent(packName)) {
        FLastError = "pack name \"" + packName + "\" is not a plain file name";
        return false;
    }
    ClearSavedNamespace();
    // Pack mode: the files are made in a folder beside the pack, which is then packed.
    const std::string packPath = GetSaveFolder() + "/" + packName;
    // For Save_1.dat the files go below Save_1.dat.writing/, with the closing slash that
    // SaveDiskPath relies on.
    const std::string root = packed ? packPath + ".writing/" : targetRoot;
    // Only plain mode can arrive here with an empty root, when the caller left out targetRoot.
    if (root.empty()) {
        FLastError = "no folder to write the save into";
        return false;
    }
    // Files left by an interrupted save of the same name would otherwise end up in the new pack.
    if (packed) RemoveTreeQuietly(root);
    bool ok = false;
    {
        TSaveSwitches switches;
        // Declared second, so destroyed first: the kill-and-free behaviour has its former state
        // back when TSaveSwitches kills the records.
        TKillSwitchOff killSwitch;
        try {
            ok = WriteSaveFiles(root, folder, packName, screenShot, metadata);
        } catch (const std::exception& e) {
            FLastError = e.what();
            ok = false;
        }
    }
    if (packed) {
        if (ok) {
            try {
                PackDataTree(root, packPath);
                platform::KillAtPointIfAsked("save-packed");
            } catch (const std::exception& e) {
                FLastError = "pack " + packPath + " not written: " + e.what();
                ok = false;
            }
        }
        if (!ok) platform::DeleteFileAt(packPath);
        // The temporary folder goes on success and failure alike. Plain mode removes nothing, so a
        // failed save leaves its partial files under targetRoot.
        RemoveTreeQuietly(root);
    }
    if (!ok) SendDebugMessage("Saved game not written: " + FLastError);
    return ok;
}
