/*
 * Builds a fresh graphics system on each call; names match exactly, so "GL" gives a null pointer
 * while "gl" works.
 */
#include "platform/device/GraphicsBackend.h"

#include "platform/device/NullDevice.h"
#include "platform/gl/GLGraphicsSystem.h"

namespace platform {

std::shared_ptr<IGraphicsSystem> OpenGraphicsSystem(const std::string& backend) {
    if (backend.empty() || backend == "null") return std::make_shared<TNullGraphicsSystem>();
    if (backend == "gl") return std::make_shared<TGLGraphicsSystem>();
    return nullptr;
}

}  // namespace platform
