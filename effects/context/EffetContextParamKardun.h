#pragma once
// The context of a launched effect as the game fills it: the source unit, the owner mobile, the
// target unit and its last known position, the lift, the target floor. It travels unchanged down
// the whole order tree of a launch and goes with the order that carries the launch. Besides, the
// bases of the per-launch run-time contexts that list effects build from a context descriptor.

#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"

class TContainerOrder;
class TMobile;
class TSaveKardunObject;

// The one-unit holder a context makes for itself; contexts are made and freed at a high rate.
class TFormationList_OneUnitBalise_ForEffetContextParam : public TFormationList_OneUnitBalise {
    XAL_CLASS(TFormationList_OneUnitBalise_ForEffetContextParam, TFormationList_OneUnitBalise)
    XAL_CELL_ALLOCATED(TFormationList_OneUnitBalise_ForEffetContextParam, TCellPages::Page4K)
};

class TEffetContextParamKardun : public TEffetContextParam {
    XAL_CLASS(TEffetContextParamKardun, TEffetContextParam)
    XAL_CELL_ALLOCATED(TEffetContextParamKardun, TCellPages::Page4K)
public:
    // The source may be nil: then no source holder exists.
    static TEffetContextParamKardun* Create(TunitBalise* source);

    // While a live target unit is held, the stored position is refreshed from it first.
    void GetCiblePosition(TD3DVector& out) const override;
    TMobile* GetOwnerMobile() const override { return FOwnerMobile; }
    TPlancher* GetCiblePlancher() const override;
    // Same live source, owner mobile, stored position, live target and live lift; no floor.
    TEffetContextParam* Duplicate() const override;
    void SetCibleUnitBalise(TunitBalise* unit) override;
    void SetAscenseur(TunitBalise* lift) override;
    // A live target unit wins: the position is kept only without one.
    void SetCiblePosition(const TD3DVector& p) override;
    void SetCiblePlancher(TPlancher* floor) override;
    TSuperXalObject* Clone(TXalClassRef cls = nullptr) const override;

    TunitBalise* GetCibleUnitBalise() const;
    TunitBalise* GetAscenseur() const;

    // ---- save form ----
    // A minimal effect marker is given as itself, any other unit as its save record.
    TSuperXalObject* GetPublishedUnitBalise() const;
    void SetPublishedUnitBalise(TSuperXalObject* o);
    TSuperXalObject* GetPublishedOwnerMobileUnitBalise() const;
    void SetPublishedOwnerMobileUnitBalise(TSuperXalObject* o);
    TSaveKardunObject* GetPublishedCible() const;
    void SetPublishedCible(TSaveKardunObject* r);
    TSaveKardunObject* GetPublishedAscenseur() const;
    void SetPublishedAscenseur(TSaveKardunObject* r);

private:
    TFormationList_OneUnitBalise* EnsureHolder(TFormationList_OneUnitBalise*& slot);
    mutable TD3DVector FCiblePosition{};
};

// A run-time context of one launch of a list effect (owned by its effect order).
class TContextRunTimeForEffet : public TSuperXalObject {
    XAL_CLASS(TContextRunTimeForEffet, TSuperXalObject)
};

// The data that says how a list effect builds its run-time context at each launch.
class TContextDescriptorForEffet : public TSuperXalObject {
    XAL_CLASS(TContextDescriptorForEffet, TSuperXalObject)
public:
    // A new run-time context (the caller owns it); nil in the base.
    virtual TContextRunTimeForEffet* CreateRunTime(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context) {
        (void)mobile, (void)pere, (void)context;
        return nullptr;
    }
};

// What a unit marker makes when asked for a context: the game's own context with the unit as
// its source: the world's factory of effect contexts in the program.
TEffetContextParam* CreateEffetContextParamKardun(TunitBalise* source);
