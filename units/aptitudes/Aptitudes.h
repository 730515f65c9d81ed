#pragma once
// The commands the match interface shows as icons for the selected units. Each one reads the
// player's selection and what lies under the mouse through the condition services and turns
// them into order blocks; the interface asks whether it is visible and possible and notifies
// Execute when the player presses it.

#include <cstdint>
#include <vector>

#include "qdl/model/XALBBase.h"

class TCondition;
class TEffetDescriptor;
class TNewList;
class TOrderInterfaceParam;
class TXalNotifyEventObject_WithEvent;
class TXalValueAccesseur;
class TunitBalise;

class TSpecialAptitude : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TSpecialAptitude, TSuperXalObject)
public:
    void EnumerateRessources(TNewList* list) override { (void)list; }
    // Written by the aptitude bar to compare its lists.
    int32_t Mark = 0;
};

class TSpecialAptitudeSkullRing : public TSpecialAptitude {
    XAL_CLASS(TSpecialAptitudeSkullRing, TSpecialAptitude)
public:
    // Interface data binds a button's state through these accessors on the aptitude itself.
    void AfterConstruction() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;

    // ---- overridable, in this order ----
    virtual bool GetIsPossible();
    virtual bool GetIsVisible();
    virtual bool GetIsHidden() { return !GetIsVisible(); }

    bool IsPossible() const { return const_cast<TSpecialAptitudeSkullRing*>(this)->GetIsPossible(); }
    bool IsVisible() const { return const_cast<TSpecialAptitudeSkullRing*>(this)->GetIsVisible(); }
    bool IsHidden() const { return const_cast<TSpecialAptitudeSkullRing*>(this)->GetIsHidden(); }
    TXalValueAccesseur* GetIsPossibleAccesseur() const { return FPossible; }
    TXalValueAccesseur* GetIsVisibleAccesseur() const { return FVisible; }
    TXalValueAccesseur* GetIsHiddenAccesseur() const { return FHidden; }

    TSuperXalObject* Icone = nullptr;      // referred to
    TSuperXalObject* Categorie = nullptr;  // referred to
    TCondition* ConditionPossible = nullptr;
    TCondition* ConditionVisible = nullptr;

private:
    TXalValueAccesseur* FPossible = nullptr;
    TXalValueAccesseur* FVisible = nullptr;
    TXalValueAccesseur* FHidden = nullptr;
};

class TSpecialAptitude_WithExecute : public TSpecialAptitudeSkullRing {
    XAL_CLASS(TSpecialAptitude_WithExecute, TSpecialAptitudeSkullRing)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    virtual void DoExecute() {}
    TXalNotifyEventObject_WithEvent* GetExecute() const { return FExecute; }

private:
    void OnExecute(TSuperXalObject* sender, int32_t value);
    TXalNotifyEventObject_WithEvent* FExecute = nullptr;
};

class TSpecialAptitudeMove : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeMove, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
};

class TSpecialAptitudeAttack : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeAttack, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
    bool AttaqueSeule = false;
};

class TSpecialAptitudeStop : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeStop, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
};

class TSpecialAptitudeLigne : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeLigne, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
    bool MoveAndAttack = false;
};

class TSpecialAptitudeAction : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeAction, TSpecialAptitude_WithExecute)
public:
    void XalLoaded() override;
    bool GetIsPossible() override;
    void DoExecute() override;
    TSuperXalObject* AnimAction = nullptr;  // referred to
};

class TSpecialAptitudeDefault : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeDefault, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
};

class TSpecialAptitudeDecharge : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeDecharge, TSpecialAptitude_WithExecute)
public:
    bool GetIsPossible() override;
    void DoExecute() override;
};

class TSpecialAptitudeSetRallyPoint : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitudeSetRallyPoint, TSpecialAptitude_WithExecute)
public:
    void DoExecute() override;
    bool IsMoveAndAttack = false;
};

class TSpecialAptitude_WithEffet : public TSpecialAptitude_WithExecute {
    XAL_CLASS(TSpecialAptitude_WithEffet, TSpecialAptitude_WithExecute)
public:
    void EnumerateRessources(TNewList* list) override;
    TEffetDescriptor* Effet = nullptr;  // referred to
};

class TSpecialAptitude_WithEffetAtPosition : public TSpecialAptitude_WithEffet {
    XAL_CLASS(TSpecialAptitude_WithEffetAtPosition, TSpecialAptitude_WithEffet)
public:
    void DoExecute() override;
};

class TSpecialAptitude_WithEffetAtDefaultPosition : public TSpecialAptitude_WithEffet {
    XAL_CLASS(TSpecialAptitude_WithEffetAtDefaultPosition, TSpecialAptitude_WithEffet)
public:
    void DoExecute() override;
};

class TSpecialAptitude_WithEffetAtPointedUnit_IFP : public TSpecialAptitude_WithEffet {
    XAL_CLASS(TSpecialAptitude_WithEffetAtPointedUnit_IFP, TSpecialAptitude_WithEffet)
public:
    void DoExecute() override;
};

// ---- how the aptitudes and the order actions hand their blocks over ----
// The units the player may order now: those neither lobotomised nor uncontrollable.
bool IsOrderableNow(TunitBalise* unit);
// The orderable units get the block (with confirmation markers when asked) through the global
// give-order helper, else the cohort helper; with none left the block is freed.
void DispatchAptitudeOrder(const std::vector<TunitBalise*>& units, TOrderInterfaceParam* block, bool confirm);
// One unit gets the block as it stands (effect actions act on units the interface does not
// command).
void GiveAptitudeOrderToUnit(TunitBalise* unit, TOrderInterfaceParam* block);
