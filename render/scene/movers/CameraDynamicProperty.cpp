/*
 * Binds the camera constants to the names under which data supplies them, and advances a speed by
 * one time step under a force and two frictions. The step function keeps no state and reads no
 * constants itself: the caller passes the frictions and force, and the speed is updated in place.
 */
#include "render/scene/movers/CameraDynamicProperty.h"

#include <cmath>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCameraDynamicProperty)

void TCameraDynamicProperty::BindProperties(TPropertyBinder<TCameraDynamicProperty>& b) {
    using P = TCameraDynamicProperty;
    // The quoted names are the data's side of the binding, so renaming a field must leave its
    // string unchanged.
    b.prop("HauteurMax", &P::HauteurMax);
    b.prop("SizeBordureSouris_PuissMax", &P::SizeBordureSouris_PuissMax);
    b.prop("SizeBordureSouris_PuissVariable", &P::SizeBordureSouris_PuissVariable);
    b.prop("SizeBordureSouris_InterfaceBorderDivisor", &P::SizeBordureSouris_InterfaceBorderDivisor);
    b.prop("VitesseTranslationMax", &P::VitesseTranslationMax);
    b.prop("FrottementTranslationFluide", &P::FrottementTranslationFluide);
    b.prop("FrottementTranslationSolide", &P::FrottementTranslationSolide);
    b.prop("VitesseRotationMax", &P::VitesseRotationMax);
    b.prop("FrottementRotationFluide", &P::FrottementRotationFluide);
    b.prop("FrottementRotationSolide", &P::FrottementRotationSolide);
    b.prop("VitesseChangementCameraMax", &P::VitesseChangementCameraMax);
    b.prop("FrottementChangementCameraFluide", &P::FrottementChangementCameraFluide);
    b.prop("FrottementChangementCameraSolide", &P::FrottementChangementCameraSolide);
    b.prop("TableHeightFileName", &P::TableHeightFileName);
    b.prop("TableAngleVertical", &P::TableAngleVertical);
    b.prop("DistanceRotationVisuPoint", &P::DistanceRotationVisuPoint);
    b.prop("ZoomMin", &P::ZoomMin);
    b.prop("ZoomMax", &P::ZoomMax);
    b.prop("ZoomDefaut", &P::ZoomDefaut);
    b.prop("ZoomRappel", &P::ZoomRappel);
    b.prop("PitchDefault", &P::PitchDefault);
    b.prop("MultiplicateurVitesseZoomMin", &P::MultiplicateurVitesseZoomMin);
    b.prop("ViewZoneXMultiplier", &P::ViewZoneXMultiplier);
    b.prop("ViewZoneYMultiplier", &P::ViewZoneYMultiplier);
    b.prop("RotationSuiviVitesse", &P::RotationSuiviVitesse);
    b.prop("RotationBoutonSouris_AngleParEcran", &P::RotationBoutonSouris_AngleParEcran);
    b.prop("ZoomBoutonSouris_ProportionZoomParEcran", &P::ZoomBoutonSouris_ProportionZoomParEcran);
    b.prop("AltitudeCameraMin", &P::AltitudeCameraMin);
    b.prop("SizeRayonLissageAltitude", &P::SizeRayonLissageAltitude);
}

void CameraApplyFriction(float& v, float dt, float fluid, float solid, float force) {
    if (force == 0 && v == 0) return;
    // Solid friction opposes the current motion even when the force pushes the other way: at speed
    // -2 under force 5 it acts towards positive, helping to brake.
    const float direction = (v < 0 || (v == 0 && force < 0)) ? -1.0f : 1.0f;
    const double s = double(direction) * solid;
    double next;
    if (fluid == 0) {
        // The exponential form divides by the fluid friction: without it the speed changes
        // linearly under the net force.
        next = double(v) + (double(force) - s) * double(dt);
    } else {
        const double k = (s - double(force)) / double(fluid);
        // The speed closes in exponentially on -k. With fluid 2, solid 1 and force 21, k is -10,
        // and from rest a dt of 0.5 gives about 6.32.
        next = std::exp(-double(fluid) * double(dt)) * (double(v) + k) - k;
    }
    // Friction may stop a motion but not reverse it: from rest, force 3 against solid 4 would give
    // a negative speed, so it stays 0. A reversing force also stops at 0 for this step.
    if ((direction > 0 && next < 0) || (direction < 0 && next > 0)) next = 0;
    v = float(next);
}
