#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TDependencyPacket;
class TMemQDLBase;
class TNewList;
class TQDLDesallocList_MemQDLObj;
class TXalDico;

// The record that carries one loaded file through building: the objects it built, those
// named and those at the top level, and the references to set once the whole file is built.
class TQDLLoadInstance : public TSuperXalObject {
    XAL_CLASS(TQDLLoadInstance, TSuperXalObject)
public:
    TQDLLoadInstance() = default;
    void AfterConstruction() override;
    void ReleaseResources() override;
    void AddLoadedObject(TSuperXalObject* o) { LoadedObjects.push_back(o); }
    // A copy of the typed value `v` for a built list or map to hold: lists hold their items
    // without owning them, so the copy belongs to the instance and goes with it.
    TSuperXalObject* CopyValueForBuiltList(TSuperXalObject* v);
    // A typed value made for a built list or map (the binary reader's), held the same way.
    void HoldValueForBuiltList(TSuperXalObject* v) { FHeldValues.push_back(v); }
    void AddNamedObject(TSuperXalObject* o) { NamedObjects.push_back(o); }
    void AddTopLevelObject(TSuperXalObject* o) { TopLevelObjects.push_back(o); }
    // A property to set once the file is built, from a name not found yet.
    void AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                          TSuperXalObject* target, const std::string& objectName = {}, int32_t line = 0);
    // A list item named by a reference not found yet.
    void AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name);
    // A list item whose node built nothing yet (a prototype or template defined later): the
    // node is built again once the file is built.
    void AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                  TSuperXalObject* father);
    // A map value named by a reference not found yet.
    void AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name);
    int GetCorrectorCount() const { return int(FCorrectors.size()); }
    // The nodes of the advanced correctors queued since the last call, still on a parse list.
    std::vector<TMemQDLBase*> TakeNodesToAdopt();
    // The instance's own list of parse nodes it keeps until it is released (made on first use).
    TQDLDesallocList_MemQDLObj* GetAdoptedNodes();
    // Sets what can now be resolved; answers the names that stay unresolved.
    std::vector<std::string> ResolveCorrectors();

    // What the file was built from (made on first use; owned).
    TDependencyPacket* GetDependencyPacket();
    // Records the database entry of a registered object that the file's objects used.
    void AddDatabaseDependency(TSuperXalObject* registered);
    // The same for what a name resolved to; a member value records the object holding it.
    void AddNameDependency(const std::string& name, TSuperXalObject* found, bool memberValue);

    std::string FileName;
    std::vector<TSuperXalObject*> LoadedObjects;
    std::vector<TSuperXalObject*> NamedObjects;
    std::vector<TSuperXalObject*> TopLevelObjects;
    // Names of objects that prototype and inherited copies share instead of cloning.
    std::vector<std::string> SharedNames;

private:
    std::vector<TSuperXalObject*> FHeldValues;  // owned: the copies held by built lists
    enum class TCorrectorKind : uint8_t { Name, List, AdvancedList, Dico };
    struct TCorrector {
        TCorrectorKind Kind = TCorrectorKind::Name;
        std::string Namespace, Name, PropName;  // PropName: the map key for a map
        TSuperXalObject* Target = nullptr;      // nil once the target was released
        int Position = 0;
        TMemQDLBase* Node = nullptr;
        TSuperXalObject* Father = nullptr;
        std::string ObjectName;  // names: the object and line of the assignment, for messages
        int32_t Line = 0;
    };
    static TCorrector MakeCorrector(TCorrectorKind kind, const std::string& ns, const std::string& name,
                                    const std::string& propName, TSuperXalObject* target, int position = 0,
                                    TMemQDLBase* node = nullptr, TSuperXalObject* father = nullptr);
    void Queue(TCorrector c);
    // A released target takes its correctors with it in every instance.
    static void TargetReleased(TSuperXalObject* o);
    std::vector<TCorrector> FCorrectors;
    TDependencyPacket* FPacket = nullptr;
    std::vector<TMemQDLBase*> FNodesToAdopt;
    TQDLDesallocList_MemQDLObj* FAdopted = nullptr;
};
