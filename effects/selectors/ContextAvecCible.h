#pragma once
// A context that fixes a list of target units when an effect starts, for the effects under it
// to act on (through TFromContext_CibleSelectionneur) and to add created units to.

#include "effects/context/EffetContextParamKardun.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

class TCibleSelectionneur;
class TFormationList;
class TNewList;

class TContextDescriptorAvecCible : public TContextDescriptorForEffet {
    XAL_CLASS(TContextDescriptorAvecCible, TContextDescriptorForEffet)
public:
    TContextRunTimeForEffet* CreateRunTime(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context) override;
    TCibleSelectionneur* Cible = nullptr;
    bool UseRandom = false;
};

class TContextRunTimeForEffetAvecCible : public TContextRunTimeForEffet, public IIContextRunTimeWithUnits {
    XAL_CLASS(TContextRunTimeForEffetAvecCible, TContextRunTimeForEffet)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The mobile showing each unit still held, with its brain.
    void GiveTargets(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                     TNewList* brains);
    // Adds the unit of that mobile.
    void CollectUnit(TMobile* mobile);
    void AddUnitPosition(TMobilePosition* position) override;
    TFormationList* GetUnits() const { return FUnits; }

private:
    TFormationList* FUnits = nullptr;
};
