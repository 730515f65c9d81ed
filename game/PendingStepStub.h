#pragma once
// Temporary: replaced by the shared pending-step list.
#include <string>
#include "foundation/services/XalLogger.h"
inline bool RunPendingStep(const std::string& name) {
    SendDebugMessage("Pending : " + name);
    return false;
}
