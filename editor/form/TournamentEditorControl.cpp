/*
 * Binds an editor panel to its control or window and tells whether it is on screen, which the main
 * form asks before each refresh.
 */
#include "editor/form/TournamentEditorControl.h"

#include "platform/forms/Form.h"
#include "platform/forms/Views.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_Control)
XAL_IMPLEMENT_CLASS(TTournamentEditor_GroupBox)
XAL_IMPLEMENT_CLASS(TTournamentEditor_TabSheet)

bool TTournamentEditor_Control::IsShowing() const {
    // A panel bound to a whole window has no control to test, so the window alone decides; one
    // bound to neither is never showing.
    if (FWinForm) return FWinForm->Visible();
    if (!FWinControl) return false;
    for (const platform::forms::TControl* c = FWinControl; c; c = c->Parent())
        if (!c->Visible) return false;
    // A control not yet placed in a window counts as shown by its own flags.
    return !FWinControl->Form() || FWinControl->Form()->Visible();
}

TTournamentEditor_GroupBox::TTournamentEditor_GroupBox(platform::forms::TGroupBox* group)
    : TTournamentEditor_Control(group), FGroupBox(group) {}

TTournamentEditor_TabSheet::TTournamentEditor_TabSheet(platform::forms::TTabSheet* sheet)
    : TTournamentEditor_Control(sheet), FTabSheet(sheet) {}
