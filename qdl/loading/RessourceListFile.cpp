/*
 * Builds a list file's objects through the database's load job, then has each resource list at the
 * top level pre-load its entries. The objects outlive the call; the vector filled on the way lets
 * the caller release them.
 */
#include "qdl/loading/RessourceListFile.h"

#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/loading/XalRessource.h"

std::string ResourceListFileName(const std::string& name) { return "Data\\RessourceList\\Ressource" + name + ".QDL"; }

std::vector<TSuperXalObject*> LoadResourceFile(const std::string& file, std::vector<TSuperXalObject*>* loaded) {
    // Everything the file built, the entries inside the lists too: the caller that releases
    // what was loaded needs them all.
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector objects = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(file, false, job);
    // Asked before the job is freed, since its load instance is what knows the nested objects.
    if (loaded && job) job->AddLoadedTo(*loaded);
    XalFree(job);
    return objects;
}

void FreeLoadedResources(std::vector<TSuperXalObject*>& loaded) {
    std::vector<TSuperXalObject*> objects;
    // Emptied before the first object is freed, so the caller's vector never holds a freed
    // pointer.
    objects.swap(loaded);
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : objects) {
        if (db && db->IsRegistered(o)) db->ForgetObject(o);
        XalFree(o);
    }
}

int PreloadResourceList(const std::string& name, std::vector<TSuperXalObject*>* loaded) {
    const std::string file = ResourceListFileName(name);
    if (!TXalFileLoaderQDL::DefaultKind()->FileAvailable(file)) return -1;
    const TObjectVector objects = LoadResourceFile(file, loaded);
    int count = 0;
    // Objects that are not resource lists are passed over: lists of 3 and 5 entries give 8, and a
    // file without lists gives 0, not -1.
    for (TSuperXalObject* o : objects)
        if (auto* list = dynamic_cast<TRessourceList*>(o)) {
            list->PreLoadAll();
            count += list->GetCount();
        }
    SendDebugMessage("Ressources prechargees de " + file + " : " + std::to_string(count));
    return count;
}
