/*
 * Turns the sun, ambient and fog values bound as properties into packed colours, and settles the
 * sun's direction. XalLoaded reads the separate channels once they are loaded, so a channel
 * changed later leaves its packed colour as it was until XalLoaded runs again. The two free
 * functions keep no state and work on plain values.
 */
#include "game/match/NewCarteEnvironment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewCarteEnvironment)
void TNewCarteEnvironment::BindProperties(TPropertyBinder<TNewCarteEnvironment>& b) {
    using C = TNewCarteEnvironment;
    b.prop("SoleilDirectionX", &C::SoleilDirectionX);
    b.prop("SoleilDirectionY", &C::SoleilDirectionY);
    b.prop("SoleilDirectionZ", &C::SoleilDirectionZ);
    b.prop("SoleilCouleurR", &C::SoleilCouleurR);
    b.prop("SoleilCouleurG", &C::SoleilCouleurG);
    b.prop("SoleilCouleurB", &C::SoleilCouleurB);
    b.prop("AmbiantCouleurR", &C::AmbiantCouleurR);
    b.prop("AmbiantCouleurG", &C::AmbiantCouleurG);
    b.prop("AmbiantCouleurB", &C::AmbiantCouleurB);
    b.prop("FogCouleurR", &C::FogCouleurR);
    b.prop("FogCouleurG", &C::FogCouleurG);
    b.prop("FogCouleurB", &C::FogCouleurB);
}

uint32_t OpaqueArgb(int32_t r, int32_t g, int32_t b) {
    // The clamp comes before the cast and the shifts: 300 gives 255 and -5 gives 0, where an
    // unclamped value would spill into the neighbouring channels.
    const auto c = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t ScaleArgb(uint32_t argb, float scale) {
    // A scale of 0.5 gives round(127.5) = 128, and a channel of 200 becomes 200 * 128 / 256 = 100.
    // At scale 1 the factor is 255, so 255 becomes 254; alpha is scaled like the colours.
    const uint32_t factor = uint32_t(std::lround(std::clamp(scale, 0.0f, 1.0f) * 255.0f));
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) r |= ((argb >> shift & 0xFFu) * factor / 256u) << shift;
    return r;
}

void TNewCarteEnvironment::XalLoaded() {
    inherited::XalLoaded();
    SoleilCouleur = OpaqueArgb(SoleilCouleurR, SoleilCouleurG, SoleilCouleurB);
    AmbiantCouleur = OpaqueArgb(AmbiantCouleurR, AmbiantCouleurG, AmbiantCouleurB);
    FogCouleur = OpaqueArgb(FogCouleurR, FogCouleurG, FogCouleurB);
    // One non-zero axis is enough to keep the loaded direction. The colours are packed above this
    // return, so they are ready on both paths.
    if (SoleilDirectionX != 0 || SoleilDirectionY != 0 || SoleilDirectionZ != 0) return;
    try {
        ShowDataError(this, "La direction du soleil n'est pas defini.");
    } catch (const EQuitGame& e) {
        // Data that cannot be played: the quit follows a failure.
        throw EQuitGame(e.what(), e.Code(), true);
    }
    SoleilDirectionX = kDefaultSun[0];
    SoleilDirectionY = kDefaultSun[1];
    SoleilDirectionZ = kDefaultSun[2];
}
