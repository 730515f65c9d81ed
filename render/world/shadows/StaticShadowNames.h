#pragma once
// The names under which a model's static shadow is generated and found again: one texture per
// model, heading, sun and map, so a change of any of them asks for a new picture.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"

// "Sun_" + three integers: each component of the sun's direction, as the light gives it,
// scaled by 255 and shifted by 512 (rounded, halves to even).
std::string StaticShadowSunTag(const TD3DVector& sun);
// The heading in degrees (from +x) of the matrix's x axis laid on the ground.
float StaticShadowHeadingOf(const TD3DMatrix& m);
// The heading in the name: rounded to a whole degree, then to a multiple of the granularity
// when it is above 0, then brought into [0, 360).
double StaticShadowNamedHeading(float headingDeg, float granularity);

struct TStaticShadowNames {
    std::string Base, Tga, GraphicCarac, Request, Qdl;
};

// modelName: the source mesh name (its folder and extension are left out of the base name).
TStaticShadowNames StaticShadowNames(const std::string& modelName, float headingDeg, float granularity,
                                     const std::string& sunTag, const std::string& mapName, bool isCharacter,
                                     const std::string& forceTga);

// The side of a generated texture: the power of two of world units per texel, between the
// bounds and no larger than the picture rendered; a sizeless model takes the minimum.
int32_t StaticShadowTextureSide(float worldSize, float unitsPerTexel, int32_t minWidth, int32_t maxWidth,
                                int32_t imageWidth);
