#pragma once
// Chooses the graphics backend by name. A headless run (VARGANTS_HEADLESS, or no display) always
// gets the null backend, so no test or CI job opens a window.

#include <memory>
#include <string>

#include "platform/device/Device.h"

namespace platform {

// "null", "gl", or "" for the default of the run: the null backend until the OpenGL one draws
// the game's frames.
// Nil for an unknown name.
std::shared_ptr<IGraphicsSystem> OpenGraphicsSystem(const std::string& backend = "");

}  // namespace platform
