#pragma once
// The context an effect receives when it is launched: who launches it, which mobile owns it,
// what it aims at (a unit, a point, a floor) and which lift it concerns. This base answers
// empty defaults; the effects' own context fills and answers it. Its references never keep
// their objects alive: the units and the floor are held weakly, the owner mobile plainly.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TFormationList_OneUnitBalise;
class TKillableList_OneKillableXalObject;
class TMobile;
class TunitBalise;
class TPlancher;

class TEffetContextParam : public TSuperXalObject {
    XAL_CLASS(TEffetContextParam, TSuperXalObject)
public:
    // Kills the weak references (never what they point to).
    void ReleaseResources() override;

    virtual void GetCiblePosition(TD3DVector& out) const { out = kVecZero; }
    virtual TMobile* GetOwnerMobile() const { return nullptr; }
    virtual TPlancher* GetCiblePlancher() const { return nullptr; }
    virtual TEffetContextParam* Duplicate() const { return nullptr; }
    virtual void SetCibleUnitBalise(TunitBalise* unit) { (void)unit; }
    virtual void SetAscenseur(TunitBalise* lift) { (void)lift; }
    virtual void SetCiblePosition(const TD3DVector& p) { (void)p; }
    virtual void SetCiblePlancher(TPlancher* floor) { (void)floor; }

    void SetOwnerMobile(TMobile* mobile) { FOwnerMobile = mobile; }
    // The launching unit is set, alive for its reference, and a network copy.
    bool IsFromNetworkUnit() const;

    // The launching unit (its weak reference is made on first use).
    TunitBalise* GetSourceUnitBalise() const;
    void SetSourceUnitBalise(TunitBalise* unit);

protected:
    // The weak references the subclass makes when it first needs them.
    TFormationList_OneUnitBalise* EnsureUnitRef(TFormationList_OneUnitBalise*& slot);
    TKillableList_OneKillableXalObject* EnsureFloorRef();

    TFormationList_OneUnitBalise* FSourceUnit = nullptr;
    TMobile* FOwnerMobile = nullptr;
    TFormationList_OneUnitBalise* FCibleUnit = nullptr;
    TFormationList_OneUnitBalise* FAscenseur = nullptr;
    TKillableList_OneKillableXalObject* FCiblePlancher = nullptr;
};
