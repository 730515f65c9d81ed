#pragma once
// The map editor's rectangle selection: editable objects selected by click or rectangle, with
// replace, add (Shift), remove (Ctrl) and intersect (Ctrl+Shift) modes, highlighted under the
// hovering mouse, and shown in the inspector.

#include <cstdint>

#include "ui/pick/SuperRectangleSelectionHandler.h"

class IIEditable;
class TNewList;
class TNewListIIEditable;
class TSelectionPropertyPanel;

class TRectangleSelectionHandler_TournamentEditor : public TSuperRectangleSelectionHandler {
    XAL_CLASS(TRectangleSelectionHandler_TournamentEditor, TSuperRectangleSelectionHandler)
public:
    // On the camera, surface and viewport, with its inspector form.
    static TRectangleSelectionHandler_TournamentEditor* CreateEditor(TSuperCameraNavigator* camera,
                                                                    TSurfaceDeSelection* surface,
                                                                    TXalViewport* viewport);
    void ReleaseResources() override;

    void InactifChanged() override;
    void OnSelectionBegin() override;
    void OnSelectionEnd() override;
    void Update() override;

    // ---- for the editor's panels ----
    void ClearAll();
    void BeginBatch();
    void AddSelected(IIEditable* editable);
    void AddHighlight(IIEditable* editable);
    void EndBatch();
    void SelectAll();
    // Every unit that offers IIEditable.
    static void CollectAllEditables(TNewList* list);
    int32_t NextStamp() { return ++FStamp; }
    int32_t GetSelectionVersion() const { return FSelectionVersion; }
    int32_t GetHighlightVersion() const { return FHighlightVersion; }
    bool IsInBatch() const { return FBatch; }

    TNewListIIEditable* GetSelection() const { return FSelection; }
    TNewListIIEditable* GetMarked() const { return FMarked; }
    TNewListIIEditable* GetHighlight() const { return FHighlight; }
    TSelectionPropertyPanel* GetInspector() const { return FInspector; }

    // ---- one-pass list operations (public for the panels) ----
    // Adds to a the editable objects of b that a does not hold.
    void AddNew(TNewListIIEditable* a, TNewList* b);
    // Keeps in a only the objects b holds.
    void KeepOnly(TNewListIIEditable* a, TNewList* b);
    // Removes from a the objects b holds.
    void RemoveAll(TNewListIIEditable* a, TNewList* b);
    void ApplySelection();
    void ReportSelection() const;
    void ApplyHighlight();

private:
    void CreateInspectorForm();
    void UpdateHighlight(TNewList* work);
    static void Swap(TNewListIIEditable*& a, TNewListIIEditable*& b);
    static void Copy(TNewListIIEditable* from, TNewListIIEditable* to);

    bool FBatch = false;
    bool FShift = false, FCtrl = false;
    bool FWasDown = false;
    TSelectionPropertyPanel* FInspector = nullptr;
    TSuperXalObject* FShownComponent = nullptr;
    TNewListIIEditable* FMarked = nullptr;
    TNewListIIEditable* FSelection = nullptr;
    TNewListIIEditable* FPreviousSelection = nullptr;
    TNewListIIEditable* FPreviousHighlight = nullptr;
    TNewListIIEditable* FHighlight = nullptr;
    int32_t FStamp = 0;
    int32_t FSelectionVersion = 0;
    int32_t FHighlightVersion = 0;
};
