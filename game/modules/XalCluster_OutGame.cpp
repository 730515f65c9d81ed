/*
 * Loads the interfaces of three menu groups on each Initialise and takes them away in
 * AfterShutdown. The module enters itself in the database under its own name, where interface data
 * can reach its QuitGame event. Firing that event calls OnQuitGame, which leaves by an EQuitGame
 * exception.
 */
#include "game/modules/XalCluster_OutGame.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalCluster_OutGame)
void TXalCluster_OutGame::BindProperties(TPropertyBinder<TXalCluster_OutGame>& b) {
    b.readonly("QuitGame", &TXalCluster_OutGame::GetQuitGame);
}

namespace {
// Index i ties kMasks, kNamespaces and FLoaded together: 0 is the ContinueGame folder,
// M3D/CONTINUEGAME and FLoaded[0]. Reordering one means reordering the others.
const char* const kMasks[3] = {"DataLight\\Interface2D\\ContinueGame\\*.qdl", "DataLight\\Interface2D\\NewGame\\*.qdl",
                               "DataLight\\Interface2D\\OutGame\\*.qdl"};
const TModuleStep kRunSteps[] = {{"push M3D/OUTGAME/MainFrame on the interface scene", 10, nullptr}};
const TModuleStep kShutdownSteps[] = {{"close the interface scene's current and modal controls", 10, nullptr}};
const TModuleStepRegistrar kRunRegistrar{"TXalCluster_OutGame", kRunSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_OutGame", kShutdownSteps};
}

void TXalCluster_OutGame::OnQuitGame(TSuperXalObject*, int32_t) {
    // Code 1, as closing the window: the settings in use worked.
    throw EQuitGame("Exit to windows", 1);
}

void TXalCluster_OutGame::Initialise() {
    inherited::Initialise();
    // Made once and kept if Initialise runs again; like the registration below, it has to exist
    // before the files that may refer to it are read.
    if (!FQuitGame)
        FQuitGame = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TXalCluster_OutGame::OnQuitGame>(this));
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (!db->IsRegistered(this)) db->AddObject(kDatabaseName, this);
    {
        // One phase spans all three loads and ends with this block, before the module steps run.
        TQDLLoadingPhase phase;
        for (int i = 0; i < 3; ++i) LoadQDLMasks({{kNamespaces[i], {kMasks[i]}, true}}, &FLoaded[i]);
    }
    RunModuleSteps(*this, kRunSteps);
}

void TXalCluster_OutGame::AfterShutdown() {
    RunModuleSteps(*this, kShutdownSteps);
    // The module's own name lies in one of its namespaces: it goes first, the module stays.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    // Objects are released group by group before their namespace is forgotten.
    for (int i = 0; i < 3; ++i) {
        ReleaseQDLObjects(FLoaded[i]);
        ForgetQDLNamespace(kNamespaces[i]);
    }
    XalFreeAndNil(FQuitGame);
    inherited::AfterShutdown();
}

void TXalCluster_OutGame::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    XalFreeAndNil(FQuitGame);
    inherited::ReleaseResources();
}
