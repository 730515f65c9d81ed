/*
 * Preloads a map's resources in two passes and returns how many were counted. The first reads the
 * map's own file and uses the short name of each top-level object to find a resource list; the
 * second opens the files of the game-worlds folder and preloads the lists and resources found in
 * them directly. What the first pass loads is held until the end, while the second frees its
 * objects file by file. The folder passed in must end with a separator, since file names are
 * appended to it as they stand.
 */
#include "game/MapResourcePreload.h"

#include <vector>

#include "foundation/text/NewStringList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/RessourceListFile.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/loading/XalRessource.h"

namespace {

// Every object a file built, its top-level ones in `top`; the caller frees `all`.
void LoadWhole(const std::string& file, std::vector<TSuperXalObject*>& top, std::vector<TSuperXalObject*>& all) {
    TNewXalFileLoaderQDL* job = nullptr;
    const TObjectVector objects = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(file, false, job);
    // `top` is replaced, and its pointers are borrowed: they dangle once the caller has freed
    // `all`.
    top.assign(objects.begin(), objects.end());
    // The job's objects have to be taken before the job is freed; with no job, `all` gains
    // nothing.
    if (job) job->AddLoadedTo(all);
    XalFree(job);
}

void FreeLoaded(std::vector<TSuperXalObject*>& objects) {
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : objects) {
        // Unregistering comes first, so that the database is not left with an entry for a freed
        // object. Nothing here filters duplicates: each pointer may appear only once.
        if (db && db->IsRegistered(o)) db->ForgetObject(o);
        XalFree(o);
    }
    objects.clear();
}

std::string ShortName(const std::string& fullName) {
    // Either slash counts: "A/B\C" gives "C". A name ending in a slash gives an empty string,
    // which the caller reports as unnamed.
    const size_t slash = fullName.find_last_of("/\\");
    return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

}  // namespace

int PreloadMapResources(const std::string& mapFolder) {
    if (!TQDLDatabase_Load::Global()) return 0;
    int preloaded = 0;
    std::vector<TSuperXalObject*> loaded;
    const std::string mapFile = mapFolder + "RessourceMap.qdl";
    if (TXalFileLoaderQDL::DefaultKind()->FileAvailable(mapFile)) {
        std::vector<TSuperXalObject*> top;
        LoadWhole(mapFile, top, loaded);
        TQDLDatabase* db = TQDLDatabase::Global();
        for (size_t i = 0; i < top.size(); ++i) {
            const std::string name = ShortName(db ? db->GetObjectName(top[i]) : std::string());
            // An object without a name gets -1 without a lookup, the same as a missing list; only
            // positive results enter the total.
            const int n = name.empty() ? -1 : PreloadResourceList(name, &loaded);
            if (n > 0) preloaded += n;
            SendDebugMessage("Ressources de la carte : " + std::to_string(i + 1) + "/" + std::to_string(top.size()) +
                             " (" + (name.empty() ? std::string("sans nom") : name) + ")" +
                             (n < 0 ? std::string(", pas de liste") : ""));
        }
    }
    // Runs even when the map file was absent.
    if (TDirectoryManager* dm = DirectoryManager()) {
        TNewStringList* files = XalNew<TNewStringList>();
        dm->FindFilesForLoader(files, mapFolder + "RessourceList_GameWorlds\\*.QDL", false);
        for (int f = 0; f < files->GetCount(); ++f) {
            std::vector<TSuperXalObject*> top, all;
            LoadWhole(files->GetString(f), top, all);
            // A list adds its entry count and a single resource adds one; other objects are
            // skipped here but still freed with `all`.
            for (TSuperXalObject* o : top)
                if (auto* list = dynamic_cast<TRessourceList*>(o)) {
                    list->PreLoadAll();
                    preloaded += list->GetCount();
                } else if (auto* r = dynamic_cast<TXalRessource*>(o)) {
                    r->PreLoad();
                    ++preloaded;
                }
            SendDebugMessage("Ressources de la carte : " + files->GetString(f));
            FreeLoaded(all);
        }
        XalFree(files);
    }
    FreeLoaded(loaded);
    SendDebugMessage("Ressources de la carte prechargees : " + std::to_string(preloaded));
    return preloaded;
}
