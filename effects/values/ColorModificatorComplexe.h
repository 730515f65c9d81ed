#pragma once
// A colour ramp through three colours, driven by the effect's progress or by a value accessor
// (a unit's hit points as a bar that goes from green through yellow to red, say).

#include <cstdint>

#include "effects/transform/EffetModificatorClasses.h"

class TXalValueAccesseur;
class IIXalColoriable;

class TColorModificatorComplexe : public TEffet_Modificator {
    XAL_CLASS(TColorModificatorComplexe, TEffet_Modificator)
public:
    // Each channel outside [0, 255] and a position outside [0, 1] is named in a box.
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void ReleaseResources() override;
    // The colour at progress p (clamped to [0, 1]), packed 0xAARRGGBB.
    uint32_t ColorAt(float p) const;

    float R0 = 0, G0 = 0, B0 = 0, A0 = 0;
    float R1 = 0, G1 = 0, B1 = 0, A1 = 0;
    float R2 = 0, G2 = 0, B2 = 0, A2 = 0;
    float PositionColor1 = 0;
    TXalValueAccesseur* Accesseur = nullptr;  // owned when written inside
};

class TOrderColorModificatorComplexe : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrderColorModificatorComplexe, TOrder_NewEffet_OnMobile)
public:
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;

    TColorModificatorComplexe* _Published_EffetDescriptor = nullptr;
    // The accessor's context object (nil: the order itself).
    TSuperXalObject* ContextObject = nullptr;

private:
    IIXalColoriable* FColoriable = nullptr;
};

void AppendColorModificatorComplexeClasses(std::vector<TXalClassRef>& list);
