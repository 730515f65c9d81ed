/*
 * The colour and distances are repaired in the returned plan, while the input stays untouched. The
 * colour is checked first, then level 0, then levels 1 and 2 in that order, because a later level
 * takes its minimum distance and its fallback texture from the last level pushed. An empty first
 * texture is the one case that leaves by an exception.
 */
#include "render/world/groundtex/GroundTexLevels.h"

#include "foundation/object/XalException.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"

uint32_t CheckGroundTexColour(const std::string& name, int32_t& r, int32_t& g, int32_t& b, int32_t& a) {
    // Runs before the range check and needs all four at 0, so opaque black (0, 0, 0, 255) stays
    // black.
    if (r == 0 && g == 0 && b == 0 && a == 0) r = g = b = a = 255;
    struct TPart {
        // A reference, so a repair in the loop reaches both the caller's component and the packing
        // below.
        int32_t& Value;
        const char* Text;
    };
    TPart parts[] = {{r, "Composante rouge ["}, {g, "Composante verte ["}, {b, "Composante bleue ["}, {a, "Composante alpha ["}};
    for (TPart& p : parts)
        if (p.Value < 0 || p.Value > 255) {
            platform::ShowMessage(std::string(p.Text) + std::to_string(p.Value) + "] de " + name + " incorrect.");
            p.Value = 255;
        }
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

TGroundTexLevelPlan PlanGroundTexLevels(const TGroundTexLevelInput& in) {
    TGroundTexLevelPlan plan;
    plan.R = in.R, plan.G = in.G, plan.B = in.B, plan.A = in.A;
    plan.Colour = CheckGroundTexColour(in.Name, plan.R, plan.G, plan.B, plan.A);
    if (in.TexLod0.empty()) {
        const std::string text = "Il faut au moins remplir Tex0 de " + in.Name;
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortIgnore, "Erreur", text);
        throw EQuitGame(text + " : Abort", 0, true);
    }
    float d0 = in.DistanceMaxLod0;
    if (d0 < 0) {
        platform::ShowMessage("DistanceMaxLod0 [" + FloatToStrDot(d0) + "] de [" + in.Name +
                              "] devrait être supérieur à : " + "0");
        d0 = 1;
    }
    plan.Levels.push_back({in.TexLod0, d0});
    // Keeps distances from decreasing: after a level at 50, a distance of 30 is reported and
    // becomes 51, while another 50 is accepted as it is.
    auto next = [&](int index, const std::string& texture, float distance) {
        const float previous = plan.Levels.back().Distance;
        if (distance < previous) {
            platform::ShowMessage("DistanceMaxLod" + std::to_string(index) + " [" + FloatToStrDot(distance) + "] de " +
                                  in.Name + "devrait être supérieur à : " + FloatToStrDot(previous));
            distance = previous + 1;
        }
        // An empty name takes the previous level's texture (level 0's when level 1 was skipped).
        plan.Levels.push_back({texture.empty() ? plan.Levels.back().Texture : texture, distance});
    };
    // A name or a non-zero distance is enough to ask for the level. With both left at their
    // defaults it is skipped, and level 2 then follows level 0 directly.
    if (!in.TexLod1.empty() || in.DistanceMaxLod1 != 0) next(1, in.TexLod1, in.DistanceMaxLod1);
    if (!in.TexLod2.empty() || in.DistanceMaxLod2 != 0) next(2, in.TexLod2, in.DistanceMaxLod2);
    return plan;
}
