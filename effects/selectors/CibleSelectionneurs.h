#pragma once
// The target selectors data chooses from: the player's selection, the support itself, units in
// a circle, every warrior of a camp, the last unit made of a type, decors, a camp's marker,
// selections built on another selection (filtered, nearest, combined); and the camp selectors.
// A selector appends each target's mobile and that mobile's effect brain to the lists it is
// given (a nil list is skipped) and never clears them, except where said.

#include <string>

#include "effects/targets/EffetDescriptorSurCible.h"
#include "world/units/Camp.h"

class TCamp;
class TCondition;
class TIterator_SelectWithServices;
class TXALBString;

class TUnitSelectedByUser_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TUnitSelectedByUser_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
};

// The support: the mobile stored under MobileName in its unit's properties, else its position
// mobile (UseMobilePosition), else the mobile that shows its unit.
class TSameUnit_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TSameUnit_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TXALBString* MobileName = nullptr;
    bool UseMobilePosition = false;
};

// A fresh marker where the support (or its mobile named MobileName) stands, with a child mobile
// whose effect brain kills the marker once its last effect has ended: that child is the target.
class TNewUnitBaliseAtSamePosition_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TNewUnitBaliseAtSamePosition_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TXALBString* MobileName = nullptr;
    bool UseFlatOnLand = false;
};

// The targets a run-time context with targets of an enclosing effect holds.
class TFromContext_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TFromContext_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TEffetDescriptor* ContextName = nullptr;
};

// The detectable warriors of one iterator within RayonEnCases of the support.
class TInCircle_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TInCircle_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    // The iterator and the camp for that support (nil iterator: nothing).
    virtual TIterator_SelectWithServices* GetIterator() const { return nullptr; }
    virtual TCamp* GetCampFor(TunitBalise* supportUnit) const;
    float RayonEnCases = 0;
};

class TCampInCircle_CibleSelectionneur : public TInCircle_CibleSelectionneur {
    XAL_CLASS(TCampInCircle_CibleSelectionneur, TInCircle_CibleSelectionneur)
public:
    void XalLoaded() override;
    TIterator_SelectWithServices* GetIterator() const override;
    // The camp selector's camp, else Camp, else the support unit's camp.
    TCamp* GetCampFor(TunitBalise* supportUnit) const override;
    TCamp* Camp = nullptr;
    TCampSelectionneur* CampSelectionneur = nullptr;
    bool InclureLesAmis = false;
};

// The three circles of the support unit's own camp; nothing when it has no camp.
class TFriendInCircle_CibleSelectionneur : public TInCircle_CibleSelectionneur {
    XAL_CLASS(TFriendInCircle_CibleSelectionneur, TInCircle_CibleSelectionneur)
public:
    void XalLoaded() override;
    TIterator_SelectWithServices* GetIterator() const override;
};

class TEnnemyInCircle_CibleSelectionneur : public TFriendInCircle_CibleSelectionneur {
    XAL_CLASS(TEnnemyInCircle_CibleSelectionneur, TFriendInCircle_CibleSelectionneur)
public:
    TIterator_SelectWithServices* GetIterator() const override;
};

class TSameCampInCircle_CibleSelectionneur : public TFriendInCircle_CibleSelectionneur {
    XAL_CLASS(TSameCampInCircle_CibleSelectionneur, TFriendInCircle_CibleSelectionneur)
public:
    TIterator_SelectWithServices* GetIterator() const override;
};

// Every warrior of Camp in the global unit list, but the structural markers.
class TAllWarrior_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TAllWarrior_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TCamp* Camp = nullptr;
};

// For each type: the last unit made of it, as the database names it.
class TLastCreatedUnitOfTypeWarrior_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TLastCreatedUnitOfTypeWarrior_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    void ReleaseResources() override;
    // "TypeWarrior/UnitBalise/" and the type's name after its namespace.
    static std::string DatabaseName(const TSuperXalObject* type);
    TCamp* Camp = nullptr;
    TNewList* TypeWarriorToFindList = nullptr;  // the list is the selector's, not its types
};

class TFormationListForTFromDecors_CibleSelectionneur;

// The decors of DecorsList; a killed decor leaves that list.
class TFromDecors_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TFromDecors_CibleSelectionneur, TCibleSelectionneur)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    void RemoveDecor(TSuperXalObject* decor);
    TNewList* DecorsList = nullptr;  // the list is the selector's, not its decors

private:
    TFormationListForTFromDecors_CibleSelectionneur* FDecors = nullptr;
};

class TFormationListForTFromDecors_CibleSelectionneur : public TFormationList {
    XAL_CLASS(TFormationListForTFromDecors_CibleSelectionneur, TFormationList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TFromDecors_CibleSelectionneur* Owner = nullptr;
};

// The camp's own marker unit: of Camp when set, else of the support unit's camp, else of the
// context's launching unit's camp.
class TUnitBaliseCamp_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TUnitBaliseCamp_CibleSelectionneur, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TCamp* Camp = nullptr;
};

// The mobile of the interface control registered under that name.
class TXalWinControl_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TXalWinControl_CibleSelectionneur, TCibleSelectionneur)
public:
    void XalLoaded() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    std::string XalWinControlName;
};

// The mobiles of the live controls an interface-control description made.
class TIFControl_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TIFControl_CibleSelectionneur, TCibleSelectionneur)
public:
    void XalLoaded() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TSuperXalObject* IFControl = nullptr;  // a TIFControl of the interface, referred to
};

// ---- selections built on another selection ----
class TFromCibleSelectionneur_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TFromCibleSelectionneur_CibleSelectionneur, TCibleSelectionneur)
public:
    void XalLoaded() override;
    TCibleSelectionneur* SubCibleSelectionneur = nullptr;

protected:
    void SelectSub(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                   TNewList* brains);
};

// Keeps the sub-selection's targets on which Condition holds.
class TSelectSelonCondition_CibleSelectionneur : public TFromCibleSelectionneur_CibleSelectionneur {
    XAL_CLASS(TSelectSelonCondition_CibleSelectionneur, TFromCibleSelectionneur_CibleSelectionneur)
public:
    void XalLoaded() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TCondition* Condition = nullptr;
};

// The NbMaxResult targets nearest to the support, nearest first; the lists are refilled.
class TSelectNearestUnitsFromSubSelection_CibleSelectionneur : public TFromCibleSelectionneur_CibleSelectionneur {
    XAL_CLASS(TSelectNearestUnitsFromSubSelection_CibleSelectionneur, TFromCibleSelectionneur_CibleSelectionneur)
public:
    void XalLoaded() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    int32_t NbMaxResult = 0;
};

// The second selector run from each target of the sub-selection; each target once.
class TCombineCibleSelectionneur_CibleSelectionneur : public TFromCibleSelectionneur_CibleSelectionneur {
    XAL_CLASS(TCombineCibleSelectionneur_CibleSelectionneur, TFromCibleSelectionneur_CibleSelectionneur)
public:
    void XalLoaded() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TCibleSelectionneur* CibleSelectionneurToApplyOnResult = nullptr;
};

// ---- camp selectors ----
class TCampSelectionneur_Constant : public TCampSelectionneur {
    XAL_CLASS(TCampSelectionneur_Constant, TCampSelectionneur)
public:
    void XalLoaded() override;
    TCamp* SelectCamp() override { return Camp; }
    TCamp* Camp = nullptr;
};

// The camp of the first target of Cible that shows a unit.
class TCampSelectionneur_FromCibleSelectionneur : public TCampSelectionneur {
    XAL_CLASS(TCampSelectionneur_FromCibleSelectionneur, TCampSelectionneur)
public:
    void XalLoaded() override;
    TCamp* SelectCamp() override;
    TCibleSelectionneur* Cible = nullptr;
};
