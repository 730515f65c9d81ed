#pragma once
// Controls whose children mirror a list of units: the units waiting in a warp, carried by a
// transport or gathered in a drop zone, and the player's selection. Every update adds an icon
// for each new unit, kills the icon of each unit that left and lays the icons out in rows. The
// transport, drop-zone and selection panels make their icons check buttons sharing one
// multiple-button automaton, so that clicking icons acts on the game; Ctrl extends a click to
// every icon of the same unit type.

#include "ui/controls/XalWinControl.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "world/units/Camp.h"

class TIFControl;
class TNewList;
class TXalWinControlSynchroWithFL;
class TXalWinControlForTransport;
class TXalWinControlForInterfaceSelection;

// The mirror list: its add and remove hooks make and kill the control's icons.
class TFormationListForSynchroWithFL : public TFormationList {
    XAL_CLASS(TFormationListForSynchroWithFL, TFormationList)
public:
    void OnAdd(TKillableXalObject* member) override;
    void OnRemove(TKillableXalObject* member) override;

    TXalWinControlSynchroWithFL* Control = nullptr;
};

class TXalWinControlSynchroWithFL : public TXalWinControl {
    XAL_CLASS(TXalWinControlSynchroWithFL, TXalWinControl)
public:
    // Built by the class, then CreateSynchro; `T` a unit-list control class.
    template <class T>
    static T* NewSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                         bool useClipper, TIFControl* modele) {
        T* c = XalNew<T>();
        c->CreateSynchro(parent, param, geometric, mobile, useClipper, modele);
        return c;
    }

    // ---- virtual operations ----
    // The units to mirror; nil: none.
    virtual TFormationList* GetSourceList() { return nullptr; }
    virtual void Arrange();
    // The definition a unit's icon is made from; nil: the unit gets no icon.
    virtual TIFControl* GetModele(TunitBalise* unit) {
        (void)unit;
        return Modele;
    }
    // True: every icon is made anew this update.
    virtual bool MustReset() { return false; }
    virtual void BeforeCreateChild(TunitBalise* unit, TIFControl* model) { (void)unit, (void)model; }
    virtual void AfterCreateChild(TunitBalise* unit, TIFControl* model) { (void)unit, (void)model; }
    virtual void CreateSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                               bool useClipper, TIFControl* modele);

    void Update() override;
    void OnFilsListChanged() override;
    void OnKill() override;
    void ReleaseResources() override;

    // Makes, kills and lays out the icons to match the source list.
    void Synchronise();
    // The unit an icon stands for; nil when it is gone or the control is no icon of this list.
    static TunitBalise* GetChildUnit(TXalWinControl* child);
    // The unit this control's own ParamObject holds (a warp's or a transport's owner).
    TunitBalise* GetOwnerUnit() const;
    TFormationListForSynchroWithFL* GetMirrorList() const { return FMirror; }
    void RequestArrange() { FPendingArrange = true; }

    // Not owned.
    TIFControl* Modele = nullptr;

    // ---- the mirror list's hooks ----
    void CreateChildFor(TunitBalise* unit);
    void RemoveChildFor(TunitBalise* unit);

protected:
    void KillAllChildren();
    // Kills a one-unit list this control made; nothing for any other.
    void KillParamList(TFormationList_OneUnitBalise* one);

private:
    TFormationListForSynchroWithFL* FMirror = nullptr;
    // The icons' one-unit lists, killed with their icon or, at the latest, with this control.
    TNewList* FParamLists = nullptr;
    bool FPendingArrange = false;
    // Children joining or leaving while the control makes them are its own doing.
    bool FCreating = false;
};

// The units inside the warp of the unit this control stands for.
class TXalWinControlForWarp : public TXalWinControlSynchroWithFL {
    XAL_CLASS(TXalWinControlForWarp, TXalWinControlSynchroWithFL)
public:
    TFormationList* GetSourceList() override;
    // The unit type's small selection icon, else Modele.
    TIFControl* GetModele(TunitBalise* unit) override;
};

// Checked icons are the units the carrier is to use; the automaton's checks give the orders.
class TAutomateInfoForCheckBoxForTransport : public TAutomateInfoForCheckBox_MultipleButton {
    XAL_CLASS(TAutomateInfoForCheckBoxForTransport, TAutomateInfoForCheckBox_MultipleButton)
public:
    void Check(TXalWinControl* control) override;
    void Uncheck(TXalWinControl* control) override;
    // Into or out of the checked list only, without orders.
    void CheckDirect(TXalWinControl* control) { TAutomateInfoForCheckBox_MultipleButton::Check(control); }
    void UncheckDirect(TXalWinControl* control) { TAutomateInfoForCheckBox_MultipleButton::Uncheck(control); }

    TXalWinControlForTransport* Control = nullptr;
    bool Propagating = false;
};

class TXalWinControlForTransport : public TXalWinControlForWarp {
    XAL_CLASS(TXalWinControlForTransport, TXalWinControlForWarp)
public:
    void CreateSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                       bool useClipper, TIFControl* modele) override;
    void ReleaseResources() override;
    void BeforeCreateChild(TunitBalise* unit, TIFControl* model) override;
    void AfterCreateChild(TunitBalise* unit, TIFControl* model) override;
    void Update() override;

    // The carrier is ordered to use the unit too.
    virtual void UseUnit(TunitBalise* unit);
    // The use between the carrier and the unit is cancelled both ways.
    void CancelUse(TunitBalise* unit);
    // The icons checked are exactly the units the carrier's current use request names.
    void SyncChecks();
    TAutomateInfoForCheckBoxForTransport* GetAutomate() const { return FAutomate; }

private:
    TAutomateInfoForCheckBoxForTransport* FAutomate = nullptr;
};

// A drop zone's icons check like a transport's but order nothing.
class TXalWinControlForDropZone : public TXalWinControlForTransport {
    XAL_CLASS(TXalWinControlForDropZone, TXalWinControlForTransport)
public:
    void UseUnit(TunitBalise* unit) override { (void)unit; }
};

class TAutomateInfoForCheckBoxForSelection : public TAutomateInfoForCheckBox_MultipleButton {
    XAL_CLASS(TAutomateInfoForCheckBoxForSelection, TAutomateInfoForCheckBox_MultipleButton)
public:
    void Check(TXalWinControl* control) override;
    void Uncheck(TXalWinControl* control) override;

    TXalWinControlForInterfaceSelection* Control = nullptr;
    bool Propagating = false;
};

// The selection panel: a click on icons narrows the selection to their units (at once, or
// when Shift is released).
class TXalWinControlForInterfaceSelection : public TXalWinControlSynchroWithFL {
    XAL_CLASS(TXalWinControlForInterfaceSelection, TXalWinControlSynchroWithFL)
public:
    void CreateSynchro(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                       bool useClipper, TIFControl* modele) override;
    void ReleaseResources() override;
    TFormationList* GetSourceList() override;
    // Switching between one unit and several makes every icon anew (one unit has a big icon).
    bool MustReset() override;
    TIFControl* GetModele(TunitBalise* unit) override;
    // Rows from the bottom; a lone icon at the top-left.
    void Arrange() override;
    void BeforeCreateChild(TunitBalise* unit, TIFControl* model) override;
    void AfterCreateChild(TunitBalise* unit, TIFControl* model) override;
    void Update() override;

    // Every selected unit without a checked icon leaves the selection.
    void RestrictSelection();
    TAutomateInfoForCheckBoxForSelection* GetAutomate() const { return FAutomate; }
    bool IsSingleUnitMode() const { return FSingleUnit; }

private:
    TAutomateInfoForCheckBoxForSelection* FAutomate = nullptr;
    bool FSingleUnit = false;
};

// A definition published by the unit type's interface descriptor under that name; nil when it
// has none.
TIFControl* UnitTypeInterfaceIcon(TunitBalise* unit, const char* name);
// Whether the unit type has an interface descriptor.
bool UnitTypeHasInterfaceDescriptor(TunitBalise* unit);

// The definitions' factories for these controls and the aptitude bar.
void InstallUnitListControlFactories();
