#pragma once
// Miscellaneous game constants read from "DiversMetaData.qdl": corpse time, sea animation
// speed, tree protection, and the camera and profiler thresholds.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

// Level of detail while the camera moves.
class TLODCameraMoving : public TSuperXalObject {
    XAL_CLASS(TLODCameraMoving, TSuperXalObject)
public:
    bool FActive = false;
    float FFacteurMultiplicateur = 0;
    int32_t FNBToursPourMiseEnPlace = 0;  // steps to settle
};

// When the terrain is refreshed while the camera moves.
class TOptimCameraMoving : public TSuperXalObject {
    XAL_CLASS(TOptimCameraMoving, TSuperXalObject)
public:
    float FDistanceSeuilPourRefreshLand = 0;
    float FPourcentageCasePareil = 0;
    float FPourcentageCasePareil_CasRotation = 0;
};

class TProfilerMetaData : public TSuperXalObject {
    XAL_CLASS(TProfilerMetaData, TSuperXalObject)
public:
    float FSeuilTour = 0;  // step-time threshold
};

class TDiversMetaData : public TSuperXalObject {
    XAL_CLASS(TDiversMetaData, TSuperXalObject)
public:
    // The sub-objects are owned.
    void ReleaseResources() override;
    int32_t FDureeEnSecondeCadavre = 0;
    float FFacteurMultiplicateur_AnimMarine = 0;
    float FPorteeProtectionArbre = 0;
    float FMalusProtectionArbre = 0;
    TLODCameraMoving* FLODCameraMoving = nullptr;
    TOptimCameraMoving* FOptimCameraMoving = nullptr;
    TProfilerMetaData* FProfilerMetaData = nullptr;
};

// Loads "DiversMetaData.qdl" of the global-parameters folder ("DataLight/GlobalParam/") and
// keeps its objects; later calls keep what the first loaded.
void LoadDiversMetaData();
// The loaded constants; nil before LoadDiversMetaData or when the file holds none.
TDiversMetaData* DiversMetaData();
// Releases the kept objects (shutdown and tests).
void ReleaseDiversMetaData();
