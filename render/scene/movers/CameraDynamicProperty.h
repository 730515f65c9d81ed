#pragma once
// The constants of a camera's motion, read from a camera property file: maximum speeds with
// their fluid and solid frictions, zoom and pitch bounds, the mouse edge zones, and the
// velocity step every player-driven camera integrates with.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TCameraDynamicProperty : public TSuperXalObject {
    XAL_CLASS(TCameraDynamicProperty, TSuperXalObject)
public:
    // The forces under which a speed settles exactly at its maximum: with a full input of 1
    // the speed tends to (force − solid) / fluid = the maximum.
    float TranslationForce() const { return VitesseTranslationMax * FrottementTranslationFluide + FrottementTranslationSolide; }
    float RotationForce() const { return VitesseRotationMax * FrottementRotationFluide + FrottementRotationSolide; }
    float ChangeForce() const {
        return VitesseChangementCameraMax * FrottementChangementCameraFluide + FrottementChangementCameraSolide;
    }

    float HauteurMax = 0;
    float SizeBordureSouris_PuissMax = 0;
    float SizeBordureSouris_PuissVariable = 0;
    float SizeBordureSouris_InterfaceBorderDivisor = 0;
    float VitesseTranslationMax = 0;
    float FrottementTranslationFluide = 0;
    float FrottementTranslationSolide = 0;
    float VitesseRotationMax = 0;
    float FrottementRotationFluide = 0;
    float FrottementRotationSolide = 0;
    float VitesseChangementCameraMax = 0;
    float FrottementChangementCameraFluide = 0;
    float FrottementChangementCameraSolide = 0;
    std::string TableHeightFileName;
    std::string TableAngleVertical;
    float DistanceRotationVisuPoint = 0;
    float ZoomMin = 0;
    float ZoomMax = 0;
    float ZoomDefaut = 0;
    bool ZoomRappel = false;
    float PitchDefault = 0;
    float MultiplicateurVitesseZoomMin = 0;
    float ViewZoneXMultiplier = 0;
    float ViewZoneYMultiplier = 0;
    float RotationSuiviVitesse = 0;
    float RotationBoutonSouris_AngleParEcran = 0;
    float ZoomBoutonSouris_ProportionZoomParEcran = 0;
    float AltitudeCameraMin = 0;
    float SizeRayonLissageAltitude = 0;
};

// Integrates dv/dt = force − fluid × v − solid × sign(v) exactly over dt (in nominal turns). The
// solid friction takes the sign of the motion (of the force when v is 0); a speed that would
// change sign stops at 0 instead. Without fluid friction the law is linear and integrated as
// such, with the same stop at 0.
void CameraApplyFriction(float& v, float dt, float fluid, float solid, float force);
