#pragma once
// A small scene that exercises the fixed-function device: a textured, lit and fogged quad, blended
// particles over a checker board, and bump-mapped water reflecting a sky. devicecheck draws it
// for a person to look at; the display tests compare each part against a golden picture.

#include <cstdint>
#include <string>

#include "platform/device/Device.h"

namespace devicecheck {

enum : uint32_t { kSceneLitFoggedQuad = 1, kSceneBlendedParticles = 2, kSceneBumpedWater = 4, kSceneAll = 7 };

// Clears the back buffer and draws the chosen parts side by side (each part alone fills the
// frame); every resource it makes is released before it returns. False with the reason when a
// device call fails.
bool DrawQuadsScene(platform::IDevice* d, uint32_t width, uint32_t height, uint32_t parts, std::string& why);

}  // namespace devicecheck
