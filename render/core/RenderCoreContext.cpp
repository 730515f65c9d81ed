#include "render/core/RenderCoreContext.h"

#include <iterator>
#include <string>

#include "foundation/services/SimpleCounter.h"
#include "render/core/DirectDrawSurfaceFactory.h"

TRenderCoreContext::~TRenderCoreContext() = default;

TRenderCoreContext& RenderCore() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TRenderCoreContext& context = *new TRenderCoreContext;
    return context;
}

TSimpleAccumulationCounter* RessourceCounter(TRessourceCounter which) {
    static const char* const kNames[] = {"MipMapSystemTextureTotalSize", "MipMapSystemTextureObjectCounter",
                                         "VideoTextureTotalSize", "VideoTextureObjectCounter"};
    static_assert(std::size(kNames) == size_t(TRessourceCounter::Count));
    TSimpleAccumulationCounter*& slot = RenderCore().RessourceCounters[size_t(which)];
    if (!slot) {
        const bool objects = which == TRessourceCounter::MipMapSystemTextureObjectCounter ||
                             which == TRessourceCounter::VideoTextureObjectCounter;
        slot = objects ? XalNew<TSimpleCounterObjectCounter>() : XalNew<TSimpleAccumulationCounter>();
        slot->Register(std::string("M3D/RESSOURCES/") + kNames[size_t(which)]);
    }
    return slot;
}

void CountRessource(TRessourceCounter which, int64_t amount) {
    if (amount != 0) RessourceCounter(which)->Add(amount);
}

void ReleaseRessourceCounters() {
    for (TSimpleAccumulationCounter*& c : RenderCore().RessourceCounters) XalFreeAndNil(c);
}
