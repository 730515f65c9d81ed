#include "effects/EffectsContext.h"

#include "foundation/containers/NewList.h"

TEffectsContext::TEffectsContext() = default;
TEffectsContext::~TEffectsContext() = default;

TEffectsContext& EffectsContext() {
    static TEffectsContext context;
    return context;
}
