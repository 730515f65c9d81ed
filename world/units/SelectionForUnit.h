#pragma once
// The player's unit selection as the world keeps it: each selectable marker owns a node whose
// state says whether the unit is selected, and one handler holds the selected nodes in
// selection order, the selected units, a stored selection and ten numbered groups. The game's
// handler (the interface's) fills in the operations that decide what a selection means.

#include <cstdint>
#include <vector>

#include "foundation/containers/XalList.h"
#include "foundation/object/SuperXalObject.h"

class TFormationList;
class TUnitBaliseSIM;
class TSelectionForUnitHandler;
class TunitBalise;

// The living units of a formation list, in list order.
std::vector<TunitBalise*> FormationUnits(const TFormationList* list);

// A unit's place in the selection. State 0: selected; 1: not selected (the initial state).
class TSelectionForUnit : public TXalListNode_AllocNormal {
    XAL_CLASS(TSelectionForUnit, TXalListNode_AllocNormal)
public:
    static constexpr uint8_t kSelected = 0;
    static constexpr uint8_t kNotSelected = 1;

    static TSelectionForUnit* CreateFor(TUnitBaliseSIM* unit);
    // A node that goes while selected takes its unit out of the handler's lists.
    void ReleaseResources() override;

    // On a change: the node and the unit join (0) or leave (1) the handler's lists, the unit
    // refreshes its mark and the selection version advances. The unit always records the
    // current touch stamp.
    void SetState(uint8_t s);
    uint8_t GetState() const { return FState; }
    bool IsSelected() const { return FState == kSelected; }
    TUnitBaliseSIM* GetUnit() const;

private:
    uint8_t FState = kNotSelected;
};

class TSelectionForUnitHandler : public TSuperXalObject {
    XAL_CLASS(TSelectionForUnitHandler, TSuperXalObject)
public:
    static constexpr int32_t kMaxSelection = 20;
    static constexpr int32_t kGroupCount = 10;
    static constexpr int32_t kVersionWrap = 2000000;

    // Made, it becomes the global handler (freeing a previous one) and is filed as
    // "System/SelectionForUnitHandler".
    template <class T = TSelectionForUnitHandler> static T* Create() {
        T* h = XalNew<T>();
        h->Install();
        return h;
    }
    static TSelectionForUnitHandler* Global();
    void AfterConstruction() override;
    // Every selected unit is deselected first: the selected nodes are the units' own.
    void ReleaseResources() override;

    // ---- overridable, in this order; empty here ----
    virtual void PlaySelectionEffect(TFormationList* list) { (void)list; }
    virtual void StoreSelection() {}
    virtual void CopySelectionTo(TFormationList* list) { (void)list; }
    virtual void AddToSelection(TFormationList* list) { (void)list; }
    virtual void SetSelection(TFormationList* list, bool playEffect) { (void)list, (void)playEffect; }
    // The game's handler replaces itself by a fresh one of its class and answers it.
    virtual TSelectionForUnitHandler* Reset() { return this; }
    virtual void ResetSelectionOrderParams() {}

    void DeselectAll();
    // Deselects every selected unit whose selection state was not set at the current stamp.
    void DeselectUntouched();
    // Groups 0 to 9; any other number does nothing but a debug message.
    void AssignSelectionToGroup(int32_t n);
    void SelectGroup(int32_t n);
    void SetGroup(int32_t n, TFormationList* list);
    void CopyGroupTo(TFormationList* list, int32_t n);
    // Nil outside 0..9.
    TFormationList* GetGroup(int32_t n) const;

    TFormationList* GetSelectedUnits() const { return FSelectedUnits; }
    TXalList* GetSelectedNodes() const { return FSelectedNodes; }
    TFormationList* GetStoredSelection() const { return FStoredSelection; }
    int32_t Count() const;
    int32_t GetVersion() const { return FVersion; }
    void AdvanceVersion();
    int32_t GetMaxSelection() const { return FMaxSelection; }

    // The stamp units record when their state is set: the task controller's run counter (it
    // advances before every task run, so it stays put during one input replay) plus the
    // handler's own advances.
    static int64_t CurrentTouchStamp();
    // Tests and tools that replay several selections inside one task run start a new one.
    static void AdvanceTouchStamp();

    // The nodes' bookkeeping.
    void NodeSelected(TSelectionForUnit* node);
    void NodeDeselected(TSelectionForUnit* node);

    // Becomes the global handler and takes its name.
    void Install();

protected:
    bool CheckGroup(int32_t n, const char* what) const;

    int32_t FMaxSelection = kMaxSelection;
    int32_t FGroupCount = kGroupCount;
    TXalListWithAdd* FSelectedNodes = nullptr;
    TFormationList* FSelectedUnits = nullptr;
    int32_t FVersion = 0;
    TFormationList* FStoredSelection = nullptr;
    TFormationList* FGroups[kGroupCount] = {};
};
