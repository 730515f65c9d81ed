#pragma once
// Writes one saved game: the metadata, the effect maps and the map objects as records, below
// the save's folder; in the normal mode the folder is then packed into one data pack, which
// replaces nothing until it is complete. Saves live in the user's data folder, never in the
// game's data.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TSavedGameMetadata;
class TTarga;

class TVargantsSauvegarde : public TSuperXalObject {
    XAL_CLASS(TVargantsSauvegarde, TSuperXalObject)
public:
    // Becomes the session's writer while none is.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TVargantsSauvegarde* Global();

    // One data pack a save unless "-SauvegardeQDL" asks for plain folders (tests may force it).
    bool UsesDataPack() const;
    void ForceMode(int usesDataPack) { FForcedMode = usesDataPack; }

    // Writes the save of folder D ("SaveQDL\NoCVS\" + map) into `packName` (pack mode) or
    // below `targetRoot` (plain mode: a folder whose "SaveQDL\NoCVS" holds D). Every switch it
    // turns (automatic naming, the kill-and-free behaviour, the saver's flag) is turned back
    // whatever happens, and a pack left unfinished is deleted. False, with the reason in
    // LastError(), when anything could not be written.
    bool WriteSave(const std::string& folder, const std::string& packName, const TTarga* screenShot,
                   TSavedGameMetadata* metadata, const std::string& targetRoot = {});
    const std::string& LastError() const { return FLastError; }

    // "Save_" + yyyymmdd + "_" + hhmmsszzz + ".dat", from the local clock.
    static std::string MakeSaveFileName();
    // The user's data folder (with its trailing "/"): what the program would keep beside itself.
    static std::string GetProgramFolder();
    // GetProgramFolder() + "Save": the packs.
    static std::string GetSaveFolder();
    static std::string GetQDLSaveSubFolder() { return "SaveQDL\\NoCVS"; }
    // GetProgramFolder() + "SaveQDL/NoCVS": the plain saves, one folder a map.
    static std::string GetQDLSaveFolder();
    static std::string GetMetaDataFileName() { return "SavedGameMetaData.qdl"; }

    // Every object of the list, last first: a killable one is killed, any other freed; the
    // list is emptied.
    static void DisposeSavedObjects(TNewList* list);

private:
    bool WriteSaveFiles(const std::string& root, const std::string& folder, const std::string& packName,
                        const TTarga* screenShot, TSavedGameMetadata* metadata);
    int FForcedMode = -1;
    std::string FLastError;
};
