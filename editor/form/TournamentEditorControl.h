#pragma once
// The editor's panels: each binds to one control of the editor's window (a group, a tab sheet, a
// radio group, a tree, a menu or the window itself) and is driven by the window through one life
// cycle: Init once, OnEditorShow / OnEditorHide as the window shows and hides, and Refresh every
// FRefreshPeriod frames while its control is on screen.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

namespace platform::forms {
class TControl;
class TForm;
class TGroupBox;
class TTabSheet;
}  // namespace platform::forms

class TTournamentEditorMainForm;

class TTournamentEditor_Control : public TSuperXalObject {
    XAL_CLASS(TTournamentEditor_Control, TSuperXalObject)
public:
    TTournamentEditor_Control() = default;
    explicit TTournamentEditor_Control(platform::forms::TControl* control) : FWinControl(control) {}
    // A panel bound to a whole window (no control of its own).
    explicit TTournamentEditor_Control(platform::forms::TForm* form) : FWinForm(form) {}

    // The control and every group holding it are visible, and so is its window.
    virtual bool IsShowing() const;
    virtual void Refresh() {}
    virtual void Init() {}
    virtual void OnEditorShow(TTournamentEditorMainForm* form) { (void)form; }
    virtual void OnEditorHide(TTournamentEditorMainForm* form) { (void)form; }

    platform::forms::TControl* WinControl() const { return FWinControl; }
    int32_t GetRefreshPeriod() const { return FRefreshPeriod; }
    void SetRefreshPeriod(int32_t frames) { FRefreshPeriod = frames > 0 ? frames : 1; }
    // Refreshed at this step of the frame counter.
    bool DueAt(int32_t step) const { return step % FRefreshPeriod == 0; }

protected:
    platform::forms::TControl* FWinControl = nullptr;
    platform::forms::TForm* FWinForm = nullptr;
    int32_t FRefreshPeriod = 10;
};

class TTournamentEditor_GroupBox : public TTournamentEditor_Control {
    XAL_CLASS(TTournamentEditor_GroupBox, TTournamentEditor_Control)
public:
    TTournamentEditor_GroupBox() = default;
    explicit TTournamentEditor_GroupBox(platform::forms::TGroupBox* group);

protected:
    platform::forms::TGroupBox* FGroupBox = nullptr;
};

class TTournamentEditor_TabSheet : public TTournamentEditor_Control {
    XAL_CLASS(TTournamentEditor_TabSheet, TTournamentEditor_Control)
public:
    TTournamentEditor_TabSheet() = default;
    explicit TTournamentEditor_TabSheet(platform::forms::TTabSheet* sheet);
    // The window calls these when its page control enters or leaves the sheet.
    virtual void OnEnter() {}
    virtual void OnExit() {}
    platform::forms::TTabSheet* TabSheet() const { return FTabSheet; }

protected:
    platform::forms::TTabSheet* FTabSheet = nullptr;
};
