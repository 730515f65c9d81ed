#pragma once
// The OpenGL backend, its first half: an OpenGL 3.3 core context on an SDL window, in a window
// or full screen; clear, present and back-buffer read-back. Adapters, modes, caps and format
// answers come from the platform's display modes and machine facts, through the null backend's
// tables (one source, not two); resources and the remaining calls are the null backend's until
// the drawing half exists.

#include "platform/device/NullDevice.h"

namespace platform {

class TGLGraphicsSystem : public TNullGraphicsSystem {
public:
    TGLGraphicsSystem();
    std::string BackendName() const override { return "gl"; }
    // Opens the window and its context; kErrNotAvailable when no display or no context.
    TDeviceResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow, uint32_t behaviorFlags,
                               TPresentParameters& params, std::unique_ptr<IDevice>& out) override;
};

}  // namespace platform
