#include "ui/UiClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "ui/controls/XalWinControl.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/cursor/MouseCursorRequestors.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"
#include "ui/text/XalRessourceTexteTraduit.h"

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
        // Fonts and text.
        TXalRessourceTexteTraduit::StaticClass(),
        TNewFont::StaticClass(),
        TLetterContainer::StaticClass(),
        TBasicFont::StaticClass(),
        TTextFormatProperties::StaticClass(),
        TLetterRenderer::StaticClass(),
        TLetterRenderer_Blend::StaticClass(),
        TLetterRenderer_AlphaDetail::StaticClass(),
        TLetterRenderer_Ombre::StaticClass(),
        TLetterRenderer_Alpha::StaticClass(),
        TGraphicCaracTextBox::StaticClass(),
        TGraphicCaracTextBox_Blend::StaticClass(),
        TGraphicCaracTextBox_AlphaDetail::StaticClass(),
        TGraphicCaracTextBox_Ombre::StaticClass(),
        TGraphicCaracTextBox_Alpha::StaticClass(),
        // The pick is registered by name in the object database.
        TTourInfoPick::StaticClass(),
        TTourInfoPickKardun::StaticClass(),
        // Cursor animations and the requests for them.
        TMouseCursorAnimation::StaticClass(),
        TSuperMouseCursorAnimationRequestor::StaticClass(),
        TSingleAnimationMouseCursorAnimationRequestor::StaticClass(),
        TMouseCursorAnimationRequestorActiveArea::StaticClass(),
        TMouseCursorAnimationRequestorPropRectangle::StaticClass(),
        TSingleAnimationMouseCursorAnimationRequestorFromCondition::StaticClass(),
        TMouseCursorAnimationPrioritizer::StaticClass(),
    };
    return list;
}

// The input states, buffers and key table are built by the program only, never by name; so are
// the controls (their machines and the states of the built-in machines publish nothing).
const std::vector<TXalClassRef>& UiInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalWinControl::StaticClass(),
    };
    return list;
}

void RegisterUiClasses() { RegisterClassArray(UiClassList()); }
