#pragma once
// The map-object saver (a snapshot of the world's units as records, written one file per type
// category) and the loader that rebuilds a folder of records into live objects.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TSaveKardunObject;

class TSaveKardun : public TSuperXalObject {
    XAL_CLASS(TSaveKardun, TSuperXalObject)
public:
    void ReleaseResources() override;

    // Units forget their records, every record goes, then a fresh snapshot.
    void Prepare();
    // One record per unit whose type has a saver and that has none yet.
    void SnapshotUnits();
    void SaveTo(const std::string& folder, TNewList* written);
    void SetSaving(bool on) { FSaving = on; }
    bool IsSaving() const { return FSaving; }
    TNewList* GetSnapshot() const { return FSnapshot; }
    // The map objects (decors and markers) of a fresh snapshot, as a joiner's game state carries
    // them: a marker's members come before it, and what a record refers to outside the list (a
    // marker's real objects and unit members, a floor carried by a unit: they travel as copies;
    // a camp without a name) is left out, so that every reference reaches a record of the list.
    std::vector<TSuperXalObject*> SnapshotMapObjects();

    virtual void SaveObjects(const std::string& folder, TNewList* written) { (void)folder, (void)written; }
    // Loads the files of the mask; with `rebuild`, rebuilds what they hold and appends the live
    // objects to `objects`. False when nothing could be loaded.
    virtual bool LoadObjects(const std::string& mask, bool rebuild, std::vector<TSuperXalObject*>* objects) {
        (void)mask, (void)rebuild, (void)objects;
        return false;
    }
    virtual void RestoreAll() {}
    virtual void RestoreList(const std::vector<TSuperXalObject*>& list) { (void)list; }

protected:
    bool FSaving = false;
    TNewList* FSnapshot = nullptr;  // owned list; the records are the namespace's
};

class TSaveKardun_Kardun : public TSaveKardun {
    XAL_CLASS(TSaveKardun_Kardun, TSaveKardun)
public:
    void SaveObjects(const std::string& folder, TNewList* written) override;
    bool LoadObjects(const std::string& mask, bool rebuild, std::vector<TSuperXalObject*>* objects) override;
    void RestoreAll() override;
    // Every record is rebuilt first, then each links its references: a marker's members and a
    // floor's carrier may come later in the list. Objects that are not records are ignored.
    void RestoreList(const std::vector<TSuperXalObject*>& list) override;

    // The file a record goes to: its type's category, else "Objets3D".
    static std::string GroupOf(TSuperXalObject* record);
};

// Rebuilds the map objects of a host's game state on a joiner (`localPlayerID`). A record's
// identifier decides whether its object is another machine's (a copy kept by that machine's
// messages); a record whose identifier already names a live unit here (it came as a copy) builds
// nothing more and links that unit. Markers are hidden. The objects built forget the records,
// which stay the caller's; the objects are answered, each also named in the developer messages.
std::vector<TSuperXalObject*> RestoreGameStateRecords(const std::vector<TSuperXalObject*>& records, bool isHost,
                                                      int64_t localPlayerID);

// The program's saver (nil before the unit-base start-up made it).
TSaveKardun* GetSaveKardun();
// The units the records rebuilt go to the head of the world's unit list, in the order their
// records were saved in (records that did not say keep their places).
void PutUnitsInSavedOrder(const std::vector<TSaveKardunObject*>& records);
void CreateSaveKardun();
void FreeSaveKardun();

class TLoadObjets3D : public TSuperXalObject {
    XAL_CLASS(TLoadObjets3D, TSuperXalObject)
public:
    // Loads and rebuilds every record file of the folder (with sub-folders); the live objects
    // are appended to `objects`. A folder the data lacks gets a warning box.
    void LoadDirectory(const std::string& folder, std::vector<TSuperXalObject*>* objects);
    // One information object per decor record of the list.
    static TNewList* CollectObjet3DInfos(const std::vector<TSuperXalObject*>& records);
    // With the unloading flag raised, every unit not yet dying is killed.
    static void KillAllUnits();
    // Units made from markers go and their markers show again; the rest stays.
    static void DisappearAll();
    bool IsLoaded() const { return FLoaded; }

private:
    bool FLoaded = false;
};

// The loader of the map being played, made on first use; FreeLoadObjets3D releases it.
TLoadObjets3D* GetLoadObjets3D();
void FreeLoadObjets3D();
// Loads a folder of map objects through the loader and appends the live objects rebuilt (the
// program puts it in the units' import LoadObjets3DFolder).
void LoadMapObjectsFolder(const std::string& folder, std::vector<TSuperXalObject*>& objects);
