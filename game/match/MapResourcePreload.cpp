/*
 * Brings a map's resources in before play in two passes, then frees the objects that were loaded
 * only to describe them. The first pass reads the map's own file and uses each top object's
 * database name to find a resource list; the second opens each list file of the map's game worlds
 * and preloads what it holds directly. Objects of the first pass stay in one vector until the end,
 * those of the second go file by file. Both passes add to the count returned.
 */
#include "game/match/MapResourcePreload.h"

#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/text/NewStringList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/RessourceListFile.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/loading/XalRessource.h"

namespace {

// Either slash ends the folder part: "A\B/C" gives "C". A name ending with a slash gives an empty
// one, which the caller handles as unnamed.
std::string ShortName(const std::string& fullName) {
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
        const std::vector<TSuperXalObject*> top = LoadResourceFile(mapFile, &loaded);
        TQDLDatabase* db = TQDLDatabase::Global();
        for (size_t i = 0; i < top.size(); ++i) {
            const std::string name = ShortName(db ? db->GetObjectName(top[i]) : std::string());
            // An unnamed object, or a missing database, gives -1 without a lookup. A count of 0
            // also adds nothing, but only a negative one is logged as having no list.
            const int n = name.empty() ? -1 : PreloadResourceList(name, &loaded);
            if (n > 0) preloaded += n;
            SendDebugMessage("Ressources de la carte : " + std::to_string(i + 1) + "/" + std::to_string(top.size()) +
                             " (" + (name.empty() ? std::string("sans nom") : name) + ")" +
                             (n < 0 ? std::string(", pas de liste") : ""));
        }
    }
    if (TDirectoryManager* dm = DirectoryManager()) {
        TNewStringList* files = XalNew<TNewStringList>();
        dm->FindFilesForLoader(files, mapFolder + "RessourceList_GameWorlds\\*.QDL", false);
        for (int f = 0; f < files->GetCount(); ++f) {
            std::vector<TSuperXalObject*> all;
            const std::vector<TSuperXalObject*> top = LoadResourceFile(files->GetString(f), &all);
            // A list counts for all its entries, a single resource for one; objects of other types
            // are passed over.
            for (TSuperXalObject* o : top)
                if (auto* list = dynamic_cast<TRessourceList*>(o)) {
                    list->PreLoadAll();
                    preloaded += list->GetCount();
                } else if (auto* r = dynamic_cast<TXalRessource*>(o)) {
                    r->PreLoad();
                    ++preloaded;
                }
            SendDebugMessage("Ressources de la carte : " + files->GetString(f));
            // Freed inside the loop, so the objects of one file are gone before the next is read.
            FreeLoadedResources(all);
        }
        XalFree(files);
    }
    FreeLoadedResources(loaded);
    // What the load released waits in the collector; "GCAfterLoading" frees it at the next step.
    if (XalGCModes().CollectAfterLoading) RequestXalGCFlush();
    SendDebugMessage("Ressources de la carte prechargees : " + std::to_string(preloaded));
    return preloaded;
}
