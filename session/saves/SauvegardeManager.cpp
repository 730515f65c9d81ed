/*
 * Keeps an index of saved games by name, built from what lies on disk, and writes, deletes, checks
 * and mounts the saves behind it. The writer's UsesDataPack picks one of two layouts, a pack for
 * each save or a folder for each map, and only that layout is indexed. RebuildIndex empties the
 * index, passes every metadata text it finds through ReadMetadata and lets AddEntry settle two
 * saves of one name, the loser's files being deleted. SaveGame holds the lock file while it writes
 * the new save, removes the others of that name and rebuilds. Mounted packs are a separate list,
 * which RefreshSaveList drops before a rebuild and makes again after it.
 */
#include "session/saves/SauvegardeManager.h"

#include "platform/Random.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/tasks/TaskControler.h"
#include "foundation/services/XalLogger.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/packs/FileInfo.h"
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

// Raises only the letters a to z: accented letters keep their case, so two names that differ only
// in the case of an accent are two different saves to the index.
std::string SaveUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Copies the stream's whole memory from its start, whatever its reading position. Nil and an empty
// stream both give an empty text, and the stream stays the caller's to free.
std::string StreamText(TXalMemoryStream* s) {
    if (!s) return {};
    std::string text(size_t(s->GetSize()), '\0');
    if (!text.empty()) std::copy_n(s->Memory(), text.size(), text.begin());
    return text;
}

// When the game gives no IsInstalledMap hook, a plain name is enough. The plain-name test comes
// first because the map's name later becomes part of folder paths.
bool SaveMapIsUsable(const std::string& map) {
    if (!platform::IsPlainComponent(map)) return false;
    const auto& installed = SessionImports().IsInstalledMap;
    return !installed || installed(map);
}

// Joined with a backslash, as a path inside the data; SaveGame turns it to slashes before using it
// on disk.
std::string SaveFolderOfMap(const std::string& map) {
    return TVargantsSauvegarde::GetQDLSaveSubFolder() + "\\" + map;
}

// The name must be longer than the tail, so a file called just ".dat.part" does not match, and
// cutting the tail off a match cannot give a negative length.
bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A pack's place in time by its file name: "Save_" + date + "_" + time to the millisecond,
// then "_N" for the N-th pack of one millisecond. Other names come before every such one.
std::pair<std::string, int> PackStamp(const std::string& shortPackName) {
    // Without a folder in the name, find_last_of gives npos, and npos + 1 is 0: the whole name is
    // kept.
    std::string name = shortPackName.substr(shortPackName.find_last_of("\\/") + 1);
    if (name.size() > 4 && SaveUpper(name.substr(name.size() - 4)) == ".DAT") name.resize(name.size() - 4);
    // 5 for "Save_", 8 for the date, 1 for the underscore and 9 for the time: 23.
    constexpr size_t kStamp = 23;  // Save_yyyymmdd_hhmmsszzz
    if (name.size() < kStamp || name.compare(0, 5, "Save_") != 0) return {std::string(), 0};
    int n = 1;
    // The first pack of a millisecond has no suffix and counts as 1;
    // "Save_yyyymmdd_hhmmsszzz_2.dat" gives 2. As a number, 10 comes after 9, where a comparison
    // of texts would put it before. A suffix that is no number reads as 0 and is raised to 1.
    if (name.size() > kStamp + 1 && name[kStamp] == '_') n = std::max(1, std::atoi(name.c_str() + kStamp + 1));
    return {name.substr(0, kStamp), n};
}

// Of two saves of one name, whether `a` is the newer: the later date and time, then the later
// pack.
bool IsNewerSave(const TSavedGameAllInfo* a, const TSavedGameAllInfo* b) {
    // A negative result means that `a` sorts first, so is newer. When the pack stamps are equal
    // too, as for two plain saves, which share one marker, neither is newer and AddEntry keeps the
    // entry it already has.
    const int byTime = CompareSavesNewestFirst(a->SavedGameMetaData, b->SavedGameMetaData);
    if (byTime != 0) return byTime < 0;
    return PackStamp(a->ShortDataPackerSAVEFile) > PackStamp(b->ShortDataPackerSAVEFile);
}

// Takes files and folders alike. A failure goes into the log and is never thrown, so one locked
// leftover does not stop the clean-up of the rest.
void RemoveQuietly(const std::string& path, const std::string& why) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    SendDebugMessage("Saved games : " + why + " " + path + (ec ? " not removed: " + ec.message() : " removed"));
}
}  // namespace

// The first manager made stays the session's; a later one does not take its place. Leftovers of
// interrupted saves go now, before anything is indexed, but the index itself stays empty until a
// rebuild, a refresh or a save.
void TSauvegardeManager_Vargant::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!SessionContext().SaveManager) SessionContext().SaveManager = this;
    SaveWriter();
    RemoveStagingLeftovers();
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !db->FindObject(kSaveMenuIndexName))
        db->AddObject(kSaveMenuIndexName, this);
}

// The database forgets the object first, so the menus can no longer reach it while its sources and
// entries are freed. The session's pointer is cleared only when it points here, so releasing a
// second manager leaves the first in place.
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

// The one place that decides when two names are the same. Storing and looking up must both go
// through it, or an entry would be filed under a key that no search finds.
std::string TSauvegardeManager_Vargant::KeyOf(const std::string& name) { return SaveUpper(name); }

// Frees the entries, so pointers got earlier from FindSave dangle after this, and therefore after
// every rebuild.
void TSauvegardeManager_Vargant::ClearIndex() {
    for (auto& [key, entry] : FIndex) XalFree(entry);
    FIndex.clear();
    FDamagedPacks.clear();
}

TSavedGameAllInfo* TSauvegardeManager_Vargant::AddEntry(TSavedGameAllInfo* entry) {
    // The lookup inserts a nil slot for a new name, and the reference lets the lines below fill or
    // swap it in place. The entry must already have its metadata.
    TSavedGameAllInfo*& slot = FIndex[KeyOf(entry->SavedGameMetaData->SavedGameName)];
    if (!slot) {
        slot = entry;
        return nullptr;
    }
    if (!IsNewerSave(entry, slot)) return entry;
    // After the swap the slot holds the newer save and `entry` the one it beat, which goes back to
    // the caller to free.
    std::swap(slot, entry);
    return entry;
}

TSavedGameAllInfo* TSauvegardeManager_Vargant::FindSave(const std::string& name) const {
    const auto it = FIndex.find(KeyOf(name));
    return it == FIndex.end() ? nullptr : it->second;
}

TSavedGameMetadata* TSauvegardeManager_Vargant::GetMetadata(const std::string& name) const {
    TSavedGameAllInfo* e = FindSave(name);
    return e ? e->SavedGameMetaData : nullptr;
}

// The map gives its keys in alphabetical order and the sort is stable, so saves of the same date
// and time appended here stay in the order of their names.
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

// Turns a metadata text into an object that belongs to the caller, or nil. Damaged text, an object
// of another kind, an empty name and an unusable map are each logged with `where`; a missing
// loader gives nil without a message.
TSavedGameMetadata* TSauvegardeManager_Vargant::ReadMetadata(const std::string& text, const std::string& where) const {
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) return nullptr;
    TSuperXalObject* o = nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    try {
        TQDLLoadInstance* instance = loader->LoadText(text);
        o = instance->GetFirstObject();
        // What else the text made and nothing took (a second object, a nested one its property
        // refused) would outlive the load: metadata refers to no other object, so it goes.
        std::set<TSuperXalObject*> others(instance->LoadedObjects.begin(), instance->LoadedObjects.end());
        // A set, because one object can stand in both lists and would otherwise be freed twice.
        // Both lists are copied before the instance that holds them is freed.
        others.insert(instance->TopLevelObjects.begin(), instance->TopLevelObjects.end());
        XalFree(instance);
        for (TSuperXalObject* x : others)
            if (x && x != o && !(db && db->IsRegistered(x))) XalFree(x);
    } catch (const std::exception& e) {
        SendDebugMessage("Saved game " + where + " skipped: damaged metadata (" + e.what() + ")");
        return nullptr;
    }
    // The index owns what it read: no name of a save stays in the database.
    if (o && db && db->IsRegistered(o)) db->ForgetObject(o);
    // The cast of nil is nil, so a text without any object and one with an object of another kind
    // take the same way out; only the second leaves something to free.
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

// The old entries must go first, or AddEntry would weigh each save against its own earlier reading
// and hand the new one back as the loser, whose files are then deleted.
void TSauvegardeManager_Vargant::RebuildIndex() {
    ClearIndex();
    if (SaveWriter()->UsesDataPack()) IndexSavePacks();
    else IndexPlainSaves();
}

void TSauvegardeManager_Vargant::IndexSavePacks() {
    const std::string folder = TVargantsSauvegarde::GetSaveFolder();
    if (!platform::FolderExists(folder)) return;
    std::vector<std::string> packs;
    // The paths are gathered before any pack is read, because the loop below may delete packs and
    // must not change the folder while it is being walked.
    platform::WalkFiles(folder, "*.dat", true, [&](const std::string& path) { packs.push_back(path); });
    for (const std::string& p : packs) {
        // A pack that cannot be read is passed over but stays on disk.
        TSavedGameAllInfo* e = ReadSavePack(p);
        if (!e) continue;
        // A save that a newer one of its name replaced: a save killed before it removed it.
        if (TSavedGameAllInfo* older = AddEntry(e)) {
            // `older` is whichever save lost, which may be the pack just read: the order in which
            // the folder is walked does not decide which one survives.
            SendDebugMessage("Saved game \"" + older->SavedGameMetaData->SavedGameName + "\" of " +
                             older->ShortDataPackerSAVEFile + " replaced by a newer save of that name: removed");
            DeleteSaveFiles(older);
            XalFree(older);
        }
    }
}

// Opens the pack, finds the metadata files below the save subfolder and builds an entry from the
// first usable one. Nothing is added to the index, so DeleteOtherSavesNamed can use it just to
// learn a pack's name.
TSavedGameAllInfo* TSauvegardeManager_Vargant::ReadSavePack(const std::string& packPath) const {
    const std::string program = TVargantsSauvegarde::GetProgramFolder();
    // Packs live below the save folder; their place is kept relative to the program folder.
    if (packPath.compare(0, program.size(), program) != 0) return nullptr;
    // Declared outside the try so that the pack is freed at the end, whether reading succeeded or
    // threw.
    TDataBigFile* pack = nullptr;
    TSavedGameAllInfo* e = nullptr;
    try {
        pack = TDataBigFile::CreateOnFile(packPath);
        TNewStringList* files = XalNew<TNewStringList>();
        pack->GetFatComponent()->FindFilesIn(files, TVargantsSauvegarde::GetQDLSaveSubFolder(),
                                             TVargantsSauvegarde::GetMetaDataFileName());
        TSavedGameMetadata* m = nullptr;
        try {
            for (int i = 0; i < files->GetCount() && !m; ++i) {
                TXalMemoryStream* s = pack->ReadEntry(files->GetString(i));
                const std::string text = StreamText(s);
                XalFree(s);
                m = ReadMetadata(text, packPath);
            }
        } catch (...) {
            // The list is freed here because the outer handler, which logs the failure, cannot see
            // it.
            XalFree(files);
            throw;
        }
        XalFree(files);
        if (m) {
            e = XalNew<TSavedGameAllInfo>();
            e->SavedGameMetaData = m;
            // The program folder is cut off and the rest kept with backslashes, as
            // "Save\name.dat". DeleteSaveFiles and CheckSave turn it back to slashes and accept it
            // only when it starts with "Save/".
            e->ShortDataPackerSAVEFile = platform::ToSlashes(packPath.substr(program.size()));
            std::replace(e->ShortDataPackerSAVEFile.begin(), e->ShortDataPackerSAVEFile.end(), '/', '\\');
            e->ShortDirectoryName = SaveFolderOfMap(m->NomCarteDev);
        }
    } catch (const std::exception& ex) {
        SendDebugMessage("Saved game " + packPath + " skipped: " + ex.what());
        // Only packs that threw are listed here; one whose metadata was refused is just logged.
        // Calls from DeleteOtherSavesNamed add to the list too, but SaveGame rebuilds right after,
        // which clears it and fills it once.
        FDamagedPacks.push_back(packPath + " (" + ex.what() + ")");
    }
    if (pack) XalFree(pack);
    return e;
}

// Unlike IndexSavePacks, this frees the losing entry but leaves its pack on disk.
void TSauvegardeManager_Vargant::IndexSavePack(const std::string& packPath) {
    if (TSavedGameAllInfo* e = ReadSavePack(packPath))
        if (TSavedGameAllInfo* older = AddEntry(e)) XalFree(older);
}

void TSauvegardeManager_Vargant::IndexPlainSaves() {
    const std::string folder = TVargantsSauvegarde::GetQDLSaveFolder();
    if (!platform::FolderExists(folder)) return;
    // One folder a map: its metadata, directly inside it.
    for (const platform::TFolderEntry& f : platform::ListFolder(folder)) {
        // Links are passed over, as what they hold lies elsewhere and is not a save of this
        // folder.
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
        if (TSavedGameAllInfo* older = AddEntry(e)) {
            SendDebugMessage("Saved game \"" + older->SavedGameMetaData->SavedGameName + "\" of the map " +
                             older->SavedGameMetaData->NomCarteDev + " replaced by a newer save of that name: removed");
            // Plain saves are deleted by NomCarteDev, which is why it was set to the folder's real
            // name above: otherwise metadata naming another map would have that map's folder
            // deleted.
            DeleteSaveFiles(older);
            XalFree(older);
        }
    }
}

void TSauvegardeManager_Vargant::RefreshSaveList() {
    if (!FMounted) {
        RebuildIndex();
        return;
    }
    // The rebuild may delete replaced packs, so the sources open on them are closed first.
    // Mounting again also takes in packs that are new since the last time.
    UnmountAllSaves();
    RebuildIndex();
    MountAllSaves();
}

// Touches the disk only; the entry and its place in the index are left to the caller, who must
// free the entry after this call, not before.
void TSauvegardeManager_Vargant::DeleteSaveFiles(const TSavedGameAllInfo* e) {
    if (!e->IsPlainSave()) {
        // Only a pack of the save folder, named by the index itself.
        const std::string rel = platform::ToSlashes(e->ShortDataPackerSAVEFile);
        std::string path;
        // The first 5 characters are "Save/", so "Save/name.dat" is joined to the save folder as
        // "name.dat".
        if (rel.compare(0, 5, "Save/") == 0 && platform::JoinBelowRoot(TVargantsSauvegarde::GetSaveFolder(), rel.substr(5), path)) {
            // Windows refuses to delete a read-only file, so the mark is taken off first.
            if (platform::IsReadOnly(path)) platform::SetReadOnly(path, false);
            platform::DeleteFileAt(path);
        }
    } else if (const std::string map = e->SavedGameMetaData->NomCarteDev; platform::IsPlainComponent(map)) {
        std::error_code ec;
        std::filesystem::remove_all(TVargantsSauvegarde::GetQDLSaveFolder() + "/" + map, ec);
    }
}

void TSauvegardeManager_Vargant::DeleteSave(const std::string& name) {
    const auto it = FIndex.find(KeyOf(name));
    if (it == FIndex.end()) return;
    // The pointer is taken out before the erase, which makes the iterator invalid.
    TSavedGameAllInfo* e = it->second;
    DeleteSaveFiles(e);
    FIndex.erase(it);
    XalFree(e);
}

// Looks at the disk rather than the index, since another process may have saved under this name
// since the last rebuild. A non-empty keepPack selects pack mode; otherwise keepMap names the
// folder to spare.
void TSauvegardeManager_Vargant::DeleteOtherSavesNamed(const std::string& name, const std::string& keepPack,
                                                       const std::string& keepMap) const {
    const std::string key = KeyOf(name);
    const std::string packs = TVargantsSauvegarde::GetSaveFolder();
    // Only the saves of the mode being written: the other mode's are not listed, nor replaced.
    if (!keepPack.empty()) {
        if (!platform::FolderExists(packs)) return;
        std::vector<std::string> found;
        platform::WalkFiles(packs, "*.dat", true, [&](const std::string& path) { found.push_back(path); });
        for (const std::string& p : found) {
            // Compared as text: keepPack must be spelled as the walk spells it, the save folder, a
            // slash and the name, or the save just written would be taken for another one.
            if (p == keepPack) continue;
            if (TSavedGameAllInfo* e = ReadSavePack(p)) {
                if (KeyOf(e->SavedGameMetaData->SavedGameName) == key) DeleteSaveFiles(e);
                XalFree(e);
            }
        }
        return;
    }
    const std::string plain = TVargantsSauvegarde::GetQDLSaveFolder();
    if (!platform::FolderExists(plain)) return;
    for (const platform::TFolderEntry& f : platform::ListFolder(plain)) {
        if (!f.IsFolder || f.IsLink || !platform::IsPlainComponent(f.Name) || SaveUpper(f.Name) == SaveUpper(keepMap))
            continue;
        std::string text, why;
        const std::string file = plain + "/" + f.Name + "/" + TVargantsSauvegarde::GetMetaDataFileName();
        if (!platform::FileExists(file) || !platform::ReadRegularFile(file, 1 << 20, text, why)) continue;
        if (TSavedGameMetadata* m = ReadMetadata(text, file)) {
            // The name comes from the metadata, but the folder removed is the one it was read
            // from, whatever map the metadata names.
            if (KeyOf(m->SavedGameName) == key) {
                std::error_code ec;
                std::filesystem::remove_all(plain + "/" + f.Name, ec);
            }
            XalFree(m);
        }
    }
}

// One lock for both layouts: it lies in the pack folder even when saves are plain folders.
std::string TSauvegardeManager_Vargant::SaveLockPath() { return TVargantsSauvegarde::GetSaveFolder() + "/.lock"; }

void TSauvegardeManager_Vargant::RemoveStagingLeftovers() {
    // With neither folder there is nothing to clean, and no lock file needs to be made.
    if (!platform::FolderExists(TVargantsSauvegarde::GetSaveFolder()) &&
        !platform::FolderExists(TVargantsSauvegarde::GetQDLSaveFolder()))
        return;
    platform::TFileLock lock(SaveLockPath());
    RemoveStagingLeftoversLocked();
}

// The caller must hold the lock: the files of a save still being written by another process look
// just like leftovers and would be removed.
void TSauvegardeManager_Vargant::RemoveStagingLeftoversLocked() {
    // Pack mode: "<pack>.writing" (the save's files), "<pack>.part" and "<pack>.part.new" (the
    // pack before its renames).
    const std::string packs = TVargantsSauvegarde::GetSaveFolder();
    for (const platform::TFolderEntry& f : platform::ListFolder(packs)) {
        if (EndsWith(f.Name, ".dat.writing") || EndsWith(f.Name, ".dat.part") || EndsWith(f.Name, ".dat.part.new"))
            RemoveQuietly(packs + "/" + f.Name, "what an interrupted save left,");
    }
    // Plain mode: ".<map>.writing", and ".<map>.old", the folder the new one replaces, put back
    // when the new one never took its place.
    const std::string plain = TVargantsSauvegarde::GetQDLSaveFolder();
    for (const platform::TFolderEntry& f : platform::ListFolder(plain)) {
        if (f.Name.size() < 2 || f.Name[0] != '.') continue;
        if (EndsWith(f.Name, ".writing")) {
            RemoveQuietly(plain + "/" + f.Name, "what an interrupted save left,");
        } else if (EndsWith(f.Name, ".old")) {
            // The leading dot and ".old" make 5 characters: ".Alpha.old" has 10, so 5 are taken
            // from position 1, giving "Alpha".
            const std::string map = f.Name.substr(1, f.Name.size() - 5);
            std::error_code ec;
            // If the map's folder exists, the new save reached its place and the old one is no
            // longer needed. If not, the save stopped between the two renames and the old folder
            // is the only whole copy.
            if (platform::IsPlainComponent(map) && !std::filesystem::exists(plain + "/" + map, ec)) {
                std::filesystem::rename(plain + "/" + f.Name, plain + "/" + map, ec);
                SendDebugMessage("Saved games : the save of the map " + map + " put back from " + f.Name +
                                 (ec ? " failed: " + ec.message() : ""));
            } else {
                RemoveQuietly(plain + "/" + f.Name, "the save an interrupted save replaced,");
            }
        }
    }
    platform::ClearFolderCache();
}

// Works from the index, so a save not yet indexed counts as unknown. A plain save has no pack to
// check and gives an empty answer without being read.
std::string TSauvegardeManager_Vargant::CheckSave(const std::string& name) const {
    const TSavedGameAllInfo* e = FindSave(name);
    if (!e) return "no save of that name";
    if (e->IsPlainSave()) return {};
    const std::string rel = platform::ToSlashes(e->ShortDataPackerSAVEFile);
    std::string path;
    if (rel.compare(0, 5, "Save/") != 0 ||
        !platform::JoinBelowRoot(TVargantsSauvegarde::GetSaveFolder(), rel.substr(5), path))
        return "its pack " + e->ShortDataPackerSAVEFile + " is not in the save folder";
    TDataBigFile* pack = nullptr;
    std::string damaged;
    try {
        pack = TDataBigFile::CreateOnFile(path);
        // Every entry, whichever the save holds: each is checked against its checksum.
        const TNewList* entries = pack->GetFatComponent()->GetFileInfoList();
        for (int i = 0; entries && i < entries->GetCount(); ++i) {
            const auto* info = static_cast<const TFileInfo*>(entries->GetItem(i));
            // The content is freed at once: only whether the reading throws matters, and the first
            // entry that does ends the check.
            XalFree(pack->ReadEntry(info->FileName));
        }
    } catch (const std::exception& ex) {
        // The player is told which file: the save's name alone does not find it.
        damaged = "the file " + path + ": " + ex.what();
    }
    if (pack) XalFree(pack);
    return damaged;
}

// Writes the new save completely before any other save of the name is touched, then reads the
// index anew from disk. The map comes from the game's MapToSave hook; without that hook it is
// empty and the save is refused.
bool TSauvegardeManager_Vargant::SaveGame(const std::string& name, const TTarga* screenShot) {
    const auto& mapOf = SessionImports().MapToSave;
    const std::string map = mapOf ? mapOf() : std::string();
    if (name.empty() || !platform::IsPlainComponent(map)) {
        SendDebugMessage("Saved game \"" + name + "\" refused: no name, or no map being played (\"" + map + "\")");
        return false;
    }
    TVargantsSauvegarde* writer = SaveWriter();
    // Needed in plain mode too, as the lock file lies in this folder.
    platform::CreateFolders(TVargantsSauvegarde::GetSaveFolder());
    // One save at a time, whichever process makes it: what one finds in the folders is whole.
    platform::TFileLock lock(SaveLockPath());
    const std::string folder = SaveFolderOfMap(map);
    auto* metadata = XalNew<TSavedGameMetadata>();
    metadata->FillFromGame(name, map, platform::Clock().LocalNow(), VersionInfo());
    if (const auto& clock = SessionImports().MatchClockToSave) {
        int32_t turn = -1;
        double seconds = 0;
        // When the hook declines or gives a negative turn, the metadata keeps its default clock
        // and random values; they are filled together or not at all.
        if (clock(turn, seconds) && turn >= 0) {
            metadata->MatchTurn = turn;
            metadata->MatchSeconds = seconds;
            metadata->RandomState = XalRandomGenerator().GetSeed();
            metadata->VisualRandomState = XalVisualRandomGenerator().GetSeed();
            if (const TTaskControler* c = TaskControler()) {
                metadata->ClockTurnNumber = c->GetNoTour();
                metadata->ClockGameTime = c->GetGameTime();
                metadata->ClockNonPausableTime = c->GetNonPausableTime();
            }
        }
    }
    bool ok = false;
    if (writer->UsesDataPack()) {
        const std::string made = TVargantsSauvegarde::MakeSaveFileName();
        // A taken name gets "_2", then "_3" and so on before ".dat", the suffix that PackStamp
        // reads to order packs of one millisecond.
        std::string pack = made;
        // Two saves in one millisecond keep their own packs.
        for (int n = 2; platform::FileExists(TVargantsSauvegarde::GetSaveFolder() + "/" + pack); ++n)
            pack = made.substr(0, made.find('.')) + "_" + std::to_string(n) + ".dat";
        ok = writer->WriteSave(folder, pack, screenShot, metadata);
        // The other saves of that name go only now that the new one is whole.
        if (ok) DeleteOtherSavesNamed(name, TVargantsSauvegarde::GetSaveFolder() + "/" + pack, {});
    } else {
        // Written beside, then renamed over the map's folder.
        const std::string base = TVargantsSauvegarde::GetQDLSaveFolder();
        // Staging and the old folder lie beside the target, so each swap is a rename within one
        // folder. Their leading dot and their endings are what RemoveStagingLeftoversLocked looks
        // for, so the two must change together.
        const std::string staging = base + "/." + map + ".writing/";
        const std::string target = base + "/" + map;
        const std::string old = base + "/." + map + ".old";
        std::error_code ec;
        // Files left in staging by an earlier attempt would otherwise be moved into place with the
        // new save.
        std::filesystem::remove_all(staging, ec);
        ok = writer->WriteSave(folder, "", screenShot, metadata, staging);
        if (ok) {
            platform::KillAtPointIfAsked("save-staged");
            // A leftover ".old" folder would stand in the way of the rename on the next line.
            std::filesystem::remove_all(old, ec);
            if (std::filesystem::exists(target, ec)) std::filesystem::rename(target, old, ec);
            std::filesystem::create_directories(base, ec);
            // A process ended here leaves ".<map>.old" and ".<map>.writing" but no map folder; the
            // next clean-up puts the old one back.
            platform::KillAtPointIfAsked("save-moved-aside");
            std::filesystem::rename(staging + platform::ToSlashes(folder), target, ec);
            // Each filesystem call resets the code, so this tests the last rename alone. That is
            // enough: had the old folder not moved aside, it would still hold the target's place
            // and this rename would fail as well.
            if (ec) {
                SendDebugMessage("Saved game \"" + name + "\" not written: " + ec.message());
                std::error_code ec2;
                if (std::filesystem::exists(old, ec2)) std::filesystem::rename(old, target, ec2);
                ok = false;
            }
            std::filesystem::remove_all(old, ec);
        }
        std::filesystem::remove_all(staging, ec);
        if (ok) DeleteOtherSavesNamed(name, {}, map);
        platform::ClearFolderCache();
    }
    // Done after a failure as well, and still under the lock, so no other save can change the
    // folders while they are read.
    RebuildIndex();
    // The metadata served only the writing; the index has read its own from disk.
    XalFree(metadata);
    if (ok) SendDebugMessage("Saved game \"" + name + "\" written for map " + map);
    return ok;
}

void TSauvegardeManager_Vargant::MountAllSaves() {
    // Set even when nothing can be mounted yet, so that a later RefreshSaveList tries again.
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
            // Noted only once it has been added, so UnmountAllSaves removes just what was really
            // mounted.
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

// An empty name opens the program folder on the real disk, where plain saves are found by their
// data paths. The source is the caller's and is not noted in FMountedPacks, so UnmountAllSaves
// leaves it alone and it must go back through UnmountSave.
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
    // Removed before it is freed, or the shared list of sources would keep a pointer to a dead
    // object. When that list is already gone, the source is still freed.
    if (TNewMultiDat* sources = TNewMultiDat::GlobalIfAny()) sources->RemoveSource(source);
    XalFree(source);
}
