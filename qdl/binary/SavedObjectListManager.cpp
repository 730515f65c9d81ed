/*
 * Finds the objects that a save would meet more than once, gives them temporary database names and
 * adds them to the list to be saved. FNamed remembers the names given, so that releasing the
 * manager takes back those and no others. Separately, it fills the caller's list of written
 * objects, with FCollecting pausing that between a semantic group and the next ObjectDone.
 */
#include "qdl/binary/SavedObjectListManager.h"

#include <unordered_map>
#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "qdl/binary/DevNameManager.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS(TSavedObjectListManager)
XAL_MARK_INTERNAL(TSavedObjectListManager)

namespace {
bool gAutoNaming = false;
}

void SetAutoNaming(bool on) { gAutoNaming = on; }
bool IsAutoNaming() { return gAutoNaming; }

void ClearSavedNamespace() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->RemoveNamespace(kSavedObjectsNamespace);
}

void TSavedObjectListManager::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global())
        for (TSuperXalObject* o : FNamed) db->ForgetObject(o);
    FNamed.clear();
    TSuperXalObject::ReleaseResources();
}

void TSavedObjectListManager::NameSharedObjects(std::vector<TSuperXalObject*>& objects) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!gAutoNaming || !db) return;
    // What each saved object reaches, then the saved objects themselves: whatever turns up twice
    // is shared.
    std::vector<TSuperXalObject*> gathered;
    for (TSuperXalObject* o : objects) {
        // Each saved object is explored on its own, so something two of them reach is gathered
        // twice. The object itself is left out, or one that reaches itself would count as shared.
        auto* analysor = XalNew<TObjectDependancyAnalysor>();
        analysor->ExploreOnce(o);
        for (TSuperXalObject* d : analysor->Found())
            if (d != o) gathered.push_back(d);
        XalFree(analysor);
    }
    // Adding the saved objects once more makes one that another saved object reaches count as
    // shared too.
    gathered.insert(gathered.end(), objects.begin(), objects.end());
    std::unordered_set<TSuperXalObject*> once;
    std::vector<TSuperXalObject*> shared;
    std::unordered_set<TSuperXalObject*> sharedSet;
    for (TSuperXalObject* o : gathered) {
        if (!o || o->IsInQDLDatabase()) continue;
        // If A and B both reach C, the gathered list is C, C, A, B: the first C enters once, the
        // second is refused there and goes to shared. A third C would be stopped by sharedSet, so
        // no object is named twice.
        if (!once.insert(o).second && sharedSet.insert(o).second) shared.push_back(o);
    }
    // Copied before the loop appends to objects, so it holds just what the caller passed.
    const std::unordered_set<TSuperXalObject*> saved(objects.begin(), objects.end());
    for (auto it = shared.rbegin(); it != shared.rend(); ++it) {
        TSuperXalObject* o = *it;
        // Containers are written inside what holds them.
        TXalContainerKind kind;
        if (XalContainerKindOf(o, kind)) continue;
        db->AddObject(std::string(kSavedObjectsNamespace) + "/" + TDevNameManager::Global()->NewUniqueName(), o, 1);
        FNamed.push_back(o);
        // An object already in the save only gains a name; appending it again would list it twice.
        // In the example above, objects ends as A, B, C.
        if (!saved.count(o)) objects.push_back(o);
    }
}

void TSavedObjectListManager::CollectWritten(TSuperXalObject* o) {
    // A null list means the caller did not ask for one.
    if (!FWritten || !FCollecting) return;
    // The group itself is not listed either, because the return comes before the Add.
    if (dynamic_cast<TGroupeSemantique*>(o)) {
        FCollecting = false;
        return;
    }
    if (FWritten->IndexOf(o) < 0) FWritten->Add(o);
}

IIQDLSavedObjectManager* CreateSavedObjectListManager(TNewList* written) {
    return XalNew<TSavedObjectListManager>(written);
}
