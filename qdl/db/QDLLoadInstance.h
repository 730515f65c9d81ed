#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/object/ReleaseSet.h"
#include "foundation/object/SuperXalObject.h"
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"

class TCorrector_With_QDLLoadInstance;
class TDependencyPacket;
class TMemQDLBase;
class TNewList;
class TNotationPointee_LoadQDLBin_Common;
class TQDLDesallocList_MemQDLObj;
class TXalDico;
class TXalExtraPropInfo;
class TXalPropInfo;

// The completion callback of a load: called once for every object the load built, after all
// of its load notifications.
using TQDLLoadCallback = std::function<void(TSuperXalObject*)>;

// The record that carries one loaded file through building, reference resolution and load
// notifications: the objects it built, those named and those at the top level, the correctors
// that set what could not be set while building, and which reference name filled which
// property (so that saving writes the name again).
class TQDLLoadInstance : public TSuperXalObject, public IIQDLReferenceRecords {
    XAL_CLASS(TQDLLoadInstance, TSuperXalObject)
public:
    TQDLLoadInstance() = default;
    explicit TQDLLoadInstance(const std::string& description) : Description(description) {}
    void AfterConstruction() override;
    void ReleaseResources() override;
    void AddLoadedObject(TSuperXalObject* o) { LoadedObjects.push_back(o); }
    // A loaded object that a list or map owns: it stays among the loaded objects (it gets its
    // load notifications), but its container releases it, never ReleaseLoadedText.
    void NoteOwnedByContainer(TSuperXalObject* o) { FOwnedByContainers.insert(o); }
    bool IsOwnedByContainer(TSuperXalObject* o) const { return FOwnedByContainers.count(o) != 0; }
    bool HasObjectsOwnedByContainers() const { return !FOwnedByContainers.empty(); }
    // For a list an extra property copies (it declares nothing of its items): the container
    // keeps the typed values made for it, the objects and lists in it are the load's again, as
    // anything a property only refers to.
    void TakeBackObjects(TSuperXalObject* container);
    // For a list or map a property refused, released with everything it owns: the objects made
    // for it (at any depth) leave the load's lists, which must never name a released object.
    void ForgetObjectsOf(TSuperXalObject* container);
    void AddNamedObject(TSuperXalObject* o) { NamedObjects.push_back(o); }
    void AddTopLevelObject(TSuperXalObject* o) { TopLevelObjects.push_back(o); }

    // ---- correctors (owned; run and released by ResolveReferences) ----
    void AddCorrector(TCorrector_With_QDLLoadInstance* c);
    // A property to set once the file is built, from a name not found yet.
    void AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                          TSuperXalObject* target, const std::string& objectName = {}, int32_t line = 0);
    // A list item named by a reference not found yet. `ownsItems`: the list owns its items, so
    // a value made for it stays in it.
    void AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name,
                          bool ownsItems = false);
    // A list item whose node built nothing yet (a prototype or template defined later): the
    // node is built again once the file is built.
    void AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                  TSuperXalObject* father, bool ownsItems = false);
    // A map value named by a reference not found yet.
    void AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name,
                          bool ownsItems = false);
    // A fix-up of the binary reader (owned; run after the correctors).
    void AddBinaryFixUp(TNotationPointee_LoadQDLBin_Common* f);
    int GetCorrectorCount() const { return int(FCorrectors.size()); }
    // The nodes of the advanced correctors queued since the last call, still on a parse list.
    std::vector<TMemQDLBase*> TakeNodesToAdopt();
    // The instance's own list of parse nodes it keeps until it is released (made on first use).
    TQDLDesallocList_MemQDLObj* GetAdoptedNodes();

    // ---- the phases ----
    // Runs the correctors in queue order (a failed one marks the instance failed), releases
    // them, then runs the binary fix-ups. What is not found is reported in an error box.
    void ResolveReferences();
    void RunBinaryFixUps();
    // The same resolution without boxes: answers the names that stay unresolved.
    std::vector<std::string> ResolveCorrectors();
    // XalLoaded on every loaded object, then the second load hook, then the callback for each.
    void SendLoadNotifications(const TQDLLoadCallback& callback = {});
    bool HasFailed() const { return Failed != 0; }

    // ---- results ----
    TSuperXalObject* GetFirstObject() const { return TopLevelObjects.empty() ? nullptr : TopLevelObjects.front(); }
    // The top-level objects, now the caller's; the instance keeps none.
    std::vector<TSuperXalObject*> TakeObjectList();
    void AppendLoadedObjects(std::vector<TSuperXalObject*>& out) const;
    void AppendLoadedObjects(TNewList* out) const;

    // ---- reference records ----
    // `prop` nil: the reference filled the extra property `extra`.
    void RecordPropertyReference(TSuperXalObject* o, const std::string& name, const TXalExtraPropInfo* extra,
                                 const TXalPropInfo* prop);
    void RecordListReference(TNewList* list, const std::string& name, int position);
    void RecordDicoReference(TXalDico* dico, const std::string& name, const std::string& key);
    bool FindPropertyReference(const TSuperXalObject* o, const TXalPropInfo* prop, std::string& name) override;
    bool FindExtraPropertyReference(const TSuperXalObject* o, const TXalExtraPropInfo* extra, std::string& name) override;
    bool FindListReference(const TNewList* list, int position, std::string& name);
    bool FindDicoReference(const TXalDico* dico, const std::string& key, std::string& name);
    // The text writer's view of the records: the same look-ups on a list or map object.
    bool FindListReference(const TSuperXalObject* list, int position, std::string& name) override;
    bool FindDicoReference(const TSuperXalObject* dico, const std::string& key, std::string& name) override;
    // A dotted name that filled a property, a list position or a map value while the file was
    // built: recorded, and the object it reaches registered under it. Plain names are left alone.
    void NoteDottedProperty(TSuperXalObject* o, const std::string& propName, const std::string& name);
    void NoteDottedListItem(TNewList* list, int position, const std::string& name);
    void NoteDottedDicoValue(TXalDico* dico, const std::string& key, const std::string& name);

    // What the file was built from (made on first use; owned).
    TDependencyPacket* GetDependencyPacket();
    // Takes a packet made before the instance (the parse's); the previous one is released.
    void SetDependencyPacket(TDependencyPacket* packet);
    // Records the database entry of a registered object that the file's objects used.
    void AddDatabaseDependency(TSuperXalObject* registered);
    // The same for what a name resolved to; a member value records the object holding it.
    void AddNameDependency(const std::string& name, TSuperXalObject* found, bool memberValue);

    std::string Description;
    std::string FileName;
    uint8_t Failed = 0;   // a correction failed and the user chose to go on
    uint8_t Collect = 0;  // the caller wants the loaded objects
    std::vector<TSuperXalObject*> LoadedObjects;
    std::vector<TSuperXalObject*> NamedObjects;
    std::vector<TSuperXalObject*> TopLevelObjects;
    // The named objects at the top level of the text, in build order.
    std::vector<TSuperXalObject*> NamedTopLevelObjects;
    // Names of objects that prototype and inherited copies share instead of cloning.
    std::vector<std::string> SharedNames;

private:
    bool FindReference(const std::string& key, std::string& name);
    void AddReference(const std::string& key, TSuperXalObject* record);
    std::unordered_set<TSuperXalObject*> FOwnedByContainers;
    std::vector<TCorrector_With_QDLLoadInstance*> FCorrectors;
    std::vector<TNotationPointee_LoadQDLBin_Common*> FFixUps;
    TXalDico* FReferences = nullptr;  // the reference records, owned with them
    TDependencyPacket* FPacket = nullptr;
    std::vector<TMemQDLBase*> FNodesToAdopt;
    TQDLDesallocList_MemQDLObj* FAdopted = nullptr;
};

// Releases what one loaded text made: the built objects (but those a list or map owns, which
// go with it), and the semantic groups and templates among the top-level objects (they belong
// to the text that defined them). An anonymous
// top-level object is also a built one: the top-level list is read while all are alive, and
// each object goes once. The instance itself stays to its owner.
void ReleaseLoadedText(TQDLLoadInstance* instance);
