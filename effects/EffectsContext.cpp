#include "effects/EffectsContext.h"

TEffectsContext::TEffectsContext() = default;
TEffectsContext::~TEffectsContext() = default;

TEffectsContext& EffectsContext() {
    static TEffectsContext context;
    return context;
}
