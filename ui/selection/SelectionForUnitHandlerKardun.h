#pragma once
// The game's selection handler: only warriors join through the interface's rules, the newly
// selected play their type's selection effect, and groups and the stored selection hold
// warriors. THighLightForUnitHandler marks the units a release would select.

#include "world/units/SelectionForUnit.h"

class TSelectionForUnitHandlerKardun : public TSelectionForUnitHandler {
    XAL_CLASS(TSelectionForUnitHandlerKardun, TSelectionForUnitHandler)
public:
    // Of the units whose type has a selection effect, the first with the highest priority in
    // the player's camp plays it where it stands.
    void PlaySelectionEffect(TFormationList* list) override;
    void StoreSelection() override;
    // Appends the selected warriors.
    void CopySelectionTo(TFormationList* list) override;
    // Selects the warriors of the list (touching those already selected).
    void AddToSelection(TFormationList* list) override;
    // The list's units (of any kind) become the selection.
    void SetSelection(TFormationList* list, bool playEffect) override;
    // Deselects everything, frees this handler and makes a new one of its class.
    TSelectionForUnitHandler* Reset() override;
    void ResetSelectionOrderParams() override;
};

// The units under the cursor that a release would select, each marked while it stays there.
class THighLightForUnitHandler : public TSuperXalObject {
    XAL_CLASS(THighLightForUnitHandler, TSuperXalObject)
public:
    // Becomes the global (freeing a previous one).
    static THighLightForUnitHandler* Create();
    static THighLightForUnitHandler* Global();
    void AfterConstruction() override;
    // Every unit it highlights is unhighlighted.
    void ReleaseResources() override;
    // Units no longer in the list lose their mark; new ones get it.
    void Highlight(TFormationList* list);
    TFormationList* GetHighlighted() const { return FHighlighted; }

private:
    TFormationList* FHighlighted = nullptr;
};
