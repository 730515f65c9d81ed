#pragma once
// A box drawn around what a graphic description builds: between two corners of the father's
// frame, its lower edges in the first colour and its upper ones in the second, with a box model
// (the default one when none is named) at a layer level.

#include <cstdint>

#include "render/world/graphics/GraphicCarac.h"

class TModeleBoundingBox_Carac;

class TGraphicCaracBoundingBox : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracBoundingBox, TGraphicCaracAutoBuild)
public:
    // A box son under the parent, set up before its visibility is first known.
    TMobile* CreateMobile(TMobile* parent) override;

    float MinX = 0, MinY = 0, MinZ = 0, MaxX = 0, MaxY = 0, MaxZ = 0;
    int32_t R1 = 0, G1 = 0, B1 = 0, A1 = 0, R2 = 0, G2 = 0, B2 = 0, A2 = 0;
    int32_t CalqueLevel = 0;
    TModeleBoundingBox_Carac* ModeleBoundingBox = nullptr;  // referred to
};
