#pragma once
// The "Selection" panel: the selected objects as rows (type, edit name, description), the
// highlighted ones first and marked. A click narrows the selection from the list, a double click
// brings the camera to the only row, and the menu items copy the names, select every object of
// the listed types or select everything.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/form/TournamentEditorControl.h"

class TNewListIIEditable;
class TRectangleSelectionHandler_TournamentEditor;
class TSuperCameraNavigator;

namespace platform::forms {
class TListView;
class TMenuItem;
}  // namespace platform::forms

class TTournamentEditor_SelectionGroupBox : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_SelectionGroupBox, TTournamentEditor_GroupBox)
public:
    TTournamentEditor_SelectionGroupBox() = default;
    // The items may be nil. The two menu items are enabled here.
    TTournamentEditor_SelectionGroupBox(platform::forms::TGroupBox* group, platform::forms::TListView* listView,
                                        TSuperCameraNavigator* camera,
                                        TRectangleSelectionHandler_TournamentEditor* handler,
                                        platform::forms::TMenuItem* copyNamesItem,
                                        platform::forms::TMenuItem* sameTypeItem,
                                        platform::forms::TMenuItem* selectAllItem);
    void ReleaseResources() override;

    // The list view SelectionListExtView and its popup menu SelectionPopupMenu with the item
    // "Copier EditName dans clipboard" (CopierEditNameItem); a list view of that name already in
    // the group is set up instead of a new one.
    static void BuildControls(platform::forms::TGroupBox& group);

    void Init() override;
    void Refresh() override;
    void OnEditorShow(TTournamentEditorMainForm* form) override;

    // A click on a row: with Ctrl the rows of its type stay, with Shift the row goes, else only
    // it stays; the rows left become the selection, those selected in the view highlighted.
    void ClickRow(int row, bool ctrl, bool shift);
    // The camera's mover is placed on the only row's object.
    void DoubleClick();
    void CopyEditNamesToClipboard();
    void SelectSameType();
    void SelectAll();

    // What puts text on the system clipboard (the window's); the text is kept either way.
    std::function<void(const std::string&)> SetClipboardText;
    const std::string& GetClipboardText() const { return FClipboardText; }
    TNewListIIEditable* GetListed() const { return FList; }
    // The window makes its selection handler after some panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* handler) { FHandler = handler; }

private:
    void Rebuild();
    void UpdateTexts();
    void Apply();
    // The rows hold objects that may have died: the list tells.
    bool ListIsValid() const;
    void DeleteRow(int row);
    void RememberMarks();

    platform::forms::TListView* FListView = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    TRectangleSelectionHandler_TournamentEditor* FHandler = nullptr;
    TNewListIIEditable* FList = nullptr;
    int32_t FSelectionVersion = -1;
    int32_t FHighlightVersion = -1;
    std::string FClipboardText;
    // The rows' marks as last seen, to tell which row a click marked.
    std::vector<bool> FMarks;
};
