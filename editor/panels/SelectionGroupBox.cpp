/*
 * Keeps a list view in step with the selection handler and turns clicks on its rows back into a
 * smaller selection. Refresh compares two version counters with the last ones seen and either
 * updates the texts or lets Rebuild fill the rows and FList again from the same objects. ClickRow
 * deletes rows, and Apply sends what is left to the handler as one batch. The rows carry bare
 * object addresses, so ListIsValid is asked before an object is followed.
 */
#include "editor/panels/SelectionGroupBox.h"

#include <cctype>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/panels/EditorPanelSupport.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/XalUtils.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Views.h"
#include "render/scene/movers/CameraMover.h"
#include "ui/input/UserInputState.h"
#include "world/units/Editable.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_SelectionGroupBox)

namespace {
IIEditable* RowEditable(const platform::forms::TListRow& row) { return reinterpret_cast<IIEditable*>(row.Data); }

bool SameTextNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

TTournamentEditor_SelectionGroupBox::TTournamentEditor_SelectionGroupBox(
    platform::forms::TGroupBox* group, platform::forms::TListView* listView, TSuperCameraNavigator* camera,
    TRectangleSelectionHandler_TournamentEditor* handler, platform::forms::TMenuItem* copyNamesItem,
    platform::forms::TMenuItem* sameTypeItem, platform::forms::TMenuItem* selectAllItem)
    : TTournamentEditor_GroupBox(group), FListView(listView), FCamera(camera), FHandler(handler) {
    FList = XalNew<TNewListIIEditable>();
    if (FListView) {
        // The row the user clicked is the one newly marked (the first marked one else).
        FListView->OnChange = [this](platform::forms::TControl&) {
            // A row without a remembered mark counts as unmarked before. With marks {1,0,0}
            // remembered and {0,0,1} now, row 2 is the clicked one.
            const auto& rows = FListView->Items();
            int clicked = -1;
            for (size_t i = 0; i < rows.size() && clicked < 0; ++i)
                if (rows[i].Selected && (i >= FMarks.size() || !FMarks[i])) clicked = int(i);
            if (clicked < 0) clicked = FListView->ItemIndex();
            TVirtualUserInputState* state = CurrentUserInputState();
            if (clicked >= 0) ClickRow(clicked, state && state->IsControlDown(), state && state->IsShiftDown());
            // ClickRow may have deleted rows, so the marks are taken after it; the next click is
            // compared with what is left.
            RememberMarks();
        };
    }
    if (copyNamesItem) copyNamesItem->OnClick = [this](platform::forms::TMenuItem&) { CopyEditNamesToClipboard(); };
    if (sameTypeItem) {
        sameTypeItem->Enabled = true;
        sameTypeItem->OnClick = [this](platform::forms::TMenuItem&) { SelectSameType(); };
    }
    if (selectAllItem) {
        selectAllItem->Enabled = true;
        selectAllItem->OnClick = [this](platform::forms::TMenuItem&) { SelectAll(); };
    }
}

void TTournamentEditor_SelectionGroupBox::ReleaseResources() {
    XalFreeAndNil(FList);
    TTournamentEditor_GroupBox::ReleaseResources();
}

void TTournamentEditor_SelectionGroupBox::BuildControls(platform::forms::TGroupBox& group) {
    using namespace platform::forms;
    // The window may hold the list view already: it is then set up in place.
    auto* view = FindPanelControl<TListView>(group, "SelectionListExtView");
    if (!view) view = &group.Add<TListView>("SelectionListExtView");
    view->MultiSelect = true;
    // The order is relied on elsewhere: cell 0 is the type, 1 the edit name, 2 the description.
    view->Columns = {{"TypeWarrior", 100}, {"EditName", 70}, {"Description", 147}};
    auto* popup = FindPanelControl<TPopupMenu>(group, "SelectionPopupMenu");
    if (!popup) popup = &group.Add<TPopupMenu>("SelectionPopupMenu");
    if (!popup->Find("CopierEditNameItem")) popup->Add("CopierEditNameItem", "Copier EditName dans clipboard");
}

void TTournamentEditor_SelectionGroupBox::Init() { SetRefreshPeriod(1); }

void TTournamentEditor_SelectionGroupBox::OnEditorShow(TTournamentEditorMainForm* form) {
    (void)form;
    // Rows and list are emptied together, so no row keeps an address the list no longer watches.
    FList->Clear();
    if (FListView) FListView->Clear();
    // The next refresh rebuilds.
    FSelectionVersion = FHighlightVersion = -1;
}

// An empty list counts as invalid too, which sends UpdateTexts and Apply down the path that clears
// the rows.
bool TTournamentEditor_SelectionGroupBox::ListIsValid() const { return !FList->HasHoles && FList->GetCount() > 0; }

void TTournamentEditor_SelectionGroupBox::Refresh() {
    if (!FHandler || !FListView) return;
    if (FHandler->GetSelectionVersion() == FSelectionVersion && FHandler->GetHighlightVersion() == FHighlightVersion)
        UpdateTexts();
    else
        Rebuild();
}

// Names and descriptions can change without a new version, so they are read again here. A cell is
// written when the text differs by more than letter case; the type column stays as Rebuild wrote
// it.
void TTournamentEditor_SelectionGroupBox::UpdateTexts() {
    if (!ListIsValid()) {
        if (!FListView->Items().empty()) FListView->Clear();
        return;
    }
    for (int i = 0; i < int(FListView->Items().size()); ++i) {
        platform::forms::TListRow& row = FListView->Item(i);
        IIEditable* e = RowEditable(row);
        if (!e) continue;
        row.Cells.resize(3);
        const std::string name = e->GetEditName();
        std::string description;
        e->GetEditDescription(description);
        if (!SameTextNoCase(row.Cells[1], name)) row.Cells[1] = name;
        if (!SameTextNoCase(row.Cells[2], description)) row.Cells[2] = description;
    }
}

void TTournamentEditor_SelectionGroupBox::Rebuild() {
    FList->Clear();
    FListView->Clear();
    // A fresh stamp marks the highlighted objects, so the pass over the selection can skip them.
    // Highlight {B} with selection {A, B, C} gives the rows B, A, C.
    const int32_t stamp = FHandler->NextStamp();
    auto addRow = [&](IIEditable* e, bool selected) {
        std::string type, description;
        e->GetEditTypeName(type);
        e->GetEditDescription(description);
        FList->Add(e);
        FListView->AddRow({type, e->GetEditName(), description}, reinterpret_cast<intptr_t>(e)).Selected = selected;
    };
    TNewListIIEditable* highlight = FHandler->GetHighlight();
    for (int i = 0; i < highlight->GetCount(); ++i)
        if (IIEditable* e = highlight->GetEditable(i)) {
            e->SetEditStamp(stamp);
            addRow(e, true);
        }
    TNewListIIEditable* selection = FHandler->GetSelection();
    for (int i = 0; i < selection->GetCount(); ++i)
        if (IIEditable* e = selection->GetEditable(i); e && e->GetEditStamp() != stamp) addRow(e, false);
    if (FListView->SortColumn() >= 0) FListView->Sort(FListView->SortColumn(), FListView->SortAscending());
    FSelectionVersion = FHandler->GetSelectionVersion();
    FHighlightVersion = FHandler->GetHighlightVersion();
    // Marks set by code must be remembered, or the next change would take one of them for a click.
    RememberMarks();
}

void TTournamentEditor_SelectionGroupBox::RememberMarks() {
    FMarks.clear();
    if (FListView)
        for (const platform::forms::TListRow& r : FListView->Items()) FMarks.push_back(r.Selected);
}

// An invalid list clears the rows first, so no dead object is followed and the batch adds nothing.
void TTournamentEditor_SelectionGroupBox::Apply() {
    if (!FHandler) return;
    if (!ListIsValid()) FListView->Clear();
    FHandler->BeginBatch();
    for (const platform::forms::TListRow& row : FListView->Items()) {
        IIEditable* e = RowEditable(row);
        FHandler->AddSelected(e);
        if (row.Selected) FHandler->AddHighlight(e);
    }
    FHandler->EndBatch();
    // Taking the versions after the batch makes the next Refresh see no change, so it updates the
    // texts and does not rebuild.
    FSelectionVersion = FHandler->GetSelectionVersion();
    FHighlightVersion = FHandler->GetHighlightVersion();
}

// Removes the object from FList, then fills the view again from a copy of its rows, keeping their
// marks. The row must exist; ClickRow sees to that.
void TTournamentEditor_SelectionGroupBox::DeleteRow(int row) {
    IIEditable* e = RowEditable(FListView->Item(row));
    if (e && ListIsValid()) FList->Remove(e);
    std::vector<platform::forms::TListRow> rows = FListView->Items();
    rows.erase(rows.begin() + row);
    FListView->Clear();
    for (platform::forms::TListRow& r : rows) FListView->AddRow(std::move(r.Cells), r.Data).Selected = r.Selected;
}

void TTournamentEditor_SelectionGroupBox::ClickRow(int row, bool ctrl, bool shift) {
    if (!FListView || row < 0 || row >= int(FListView->Items().size())) return;
    if (!ListIsValid()) {
        Apply();
        return;
    }
    const std::string caption = FListView->Cell(row, 0);
    // Goes from the end so that deleting row i leaves the indexes still to be visited correct. For
    // Tank, Jeep, Tank and a click on row 0, Ctrl drops row 1, Shift drops row 0 and a plain click
    // drops rows 2 and 1. Ctrl wins when both keys are down.
    for (int i = int(FListView->Items().size()) - 1; i >= 0; --i) {
        bool drop;
        if (ctrl) drop = FListView->Cell(i, 0) != caption;
        else if (shift) drop = i == row;
        else drop = i != row;
        if (drop) DeleteRow(i);
    }
    Apply();
}

// Does nothing unless exactly one row with a live object is listed and the camera is a navigator
// with a mover; the dynamic_cast also covers a null camera.
void TTournamentEditor_SelectionGroupBox::DoubleClick() {
    if (!FListView || FListView->Items().size() != 1 || !ListIsValid()) return;
    auto* navigator = dynamic_cast<TSuperCameraNavigatorWithMover*>(FCamera);
    TSuperCameraMover* mover = navigator ? navigator->GetCameraMover() : nullptr;
    IIEditable* e = RowEditable(FListView->Items().front());
    if (!mover || !e) return;
    TD3DVector p{};
    e->GetEditPosition(p);
    mover->PlaceOn(p);
}

void TTournamentEditor_SelectionGroupBox::CopyEditNamesToClipboard() {
    if (!FListView) return;
    std::string text;
    for (size_t i = 0; i < FListView->Items().size(); ++i) {
        if (i) text += "\r\n";
        text += FListView->Cell(int(i), 1);
    }
    FClipboardText = text;
    if (SetClipboardText) SetClipboardText(text);
}

void TTournamentEditor_SelectionGroupBox::SelectSameType() {
    if (!FHandler || !FListView || FListView->Items().empty()) return;
    std::vector<std::string> types;
    for (size_t i = 0; i < FListView->Items().size(); ++i) types.push_back(FListView->Cell(int(i), 0));
    auto* all = XalNew<TNewList>();
    TRectangleSelectionHandler_TournamentEditor::CollectAllEditables(all);
    FHandler->BeginBatch();
    for (int i = 0; i < all->GetCount(); ++i) {
        // The item is taken as the base class first, then dynamic_cast finds the interface and
        // gives null for objects that are not editable.
        auto* e = dynamic_cast<IIEditable*>(static_cast<TSuperXalObject*>(all->GetItem(i)));
        if (!e) continue;
        std::string type;
        e->GetEditTypeName(type);
        for (const std::string& t : types)
            if (SameTextNoCase(t, type)) {
                FHandler->AddSelected(e);
                break;
            }
    }
    // Unlike in Apply, the versions are not stored here, so when the handler raises them the next
    // Refresh rebuilds the rows.
    FHandler->EndBatch();
    XalFree(all);
}

void TTournamentEditor_SelectionGroupBox::SelectAll() {
    if (FHandler) FHandler->SelectAll();
}
