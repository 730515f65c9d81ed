#pragma once
// The altitude of the highest surface at a point, counting what stands on it and blocks vision;
// the flyers, the weapons and the cameras ask it, and it finds the highest point of a path ahead.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TPathControlerWayPath;

class THelperAltitude : public TSuperXalObject {
    XAL_CLASS(THelperAltitude, TSuperXalObject)
public:
    // Becomes the global helper.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static THelperAltitude* Global();

    // The larger of the ground (the height field, below the sea too) raised by what stands in
    // its path cell, and the floor at the point (when it is not the world floor) raised likewise.
    // 0 without a game world.
    float GetAltitude(const TD3DVector& point);
    // The highest sample, 272 units apart, between the distances `from` and `to` along the path
    // (cell centre to cell centre, horizontally); ties keep the earlier sample. A path no longer
    // than `from` answers its last cell's centre; altitude stays -1 when no sample was taken.
    void GetHighestPointOnPath(const TPathControlerWayPath* path, float& altitude, TD3DVector& point, float to,
                               float from);
};
