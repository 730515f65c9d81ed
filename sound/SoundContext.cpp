#include "sound/SoundContext.h"

#include "foundation/services/SimpleCounter.h"

TSoundContext& SoundContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TSoundContext& context = *new TSoundContext;
    return context;
}

void CreateDirectSoundLists() {
    TSoundContext& c = SoundContext();
    if (!c.DirectSounds) c.DirectSounds = std::make_unique<std::vector<TDirectSound*>>();
    if (!c.DirectSoundsOther) c.DirectSoundsOther = std::make_unique<std::vector<TDirectSound*>>();
}

namespace {
TSimpleAccumulationCounter* Counter(TSimpleAccumulationCounter*& slot, const char* name) {
    if (!slot) {
        slot = XalNew<TSimpleAccumulationCounter>();
        slot->Register(name);
    }
    return slot;
}
}  // namespace

TSimpleAccumulationCounter* ToDirectSoundBytesCounter() {
    return Counter(SoundContext().ToDirectSoundBytes, "Sound/ToDirectSoundBytesCounter");
}
TSimpleAccumulationCounter* OggDecompressBytesCounter() {
    return Counter(SoundContext().OggDecompressBytes, "Sound/OggDecompressBytesCounter");
}
void ReleaseSoundCounters() {
    XalFreeAndNil(SoundContext().ToDirectSoundBytes);
    XalFreeAndNil(SoundContext().OggDecompressBytes);
}

TSoundImports& SoundImports() { return SoundContext().Imports; }

TImportSlots SoundImportSlots() {
    const TSoundImports& i = SoundImports();
    constexpr const char* t = "TSoundImports";
    return {{t, "OpenOutput", bool(i.OpenOutput)}, {t, "GroundAtScreenCenter", bool(i.GroundAtScreenCenter)}};
}
