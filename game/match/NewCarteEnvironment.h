#pragma once
// A map's lighting ("Environment.qdl" of the map folder): the sun's direction and colour, the
// ambient and the fog colours. Colours are packed as opaque ARGB once loaded.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TNewCarteEnvironment : public TSuperXalObject {
    XAL_CLASS(TNewCarteEnvironment, TSuperXalObject)
public:
    static constexpr const char* kFileName = "Environment.qdl";
    // The start-up sun's direction, taken when a zero direction is ignored.
    static constexpr float kDefaultSun[3] = {0.0f, -1.0f, -1.0f};

    // Packs the colours; a zero sun direction is a data error: Abort quits in order after a
    // failure, Ignore takes the start-up sun's direction.
    void XalLoaded() override;

    float SoleilDirectionX = 0, SoleilDirectionY = 0, SoleilDirectionZ = 0;
    int32_t SoleilCouleurR = 0, SoleilCouleurG = 0, SoleilCouleurB = 0;
    int32_t AmbiantCouleurR = 0, AmbiantCouleurG = 0, AmbiantCouleurB = 0;
    int32_t FogCouleurR = 0, FogCouleurG = 0, FogCouleurB = 0;

    uint32_t SoleilCouleur = 0;
    uint32_t AmbiantCouleur = 0;
    uint32_t FogCouleur = 0;
};

// Alpha 255 and the three channels, each clamped to 0 … 255.
uint32_t OpaqueArgb(int32_t r, int32_t g, int32_t b);
// Each of the four channels times round(scale × 255) / 256.
uint32_t ScaleArgb(uint32_t argb, float scale);
