/*
 * Brings up the game world of the map to play and takes it down again. Initialise goes through its
 * steps in a fixed order, with the map's lighting applied before the macro-block file is loaded.
 * Lighting is copied into FSun and its source objects are discarded at once, while the macro-block
 * objects are remembered in a list so that AfterShutdown can undo exactly that load.
 */
#include "game/XalCluster_GameWorld.h"

#include "foundation/services/XalLogger.h"
#include "game/MatchFolders.h"
#include "game/NewCarteEnvironment.h"
#include "game/PendingStepStub.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"

XAL_IMPLEMENT_CLASS(TXalCluster_GameWorld)

void TXalCluster_GameWorld::Initialise() {
    inherited::Initialise();
    RunPendingStep("game world: create from CarteInfo/MapInfo and prepare");
    RunPendingStep("game world: spiral-search and altitude helpers");
    RunPendingStep("game world: preload the map's resources");
    RunPendingStep("game world: scanner tree");
    RunPendingStep("game world: path controller");
    ApplyEnvironment();
    RunPendingStep("game world: path cells of every case");
    LoadMacroBlockGraph();
    RunPendingStep("game world: floors");
    RunPendingStep("game world: expanded-case reduction task");
    RunPendingStep("game world: automated-test manager");
}

void TXalCluster_GameWorld::ApplyEnvironment() {
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    // The database is tested here because the clean-up loop at the end uses it without another
    // check.
    if (!load || !TQDLDatabase::Global()) return;
    const std::string file = MapToPlayFolder() + TNewCarteEnvironment::kFileName;
    TObjectVector loaded;
    load->LoadFile(file, &loaded);
    TNewCarteEnvironment* env = nullptr;
    // The file may yield several objects; the first one of the right class wins and the others are
    // ignored.
    for (TSuperXalObject* o : loaded)
        if (!env) env = dynamic_cast<TNewCarteEnvironment*>(o);
    if (env) {
        FSun.Direction[0] = env->SoleilDirectionX;
        FSun.Direction[1] = env->SoleilDirectionY;
        FSun.Direction[2] = env->SoleilDirectionZ;
        FSun.Diffuse = ScaleArgb(env->SoleilCouleur, 0.5f);
        FSun.Specular = 0;
        FSun.Ambient = ScaleArgb(env->AmbiantCouleur, 0.5f);
        RunPendingStep("sun light: direction, diffuse, specular and ambient of the map");
    } else {
        SendDebugMessage("Game world : no TNewCarteEnvironment in " + file);
    }
    // The lighting was only read: it goes with its name.
    TQDLDatabase* db = TQDLDatabase::Global();
    // Everything the file created is freed, not just the lighting object, so env must not be used
    // after this loop. Each name is dropped from the database before its object is freed, which
    // keeps the database from pointing at freed memory.
    for (TSuperXalObject* o : loaded) {
        if (db->IsRegistered(o)) db->ForgetObject(o);
        XalFree(o);
    }
}

void TXalCluster_GameWorld::LoadMacroBlockGraph() {
    const std::string file = MapToPlayFolder() + kMacroBlockFile;
    TDirectoryManager* dm = DirectoryManager();
    // The macro-block file is optional: when it or the directory manager is absent the flag is
    // false and nothing is loaded.
    FMacroBlocks = dm && dm->FileExists(file);
    if (!FMacroBlocks) return;
    LoadMasksInNamespace(kMacroBlockNamespace, {file}, false, &FMacroBlockObjects);
    RunPendingStep("game world: macro-block graph, its path cache, path controller on macro-blocks");
}

void TXalCluster_GameWorld::AfterShutdown() {
    RunPendingStep("game world: kill the reduction task");
    RunPendingStep("game world: release the path controller, scanner tree, helpers and world");
    // Runs whether or not the map had a macro-block file; the base class shuts down last.
    UndoNamespaceLoad(kMacroBlockNamespace, FMacroBlockObjects);
    FMacroBlocks = false;
    inherited::AfterShutdown();
}
