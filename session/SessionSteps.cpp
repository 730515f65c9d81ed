#include "session/SessionSteps.h"

#include "app/modules/ModuleSteps.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationWithEncoding.h"

namespace {
// The units' start-up makes this machine accept the in-game batches.
void AcceptInGameUpdates(TXalCluster&) { NetworkDataKinds()->Register(SessionContext().InGameUpdateKind); }
}  // namespace

// The network base module and the match's synchronisation rows come with the game parameters
// and the saves; the library binds each of its rows here as it gets it.
void RegisterSessionSteps(TModuleStepRegistry& steps) {
    steps.Bind("in-game update data kind", 12, &AcceptInGameUpdates);
}
