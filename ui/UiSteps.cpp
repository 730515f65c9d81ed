#include "ui/UiSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "ui/controls/LandClickAndChildCountMachines.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/cursor/MouseCursorHost.h"
#include "ui/cursor/MouseCursorRequestors.h"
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

// The states every control shares, made before any control.
void BuildFlatButtonStates(TXalCluster&) { BuildBoutonPlatStates(); }
void BuildCheckButtonStates(TXalCluster&) { BuildCheckBoutonStates(); }
void BuildLandClickStates(TXalCluster&) { BuildOneClickOnLandStates(); }
void BuildChildCountStates(TXalCluster&) { BuildNbFilsStates(); }

// Made once the device is open, so that the cursor hears of its losses; both live for the run.
void CreateMouseCursor(TXalCluster&) {
    if (!TMouseCursor::Global()) XalNew<TMouseCursor>(MakeGameMouseCursorHost());
    TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global();
    if (!arbiter) arbiter = XalNew<TMouseCursorAnimationPrioritizer>();
    arbiter->StartEveryTurn();
}
}  // namespace

void RegisterUiSteps(TModuleStepRegistry& steps) {
    steps.Bind("the input-dependent object dispatcher TUserInputDependantObject_Handler", 10, &CreateInputDispatcher);
    steps.Bind("the input-state buffer swapper TUserInputStateBufferSwapper", 10, &CreateInputSwapper);
    steps.Bind("the mouse interface information TMouseInterfaceInfo, kept in its global", 10,
               &InstallMouseInterfaceInfo);
    steps.Bind("the key table TXalKeyHandler, kept in its global", 10, &CreateKeyTable);
    steps.Bind("TClusterCheatCodeManager", 10, &LoadCheatCodes);
    steps.Bind("the flat-button states Plat_Normal, Plat_Normal_Init, Plat_Normal2, Plat_Up, Plat_Down and the "
               "key-press state",
               10, &BuildFlatButtonStates);
    steps.Bind("the check-button states Check_Normal, Check_Normal2, Check_Up, Check_Down, Check_ReposDown, "
               "Normal From Down, ReposDown2 , Down (Key), Up (Key)",
               10, &BuildCheckButtonStates);
    steps.Bind("the mouse states TState_Default, TState_Disable, TState_InInterface, TState_OutInterface, "
               "TState_BoutonDroitDown, TState_BoutonGaucheDownOutInterface",
               10, &BuildLandClickStates);
    steps.Bind("the child-count states TXalWinControlState_0Fils, TXalWinControlState_1Fils, "
               "TXalWinControlState_2FilsEtPlus",
               10, &BuildChildCountStates);
    steps.Bind("the mouse cursor and its animation prioritiser", 10, &CreateMouseCursor);
}
