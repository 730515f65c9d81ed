#pragma once
// Meshes by name. The dictionary answers a reference-counted container per source name and
// level; a container knows its mesh's box and emptiness from the side file, loads the asset on
// first use, and sits in one of the manager's four lists, which unloads meshes nobody displays
// while the mesh memory is over its budget, oldest transition first.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/tasks/TourInfoThingsToDo.h"
#include "foundation/containers/XalDico.h"
#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VideoManagors.h"

class IIXalXFileModifior;
class TNamerXalXFile;
class TNewXalXFile;
class TXalXFile_BoundingBox;

class TNewXalXFile_LodContainer : public TSuperXalObjectWithRefCounter, public IIXalRessourceEnumerable {
    XAL_CLASS(TNewXalXFile_LodContainer, TSuperXalObjectWithRefCounter)
public:
    TNewXalXFile_LodContainer() = default;
    // Keeps a clone of the parsed namer; the dictionary gives it its box info once registered.
    explicit TNewXalXFile_LodContainer(const TNamerXalXFile* namer);
    void ReleaseResources() override;
    // Moves the node between the lists on 1 → 2 and 2 → 1.
    void SetRefCount(int n) override;

    // The asset, loaded first when unloaded.
    TNewXalXFile* GetXFile();
    void AddDisplayRef();
    void ReleaseDisplayRef();
    // 1 while unloaded: never loads.
    int32_t GetFrameCount() const;
    bool GetEstVide() const;
    TD3DVector GetBoundingBoxMin() const;
    TD3DVector GetBoundingBoxMax() const;
    // Loads when needed, then reads the asset again from its cache file.
    void Reload();
    // Loads, then lists the asset's resources (its textures).
    void EnumerateRessources(TNewList* list) override;
    void Unload();

    bool IsUnloaded() const { return FUnloaded; }
    int32_t GetDisplayCount() const { return FDisplayCount; }
    TXalListNode* GetNode() const { return FNode; }
    const TNamerXalXFile* GetNamer() const { return FNamer; }
    TNewXalXFile* GetLoadedXFile() const { return FMesh; }
    // The list the node belongs in now.
    void PlaceNode();
    // Takes the box info read from the side file (the previous one is freed).
    void SetBoxInfo(TXalXFile_BoundingBox* box);

private:
    void Load();
    TNewXalXFile* FMesh = nullptr;       // one counted reference
    TXalListNode* FNode = nullptr;       // owned
    bool FUnloaded = true;
    int32_t FDisplayCount = 0;
    TXalXFile_BoundingBox* FBoxInfo = nullptr;  // owned
    TNamerXalXFile* FNamer = nullptr;           // owned
    std::string FKey;
};

class TNewXalXFile_LodContainer_Dico : public TSuperXalObject {
    XAL_CLASS(TNewXalXFile_LodContainer_Dico, TSuperXalObject)
public:
    static constexpr const char* kEmptyMesh = "Data\\XFiles3\\Util\\Rien";
    TNewXalXFile_LodContainer_Dico();
    void RegisterVarGlobal();
    void ReleaseResources() override;
    static TNewXalXFile_LodContainer_Dico* Global();  // made on first use

    // The containers, not counted for the caller (AddRef to keep one, ReleaseRef after).
    TNewXalXFile_LodContainer* GetContainer(const std::string& name);
    TNewXalXFile_LodContainer* GetContainerWithData(const std::string& name, IIXalXFileModifior* modifior);
    TNewXalXFile_LodContainer* GetContainerForLod(const std::string& name, int32_t lod, IIXalXFileModifior* modifior);
    TNewXalXFile_LodContainer* GetContainerForNamer(const TNamerXalXFile* namer);
    // Asks until a level file exists; Abort (and any answer without a user to ask) raises.
    TNewXalXFile_LodContainer* GetContainerChecked(const std::string& name, IIXalXFileModifior* modifior);
    bool HasLodFiles(const std::string& name);
    int32_t GetLodFileCount(const std::string& name);
    // A new list of every container (the caller frees the list only).
    TNewList* GetContainerList();
    TNewXalXFile_LodContainer* GetEmptyXFileContainer();
    // The level used when none is asked: the graphic configuration's LodASEMin.
    static int32_t CurrentLod();

    void Remove(const std::string& key);
    int32_t Count() const { return FDico->GetCount(); }
    TNewXalXFile_LodContainer* Find(const std::string& key);
    // Forgets the names already answered (a container is leaving).
    void ForgetHits() { FHits.clear(); }

private:
    TXalDico* FDico = nullptr;  // owned; keys refer to containers
    // The answers without a modifier by the name as asked and the level: a hit skips building
    // the dictionary's key (the name cleaned, the level spelt, the case folded), which costs
    // several times the look-up itself. Emptied whenever a container leaves.
    std::unordered_map<std::string, TNewXalXFile_LodContainer*> FHits;
    std::string FHitKey;
};

class TNewXalXFile_LodContainer_Managor : public TSuperXalObject, public IIOnTourInfo {
    XAL_CLASS(TNewXalXFile_LodContainer_Managor, TSuperXalObject)
public:
    TNewXalXFile_LodContainer_Managor();
    void RegisterVarGlobal();
    void ReleaseResources() override;
    // Made on first use, with its per-turn task when the turn layer exists.
    static TNewXalXFile_LodContainer_Managor* Global();
    // Starts the per-turn task (in the mode's layer, or the turn layer without a mode).
    void StartTask(TGameBigMode* mode);

    // The per-turn budget step.
    void OnTourInfo() override;
    // Releases every container only the dictionary holds.
    void FreeAllUnreferenced();
    // The budget: the graphic configuration's SizeCacheVertexAndIndex, else its default.
    static int64_t Budget();

    TXalListWithAdd* UnloadedList = nullptr;
    TXalListWithAdd* UnreferencedList = nullptr;
    TXalListWithAdd* ReferencedList = nullptr;
    TXalListWithAdd* DisplayedList = nullptr;

private:
    TTourInfoThingsToDo_IIOnTourInfo* FTask = nullptr;
    // The task goes with its layer when the turn-information module shuts down first.
    static void ForgetReleasedTask(TSuperXalObject* task);
};
