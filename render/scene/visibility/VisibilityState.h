#pragma once
// The visibility and picking objects shared by every box tree of the run.

class TXalTypeFunctionalBounder;
class TMachineBoundingBoxRayIntersection;
class TMachineTriangleTerrain;
class TSimpleCounterWithFrameDate;
class TSimpleCounterObjectCounter;

struct TVisibilityState {
    // Set while the developer high-resolution capture draws its tiles: the box trees' visits
    // then change nothing, so every tile shows the same objects.
    bool Freeze = false;
    // The bounder kinds, created together on first use.
    TXalTypeFunctionalBounder* BounderGeneral = nullptr;
    TXalTypeFunctionalBounder* BounderLightVolume = nullptr;
    TXalTypeFunctionalBounder* BounderShadowVolume = nullptr;
    // Ray testers for node boxes and pickable boxes, created by the first node or pickable.
    TMachineBoundingBoxRayIntersection* NodeRayTester = nullptr;
    TMachineBoundingBoxRayIntersection* PickableRayTester = nullptr;
    // The terrain tiles' triangle tester.
    TMachineTriangleTerrain* TerrainTriangle = nullptr;
    // Created with the first proxy, registered under "M3D/BOUNDER/".
    TSimpleCounterWithFrameDate* FrustumTestCounter = nullptr;
    TSimpleCounterWithFrameDate* FrustumPassCounter = nullptr;
    TSimpleCounterWithFrameDate* FrustumSkipCounter = nullptr;
    TSimpleCounterWithFrameDate* BoxTreeDeployCounter = nullptr;
    TSimpleCounterObjectCounter* BoxTreeBounderCounter = nullptr;
};
