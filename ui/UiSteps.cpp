#include "ui/UiSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/QuitGame.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/controls/LandClickAndChildCountMachines.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/cursor/MouseCursorHost.h"
#include "ui/cursor/MouseCursorRequestors.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputScript.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/keys/XalKeyEventHandler.h"
#include "ui/keys/XalKeyHandler.h"
#include "ui/selection/SelectionServices.h"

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

// Every fixed binding, after the key table.
void CreateKeyCommands(TXalCluster&) { TXalKeyEventHandler::Create(); }

// The codes are loaded once for the run, however often the match start-up runs.
void LoadCheatCodes(TXalCluster&) {
    if (!TCheatCodeManager::Global()) TCheatCodeManager::Load();
}

// The states every control shares, made before any control.
void BuildFlatButtonStates(TXalCluster&) { BuildBoutonPlatStates(); }
void BuildCheckButtonStates(TXalCluster&) { BuildCheckBoutonStates(); }
void BuildLandClickStates(TXalCluster&) { BuildOneClickOnLandStates(); }
void BuildChildCountStates(TXalCluster&) { BuildNbFilsStates(); }

// ---- the interface scene and the frames the modules open ----
void CreateInterfaceScene(TXalCluster&) {
    if (!InterfaceScene()) XalNew<TXalGraphicScene_Interface2D>();
}
void ReleaseInterfaceScene(TXalCluster&) {
    if (TXalGraphicScene_Interface2D* scene = InterfaceScene()) XalFree(scene);
}
// The named frame pushed on the scene; a missing one is said, the scene keeps what it shows.
void PushNamedFrame(const char* name) {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* frame = db ? dynamic_cast<TIFNewFrame*>(db->FindObject(name)) : nullptr;
    if (!scene) return;
    if (!frame) {
        SendDebugMessage(std::string("Interface : no frame ") + name);
        return;
    }
    scene->PushFrame(frame);
}
void CloseInterfaceControls(TXalCluster&) {
    if (TXalGraphicScene_Interface2D* scene = InterfaceScene()) scene->CloseControls();
}
void CloseInterfaceModalControl(TXalCluster&) {
    if (TXalGraphicScene_Interface2D* scene = InterfaceScene()) scene->CloseModalControl();
}
void CloseInterfaceAllControls(TXalCluster& m) {
    CloseInterfaceControls(m);
    CloseInterfaceModalControl(m);
}
// A menu left open when its match ended (a load, the main menu) is not opened again by the
// next menu's close: each screen starts without modal frames.
void ForgetModalFrames() {
    if (TXalGraphicScene_Interface2D* scene = InterfaceScene()) scene->ClearModalFramePile();
}
void PushMatchFrame(TXalCluster& m) {
    CloseInterfaceControls(m);
    ForgetModalFrames();
    PushNamedFrame("M3D/INTERFACE2D/Frame");
    // A match starts running, even one loaded from the in-match menu, which stopped the last.
    if (TXalKeyEventHandler* keys = TXalKeyEventHandler::Global()) keys->ContinueGame();
}
void PushOutGameMainFrame(TXalCluster&) {
    ForgetModalFrames();
    PushNamedFrame("M3D/OUTGAME/MainFrame");
}
// Made once the device is open, so that the cursor hears of its losses; both live for the run.
void CreateMouseCursor(TXalCluster&) {
    if (!TMouseCursor::Global()) XalNew<TMouseCursor>(MakeGameMouseCursorHost());
    TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global();
    if (!arbiter) arbiter = XalNew<TMouseCursorAnimationPrioritizer>();
    arbiter->StartEveryTurn();
}
// The cursor goes with the device it draws on; the arbiter has no owner but the run.
void ReleaseMouseCursorPrioritizer(TXalCluster&) {
    if (TMouseCursorAnimationPrioritizer* arbiter = TMouseCursorAnimationPrioritizer::Global()) XalFree(arbiter);
}
}  // namespace

void RegisterUiSteps(TModuleStepRegistry& steps) {
    steps.Bind("the input-dependent object dispatcher TUserInputDependantObject_Handler", 10, &CreateInputDispatcher);
    steps.Bind("the input-state buffer swapper TUserInputStateBufferSwapper", 10, &CreateInputSwapper);
    steps.Bind("the mouse interface information TMouseInterfaceInfo, kept in its global", 10,
               &InstallMouseInterfaceInfo);
    steps.Bind("the key table TXalKeyHandler, kept in its global", 10, &CreateKeyTable);
    steps.Bind("the key-command handler TXalKeyEventHandler", 10, &CreateKeyCommands);
    steps.Bind("TClusterCheatCodeManager", 10, &LoadCheatCodes);
    // The player's selection: the pick, the rectangle, the handlers and the click effects.
    steps.Bind("TXalCluster_Selection", 10, [](TXalCluster&) { RunSelectionStartup(); });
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

    steps.Bind("at shutdown, the release of the mouse cursor's animation prioritiser", 10,
               &ReleaseMouseCursorPrioritizer);
    steps.Bind("the 2D interface scene TXalGraphicScene_Interface2D", 10, &CreateInterfaceScene);
    steps.Bind("at shutdown, the release of the 2D interface scene", 10, &ReleaseInterfaceScene);
    steps.Bind("close the interface scene's controls, push M3D/Interface2D/Frame", 10, &PushMatchFrame);
    steps.Bind("close the interface scene's controls", 10, &CloseInterfaceControls);
    steps.Bind("push M3D/OUTGAME/MainFrame on the interface scene", 10, &PushOutGameMainFrame);
    steps.Bind("close the interface scene's current and modal controls", 10, &CloseInterfaceAllControls);
    steps.Bind("close the interface scene's modal control", 10, &CloseInterfaceModalControl);
    steps.Bind("the mouse cursor and its animation prioritiser", 10, &CreateMouseCursor);
}
