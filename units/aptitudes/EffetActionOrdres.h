#pragma once
// Effect actions that give one unit an order: hold where it stands, step aside to a free
// place, leave the source unit's use order, join the source building's rally point; and the
// action that gives a unit a named property it lacks.

#include "effects/descriptors/EffetDescriptor.h"

class TAdditionalProperty;

class TEffetActionOrdreDeResterSurPlace : public TEffetAction {
    XAL_CLASS(TEffetActionOrdreDeResterSurPlace, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionOrdreDeTrouverUnePlaceLibre : public TEffetAction {
    XAL_CLASS(TEffetActionOrdreDeTrouverUnePlaceLibre, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionForgetUtilise : public TEffetAction {
    XAL_CLASS(TEffetActionForgetUtilise, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionRejoindreRallyPoint : public TEffetAction {
    XAL_CLASS(TEffetActionRejoindreRallyPoint, TEffetAction)
public:
    // How far, in X and in Y, units spread around the rally point: one case.
    static constexpr float kSpread = 680.0f;
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
};

class TEffetActionCreateAdditionalProperty_IFN : public TEffetAction {
    XAL_CLASS(TEffetActionCreateAdditionalProperty_IFN, TEffetAction)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
    TAdditionalProperty* AdditionalProperty = nullptr;  // owned
};
