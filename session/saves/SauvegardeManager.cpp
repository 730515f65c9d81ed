#include "session/saves/SauvegardeManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackSource.h"
#include "session/SessionContext.h"
#include "session/saves/SavedGameMetadata.h"
#include "session/saves/VargantsSauvegarde.h"
#include "session/saves/VersionInfo.h"

XAL_IMPLEMENT_CLASS(TSauvegardeManager_Vargant)

namespace {
TVargantsSauvegarde* SaveWriter() {
    TVargantsSauvegarde* w = TVargantsSauvegarde::Global();
    return w ? w : XalNew<TVargantsSauvegarde>();
}

std::string SaveUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string StreamText(TXalMemoryStream* s) {
    if (!s) return {};
    std::string text(size_t(s->GetSize()), '\0');
    if (!text.empty()) std::copy_n(s->Memory(), text.size(), text.begin());
    return text;
}

bool SaveMapIsUsable(const std::string& map) {
    if (!platform::IsPlainComponent(map)) return false;
    const auto& installed = SessionImports().IsInstalledMap;
    return !installed || installed(map);
}

std::string SaveFolderOfMap(const std::string& map) {
    return TVargantsSauvegarde::GetQDLSaveSubFolder() + "\\" + map;
}
}  // namespace

void TSauvegardeManager_Vargant::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!SessionContext().SaveManager) SessionContext().SaveManager = this;
    SaveWriter();
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !db->FindObject(kSaveMenuIndexName))
        db->AddObject(kSaveMenuIndexName, this);
}

void TSauvegardeManager_Vargant::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(this)) db->ForgetObject(this);
    UnmountAllSaves();
    ClearIndex();
    if (SessionContext().SaveManager == this) SessionContext().SaveManager = nullptr;
    TSuperXalObject::ReleaseResources();
}

TSauvegardeManager_Vargant* TSauvegardeManager_Vargant::Global() { return SessionContext().SaveManager; }

TSauvegardeManager_Vargant* TSauvegardeManager_Vargant::GlobalOrCreate() {
    TSauvegardeManager_Vargant* m = Global();
    return m ? m : XalNew<TSauvegardeManager_Vargant>();
}

std::string TSauvegardeManager_Vargant::KeyOf(const std::string& name) { return SaveUpper(name); }

void TSauvegardeManager_Vargant::ClearIndex() {
    for (auto& [key, entry] : FIndex) XalFree(entry);
    FIndex.clear();
}

void TSauvegardeManager_Vargant::AddEntry(TSavedGameAllInfo* entry) {
    const std::string key = KeyOf(entry->SavedGameMetaData->SavedGameName);
    if (FIndex.count(key)) {
        XalFree(entry);
        return;
    }
    FIndex[key] = entry;
}

TSavedGameAllInfo* TSauvegardeManager_Vargant::FindSave(const std::string& name) const {
    const auto it = FIndex.find(KeyOf(name));
    return it == FIndex.end() ? nullptr : it->second;
}

TSavedGameMetadata* TSauvegardeManager_Vargant::GetMetadata(const std::string& name) const {
    TSavedGameAllInfo* e = FindSave(name);
    return e ? e->SavedGameMetaData : nullptr;
}

void TSauvegardeManager_Vargant::FillSortedList(std::vector<TListedSave>& list) const {
    for (const auto& [key, entry] : FIndex) list.push_back({key, entry->SavedGameMetaData});
    std::stable_sort(list.begin(), list.end(), [](const TListedSave& a, const TListedSave& b) {
        return CompareSavesNewestFirst(a.Metadata, b.Metadata) < 0;
    });
}

std::vector<TSaveMenuEntry> TSauvegardeManager_Vargant::ListSavesNewestFirst() const {
    std::vector<TListedSave> list;
    FillSortedList(list);
    std::vector<TSaveMenuEntry> entries;
    for (const TListedSave& s : list)
        entries.push_back({s.Name, FormatSaveDate(s.Metadata->DateSaved), FormatSaveTime(s.Metadata->TimeSaved),
                           s.Metadata->ScreenShotFileName});
    return entries;
}

TSavedGameMetadata* TSauvegardeManager_Vargant::ReadMetadata(const std::string& text, const std::string& where) const {
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) return nullptr;
    TSuperXalObject* o = nullptr;
    try {
        o = loader->LoadObjectFromString(text);
    } catch (const std::exception& e) {
        SendDebugMessage("Saved game " + where + " skipped: damaged metadata (" + e.what() + ")");
        return nullptr;
    }
    // The index owns what it read: no name of a save stays in the database.
    if (TQDLDatabase* db = TQDLDatabase::Global(); o && db && db->IsRegistered(o)) db->ForgetObject(o);
    auto* m = dynamic_cast<TSavedGameMetadata*>(o);
    if (!m) {
        SendDebugMessage("Saved game " + where + " skipped: no saved-game metadata");
        if (o) XalFree(o);
        return nullptr;
    }
    if (m->SavedGameName.empty() || !SaveMapIsUsable(m->NomCarteDev)) {
        SendDebugMessage("Saved game " + where + " skipped: its name is empty or its map \"" + m->NomCarteDev +
                         "\" is no installed map");
        XalFree(m);
        return nullptr;
    }
    return m;
}

void TSauvegardeManager_Vargant::RebuildIndex() {
    ClearIndex();
    if (SaveWriter()->UsesDataPack()) IndexSavePacks();
    else IndexPlainSaves();
}

void TSauvegardeManager_Vargant::IndexSavePacks() {
    const std::string folder = TVargantsSauvegarde::GetSaveFolder();
    if (!platform::FolderExists(folder)) return;
    std::vector<std::string> packs;
    platform::WalkFiles(folder, "*.dat", true, [&](const std::string& path) { packs.push_back(path); });
    for (const std::string& p : packs) IndexSavePack(p);
}

void TSauvegardeManager_Vargant::IndexSavePack(const std::string& packPath) {
    const std::string program = TVargantsSauvegarde::GetProgramFolder();
    // Packs live below the save folder; their place is kept relative to the program folder.
    if (packPath.compare(0, program.size(), program) != 0) return;
    TDataBigFile* pack = nullptr;
    try {
        pack = TDataBigFile::CreateOnFile(packPath);
        TNewStringList* files = XalNew<TNewStringList>();
        pack->GetFatComponent()->FindFilesIn(files, TVargantsSauvegarde::GetQDLSaveSubFolder(),
                                             TVargantsSauvegarde::GetMetaDataFileName());
        TSavedGameMetadata* m = nullptr;
        for (int i = 0; i < files->GetCount() && !m; ++i) {
            TXalMemoryStream* s = pack->ReadEntry(files->GetString(i));
            const std::string text = StreamText(s);
            XalFree(s);
            m = ReadMetadata(text, packPath);
        }
        XalFree(files);
        if (m) {
            auto* e = XalNew<TSavedGameAllInfo>();
            e->SavedGameMetaData = m;
            e->ShortDataPackerSAVEFile = platform::ToSlashes(packPath.substr(program.size()));
            std::replace(e->ShortDataPackerSAVEFile.begin(), e->ShortDataPackerSAVEFile.end(), '/', '\\');
            e->ShortDirectoryName = SaveFolderOfMap(m->NomCarteDev);
            AddEntry(e);
        }
    } catch (const std::exception& e) {
        SendDebugMessage("Saved game " + packPath + " skipped: " + e.what());
    }
    if (pack) XalFree(pack);
}

void TSauvegardeManager_Vargant::IndexPlainSaves() {
    const std::string folder = TVargantsSauvegarde::GetQDLSaveFolder();
    if (!platform::FolderExists(folder)) return;
    // One folder a map: its metadata, directly inside it.
    for (const platform::TFolderEntry& f : platform::ListFolder(folder)) {
        if (!f.IsFolder || f.IsLink || !platform::IsPlainComponent(f.Name)) continue;
        const std::string file = folder + "/" + f.Name + "/" + TVargantsSauvegarde::GetMetaDataFileName();
        std::string text, why;
        if (!platform::FileExists(file)) continue;
        if (!platform::ReadRegularFile(file, 1 << 20, text, why)) {
            SendDebugMessage("Saved game " + file + " skipped: " + why);
            continue;
        }
        TSavedGameMetadata* m = ReadMetadata(text, file);
        if (!m) continue;
        // The folder is the save's, whatever its metadata claims.
        if (SaveUpper(m->NomCarteDev) != SaveUpper(f.Name)) m->NomCarteDev = f.Name;
        auto* e = XalNew<TSavedGameAllInfo>();
        e->SavedGameMetaData = m;
        e->ShortDataPackerSAVEFile = TSavedGameAllInfo::kPlainSaveMarker;
        e->ShortDirectoryName = SaveFolderOfMap(f.Name);
        AddEntry(e);
    }
}

void TSauvegardeManager_Vargant::RefreshSaveList() {
    if (!FMounted) {
        RebuildIndex();
        return;
    }
    UnmountAllSaves();
    RebuildIndex();
    MountAllSaves();
}

void TSauvegardeManager_Vargant::DeleteSave(const std::string& name) {
    const auto it = FIndex.find(KeyOf(name));
    if (it == FIndex.end()) return;
    TSavedGameAllInfo* e = it->second;
    if (!e->IsPlainSave()) {
        // Only a pack of the save folder, named by the index itself.
        const std::string rel = platform::ToSlashes(e->ShortDataPackerSAVEFile);
        std::string path;
        if (rel.compare(0, 5, "Save/") == 0 && platform::JoinBelowRoot(TVargantsSauvegarde::GetSaveFolder(), rel.substr(5), path)) {
            if (platform::IsReadOnly(path)) platform::SetReadOnly(path, false);
            platform::DeleteFileAt(path);
        }
    } else if (const std::string map = e->SavedGameMetaData->NomCarteDev; platform::IsPlainComponent(map)) {
        std::error_code ec;
        std::filesystem::remove_all(TVargantsSauvegarde::GetQDLSaveFolder() + "/" + map, ec);
    }
    FIndex.erase(it);
    XalFree(e);
}

bool TSauvegardeManager_Vargant::SaveGame(const std::string& name, const TTarga* screenShot) {
    const auto& mapOf = SessionImports().MapToSave;
    const std::string map = mapOf ? mapOf() : std::string();
    if (name.empty() || !platform::IsPlainComponent(map)) {
        SendDebugMessage("Saved game \"" + name + "\" refused: no name, or no map being played (\"" + map + "\")");
        return false;
    }
    TVargantsSauvegarde* writer = SaveWriter();
    const std::string folder = SaveFolderOfMap(map);
    auto* metadata = XalNew<TSavedGameMetadata>();
    metadata->FillFromGame(name, map, platform::Clock().LocalNow(), VersionInfo());
    bool ok = false;
    if (writer->UsesDataPack()) {
        const std::string made = TVargantsSauvegarde::MakeSaveFileName();
        std::string pack = made;
        // Two saves in one millisecond keep their own packs.
        for (int n = 2; platform::FileExists(TVargantsSauvegarde::GetSaveFolder() + "/" + pack); ++n)
            pack = made.substr(0, made.find('.')) + "_" + std::to_string(n) + ".dat";
        ok = writer->WriteSave(folder, pack, screenShot, metadata);
        if (ok) {
            // The old save of that name goes only now that the new one is whole.
            DeleteSave(name);
            IndexSavePack(TVargantsSauvegarde::GetSaveFolder() + "/" + pack);
        }
    } else {
        // Written beside, then renamed over the map's folder.
        const std::string base = TVargantsSauvegarde::GetQDLSaveFolder();
        const std::string staging = base + "/." + map + ".writing/";
        const std::string target = base + "/" + map;
        const std::string old = base + "/." + map + ".old";
        std::error_code ec;
        std::filesystem::remove_all(staging, ec);
        ok = writer->WriteSave(folder, "", screenShot, metadata, staging);
        if (ok) {
            std::filesystem::remove_all(old, ec);
            if (std::filesystem::exists(target, ec)) std::filesystem::rename(target, old, ec);
            std::filesystem::create_directories(base, ec);
            std::filesystem::rename(staging + platform::ToSlashes(folder), target, ec);
            if (ec) {
                SendDebugMessage("Saved game \"" + name + "\" not written: " + ec.message());
                std::error_code ec2;
                if (std::filesystem::exists(old, ec2)) std::filesystem::rename(old, target, ec2);
                ok = false;
            }
            std::filesystem::remove_all(old, ec);
        }
        std::filesystem::remove_all(staging, ec);
        platform::ClearFolderCache();
        RebuildIndex();
    }
    XalFree(metadata);
    if (ok) SendDebugMessage("Saved game \"" + name + "\" written for map " + map);
    return ok;
}

void TSauvegardeManager_Vargant::MountAllSaves() {
    FMounted = true;
    TNewMultiDat* sources = TNewMultiDat::GlobalIfAny();
    const std::string folder = TVargantsSauvegarde::GetSaveFolder();
    if (!sources || !platform::FolderExists(folder)) return;
    std::vector<std::string> packs;
    platform::WalkFiles(folder, "*.dat", true, [&](const std::string& path) { packs.push_back(path); });
    for (const std::string& p : packs) {
        try {
            TSuperDataFatComponent* s = OpenDataPackSource(p);
            sources->AddSource(s);
            FMountedPacks.push_back(s);
        } catch (const std::exception& e) {
            SendDebugMessage("Saved game " + p + " not mounted: " + e.what());
        }
    }
}

void TSauvegardeManager_Vargant::UnmountAllSaves() {
    for (TSuperDataFatComponent* s : FMountedPacks) UnmountSave(s);
    FMountedPacks.clear();
    FMounted = false;
}

TSuperDataFatComponent* TSauvegardeManager_Vargant::MountSave(const std::string& packFileName) {
    TNewMultiDat* sources = TNewMultiDat::GlobalIfAny();
    if (!sources) return nullptr;
    if (!packFileName.empty() && !platform::IsPlainComponent(packFileName)) return nullptr;
    try {
        TSuperDataFatComponent* s =
            packFileName.empty()
                ? static_cast<TSuperDataFatComponent*>(
                      TDataFatComponent_RealDisk::CreateOnFolder(TVargantsSauvegarde::GetProgramFolder()))
                : OpenDataPackSource(TVargantsSauvegarde::GetSaveFolder() + "/" + packFileName);
        sources->AddSource(s);
        return s;
    } catch (const std::exception& e) {
        SendDebugMessage("Saved game " + packFileName + " not opened: " + e.what());
        return nullptr;
    }
}

void TSauvegardeManager_Vargant::UnmountSave(TSuperDataFatComponent* source) {
    if (!source) return;
    if (TNewMultiDat* sources = TNewMultiDat::GlobalIfAny()) sources->RemoveSource(source);
    XalFree(source);
}
