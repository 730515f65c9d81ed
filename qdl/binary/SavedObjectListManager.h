#pragma once
// Which objects of a save become named records: an unnamed object that two saved objects reach
// gets a name in the "AutomaticObj" namespace for the time of the save, is written once at the
// top level and referred to by name everywhere else. Releasing the manager removes the names it
// gave. Also keeps the caller's list of the objects written.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/save/QDLDatabase_Save.h"

class TNewList;

inline constexpr const char* kSavedObjectsNamespace = "AutomaticObj";

class TSavedObjectListManager : public TSuperXalObject, public IIQDLSavedObjectManager {
    XAL_CLASS(TSavedObjectListManager, TSuperXalObject)
public:
    TSavedObjectListManager() = default;
    explicit TSavedObjectListManager(TNewList* written) : FWritten(written) {}
    void ReleaseResources() override;

    // While auto-naming is on: names the shared objects and appends those not among `objects`.
    void NameSharedObjects(std::vector<TSuperXalObject*>& objects) override;
    // Adds the object to the caller's list (once); a semantic group stops collecting until
    // ObjectDone, so what it holds is not listed as written.
    void CollectWritten(TSuperXalObject* o) override;
    void ObjectDone() override { FCollecting = true; }
    const std::vector<TSuperXalObject*>& NamedObjects() const { return FNamed; }

private:
    TNewList* FWritten = nullptr;  // not owned
    bool FCollecting = true;
    std::vector<TSuperXalObject*> FNamed;
};

// The text writer's manager of saved objects: one of these per save.
IIQDLSavedObjectManager* CreateSavedObjectListManager(TNewList* written);

// The global auto-naming switch, off at start; saving code turns it on around saves.
void SetAutoNaming(bool on);
bool IsAutoNaming();
// Removes every database entry of the saved-objects namespace.
void ClearSavedNamespace();
