#include "session/SessionSteps.h"

#include "app/modules/ModuleSteps.h"

// The network base module and the match's synchronisation rows come with the game parameters
// and the saves; the library binds each of its rows here as it gets it.
void RegisterSessionSteps(TModuleStepRegistry& steps) { (void)steps; }
