/*
 * Keeps the tournament editor's selection and hover highlight in step with the mouse, and shows
 * the selected objects in an inspector panel. Update polls the mouse, begins or ends a selection
 * when the button state changes, and recomputes the highlight while the mouse is inside the
 * viewport. Selection and highlight each have a current and a previous list; the Apply methods
 * compare the two, set or clear the flags on the objects and raise a version number on a change.
 * Membership is tested by stamping the objects with a fresh number, and as they carry a single
 * stamp, each pass must take its own from NextStamp. Code that selects without the mouse goes
 * through BeginBatch and EndBatch.
 */
#include "editor/RectangleSelectionHandler_TournamentEditor.h"

#include <vector>

#include "editor/SelectionPropertyPanel.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "render/scene/camera/XalViewport.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TSelectionPropertyPanel)
XAL_IMPLEMENT_CLASS(TRectangleSelectionHandler_TournamentEditor)

namespace {
TNewListIIEditable* NewEditableList(bool clearOnDeath) {
    auto* l = XalNew<TNewListIIEditable>();
    l->ClearOnDeath = clearOnDeath;
    return l;
}

// Gives null for a null object and for one that is not an IIEditable, so lists of mixed objects
// can be passed through it.
IIEditable* EditableOf(TSuperXalObject* o) { return o ? dynamic_cast<IIEditable*>(o) : nullptr; }
}  // namespace

TRectangleSelectionHandler_TournamentEditor* TRectangleSelectionHandler_TournamentEditor::CreateEditor(
    TSuperCameraNavigator* camera, TSurfaceDeSelection* surface, TXalViewport* viewport) {
    // The five lists must exist before any selection call, since the methods use them without a
    // test; only the inspector may be null.
    auto* h = Create<TRectangleSelectionHandler_TournamentEditor>(camera, surface, viewport);
    // The one list made with ClearOnDeath off. It remembers which objects carry the selected flag,
    // so that Update can still clear those flags once FSelection has emptied.
    h->FMarked = NewEditableList(false);
    h->FSelection = NewEditableList(true);
    h->FPreviousSelection = NewEditableList(true);
    h->FPreviousHighlight = NewEditableList(true);
    h->FHighlight = NewEditableList(true);
    h->CreateInspectorForm();
    return h;
}

void TRectangleSelectionHandler_TournamentEditor::ReleaseResources() {
    // Goes through the addresses of the fields, so the fields themselves become null and a second
    // call frees nothing twice.
    for (TNewListIIEditable** l : {&FMarked, &FSelection, &FPreviousSelection, &FPreviousHighlight, &FHighlight}) {
        if (*l) XalFree(*l);
        *l = nullptr;
    }
    if (FInspector) XalFree(FInspector);
    FInspector = nullptr;
    TSuperRectangleSelectionHandler::ReleaseResources();
}

void TRectangleSelectionHandler_TournamentEditor::CreateInspectorForm() {
    FInspector = XalNew<TSelectionPropertyPanel>();
    // The panel starts where the viewport's width ends: with a viewport 1024 wide, Left is 1024.
    FInspector->Left = GetViewport() ? int(GetViewport()->dwWidth) : 0;
    FInspector->Top = 300;
    FInspector->Width = 450;
    FInspector->Height = 300;
    FInspector->SetCaption("Selected");
    FInspector->SetVisible(true);
}

// Exchanges the two pointers only, so turning the current list into the previous one costs the
// same whatever its length.
void TRectangleSelectionHandler_TournamentEditor::Swap(TNewListIIEditable*& a, TNewListIIEditable*& b) {
    TNewListIIEditable* t = a;
    a = b;
    b = t;
}

// Null entries are left out, so the copy can be shorter than its source.
void TRectangleSelectionHandler_TournamentEditor::Copy(TNewListIIEditable* from, TNewListIIEditable* to) {
    to->Clear();
    for (int i = 0; i < from->GetCount(); ++i)
        if (IIEditable* e = from->GetEditable(i)) to->Add(e);
}

void TRectangleSelectionHandler_TournamentEditor::InactifChanged() {
    TSuperRectangleSelectionHandler::InactifChanged();
    if (FInspector) FInspector->SetVisible(!GetInactif());
}

void TRectangleSelectionHandler_TournamentEditor::OnSelectionBegin() {
    TVirtualUserInputState* state = CurrentUserInputState();
    FCtrl = state && state->IsControlDown();
    FShift = state && state->IsShiftDown();
    if (!FCtrl && !FShift) {
        // A plain click or drag starts a new selection: what was selected is unmarked.
        Swap(FSelection, FPreviousSelection);
        // After the swap this empties the older list, not the selection just replaced.
        // ApplySelection then finds nothing current and unselects all that the previous list
        // holds.
        FSelection->Clear();
        FMarked->Clear();
        ApplySelection();
    }
    if (TSurfaceDeSelection* s = GetCurrentSurfaceDeSelection()) s->SetRemoveMode(FCtrl);
}

void TRectangleSelectionHandler_TournamentEditor::OnSelectionEnd() {
    // The modifiers are read again: the keys held at the release decide how the rectangle is
    // combined, whatever was held at the press.
    TVirtualUserInputState* state = CurrentUserInputState();
    FCtrl = state && state->IsControlDown();
    FShift = state && state->IsShiftDown();
    TNewList* work = WorkList();
    work->Clear();
    TSurfaceDeSelection* surface = GetCurrentSurfaceDeSelection();
    if (surface) {
        surface->UpdateToCursor();
        surface->CollectSelectable(work);
    }
    // With A and B selected and a rectangle over B and C, Shift gives A, B, C; Ctrl gives A;
    // Ctrl+Shift gives B. A plain drag also adds, but to the selection that OnSelectionBegin
    // emptied.
    if (!FCtrl) {
        AddNew(FSelection, work);
    } else if (FShift) {
        Copy(FSelection, FPreviousSelection);
        KeepOnly(FSelection, work);
    } else {
        Copy(FSelection, FPreviousSelection);
        RemoveAll(FSelection, work);
    }
    ApplySelection();
    // Ending a selection also puts out the hover highlight: the current list becomes the previous
    // one, and against an empty list all its objects lose their flag.
    Swap(FHighlight, FPreviousHighlight);
    FHighlight->Clear();
    ApplyHighlight();
    if (surface) surface->Hide();
}

// Adds to a the editables of b it lacks, in one pass over each list. An added object is stamped at
// once, so a repeat in b is skipped: a = {A} with b = {B, A, B} gives {A, B}.
void TRectangleSelectionHandler_TournamentEditor::AddNew(TNewListIIEditable* a, TNewList* b) {
    const int32_t stamp = NextStamp();
    for (int i = 0; i < a->GetCount(); ++i)
        if (IIEditable* e = a->GetEditable(i)) e->SetEditStamp(stamp);
    for (int i = 0; i < b->GetCount(); ++i) {
        IIEditable* e = EditableOf(b->GetItem(i));
        if (!e || e->GetEditStamp() == stamp) continue;
        e->SetEditStamp(stamp);
        a->Add(e);
    }
}

// Intersection: the objects of b are stamped, then whatever in a lacks the stamp is deleted, null
// entries included.
void TRectangleSelectionHandler_TournamentEditor::KeepOnly(TNewListIIEditable* a, TNewList* b) {
    const int32_t stamp = NextStamp();
    for (int i = 0; i < b->GetCount(); ++i)
        if (IIEditable* e = EditableOf(b->GetItem(i))) e->SetEditStamp(stamp);
    // Runs backwards because a deletion shifts the entries after it, which have already been
    // examined.
    for (int i = a->GetCount() - 1; i >= 0; --i) {
        IIEditable* e = a->GetEditable(i);
        if (!e || e->GetEditStamp() != stamp) a->DeleteAt(i);
    }
}

// Difference: here a is stamped, so objects of b that a does not hold are passed over without
// searching the list.
void TRectangleSelectionHandler_TournamentEditor::RemoveAll(TNewListIIEditable* a, TNewList* b) {
    const int32_t stamp = NextStamp();
    for (int i = 0; i < a->GetCount(); ++i)
        if (IIEditable* e = a->GetEditable(i)) e->SetEditStamp(stamp);
    for (int i = 0; i < b->GetCount(); ++i) {
        IIEditable* e = EditableOf(b->GetItem(i));
        if (e && e->GetEditStamp() == stamp) {
            a->Remove(e);
            // Met twice in b, it is removed once.
            e->SetEditStamp(0);
        }
    }
}

// Each change of the selection told once, with what it holds: what a click or a rectangle took
// can be read in the log.
void TRectangleSelectionHandler_TournamentEditor::ReportSelection() const {
    std::string line = "Editor selection : " + std::to_string(FSelection->CountValid()) + " object(s)";
    for (int i = 0; i < FSelection->GetCount(); ++i) {
        IIEditable* e = FSelection->GetEditable(i);
        if (!e) continue;
        std::string type;
        e->GetEditTypeName(type);
        TD3DVector at{0, 0, 0};
        e->GetEditPosition(at);
        // The casts drop the fraction towards zero: 12.9 is logged as 12 and -0.5 as 0.
        line += ", [" + e->GetEditName() + "] " + type + " at " + std::to_string(int(at.x)) + ";" + std::to_string(int(at.y));
    }
    SendDebugMessage(line);
}

// Makes the objects' flags match FSelection. With A and B previously selected and B and C now, B
// and C are flagged and stamped, then A, found without the stamp, is unflagged and leaves FMarked.
// B is never switched off in between.
void TRectangleSelectionHandler_TournamentEditor::ApplySelection() {
    const int32_t stamp = NextStamp();
    for (int i = 0; i < FSelection->GetCount(); ++i) {
        IIEditable* e = FSelection->GetEditable(i);
        if (!e) continue;
        e->SetEditSelected(true);
        FMarked->AddIfAbsent(e);
        e->SetEditStamp(stamp);
    }
    bool unselected = false;
    for (int i = 0; i < FPreviousSelection->GetCount(); ++i) {
        IIEditable* e = FPreviousSelection->GetEditable(i);
        if (!e || e->GetEditStamp() == stamp) continue;
        e->SetEditSelected(false);
        FMarked->Remove(e);
        unselected = true;
    }
    // A pure addition unselects nothing and is caught by the counts: from {A} to {A, B} they are 2
    // and 1.
    if (unselected || FSelection->GetCount() != FPreviousSelection->GetCount()) {
        ++FSelectionVersion;
        ReportSelection();
    }
    if (!FInspector) return;
    const int count = FSelection->CountValid();
    if (count == 1) {
        IIEditable* only = nullptr;
        for (int i = 0; i < FSelection->GetCount() && !only; ++i) only = FSelection->GetEditable(i);
        TSuperXalObject* component = only->GetXalObject();
        // The panel is refilled only when the single object changes, so applying the same
        // selection again leaves it as it is.
        if (component != FShownComponent) {
            FShownComponent = component;
            FInspector->ShowComponents({component});
            std::string description;
            only->GetEditDescription(description);
            FInspector->SetCaption("Selected : " + description);
        }
        return;
    }
    // Forgotten so that a later return to the same single object fills the panel again.
    FShownComponent = nullptr;
    if (count >= 2 && !FSelection->HasHoles) {
        std::vector<TSuperXalObject*> components;
        for (int i = 0; i < FSelection->GetCount(); ++i)
            if (IIEditable* e = FSelection->GetEditable(i)) components.push_back(e->GetXalObject());
        FInspector->ShowComponents(components);
        FInspector->SetCaption("Selected : plusieurs objets");
    } else {
        FInspector->ShowComponents({});
    }
}

void TRectangleSelectionHandler_TournamentEditor::ApplyHighlight() {
    if (FHighlight->HasHoles) FHighlight->Clear();
    if (FPreviousHighlight->HasHoles) FPreviousHighlight->Clear();
    // Same comparison as in ApplySelection, on the highlight flag: an object still under the mouse
    // keeps its flag without being switched off and on.
    const int32_t stamp = NextStamp();
    for (int i = 0; i < FHighlight->GetCount(); ++i) {
        IIEditable* e = FHighlight->GetEditable(i);
        if (!e) continue;
        e->SetEditHighlighted(true);
        e->SetEditStamp(stamp);
    }
    bool changed = false;
    for (int i = 0; i < FPreviousHighlight->GetCount(); ++i) {
        IIEditable* e = FPreviousHighlight->GetEditable(i);
        if (!e || e->GetEditStamp() == stamp) continue;
        e->SetEditHighlighted(false);
        changed = true;
    }
    if (changed || FHighlight->GetCount() != FPreviousHighlight->GetCount()) ++FHighlightVersion;
}

// The highlight of the last call becomes the one to compare with. AddNew drops repeats and objects
// that are not editable.
void TRectangleSelectionHandler_TournamentEditor::UpdateHighlight(TNewList* work) {
    Swap(FHighlight, FPreviousHighlight);
    FHighlight->Clear();
    AddNew(FHighlight, work);
    ApplyHighlight();
}

void TRectangleSelectionHandler_TournamentEditor::Update() {
    TNewList* work = WorkList();
    work->Clear();
    TVirtualUserInputState* state = CurrentUserInputState();
    TD3DVector mouse{0, 0, 0};
    if (state) state->GetMousePosition(mouse);
    // Without an input state or a viewport the mouse counts as outside.
    const bool inside = state && GetViewport() && GetViewport()->ContainsPointXY(mouse.x, mouse.y, 0);
    // Leaving the viewport counts as a release: dragging out with the button held ends the
    // selection there, and coming back with it still held begins another.
    const bool down = inside && state->GetIsLeftMouseButtonDown();
    if (down && !FWasDown) BeginSelection();
    else if (!down && FWasDown) EndSelection();
    if (inside) {
        if (TSurfaceDeSelection* surface = GetCurrentSurfaceDeSelection()) {
            // Hovering: the rectangle collapses onto the mouse.
            if (!GetSelectionIsOn()) surface->BeginAtCursor();
            surface->UpdateToCursor();
            surface->CollectSelectable(work);
        }
        UpdateHighlight(work);
    }
    FWasDown = down;
    // FSelection has no valid object left while some are still marked, as after ClearAll: the
    // flags are cleared through FMarked and the panel is emptied.
    if (FSelection->CountValid() == 0 && FMarked->GetCount() > 0) {
        for (int i = FMarked->GetCount() - 1; i >= 0; --i)
            if (IIEditable* e = FMarked->GetEditable(i)) e->SetEditSelected(false);
        FMarked->Clear();
        FShownComponent = nullptr;
        if (FInspector) FInspector->ShowComponents({});
    }
}

// The selected flags are not touched here; FMarked still holds the objects, and the next Update
// clears them. Both versions rise even if the lists were already empty.
void TRectangleSelectionHandler_TournamentEditor::ClearAll() {
    FHighlight->Clear();
    FSelection->Clear();
    ++FSelectionVersion;
    ++FHighlightVersion;
    ReportSelection();
}

// Sets the current lists aside as the previous ones, for EndBatch to compare with what is added in
// between. Calls must not be nested: a second BeginBatch would lose the lists set aside by the
// first, and objects in them could keep their flags.
void TRectangleSelectionHandler_TournamentEditor::BeginBatch() {
    Swap(FHighlight, FPreviousHighlight);
    FHighlight->Clear();
    Swap(FSelection, FPreviousSelection);
    FSelection->Clear();
    FBatch = true;
}

void TRectangleSelectionHandler_TournamentEditor::AddSelected(IIEditable* editable) {
    // Only the list changes here; the object gets its flag when EndBatch applies the selection.
    if (editable) FSelection->AddIfAbsent(editable);
}

void TRectangleSelectionHandler_TournamentEditor::AddHighlight(IIEditable* editable) {
    if (editable) FHighlight->AddIfAbsent(editable);
}

void TRectangleSelectionHandler_TournamentEditor::EndBatch() {
    FBatch = false;
    ApplyHighlight();
    ApplySelection();
}

// Appends to the list without clearing it, and leaves out dead units. A missing unit list adds
// nothing.
void TRectangleSelectionHandler_TournamentEditor::CollectAllEditables(TNewList* list) {
    if (!list) return;
    TUnitXalList* units = GetUnitXalList();
    for (TXalListNode* n = units ? units->Head() : nullptr; n; n = n->GetNext()) {
        auto* unit = dynamic_cast<TunitBalise*>(n->GetData());
        if (unit && !unit->IsXalDead() && dynamic_cast<IIEditable*>(unit)) list->Add(unit);
    }
}

void TRectangleSelectionHandler_TournamentEditor::SelectAll() {
    // Uses a list of its own, freed at the end, rather than the shared WorkList.
    TNewList* all = XalNew<TNewList>();
    CollectAllEditables(all);
    // One batch for all the objects means one comparison and at most one new selection version,
    // instead of one per object. No highlight is added, so the present one goes out.
    BeginBatch();
    for (int i = 0; i < all->GetCount(); ++i) AddSelected(EditableOf(all->GetItem(i)));
    EndBatch();
    XalFree(all);
}
