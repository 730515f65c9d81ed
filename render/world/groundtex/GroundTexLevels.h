#pragma once
// The checked colour and texture levels of a ground texture: up to three textures, each with
// the farthest camera distance it serves. Bad values are repaired with a message; a missing
// first texture ends the game, since nothing could be drawn for the object.

#include <cstdint>
#include <string>
#include <vector>

struct TGroundTexLevelInput {
    std::string Name;  // the carac's QDL name, for the messages
    int32_t R = 0, G = 0, B = 0, A = 0;
    std::string TexLod0, TexLod1, TexLod2;
    float DistanceMaxLod0 = 0, DistanceMaxLod1 = 0, DistanceMaxLod2 = 0;
};

struct TGroundTexLevel {
    std::string Texture;
    float Distance = 0;
};

struct TGroundTexLevelPlan {
    int32_t R = 255, G = 255, B = 255, A = 255;
    uint32_t Colour = 0xFFFFFFFFu;  // ARGB
    std::vector<TGroundTexLevel> Levels;
};

// Repairs the components in place (all four 0: opaque white; outside 0..255: 255, with a box
// naming the component) and packs them.
uint32_t CheckGroundTexColour(const std::string& name, int32_t& r, int32_t& g, int32_t& b, int32_t& a);
// The levels to prepare. Throws EQuitGame after its box when TexLod0 is empty.
TGroundTexLevelPlan PlanGroundTexLevels(const TGroundTexLevelInput& in);
