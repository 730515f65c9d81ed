#include "ui/UiSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputScript.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/keys/XalKeyHandler.h"

namespace {
void CreateInputDispatcher(TXalCluster&) { TUserInputDependantObject_Handler::Create(); }

void CreateInputSwapper(TXalCluster&) {
    TUserInputStateBufferSwapper::Create();
    InstallUserInputRecorder();
    // A recorded script, when one is asked for, plays through the same recorder.
    StartInputScriptFromCommandLine();
    QuitHooks().StopUserInput = &StopUserInput;
}

void InstallMouseInterfaceInfo(TXalCluster&) { TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>()); }

void CreateKeyTable(TXalCluster&) { TXalKeyHandler::Create(); }

// The codes are loaded once for the run, however often the match start-up runs.
void LoadCheatCodes(TXalCluster&) {
    if (!TCheatCodeManager::Global()) TCheatCodeManager::Load();
}
}  // namespace

void RegisterUiSteps(TModuleStepRegistry& steps) {
    steps.Bind("the input-dependent object dispatcher TUserInputDependantObject_Handler", 10, &CreateInputDispatcher);
    steps.Bind("the input-state buffer swapper TUserInputStateBufferSwapper", 10, &CreateInputSwapper);
    steps.Bind("the mouse interface information TMouseInterfaceInfo, kept in its global", 10,
               &InstallMouseInterfaceInfo);
    steps.Bind("the key table TXalKeyHandler, kept in its global", 10, &CreateKeyTable);
    steps.Bind("TClusterCheatCodeManager", 10, &LoadCheatCodes);
}
