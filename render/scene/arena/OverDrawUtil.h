#pragma once
// The overdraw measure: the interface scene and the main arena scene are switched to the
// overdraw mode (wire frame and filled off) for one frame; the main scene hands the measure its
// captured frame, whose average count of draws per pixel is shown, and both scenes get their
// modes back.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "render/scene/frame/XalGraphicScene.h"

class TOverDrawUtil : public TSuperXalObject, public IIOverDrawMeasure {
    XAL_CLASS(TOverDrawUtil, TSuperXalObject)
public:
    // Saves and switches the modes of the first interface scene and of the main arena scene
    // (each when there is one); the caller gives the measure to a scene (SetOverDrawUtil).
    TOverDrawUtil();
    // The average, shown in a warning box, then the saved modes restored. The image stays the
    // caller's.
    void MeasureOverDraw(TTarga* image, int32_t step) override;
    // Restores the modes when the measure goes unused (a scene released before its frame).
    void ReleaseResources() override;
    // The last value measured (-1 before).
    double LastValue() const { return FLastValue; }

private:
    struct TSaved {
        TXalGraphicScene* Scene = nullptr;
        bool WireFrame = false, OverDraw = false, Filled = true;
    };
    void Save(TSaved& slot, TXalGraphicScene* scene);
    void Restore();
    TSaved FInterface, FMain;
    bool FRestored = false;
    double FLastValue = -1;
};
