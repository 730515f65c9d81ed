/*
 * Runs the table of engine-wide helper steps and ties the match object to the module's life. Two
 * rows call functions defined here: one makes the mesh loader's debug file, the other the match
 * object. Both look for an existing object before making one, so a second run of the table reuses
 * what is there.
 */
#include "game/modules/XalCluster_3D.h"

#include "app/modules/ModuleSteps.h"
#include "app/settings/DebugInfoInFileContainer.h"
#include "editor/EditorKeyCommands.h"
#include "game/match/PartieKardun.h"

XAL_IMPLEMENT_CLASS(TXalCluster_3D)

namespace {
TXalCluster_3D* g3D = nullptr;

// The mesh loader writes its developer notes into the program's debug-file list.
void CreateMeshDebugFile(TXalCluster&) {
    if (!DebugFileKardun()) XalNew<TDebugFileKardun>();
}

// The session layer will bind it when it joins the program; the game makes it meanwhile.
void CreateMatchObject(TXalCluster&) { CreatePartieKardun(); }

// The match object's row applies -map and -seed again whenever it runs, even to an object that
// already exists, so a map chosen in between gives way to the one of -map.
const TModuleStep kSteps[] = {
    {"the mesh statistics maker ZIDMeshForXFile_StatisticMaker", 5, nullptr},
    {"the debug file of the mesh loader", 3, &CreateMeshDebugFile},
    {"the effect launchers", 8, nullptr},
    {"the global list of visibility managers", 7, nullptr},
    {"the curve tables and triangle clippers of the terrain and effects", 6, nullptr},
    {"the mesh difference maker TXalXFile_DifferenceMaker", 5, nullptr},
    {"the normal encoder TNormal3DEncodingHandler, prepared with 31", 5, nullptr},
    {"the sun light ZIDSunLight, made with (0, 0, 1) then given the direction (0, -1, -1) normalised", 5, nullptr},
    {"the arena crowd switch TArenaSwitch, when none exists", 6, nullptr},
    {"the match object TPartieKardun (GAMEWORLD/PartieKardun), MapAJouer from -map", 12, &CreateMatchObject},
    {"the video recorder TAviRecorder", 13, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_3D", kSteps};
}  // namespace

void TXalCluster_3D::RegisterVarGlobal() { g3D = this; }

void TXalCluster_3D::ReleaseResources() {
    // The test guards the shared objects too: a module that is no longer the global one leaves the
    // match object and the video recorder to its successor.
    if (g3D == this) {
        g3D = nullptr;
        ReleasePartieKardun();
        ReleaseAviRecorderForKeys();
    }
    inherited::ReleaseResources();
}

TXalCluster_3D* TXalCluster_3D::Global() { return g3D; }

void TXalCluster_3D::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}
