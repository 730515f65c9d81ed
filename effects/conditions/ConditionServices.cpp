#include "effects/conditions/ConditionServices.h"

#include "effects/EffectsContext.h"

IIConditionServices& ConditionServices() {
    // Stateless: every answer is the neutral one.
    static IIConditionServices none;
    IIConditionServices* installed = EffectsImports().ConditionServices;
    return installed ? *installed : none;
}
