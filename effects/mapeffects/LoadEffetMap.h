#pragma once
// A map's own scripts: the QDL files of its "EffetMap" folder, loaded into the "EffetMap"
// namespace. Effects named ".../Main" start with the map, each on a marker of its own that is
// registered as the effect's name followed by "/_UnitBaliseEffetMain", and run for the whole
// match. The loader also keeps the brains of fire-and-forget effects started by map scripts,
// and restores running orders written beside a script file ("<file>_Running.qdl").

#include <memory>
#include <string>
#include <vector>

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

class TNewList;
class TKillableList;
class TOrderCerveauSimultane;
class TEffetDescriptor;
class TUnitID;
class TunitBalise;

// What low-level code (the fire-and-forget order) reaches through the effects context.
class TSuperLoadEffetMap : public TSuperXalObject {
    XAL_CLASS(TSuperLoadEffetMap, TSuperXalObject)
public:
    // Becomes the context's loader, and its hook for map effects launched and forgotten.
    void AfterConstruction() override;
    // Leaves the context when it is still the context's loader.
    void ReleaseResources() override;
    virtual void RegisterRunning(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) {
        (void)brain, (void)descriptor;
    }
};

class TLoadEffetMap : public TSuperLoadEffetMap {
    XAL_CLASS(TLoadEffetMap, TSuperLoadEffetMap)
public:
    static constexpr const char* kNamespace = "EffetMap";
    static constexpr const char* kMarkerSuffix = "/_UnitBaliseEffetMain";

    void AfterConstruction() override;
    void ReleaseResources() override;

    // Folder empty: the current map's folder followed by "EffetMap\*.QDL"; else the folder
    // followed by "\*.qdl". Sub-name empty: the "EffetMap" namespace, else "EffetMap/" + it.
    void LoadFolder(const std::string& folder, const std::string& subName);
    // The variant files (pattern + "ZodiGen"), then the files themselves, then the running file.
    void LoadFile(const std::string& pattern, const std::string& ns);
    // "<folder>\<name without extension>_Running.qdl": when it holds anything, its objects
    // replace the running orders loaded before.
    void LoadRunning(const std::string& pattern);
    // Answers how many order trees it launched or relaunched.
    int ResumeRunning();

    void LaunchMains();
    // Mains launched as a network copy's (a joiner's): what they would create or kill is the
    // host's, which it sends; they still wait, watch and announce here.
    bool MainsAsCopies = false;
    void KillRunningMains();
    void UnloadAll();
    void UnloadNamespace(const std::string& ns);
    // A new list (the caller frees it) of the objects of "EffetMap" and its sub-namespaces
    // whose names end in "/Main".
    TNewList* ListMains();
    void RegisterRunning(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) override;
    // Removes the identifiers from the unit-identifier database, the units losing them; nil:
    // those this loader gave for a save, which it then forgets.
    void ForgetUnitIds(TNewList* ids);

    // A saved game's part: the namespace into `file`, then the running scripts into its
    // companion (RunningFileName): every running main's effect brain with its order tree, and
    // on the map's main brain the fire-and-forget map effects still running and the effects
    // that put the camera, the camps' nationalities and the selections back. The units
    // selected or grouped get identifiers for it, which ForgetUnitIds(nil) takes back once the
    // save is written. False when a file could not be written (the saver tells why). `written`
    // (nil: none) receives the objects the companion holds.
    bool SaveEffetMap(const std::string& file, TNewList* written);
    static constexpr const char* kSaveRestoreNamespace = "EffetMap/_Sauvegarde";

    static bool IsMainName(const std::string& name);
    static bool IsMainMarkerName(const std::string& name);
    static std::string RunningFileName(const std::string& pattern);

    // The map's folder (with its trailing separator), set by the map's start-up.
    std::string CurrentMapPath;

    TNewList* GetLoadedRunningOrders() const { return FRunningOrders; }
    // The fire-and-forget map effects still running (created on first use).
    TKillableList* GetRegisteredRunning() const { return FRegistered; }
    TNewList* GetGivenUnitIds() const { return FUnitIds; }

private:
    void LaunchMain(TEffetDescriptor* descriptor, const std::string& name);
    void FreeRunningOrders();
    // A new identifier for the unit when it has none (remembered for ForgetUnitIds); the
    // unit's identifier, or nil when the database gives none.
    TUnitID* SaveUnitId(TunitBalise* unit);

    TNewList* FRunningOrders = nullptr;   // owned with its items
    TNewList* FLoadedLists = nullptr;     // owned lists that refer to database objects
    // The unnamed objects the files made (a creation's place, a selector written inline): no
    // name frees them with the namespace, so they go here, each watched in case its owner's
    // release takes it first.
    struct TUnnamedPart {
        TSuperXalObject* Object;
        std::unique_ptr<TXalReleaseSpy> Spy;
    };
    std::vector<TUnnamedPart> FUnnamed;
    void TakeUnnamed(const std::vector<TSuperXalObject*>& loaded);
    void FreeUnnamed();
    TKillableList* FRegistered = nullptr;  // owned
    TNewList* FUnitIds = nullptr;         // owned with its items
};

// Forgets the listed unit identifiers (those a saved game gave for its selections).
class TEffetForgetUnitId_IFP : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetForgetUnitId_IFP, TEffetDescriptorAvecCibleParam)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TXalClassRef CibleParamOrderClass() const override;
    TNewList* ForgetUnitIdList = nullptr;  // owned with its items
};

class TOrderNewEffet_ForgetUnitId_IFP : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_ForgetUnitId_IFP, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};

void AppendMapEffectClasses(std::vector<TXalClassRef>& list);
