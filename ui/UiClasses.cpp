#include "ui/UiClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "ui/controls/LandClickAndChildCountMachines.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/keys/CheatCodeManager.h"

const std::vector<TXalClassRef>& UiClassList() {
    static const std::vector<TXalClassRef> list = {
        TCheatCodeManager::StaticClass(),
        // A state graph and the check-box automata may be written in data.
        TXalWinControlState::StaticClass(),
        TXalWinControlStateStandard::StaticClass(),
        TXalWinControlStateStandardWithEffet::StaticClass(),
        TXalWinControlStateRaccourciClavier::StaticClass(),
        TBoutonPlat_EtatNormal::StaticClass(),
        TBoutonPlat_EtatUp::StaticClass(),
        TBoutonPlat_EtatDown::StaticClass(),
        TBoutonPlat_Disable::StaticClass(),
        TBoutonPlat_KeyPressed::StaticClass(),
        TCheckBouton_EtatNormal::StaticClass(),
        TCheckBouton_EtatReposDown::StaticClass(),
        TCheckBoutonDown_KeyPressed::StaticClass(),
        TCheckBoutonUp_KeyPressed::StaticClass(),
        TAutomateInfoForCheckBox::StaticClass(),
        TAutomateInfoForCheckBox_OneButton::StaticClass(),
        TAutomateInfoForCheckBox_MultipleButton::StaticClass(),
        TXalWinControlAlignement::StaticClass(),
    };
    return list;
}

// The input states, buffers and key table are built by the program only, never by name; so are
// the controls, their machines and the states the program builds for them.
const std::vector<TXalClassRef>& UiInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalListBookMarkForXalWinControl::StaticClass(),
        TXalWinControl::StaticClass(),
        TXalWinControlStateMachine::StaticClass(),
        TXalWinControlStateMachineGeneric::StaticClass(),
        TXalWinControlStateMachine_BoutonPlat::StaticClass(),
        TXalWinControlStateMachine_CheckBouton::StaticClass(),
        TXalWinControlStateMachine_OneClickOnLand::StaticClass(),
        TState_Default::StaticClass(),
        TState_Disable::StaticClass(),
        TState_InInterface::StaticClass(),
        TState_OutInterface::StaticClass(),
        TState_BoutonDroitDown::StaticClass(),
        TState_BoutonGaucheDownOutInterface::StaticClass(),
        TXalWinControlStateMachine_NbFils::StaticClass(),
        TXalWinControlState_NbFils::StaticClass(),
        TXalWinControlState_0Fils::StaticClass(),
        TXalWinControlState_1Fils::StaticClass(),
        TXalWinControlState_2FilsEtPlus::StaticClass(),
    };
    return list;
}

void RegisterUiClasses() { RegisterClassArray(UiClassList()); }
