#pragma once
// The "Expert" tab of the older options window: shadows, lights, cursors and the 16-bit
// texture switch, with the shadow render targets kept to sizes the device can make.

#include "foundation/object/SuperXalObject.h"

class TfmSkullRingOption;
class TOptionGraphic_General;

// A render-target width as a power of two in 64..4096; a value one above or below a power of
// two is read as a step of the arrows, up or down to the next power.
int CorrectRenderTargetWidth(int v);

class TSkullRingOptionGraphique_Expert : public TSuperXalObject {
    XAL_CLASS(TSkullRingOptionGraphique_Expert, TSuperXalObject)
public:
    TSkullRingOptionGraphique_Expert() = default;
    void Create(TfmSkullRingOption& w);
    void Fill(TfmSkullRingOption& w, TOptionGraphic_General& g);
    void Write(TfmSkullRingOption& w, TOptionGraphic_General& g);
    // The three shadow corrections, the "Dynamic" boxes and the memory label.
    void Correct(TfmSkullRingOption& w);
};
