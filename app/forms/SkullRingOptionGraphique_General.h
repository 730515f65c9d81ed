#pragma once
// The "General" tab of the older options window: display mode, full screen, brightness and
// the coarse quality levels, which (unless "Expert" is chosen) decide some engine switches.

#include "foundation/object/SuperXalObject.h"

class TfmSkullRingOption;
class TOptionGraphic_General;

class TSkullRingOptionGraphique_General : public TSuperXalObject {
    XAL_CLASS(TSkullRingOptionGraphique_General, TSuperXalObject)
public:
    static constexpr int kGammaSteps = 100;
    enum TLevel { VeryHigh, High, Medium, Low, VeryLow, Custom, Expert };

    TSkullRingOptionGraphique_General() = default;
    // The combos' items, the display's modes, the level and "Info" handlers.
    void Create(TfmSkullRingOption& w);
    void Fill(TfmSkullRingOption& w, TOptionGraphic_General& g);
    void Write(TfmSkullRingOption& w, TOptionGraphic_General& g);
    // The level-of-detail choice sets (and locks) the four quality combos.
    void ApplyLevel(TfmSkullRingOption& w);

    // Model quality 0..2 into the level-of-detail minimum and the specular switches.
    static void ApplyModelQuality(TOptionGraphic_General& g, int quality);
    // Texture quality 0..2 into the light-map index and the mip levels dropped.
    static void ApplyTextureQuality(TOptionGraphic_General& g, int quality);

    bool ExpertMode = false;

private:
    // What the configuration held, shown again when "Custom" follows "Expert".
    int FStored[4] = {0, 0, 0, 0};
};
