#include "world/WorldContext.h"

TWorldContext::TWorldContext() = default;
TWorldContext::~TWorldContext() = default;

TWorldContext& WorldContext() {
    static TWorldContext context;
    return context;
}
