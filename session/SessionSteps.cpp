#include "session/SessionSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "session/SessionContext.h"
#include "session/params/ParamJeu.h"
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

// One of the player-information files; a missing one leaves what the solo parameters make.
void LoadPlayerInfoFile(const char* file, const char* ns) {
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!dm || !loader || !dm->FileExists(file)) {
        SendDebugMessage(std::string("Player information : no ") + file);
        return;
    }
    loader->LoadFileListInNamespace(ns, {file}, false, &SessionContext().LoadedPlayerInfo);
}
void LoadPlayerInfo(TXalCluster&) {
    // A module run again reads them afresh: the earlier copies go first, newest first.
    std::vector<TSuperXalObject*>& loaded = SessionContext().LoadedPlayerInfo;
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) XalFree(*it);
    loaded.clear();
    LoadPlayerInfoFile("DataLight\\DefaultQDL\\PlayerInfo\\PlayerInfo.qdl", "System");
}
void LoadNationalites(TXalCluster&) {
    LoadPlayerInfoFile("DataLight\\DefaultQDL\\PlayerInfo\\Nationalite.qdl", "Nationalite");
}
// The solo parameters find the camps and player information just read; made again with them.
void CreateSoloParams(TXalCluster&) {
    ReleaseSoloGameParams();
    XalNew<TParamJeuSolo>();
}

// The per-game network modules run what the launcher queued, once.
template <class T> void RunNetworkActions(TXalCluster&) {
    if (T* m = T::Global()) m->Initialise();
}
}  // namespace

// The network base module and the match's synchronisation rows come with the game parameters;
// the library binds each of its rows here as it gets it.
void RegisterSessionSteps(TModuleStepRegistry& steps) {
    steps.Bind("DataLight\\DefaultQDL\\PlayerInfo\\PlayerInfo.qdl in namespace System", 12, &LoadPlayerInfo);
    steps.Bind("DataLight\\DefaultQDL\\PlayerInfo\\Nationalite.qdl in namespace Nationalite", 12, &LoadNationalites);
    steps.Bind("the solo-game parameters TParamJeuSolo", 12, &CreateSoloParams);
    steps.Bind("in-game update data kind", 12, &AcceptInGameUpdates);
    steps.Bind("the saved-game writer TVargantsSauvegarde and the save manager TSauvegardeManager_Vargant", 12,
               &CreateSavedGames);
    steps.Bind("panic save \"PanicSave\"", 12, &PanicSave);
    steps.Bind("TXalCluster_Reseau", 12, &RunNetworkActions<TXalCluster_Reseau>);
    steps.Bind("TXalCluster_ReseauAfterUnitBalise", 12, &RunNetworkActions<TXalCluster_ReseauAfterUnitBalise>);
    steps.Bind("TXalCluster_ReseauAfterGameWorld", 12, &RunNetworkActions<TXalCluster_ReseauAfterGameWorld>);
}

void ReleaseSoloGameParams() {
    if (TParamJeuSolo* old = TParamJeuSolo::Global()) XalFree(old);
}
