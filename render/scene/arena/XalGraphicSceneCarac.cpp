/*
 * Binds the fields of the three scene descriptions to their QDL property names, each class adding
 * its own to those of its parent, and turns the raw fields into values the scene can use. The
 * scene reads the fog mode and the camera direction once, while it loads a map.
 */
#include "render/scene/arena/XalGraphicSceneCarac.h"

#include <cmath>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicSceneCarac)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3DCarac)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D_PrincipaleTournament_Carac)

void TXalGraphicSceneCarac::BindProperties(TPropertyBinder<TXalGraphicSceneCarac>& b) {
    b.prop("SceneName", &TXalGraphicSceneCarac::SceneName);
    b.prop("ScreenShotFileWithoutExtension", &TXalGraphicSceneCarac::ScreenShotFileWithoutExtension);
}

void TXalGraphicScene_3DCarac::BindProperties(TPropertyBinder<TXalGraphicScene_3DCarac>& b) {
    using C = TXalGraphicScene_3DCarac;
    b.prop("PositionCamera_X", &C::PositionCamera_X);
    b.prop("PositionCamera_Y", &C::PositionCamera_Y);
    b.prop("PositionCamera_Z", &C::PositionCamera_Z);
    b.prop("Fog_R", &C::Fog_R);
    b.prop("Fog_G", &C::Fog_G);
    b.prop("Fog_B", &C::Fog_B);
    b.prop("Fog_A", &C::Fog_A);
    b.prop("FogDensity", &C::FogDensity);
    b.prop("FogStart", &C::FogStart);
    b.prop("FogEnd", &C::FogEnd);
    b.prop("FogLineaire", &C::FogLineaire);
    b.prop("FogExponentiel", &C::FogExponentiel);
    b.prop("FogExponentiel2", &C::FogExponentiel2);
    b.prop("ClearOnlyZBuffer", &C::ClearOnlyZBuffer);
}

// The three flags are independent in the data, so several may be set: linear and exponential
// together give 3. The numbers match Direct3D's fog modes and go into the fog's mode as they are.
int32_t TXalGraphicScene_3DCarac::FogMode() const {
    if (FogLineaire) return 3;
    if (FogExponentiel) return 1;
    if (FogExponentiel2) return 2;
    return 0;
}

void TXalGraphicScene_3D_PrincipaleTournament_Carac::BindProperties(
    TPropertyBinder<TXalGraphicScene_3D_PrincipaleTournament_Carac>& b) {
    using C = TXalGraphicScene_3D_PrincipaleTournament_Carac;
    // The one property bound as owned here, which is what lets ReleaseResources free the mover.
    b.prop("CameraMover", &C::CameraMover).owned();
    b.prop("DirectionCamera_X", &C::DirectionCamera_X);
    b.prop("DirectionCamera_Y", &C::DirectionCamera_Y);
    b.prop("DirectionCamera_Z", &C::DirectionCamera_Z);
    b.prop("DiffuseEnvMap", &C::DiffuseEnvMap);
    b.prop("SpecularEnvMap", &C::SpecularEnvMap);
}

void TXalGraphicScene_3D_PrincipaleTournament_Carac::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TXalGraphicScene_3DCarac::ReleaseResources();
}

TD3DVector TXalGraphicScene_3D_PrincipaleTournament_Carac::CameraDirection() const {
    const float x = DirectionCamera_X, y = DirectionCamera_Y, z = DirectionCamera_Z;
    // For example (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    const float len = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches a NaN length, which a plain "len <= 1e-12f" would let
    // through; the second test catches an infinite one.
    if (!(len > 1e-12f) || !std::isfinite(len)) return TD3DVector{0, 1, 0};
    return TD3DVector{x / len, y / len, z / len};
}
