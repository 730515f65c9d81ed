#pragma once
// The input state every reader of the keyboard or the mouse uses: the abstract state, the
// snapshot recorded for one window message, the live state, and who says whether the mouse is
// over the 2D interface.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "platform/Application.h"
#include "platform/input/InputState.h"
#include "foundation/math/D3DVector.h"

class TVirtualUserInputState : public TSuperXalObject {
    XAL_CLASS(TVirtualUserInputState, TSuperXalObject)
public:
    virtual bool GetIsLeftMouseButtonDown() const { return false; }
    virtual bool GetIsRightMouseButtonDown() const { return false; }
    virtual bool GetIsMiddleMouseButtonDown() const { return false; }
    virtual bool GetIsMouseInInterface2D() const { return false; }
    virtual bool GetIsMouseInScreen() const { return false; }
    // Back-buffer coordinates, z 0.
    virtual void GetMousePosition(TD3DVector& out) const { out = TD3DVector{0, 0, 0}; }
    // Window coordinates, z 0.
    virtual void GetMouseScreenPosition(TD3DVector& out) const { out = TD3DVector{0, 0, 0}; }
    virtual int32_t GetMouseWheelPosition() const { return 0; }
    virtual bool GetIsDoubleClick() const;
    virtual bool IsKeyDown(int32_t vk) const { (void)vk; return false; }

    bool IsMouseInScene3D() const { return GetIsMouseInScreen() && !GetIsMouseInInterface2D(); }
    bool IsShiftDown() const { return IsKeyDown(platform::kVkShift); }
    bool IsControlDown() const { return IsKeyDown(platform::kVkControl); }
    bool IsAltDown() const { return IsKeyDown(platform::kVkMenu); }

    const platform::TAppMessage& Message() const { return FMessage; }
    // The state as the platform's readers (camera, data-described keys) take it.
    platform::TInputState AsPlatformState() const;

protected:
    platform::TAppMessage FMessage;
};

// The state at the moment one window message was recorded.
class TUserInputStateOnCreationTime : public TVirtualUserInputState {
    XAL_CLASS(TUserInputStateOnCreationTime, TVirtualUserInputState)
public:
    // No message, no key down, both positions at the origin, inside the screen, not over the
    // interface, wheel total 0.
    static TUserInputStateOnCreationTime* CreateBlank();
    // The blank state with the given keyboard (256 bytes, bit 7 while down).
    static TUserInputStateOnCreationTime* CreateWithKeyboard(const uint8_t (&keys)[256]);
    // Keyboard, positions and interface flags of the live state, and the given wheel total.
    static TUserInputStateOnCreationTime* CreateFromLiveState(int32_t wheelTotal);
    static TUserInputStateOnCreationTime* CreateCopy(const TUserInputStateOnCreationTime& state);

    void SetMessage(const platform::TAppMessage& message) { FMessage = message; }
    // Window point; the back-buffer point is its conversion; then the interface flags are asked
    // of the current mouse interface information about this state.
    void SetMousePosition(float x, float y);
    void SetMouseWheelPosition(int32_t total) { FWheelTotal = total; }

    bool GetIsLeftMouseButtonDown() const override { return IsKeyDown(platform::kVkLButton); }
    bool GetIsRightMouseButtonDown() const override { return IsKeyDown(platform::kVkRButton); }
    bool GetIsMiddleMouseButtonDown() const override { return IsKeyDown(platform::kVkMButton); }
    bool GetIsMouseInInterface2D() const override { return FMouseInInterface2D; }
    bool GetIsMouseInScreen() const override { return FMouseInScreen; }
    void GetMousePosition(TD3DVector& out) const override { out = FDevicePosition; }
    void GetMouseScreenPosition(TD3DVector& out) const override { out = FScreenPosition; }
    int32_t GetMouseWheelPosition() const override { return FWheelTotal; }
    bool IsKeyDown(int32_t vk) const override { return vk >= 0 && vk < 256 && (FKeys[vk] & 0x80) != 0; }

private:
    bool FMouseInInterface2D = false;
    bool FMouseInScreen = true;
    TD3DVector FDevicePosition{0, 0, 0};
    TD3DVector FScreenPosition{0, 0, 0};
    uint8_t FKeys[256] = {};
    int32_t FWheelTotal = 0;
};

// The state now: the keyboard and mouse as the last handled message left them (the platform's
// live model), wheel total 0, the interface flags asked of the current mouse interface
// information (not over the interface and inside the screen when there is none).
class TUserInputStateDirectMapping : public TVirtualUserInputState {
    XAL_CLASS(TUserInputStateDirectMapping, TVirtualUserInputState)
public:
    bool GetIsLeftMouseButtonDown() const override { return IsKeyDown(platform::kVkLButton); }
    bool GetIsRightMouseButtonDown() const override { return IsKeyDown(platform::kVkRButton); }
    bool GetIsMiddleMouseButtonDown() const override { return IsKeyDown(platform::kVkMButton); }
    bool GetIsMouseInInterface2D() const override;
    bool GetIsMouseInScreen() const override;
    void GetMousePosition(TD3DVector& out) const override;
    void GetMouseScreenPosition(TD3DVector& out) const override;
    bool IsKeyDown(int32_t vk) const override;
};

// Says whether the mouse of a state is over the 2D interface or inside the screen; the 2D
// interface scene installs one that knows its controls.
class TMouseInterfaceInfo : public TSuperXalObject {
    XAL_CLASS(TMouseInterfaceInfo, TSuperXalObject)
public:
    virtual bool IsMouseInInterface2D(const TVirtualUserInputState& state) { (void)state; return false; }
    virtual bool IsMouseInScreen(const TVirtualUserInputState& state) { (void)state; return true; }
    // Frees the installed information and installs `info` (nil: none).
    static void SetCurrent(TMouseInterfaceInfo* info);
};

TMouseInterfaceInfo* CurrentMouseInterfaceInfo();

class TMouseFunctions {
public:
    // The cursor in window coordinates, z 0.
    static TD3DVector GetCursorScreenPosition();
    // The same in back-buffer coordinates.
    static TD3DVector GetCursorDevicePosition();
    // Window point to back-buffer point through the device, unchanged without one.
    static TD3DVector ScreenToDevice(const TD3DVector& p);
    // A point of the window's client area (what the platform's messages carry) in screen
    // coordinates: offset by the form's position and borders, unchanged without a device.
    static TD3DVector ClientToScreen(float x, float y);
};
