#pragma once
// Map objects made up for load and frame measures: decors of the demo's four types spread over
// a map's cases in a fixed pseudo-random order (a seed gives the same map every time), and the
// save records of a map's "Objets3D" folder that hold them. Header only, so a benchmark makes
// the same map as the tool writes.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TMapObjGenDecor {
    std::string Type;  // after "TypeWarrior/"
    float X = 0, Y = 0;
    int HeadingDeg = 0;
    float Scale = 1;
    int Layer = 0;  // the editing layer, 0 to 9
    std::string Name;
};

// `count` decors over `casesX` × `casesY` cases of `caseSize`, a margin of half a case kept
// free at the map's edges.
inline std::vector<TMapObjGenDecor> GenerateMapDecors(int count, int casesX, int casesY, float caseSize,
                                                      uint32_t seed) {
    static const char* const kTypes[] = {"Decors/Arbre", "Decors/Statue", "Decors/Caisse", "Decors/Figurine"};
    uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    auto unit = [&next] { return float(next() & 0xFFFFFF) / float(0x1000000); };
    std::vector<TMapObjGenDecor> out;
    if (count <= 0 || casesX <= 0 || casesY <= 0 || !(caseSize > 0)) return out;
    out.reserve(size_t(count));
    const float w = (float(casesX) - 1) * caseSize, h = (float(casesY) - 1) * caseSize;
    for (int i = 0; i < count; ++i) {
        TMapObjGenDecor d;
        // Trees come in copses: half the decors are trees, the rest the other three types.
        d.Type = kTypes[next() % 2 ? 0 : 1 + next() % 3];
        d.X = caseSize / 2 + unit() * w;
        d.Y = caseSize / 2 + unit() * h;
        d.HeadingDeg = int(next() % 360);
        d.Scale = 0.75f + unit() * 0.5f;
        d.Layer = int(next() % 10);
        d.Name = "Gen" + std::to_string(i);
        out.push_back(d);
    }
    return out;
}

// The save records of the decors at height `z`, one object each under "NWSaveKardunObject/".
inline std::string MapDecorsAsRecords(const std::vector<TMapObjGenDecor>& decors, float z) {
    std::string text;
    text.reserve(decors.size() * 360);
    char line[256];
    for (const TMapObjGenDecor& d : decors) {
        const double a = d.HeadingDeg * 3.14159265358979323846 / 180.0;
        text += "object NWSaveKardunObject/" + d.Name + " : TNWSaveKardunDecors\n";
        text += "  TypeWarrior = TypeWarrior/" + d.Type + "\n";
        std::snprintf(line, sizeof line, "  X = %.1f Y = %.1f Z = %.1f\n  AltitudeSurPlancher = 0\n", d.X, d.Y, z);
        text += line;
        std::snprintf(line, sizeof line, "  Orientation_X = %.6f Orientation_Y = %.6f Orientation_Z = 0\n",
                      std::cos(a), std::sin(a));
        text += line;
        std::snprintf(line, sizeof line, "  Scale_X = %.3f Scale_Y = %.3f Scale_Z = %.3f\n  Altitude = 0\n", d.Scale,
                      d.Scale, d.Scale);
        text += line;
        text += "  EditionCalque = " + std::to_string(d.Layer) + "\n  EditName = '" + d.Name + "'\nend\n";
    }
    return text;
}
