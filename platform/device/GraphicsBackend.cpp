#include "platform/device/GraphicsBackend.h"

#include "platform/device/NullDevice.h"

namespace platform {

std::shared_ptr<IGraphicsSystem> OpenGraphicsSystem(const std::string& backend) {
    if (backend.empty() || backend == "null") return std::make_shared<TNullGraphicsSystem>();
    return nullptr;
}

}  // namespace platform
