#pragma once
// The OpenGL backend: an OpenGL 3.3 core context on an SDL window, in a window or full screen.
// Adapters, modes, caps and format answers come from the platform's display modes and machine
// facts, through the null backend's tables (one source, not two). The null device underneath
// keeps each resource's bytes, and its call log stays off even when asked (no text per call);
// the GL device mirrors those bytes into GL objects when they changed (buffers at a draw,
// textures when bound), draws with programs generated from the fixed-function states, and
// reads pixels back into image surfaces.
//
// Settings from the environment: VARGANTS_GL_S3TC=0 turns compressed textures off,
// VARGANTS_GL_LOSE_AT_PRESENT=n loses each device at its n-th Present.
//
// One picture convention: row 0 is the top, in textures and render targets alike (targets are
// drawn upside down in GL so that v = 0 samples their top).

#include <memory>
#include <string>
#include <vector>

#include "platform/device/NullDevice.h"

namespace platform {

class TGLGraphicsSystem : public TNullGraphicsSystem {
public:
    TGLGraphicsSystem();
    std::string BackendName() const override { return "gl"; }
    // DXT textures through the driver's S3TC (on by default where the driver has it); off, the
    // format tests answer no for them.
    void SetCompressedTextures(bool on);
    // A GL context is never lost by itself: this loses the device at its n-th Present (0: never)
    // so that the engine's recovery runs on the real backend; the next device made recovers.
    void LoseDeviceAtPresent(int n) { FLoseAtPresent = n; }
    // Opens the window and its context; kErrNotAvailable when no display or no context.
    TDeviceResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow, uint32_t behaviorFlags,
                               TPresentParameters& params, std::unique_ptr<IDevice>& out) override;

private:
    bool FS3TCWanted = true;
    int FLoseAtPresent = 0;
    std::shared_ptr<bool> FLossInjected;  // shared with the devices, which may outlive the system
};

// The GL objects a GL device holds for the engine's resources (buffers, textures, depth buffers,
// framebuffers): 0 once every owner released what it made. -1 for a device of another backend.
int GLResourceObjectCount(IDevice* d);
// What the device reported, each once: shaders that failed (with their state key and the
// driver's log), state values it does not know.
std::vector<std::string> GLDeviceProblems(IDevice* d);
// The next program the device makes fails to compile: the failure path, for tests.
void GLBreakNextShader(IDevice* d);

}  // namespace platform
