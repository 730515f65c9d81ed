/*
 * Turns a model, its heading, the sun and the map into the strings under which a shadow picture is
 * stored and looked up, and picks the side of its texture. The functions keep no state, so equal
 * inputs give equal names. The sun tag is made first, because StaticShadowNames takes it
 * ready-made and puts it in the paths beside the snapped heading.
 */
#include "render/world/shadows/StaticShadowNames.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/XalUtils.h"

std::string StaticShadowSunTag(const TD3DVector& sun) {
    // The shift comes before the absolute value, so the sign survives: components from -1 to 1 run
    // from 257 to 767, and (0, 0, -1) gives Sun_512_512_257.
    auto part = [](float v) { return std::to_string(int64_t(std::nearbyint(std::fabs(double(v) * 255 + 512)))); };
    return "Sun_" + part(sun.x) + "_" + part(sun.y) + "_" + part(sun.z);
}

float StaticShadowHeadingOf(const TD3DMatrix& m) {
    double x = m.m[0][0], y = m.m[0][1];
    const double len = std::sqrt(x * x + y * y);
    if (len <= 0) return 0;
    return float(std::atan2(y / len, x / len) * 180.0 / 3.14159265358979323846);
}

double StaticShadowNamedHeading(float headingDeg, float granularity) {
    double a = std::nearbyint(double(headingDeg));
    // Snapping can land on 360 or below 0, so the wrap has to follow it: with a granularity of 15,
    // 352.6 becomes 353, then 360, then 0.
    if (granularity > 0) a = std::nearbyint(a / double(granularity)) * double(granularity);
    while (a >= 360) a -= 360;
    while (a < 0) a += 360;
    // No "-0" in a file name.
    return a + 0.0;
}

namespace {
std::string StaticShadowModelStem(const std::string& model) {
    const size_t slash = model.find_last_of("\\/");
    std::string stem = slash == std::string::npos ? model : model.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    // Only the last extension goes, and a leading dot is kept: Tower.v2.ase gives Tower.v2.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    return stem;
}
}  // namespace

TStaticShadowNames StaticShadowNames(const std::string& modelName, float headingDeg, float granularity,
                                     const std::string& sunTag, const std::string& mapName, bool isCharacter,
                                     const std::string& forceTga) {
    TStaticShadowNames n;
    n.Base = StaticShadowModelStem(modelName) + "_rot_" + FloatToStrDot(StaticShadowNamedHeading(headingDeg, granularity));
    if (!forceTga.empty()) n.Tga = forceTga;
    else if (isCharacter)
        n.Tga = "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\Personnages\\" + sunTag + "\\" + n.Base + ".tga";
    else n.Tga = "Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\" + mapName + "\\" + sunTag + "\\" + n.Base + ".tga";
    n.GraphicCarac = n.Base + "_" + sunTag + "_map_" + mapName + "_GraphicCarac";
    n.Request = "OmbreRequest/OmbreRequest_" + n.Base;
    n.Qdl = "Data\\AutoGen\\TypeWarrior\\NewGeneratedOmbre\\NoCVS\\" + mapName + "\\" + sunTag + "\\" + n.Base + ".qdl";
    return n;
}

int32_t StaticShadowTextureSide(float worldSize, float unitsPerTexel, int32_t minWidth, int32_t maxWidth,
                                int32_t imageWidth) {
    // A texel size of 0 or less has no meaning: the smallest texture, rather than a division by it.
    if (!(worldSize > 0) || !(unitsPerTexel > 0)) return minWidth;
    const double w = std::exp2(std::floor(std::log2(double(worldSize) / double(unitsPerTexel))));
    // The upper bounds are applied last and win over minWidth: 300 units at 2 per texel give 150,
    // then 128, and a 64-wide image cuts that to 64.
    const double side = std::min({std::max(double(minWidth), w), double(maxWidth), double(imageWidth)});
    return int32_t(side);
}
