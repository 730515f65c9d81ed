#pragma once
// Effects run on the units a target selector picks, each copy in the target's own effect brain.
// The selecting order waits for the copies (unless launched and forgotten) and kills them when
// it is killed. Also the bases of the selectors of targets, positions and camps.

#include "effects/targets/CibleInfo.h"

class TCamp;
class TNewList;

// Picks positions; nothing in the base.
class TXalPositionCibleSelectionneur : public TSuperXalObject {
    XAL_CLASS(TXalPositionCibleSelectionneur, TSuperXalObject)
public:
    // Appends TXalPosition objects to `out`; the caller owns them.
    virtual void SelectPositions(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* out) {
        (void)mobile, (void)pere, (void)context, (void)out;
    }
};

// Picks target units as their mobile positions, with their effect brains.
class TCibleSelectionneur : public TXalPositionCibleSelectionneur {
    XAL_CLASS(TCibleSelectionneur, TXalPositionCibleSelectionneur)
public:
    // `brains` may be nil; else it gets each mobile's effect brain, in the same order.
    virtual void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                              TNewList* brains) {
        (void)mobile, (void)pere, (void)context, (void)mobiles, (void)brains;
    }
    // A position where each selected mobile stands, turned as it is, on its floor.
    void SelectPositions(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* out) override;
};

// The context's launching unit, and the context's target unit, when alive: each as the mobile
// that shows it (its position when nothing shows it), with that mobile's effect brain.
class TPorteurGeneral_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TPorteurGeneral_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    // Appends the unit's target mobile and its brain to the lists given.
    static void AddUnitTarget(TunitBalise* unit, TNewList* mobiles, TNewList* brains);
};

class TCibleGenerale_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TCibleGenerale_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
};

// The positions written in data, in order.
class TPositionFixe_CibleSelectionneur : public TXalPositionCibleSelectionneur {
    XAL_CLASS(TPositionFixe_CibleSelectionneur, TXalPositionCibleSelectionneur)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The list's positions themselves: they stay the selector's.
    void SelectPositions(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* out) override;
    TNewList* PositionList = nullptr;  // owned
};

class TCampSelectionneur : public TSuperXalObject {
    XAL_CLASS(TCampSelectionneur, TSuperXalObject)
public:
    virtual TCamp* SelectCamp() { return nullptr; }
};

class TEffetDescriptorSurCible : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorSurCible, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;
    virtual TXalClassRef SurCibleOrderClass() const;

    TCibleSelectionneur* Cible = nullptr;
    TEffetDescriptor* Effet = nullptr;
    bool Instantane = false;
    bool IsEnDirectSurCible = false;
};

// The effect plays where each target stood at the launch, on a marker of its own.
class TEffetDescriptorSurCiblePosition : public TEffetDescriptorSurCible {
    XAL_CLASS(TEffetDescriptorSurCiblePosition, TEffetDescriptorSurCible)
public:
    TXalClassRef SurCibleOrderClass() const override;
};

class TOrderNewEffet_ForEffetDescriptorSurCible : public TContainerOrderWithDistantFils {
    XAL_CLASS(TOrderNewEffet_ForEffetDescriptorSurCible, TContainerOrderWithDistantFils)
    XAL_CELL_ALLOCATED(TOrderNewEffet_ForEffetDescriptorSurCible, TCellPages::Page4K)
public:
    static TOrderNewEffet_ForEffetDescriptorSurCible* Create(TContainerOrder* pere, TSuperXalObject* param,
                                                             TEffetContextParam* context,
                                                             TEffetDescriptorSurCible* descriptor);
    // Selects, launches on every live target, then waits (a restored order selects again).
    void Start() override;
    void Resume() override { Start(); }
    void ReleaseResources() override;

    virtual void LaunchOnTarget(TContainerOrder* order, TMobile* mobile);
    virtual void LaunchAsDistantFils(TContainerOrder* brain, TMobile* mobile);

    TEffetDescriptorSurCible* _Published_EffetDescriptorSurCible = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TSuperXalObject* _Published_Param = nullptr;

protected:
    // A duplicate of the launch's context for one copy (nil without one).
    TEffetContextParam* DuplicateContext() const;
    TNewList* FMobiles = nullptr;
    TNewList* FBrains = nullptr;
};

class TOrderNewEffet_ForEffetDescriptorSurCiblePosition : public TOrderNewEffet_ForEffetDescriptorSurCible {
    XAL_CLASS(TOrderNewEffet_ForEffetDescriptorSurCiblePosition, TOrderNewEffet_ForEffetDescriptorSurCible)
public:
    void LaunchOnTarget(TContainerOrder* order, TMobile* mobile) override;
};

// A copy's root in a target's tree; up-searches for run-time contexts go on to the order that
// made it.
class TOrderNewEffet_FilsDistant : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrderNewEffet_FilsDistant, TSuperOrder_NewEffet)
public:
    static TOrderNewEffet_FilsDistant* Create(TContainerOrder* brain, TContainerOrder* creator);
    TContainerOrder* GetPereOrder() const override;
    void Start() override;
    void Resume() override;

private:
    TKillableList_OneKillableXalObject* FCreator = nullptr;
    friend class TOrderNewEffet_ForEffetDescriptorSurCible;

public:
    void ReleaseResources() override;
};
