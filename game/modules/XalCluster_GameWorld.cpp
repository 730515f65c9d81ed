/*
 * Runs the map world's step tables and supplies the functions for the rows that deal with the
 * map's own files. ApplyEnvironment copies the lighting file into FSun, and FHasSun decides
 * whether GetMapSun hands it out. LoadMacroBlockGraph keeps the graph's named blocks until
 * UnloadMacroBlockGraph releases them in the last shutdown row. The file paths come from
 * MapToPlayFolder, so the map to play must be chosen before the module runs.
 */
#include "game/modules/XalCluster_GameWorld.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/CFFlags.h"
#include "game/match/MapResourcePreload.h"
#include "game/match/MatchFolders.h"
#include "game/match/NewCarteEnvironment.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameWorld)

namespace {
// The rows take a plain TXalCluster&, so these wrappers cast back to the class. The cast is
// unchecked: the tables must be run on a TXalCluster_GameWorld only.
void Environment(TXalCluster& m) { static_cast<TXalCluster_GameWorld&>(m).ApplyEnvironment(); }
// Only with "-ressourceMap": the lists the resource-list generation wrote for the map.
void PreloadResources(TXalCluster&) {
    if (TCFFlags* flags = CFFlags(); flags && flags->FRessourceMap) PreloadMapResources(MapToPlayFolder());
}
void MacroBlocks(TXalCluster& m) { static_cast<TXalCluster_GameWorld&>(m).LoadMacroBlockGraph(); }
void ForgetMacroBlocks(TXalCluster& m) { static_cast<TXalCluster_GameWorld&>(m).UnloadMacroBlockGraph(); }

// Order matters: the lighting is read before the sun-light row, and the graph file before the row
// that builds on macro-blocks.
const TModuleStep kRunSteps[] = {
    {"TGameWorld from CarteInfo/MapInfo, its four preparation steps", 7, nullptr},
    {"THelperSpiraleGameWorld and THelperAltitude", 7, nullptr},
    {"preload the map's resources (-ressourceMap)", 9, &PreloadResources},
    {"scanner-tree root", 7, nullptr},
    {"TPathControlerKardun over TPathControlerCaseOccupationKardun", 7, nullptr},
    {"the map's lighting (Environment.qdl)", 3, &Environment},
    {"sun light of the map's lighting", 5, nullptr},
    {"path cells of every case", 7, nullptr},
    {"MacroBlockGraph.qdl when the map has one", 3, &MacroBlocks},
    {"macro-block graph, path cache, path controller on macro-blocks", 7, nullptr},
    {"floors of the game world", 7, nullptr},
    {"expanded-case reduction task", 7, nullptr},
    {"TTaskTestManager when none exists", 13, nullptr},
};
// The blocks go last, after the row for the path controller that works on them.
const TModuleStep kShutdownSteps[] = {
    {"release the TTaskTestManager and its tasks", 13, nullptr},
    {"kill the expanded-case reduction task", 7, nullptr},
    {"release the path controller, scanner tree, helpers and game world", 7, nullptr},
    {"forget the namespace MacroBlockGraph", 3, &ForgetMacroBlocks},
};
const TModuleStepRegistrar kRunRegistrar{"TXalCluster_GameWorld", kRunSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_GameWorld", kShutdownSteps};
}  // namespace

void TXalCluster_GameWorld::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kRunSteps);
}

bool TXalCluster_GameWorld::GetMapSun(TMapSun& sun) const {
    // On false, sun is left untouched, so the caller must test the result before reading it.
    if (!FHasSun) return false;
    for (int i = 0; i < 3; ++i) sun.Direction[i] = FSun.Direction[i];
    sun.Diffuse = FSun.Diffuse;
    sun.Specular = FSun.Specular;
    sun.Ambient = FSun.Ambient;
    return true;
}

void TXalCluster_GameWorld::ApplyEnvironment() {
    // Cleared first, so that each early return below leaves the map without a sun of its own, even
    // after a previous map had one.
    FHasSun = false;
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    if (!load || !TQDLDatabase::Global()) return;
    const std::string file = MapToPlayFolder() + TNewCarteEnvironment::kFileName;
    // A map without its lighting (or with a broken one) plays under the start-up sun.
    TDirectoryManager* dm = DirectoryManager();
    // Without a directory manager the file cannot be checked beforehand, and the load itself
    // decides.
    if (dm && !dm->FileExists(file)) {
        ReportMissingMapFile(file, "the start-up sun lights the map");
        return;
    }
    TObjectVector loaded;
    try {
        load->LoadFile(file, &loaded);
    } catch (const EQuitGame&) {
        // A quit raised during the load must go on up, not be reported as an unreadable file.
        throw;
    } catch (const std::exception& e) {
        ReportMissingMapFile(file, std::string("unreadable (") + e.what() + "), the start-up sun lights the map");
        // Objects read before the failure may already be in the list and would otherwise be left
        // behind.
        ReleaseQDLObjects(loaded);
        return;
    }
    TNewCarteEnvironment* env = nullptr;
    // The first environment found wins; any further one is ignored here but still freed below.
    for (TSuperXalObject* o : loaded)
        if (!env) env = dynamic_cast<TNewCarteEnvironment*>(o);
    if (env) {
        FSun.Direction[0] = env->SoleilDirectionX;
        FSun.Direction[1] = env->SoleilDirectionY;
        FSun.Direction[2] = env->SoleilDirectionZ;
        // The diffuse and ambient colours are taken at half the file's value, while the direction
        // is copied as it stands, without normalising.
        FSun.Diffuse = ScaleArgb(env->SoleilCouleur, 0.5f);
        FSun.Specular = 0;
        FSun.Ambient = ScaleArgb(env->AmbiantCouleur, 0.5f);
        FHasSun = true;
    } else {
        SendDebugMessage("Game world : no TNewCarteEnvironment in " + file);
    }
    // The lighting was only read: it goes with its name.
    TQDLDatabase* db = TQDLDatabase::Global();
    // FSun holds copies, so the objects can go. Each name is forgotten before its object is freed,
    // or the database would keep a dangling entry. The test at the top already ensured that the
    // database exists.
    for (TSuperXalObject* o : loaded) {
        if (db->IsRegistered(o)) db->ForgetObject(o);
        XalFree(o);
    }
}

void TXalCluster_GameWorld::LoadMacroBlockGraph() {
    const std::string file = MapToPlayFolder() + kMacroBlockFile;
    TDirectoryManager* dm = DirectoryManager();
    // No directory manager counts as no graph here, unlike in ApplyEnvironment. A map without the
    // file is normal and is not reported.
    FMacroBlocks = dm && dm->FileExists(file);
    if (!FMacroBlocks) return;
    LoadQDLMasks({{kMacroBlockNamespace, {file}, false}}, &FMacroBlockObjects);
    // The blocks are the graph's named objects; the cells listed inside them are theirs (binding
    // the graph frees those lists), so only the blocks are released here.
    TQDLDatabase* db = TQDLDatabase::Global();
    // Dropped entries are not freed, only left out of the later release. With 2 registered blocks
    // and 5 unregistered cells loaded, the list keeps the 2 blocks; without a database it keeps
    // nothing.
    std::erase_if(FMacroBlockObjects, [db](TSuperXalObject* o) { return !db || !db->IsRegistered(o); });
}

void TXalCluster_GameWorld::UnloadMacroBlockGraph() {
    // Also runs for a map without a graph, where the list has nothing to release.
    ReleaseQDLObjects(FMacroBlockObjects);
    ForgetQDLNamespace(kMacroBlockNamespace);
    FMacroBlocks = false;
}

void TXalCluster_GameWorld::AfterShutdown() {
    // The world's steps come before the inherited part, the reverse of the order in Initialise.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}
