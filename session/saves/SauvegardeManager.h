#pragma once
// The index of saved games: every save the user's data folder holds, by name (the letter case
// of a name does not matter, names are listed upper-cased), newest first for the menus. It
// saves the running game, deletes saves and lends a save's files to the loading of a match.
//
// A save comes from outside the data: its metadata decides nothing about paths. A save whose
// map is not a plain name (or not an installed map, when the game says which are) is left
// out of the index, and deleting a save only ever removes its own pack, or its own folder
// below the plain saves.
//
// One save a name: a new save removes every other save of its name once it is whole, and
// should a crash come between the two, the index keeps the newest and removes the others.
// Saves are written one at a time under a lock file in the save folder, and what a killed
// save left there (its folder of files, its pack half written) is removed when an index is
// made.

#include <map>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "ui/menus/SaveMenuIndex.h"

// The save menu's quick save, which the quick-load key loads.
inline constexpr const char* kQuickSaveName = "QUICKSAVE";

class TSavedGameAllInfo;
class TSavedGameMetadata;
class TSuperDataFatComponent;
class TTarga;

// Files itself in the database as the menus' index (kSaveMenuIndexName) while it lives.
class TSauvegardeManager_Vargant : public TSuperXalObject, public IISaveMenuIndex {
    XAL_CLASS(TSauvegardeManager_Vargant, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The session's index (nil until made).
    static TSauvegardeManager_Vargant* Global();
    // The index, made (with the writer) when there is none.
    static TSauvegardeManager_Vargant* GlobalOrCreate();

    void RefreshSaveList() override;
    std::vector<TSaveMenuEntry> ListSavesNewestFirst() const override;
    // Saves the running game under `name`; an indexed save of that name (any case) is replaced
    // only once the new one is written. False when nothing was saved.
    bool SaveGame(const std::string& name, const TTarga* screenShot) override;
    bool SaveExists(const std::string& name) const { return FindSave(name) != nullptr; }
    TSavedGameAllInfo* FindSave(const std::string& name) const;
    TSavedGameMetadata* GetMetadata(const std::string& name) const;
    struct TListedSave {
        std::string Name;  // upper-cased
        TSavedGameMetadata* Metadata = nullptr;  // the index's
    };
    // Appends every indexed save, then sorts the whole list newest first.
    void FillSortedList(std::vector<TListedSave>& list) const;
    int GetSaveCount() const { return int(FIndex.size()); }
    // Deletes the save's pack, or its folder in plain mode; nothing for an unknown name.
    void DeleteSave(const std::string& name) override;

    // Every pack of the save folder as a file source (screenshots of the load menu).
    void MountAllSaves() override;
    void UnmountAllSaves() override;
    bool IsMounted() const { return FMounted; }

    // The files of one save as a file source: the pack of that file name in the save folder,
    // else (empty name) the plain saves' root. Nil (and reported) when it cannot be opened.
    // UnmountSave removes and frees it.
    static TSuperDataFatComponent* MountSave(const std::string& packFileName);
    static void UnmountSave(TSuperDataFatComponent* source);

    void RebuildIndex();
    void IndexSavePacks();
    void IndexSavePack(const std::string& packPath);
    // Every metadata file below the plain saves' folder.
    void IndexPlainSaves();
    // Reads a metadata text; nil when it is damaged or names no usable map.
    TSavedGameMetadata* ReadMetadata(const std::string& text, const std::string& where) const;
    // The entry of the save a pack holds; nil (reported) when the pack or its metadata cannot
    // be read. The caller owns it.
    TSavedGameAllInfo* ReadSavePack(const std::string& packPath) const;
    // The packs of the save folder the last indexing could not read, each with why: a save
    // asked for and not found may be in one of them.
    const std::vector<std::string>& GetDamagedPacks() const { return FDamagedPacks; }

    // Empty when every file of the save reads whole (each entry of its pack against its
    // checksum); else what is damaged. A save is loaded whole or not at all.
    std::string CheckSave(const std::string& name) const;

    // What interrupted saves left in the save folders: the folders their files were written
    // in and the packs not yet renamed into place are removed; a plain save's folder moved
    // aside and not replaced comes back. Saves being written by another process are waited for.
    static void RemoveStagingLeftovers();
    // The lock file that saves and the clean-up take.
    static std::string SaveLockPath();

private:
    void ClearIndex();
    // Adds under the name, or replaces the entry of that name when this one is newer. The
    // entry that lost (this one or the replaced one) is handed back, the caller's; nil when
    // the name was new.
    [[nodiscard]] TSavedGameAllInfo* AddEntry(TSavedGameAllInfo* entry);
    // Removes the save's own pack, or its own folder below the plain saves.
    static void DeleteSaveFiles(const TSavedGameAllInfo* entry);
    // Every save of that name but the pack `keepPack` (pack mode: the other packs) or the map
    // folder `keepMap` (plain mode: the other folders) is deleted, whether the index knows it
    // or not.
    void DeleteOtherSavesNamed(const std::string& name, const std::string& keepPack, const std::string& keepMap) const;
    static void RemoveStagingLeftoversLocked();
    static std::string KeyOf(const std::string& name);

    std::map<std::string, TSavedGameAllInfo*> FIndex;  // owned entries
    mutable std::vector<std::string> FDamagedPacks;   // "path (why)"
    std::vector<TSuperDataFatComponent*> FMountedPacks;
    bool FMounted = false;
};
