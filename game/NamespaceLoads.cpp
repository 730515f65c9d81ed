/*
 * Loads file masks, with or without a namespace, and later takes back what they brought in. The
 * list filled by the load is what the undo frees, so the caller must keep it, together with the
 * same namespace name, between the two.
 */
#include "game/NamespaceLoads.h"

#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/model/QDLTables.h"

void LoadMasksInNamespace(const std::string& ns, const std::vector<std::string>& masks, bool recursive,
                          TLoadedObjects* collected) {
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    // Without both databases nothing is loaded and `collected` stays as it was.
    if (!load || !TQDLDatabase::Global()) return;
    if (ns.empty()) load->LoadFileListCollect(masks, recursive, collected);
    else load->LoadFileListInNamespace(ns, masks, recursive, collected);
}

void ForgetNamespace(const std::string& ns) {
    if (ns.empty()) return;
    if (TQDLTemplateTable* t = TQDLTemplateTable::Global()) t->RemoveNamespace(ns);
    if (TQDLGroupeSemantiqueTable* g = TQDLGroupeSemantiqueTable::Global()) g->RemoveNamespace(ns);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->RemoveNamespace(ns);
}

void UndoNamespaceLoad(const std::string& ns, TLoadedObjects& collected) {
    // Names first: nothing can find an object while it goes.
    ForgetNamespace(ns);
    TQDLDatabase* db = TQDLDatabase::Global();
    std::unordered_set<TSuperXalObject*> seen;
    for (TSuperXalObject* o : collected) {
        // An object collected twice is freed once; the check also comes before the database is
        // asked about a pointer already freed.
        if (!o || !seen.insert(o).second) continue;
        // Still needed after the namespace is forgotten: with an empty namespace, that call
        // removed nothing.
        if (db && db->IsRegistered(o)) db->ForgetObject(o);
        XalFree(o);
    }
    collected.clear();
}

int CountNamesInNamespace(const std::string& ns) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return 0;
    TNewList* list = db->ListNamespace(ns, true);
    const int n = list->GetCount();
    XalFree(list);
    return n;
}
