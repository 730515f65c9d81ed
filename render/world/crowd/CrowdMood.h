#pragma once
// The arena crowd's shared mood (contentment and excitation) and the behaviours it selects: a
// behaviour gives every spectator of a group one of its animations.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TEffetDescriptor;
class TIntegerList;
class TMobileSonParticule;
class TNewList;

class TComportementGroupeCoherentArene : public TSuperXalObject {
    XAL_CLASS(TComportementGroupeCoherentArene, TSuperXalObject)
public:
    // Gives the son's spectators their animations; nothing in the base.
    virtual void Apply(TMobileSonParticule* son) { (void)son; }
    void ReleaseResources() override;

    TIntegerList* AnimationNumberList = nullptr;  // owned
    // Kept for the data; no step reads it.
    TEffetDescriptor* EffetConsequentiel = nullptr;
};

class TComportementGroupeCoherentAreneStandard : public TComportementGroupeCoherentArene {
    XAL_CLASS(TComportementGroupeCoherentAreneStandard, TComportementGroupeCoherentArene)
public:
    // Each spectator draws one animation of the list; an empty list changes nothing.
    void Apply(TMobileSonParticule* son) override;
};

class TGroupeCoherentAreneHumeur : public TSuperXalObject {
    XAL_CLASS(TGroupeCoherentAreneHumeur, TSuperXalObject)
public:
    // Clamped into [0, 1]; not a number reads 0.
    void SetContentement(float v) { FContentement = Clamp01(v); }
    void SetExcitation(float v) { FExcitation = Clamp01(v); }
    float GetContentement() const { return FContentement; }
    float GetExcitation() const { return FExcitation; }
    // The behaviour this mood calls for; nil in the base.
    virtual TComportementGroupeCoherentArene* GetAssociatedComportement() { return nullptr; }

    static float Clamp01(float v) { return v > 1 ? 1.0f : (v >= 0 ? v : 0.0f); }

private:
    float FContentement = 0;
    float FExcitation = 0;
};

class TGroupeCoherentAreneHumeurSingleComportement : public TGroupeCoherentAreneHumeur {
    XAL_CLASS(TGroupeCoherentAreneHumeurSingleComportement, TGroupeCoherentAreneHumeur)
public:
    TComportementGroupeCoherentArene* GetAssociatedComportement() override { return AssociatedComportement; }
    TComportementGroupeCoherentArene* AssociatedComportement = nullptr;
};

// The behaviour of the listed mood nearest to this one (|Δ excitation| + |Δ contentment|; the
// earlier one on a tie).
class TGroupeCoherentAreneHumeurWithComportementListClosestChooser : public TGroupeCoherentAreneHumeur {
    XAL_CLASS(TGroupeCoherentAreneHumeurWithComportementListClosestChooser, TGroupeCoherentAreneHumeur)
public:
    TComportementGroupeCoherentArene* GetAssociatedComportement() override;
    void ReleaseResources() override;
    TNewList* HumeurList = nullptr;  // owned list; named moods are referred to
};
