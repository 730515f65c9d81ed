#pragma once
// Releases what one loaded text made, for the fuzz entry and the tests that load texts.

#include <unordered_set>
#include <vector>

#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"
#include "qdl/db/QDLLoadInstance.h"

// The built objects, and the semantic groups and templates among the top-level objects (they
// belong to the text that defined them). An anonymous top-level object is also a built one:
// the top-level list is read while all are alive, and each object goes once.
inline void ReleaseLoadedText(TQDLLoadInstance* instance) {
    const std::unordered_set<TSuperXalObject*> built(instance->LoadedObjects.begin(), instance->LoadedObjects.end());
    std::vector<TSuperXalObject*> definitions;
    for (TSuperXalObject* o : instance->TopLevelObjects)
        if (!built.count(o) && (dynamic_cast<TGroupeSemantique*>(o) || dynamic_cast<TMemQDLTemplate*>(o)))
            definitions.push_back(o);
    for (TSuperXalObject* o : instance->LoadedObjects) XalFree(o);
    for (TSuperXalObject* o : definitions) XalFree(o);
}
