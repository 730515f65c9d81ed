#pragma once
// The "Advanced" tab of the older options window: cursor animation and trilinear filtering.

#include "foundation/object/SuperXalObject.h"

class TfmSkullRingOption;
class TOptionGraphic_General;

class TSkullRingOptionGraphique_Advanced : public TSuperXalObject {
    XAL_CLASS(TSkullRingOptionGraphique_Advanced, TSuperXalObject)
public:
    TSkullRingOptionGraphique_Advanced() = default;
    void Create(TfmSkullRingOption& w);
    void Fill(TfmSkullRingOption& w, TOptionGraphic_General& g);
    void Write(TfmSkullRingOption& w, TOptionGraphic_General& g);
};
