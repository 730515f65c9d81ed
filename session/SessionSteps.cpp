#include "session/SessionSteps.h"

#include "app/modules/ModuleSteps.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationWithEncoding.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/reseau/XalCluster_Reseau.h"
#include "session/saves/SauvegardeManager.h"

namespace {
// The units' start-up makes this machine accept the in-game batches.
void AcceptInGameUpdates(TXalCluster&) {
    NetworkDataKinds()->Register(SessionContext().InGameUpdateKind);
    // And peers' batches may now build their envelopes and what these carry.
    AllowInGameNetworkClasses();
}

// The writer and the index of saved games live to the end of the run.
void CreateSavedGames(TXalCluster&) { TSauvegardeManager_Vargant::GlobalOrCreate(); }

// After a critical failure the player agreed to: whatever can be saved is, without a picture.
void PanicSave(TXalCluster&) {
    TSauvegardeManager_Vargant* saves = TSauvegardeManager_Vargant::GlobalOrCreate();
    saves->RefreshSaveList();
    saves->SaveGame("PanicSave", nullptr);
}

// The per-game network modules run what the launcher queued, once.
template <class T> void RunNetworkActions(TXalCluster&) {
    if (T* m = T::Global()) m->Initialise();
}
}  // namespace

// The network base module and the match's synchronisation rows come with the game parameters;
// the library binds each of its rows here as it gets it.
void RegisterSessionSteps(TModuleStepRegistry& steps) {
    steps.Bind("in-game update data kind", 12, &AcceptInGameUpdates);
    steps.Bind("the saved-game writer TVargantsSauvegarde and the save manager TSauvegardeManager_Vargant", 12,
               &CreateSavedGames);
    steps.Bind("panic save \"PanicSave\"", 12, &PanicSave);
    steps.Bind("TXalCluster_Reseau", 12, &RunNetworkActions<TXalCluster_Reseau>);
    steps.Bind("TXalCluster_ReseauAfterUnitBalise", 12, &RunNetworkActions<TXalCluster_ReseauAfterUnitBalise>);
    steps.Bind("TXalCluster_ReseauAfterGameWorld", 12, &RunNetworkActions<TXalCluster_ReseauAfterGameWorld>);
}
