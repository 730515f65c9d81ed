#pragma once
// The trajectories the start-up makes helpers for, between two points: a straight line, and an
// arc that rises Hauteur above the straight line at its middle (a parabola, drawn as a polyline
// of NbSegments pieces). Each answers a new polyline the caller owns. Made once by the unit-base
// start-up and kept for the program's run.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TLigneBrisee3D;

class THelperTrajectoireLineaire : public TSuperXalObject {
    XAL_CLASS(THelperTrajectoireLineaire, TSuperXalObject)
public:
    TLigneBrisee3D* Between(const TD3DVector& from, const TD3DVector& to) const;
};

class THelperTrajectoireParabolique : public TSuperXalObject {
    XAL_CLASS(THelperTrajectoireParabolique, TSuperXalObject)
public:
    TLigneBrisee3D* Between(const TD3DVector& from, const TD3DVector& to) const;
    float Hauteur = 400;
    int32_t NbSegments = 16;
};

// The start-up step: both helpers, made when missing.
void CreateTrajectoryHelpers();
