#include "ui/UiClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "ui/controls/AptitudeBar.h"
#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "ui/controls/XalWinControlStateMachineEdit.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/cursor/MouseCursorRequestors.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/frames/PagesAndAlignment.h"
#include "ui/gauges/InterfaceGauges.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/keys/XalKeyEventHandler.h"
#include "ui/menus/MenuLoadSave.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/GroupeNiveauDeSelection.h"
#include "ui/selection/RectangleSelectionHandler.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"
#include "ui/text/XalRessourceTexteTraduit.h"
#include "ui/unitlists/UnitListControls.h"

namespace {
// Gauges and the minimap's land position.
std::vector<TXalClassRef> WithInterfaceGauges(std::vector<TXalClassRef> list) {
    AppendInterfaceGaugeClasses(list);
    return list;
}

// The edit box's machine, for the looks that ask for one.
void CreateEditMachine(TIFGraphicModelEdit* model, TXalWinControl* control) {
    auto* machine = TXalWinControlStateMachineEdit::CreateEdit(control, model->XalbCaption, model->EffetDisable,
                                                               model->EffetEnable, model->OnlyAlphaNumeric);
    if (model->MaxCharCount > 0) machine->SetMaxCharCount(model->MaxCharCount);
}
}  // namespace

const std::vector<TXalClassRef>& UiClassList() {
    static const std::vector<TXalClassRef> list = WithInterfaceGauges({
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
        // The selection handlers are filed by name; the levels may be named in data.
        TSelectionForUnitHandlerKardun::StaticClass(),
        TRectangleSelectionHandler::StaticClass(),
        TRectangleSelectionHandlerWarband::StaticClass(),
        TGroupeNiveauDeSelection::StaticClass(),
        TGroupeNiveauDeSelection_SoldatAmisPetit::StaticClass(),
        TGroupeNiveauDeSelection_SoldatAmisGros::StaticClass(),
        TGroupeNiveauDeSelection_BatimentAmis::StaticClass(),
        TGroupeNiveauDeSelection_Decors::StaticClass(),
        TGroupeNiveauDeSelection_Ennemis::StaticClass(),
        // Interface definitions, frames and the effects and events on controls.
        TIFGraphicModel::StaticClass(),
        TIFGraphicModelWithEffetMouseIn::StaticClass(),
        TIFGraphicModel_Panel::StaticClass(),
        TIFGraphicModel_BoutonPlat::StaticClass(),
        TIFGraphicModel_CheckBouton::StaticClass(),
        TIFGraphicModel_OneClickOnLand::StaticClass(),
        TIFGraphicModel_NBFils::StaticClass(),
        TIFGraphicModelEdit::StaticClass(),
        TIFControl::StaticClass(),
        TIFControlWithModele::StaticClass(),
        TIFControlForWarp::StaticClass(),
        TIFControlForTransport::StaticClass(),
        TIFControlForDropZone::StaticClass(),
        TIFControlForSelection::StaticClass(),
        TIFControl_SpecialAptitudeSkullRing::StaticClass(),
        TIFNewFrame::StaticClass(),
        TEffetClickSurIFControl::StaticClass(),
        TXalNotifyEventObject_LocalMousePositionInSender::StaticClass(),
        // Pages and the alignment rules.
        TIFControlForPage::StaticClass(),
        TIFControlForPageSheet::StaticClass(),
        TXalWinControlAlignement_Standard::StaticClass(),
        TXalWinControlAlignement_HautGauche::StaticClass(),
        TXalWinControlAlignement_HautDroite::StaticClass(),
        TXalWinControlAlignement_BasGauche::StaticClass(),
        TXalWinControlAlignement_BasDroite::StaticClass(),
        TXalWinControlAlignement_CentreGauche::StaticClass(),
        TXalWinControlAlignement_CentreDroite::StaticClass(),
        TXalWinControlAlignement_CentreBas::StaticClass(),
        TXalWinControlAlignement_CentreHaut::StaticClass(),
        TXalWinControlAlignement_Centre::StaticClass(),
        TXalWinControlAlignement_StretchWidth::StaticClass(),
        TXalWinControlAlignement_StretchHeight::StaticClass(),
        TXalWinControlAlignement_Composite::StaticClass(),
        // Cursor animations and the requests for them.
        TMouseCursorAnimation::StaticClass(),
        TSuperMouseCursorAnimationRequestor::StaticClass(),
        TSingleAnimationMouseCursorAnimationRequestor::StaticClass(),
        TMouseCursorAnimationRequestorActiveArea::StaticClass(),
        TMouseCursorAnimationRequestorPropRectangle::StaticClass(),
        TSingleAnimationMouseCursorAnimationRequestorFromCondition::StaticClass(),
        TMouseCursorAnimationPrioritizer::StaticClass(),
        // The load and save menus of the interface data.
        TMenu_LoadSave_Vargant::StaticClass(),
        TMenuLoad_Vargant::StaticClass(),
        TMenu_Save_Vargant::StaticClass(),
    });
    return list;
}

// The input states, buffers and key table are built by the program only, never by name; so are
// the controls (their machines and the states of the built-in machines publish nothing).
const std::vector<TXalClassRef>& UiInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalWinControl::StaticClass(),
        // The key commands: the handler enters the database by name.
        TXalKeyEventHandler::StaticClass(),
        TXalWinPageControl::StaticClass(),
        // The interface scene and its parts are made by the 2D module.
        TMobilePosition2D::StaticClass(),
        TSuperCameraNavigator_IsoMetrique::StaticClass(),
        TXalGraphicScene_Interface2D::StaticClass(),
        // The unit lists and the aptitude bar, made by their definitions, and their automata.
        TXalWinControlSynchroWithFL::StaticClass(),
        TXalWinControlForWarp::StaticClass(),
        TXalWinControlForTransport::StaticClass(),
        TXalWinControlForDropZone::StaticClass(),
        TXalWinControlForInterfaceSelection::StaticClass(),
        TAutomateInfoForCheckBoxForTransport::StaticClass(),
        TAutomateInfoForCheckBoxForSelection::StaticClass(),
        TXalWinControl_SpecialAptitudeSkullRing::StaticClass(),
    };
    return list;
}

void RegisterUiClasses() {
    RegisterClassArray(UiClassList());
    // The match interface's special definitions build their controls from here on.
    InstallUnitListControlFactories();
    TIFGraphicModelEdit::EditMachineFactory() = &CreateEditMachine;
}
