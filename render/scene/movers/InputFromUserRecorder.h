#pragma once
// The player's camera input between two camera moves: how many samples saw each camera key
// down, how close the mouse stayed to each screen edge and how far the wheel turned, so that
// the camera reacts the same whatever the number of input samples per frame. One instance is
// loaded from data as "DefaultInput/InputFromUser_Recorder".

#include <cstdint>

#include "render/core/DirectXGraphicDependantObject.h"

class TXalVirtualKey;
class TCameraDynamicProperty;

namespace platform {
struct TInputState;
}

class TInputFromUser_recorder : public TDirectXGraphicDependantObject {
    XAL_CLASS(TInputFromUser_recorder, TDirectXGraphicDependantObject)
public:
    TInputFromUser_recorder();
    // The keys written inside it go with it.
    void ReleaseResources() override;
    // Reports each of the eight keys the data left unset (data-error dialog, in key order).
    void XalLoaded() override;
    // The screen size follows the device.
    void RestoreDeviceObjects() override;

    // One sample of the current input state.
    void Record();
    // The same on a given state.
    void RecordState(const platform::TInputState& state);
    // Samples, counters, edges and wheel delta to 0; zones, divisor, screen and wheel position stay.
    void Reset();
    void SetEdgeZones(float variableWidth, float fullSpeedWidth) {
        FVariableZone = variableWidth;
        FFullSpeedZone = fullSpeedWidth;
    }
    void SetInterfaceBorderDivisor(float divisor) { FInterfaceDivisor = divisor; }
    // Zones and divisor from a property.
    void ApplyProperty(const TCameraDynamicProperty& property);
    void SetScreenSize(float width, float height) {
        FScreenWidth = width;
        FScreenHeight = height;
    }
    float ScreenWidth() const { return FScreenWidth; }
    float ScreenHeight() const { return FScreenHeight; }

    // The weight of a distance to an edge: 1 in the full-speed zone, falling linearly to 0
    // across the variable zone; both zones shrink by the divisor over the interface.
    float EdgeWeight(float distance, bool overInterface) const;

    // ---- averaged inputs (read only when Samples() > 0) ----
    float Samples() const { return FSamples; }
    float ForwardKeys() const { return (FCount[kUp] - FCount[kDown]) / FSamples; }
    float SideKeys() const { return (FCount[kRight] - FCount[kLeft]) / FSamples; }
    float ZoomKeys() const { return (FCount[kZoomIn] - FCount[kZoomOut]) / FSamples; }
    float RotateKeys() const { return (FCount[kRotateRight] - FCount[kRotateLeft]) / FSamples; }
    float ForwardEdge() const { return (FTop - FBottom) / FSamples; }
    float SideEdge() const { return (FRight - FLeft) / FSamples; }
    // Not averaged.
    float WheelDelta() const { return FWheelDelta; }

    TXalVirtualKey* KeyUp = nullptr;
    TXalVirtualKey* KeyDown = nullptr;
    TXalVirtualKey* KeyLeft = nullptr;
    TXalVirtualKey* KeyRight = nullptr;
    TXalVirtualKey* KeyRotateLeft = nullptr;
    TXalVirtualKey* KeyRotateRight = nullptr;
    TXalVirtualKey* KeyZoomIn = nullptr;
    TXalVirtualKey* KeyZoomOut = nullptr;

private:
    enum { kUp, kDown, kLeft, kRight, kRotateLeft, kRotateRight, kZoomIn, kZoomOut, kKeyCount };
    TXalVirtualKey* KeyAt(int i) const;
    void TakeScreenSize();

    float FSamples = 0;
    float FCount[kKeyCount] = {};
    float FTop = 0, FBottom = 0, FLeft = 0, FRight = 0;
    int32_t FPreviousWheel = 0;
    bool FHasPreviousWheel = false;
    float FWheelDelta = 0;
    float FVariableZone = 0, FFullSpeedZone = 0;
    float FInterfaceDivisor = 1.0f;
    float FScreenWidth = 1.0f, FScreenHeight = 1.0f;
};
