#include "sound/SoundContext.h"

TSoundContext& SoundContext() {
    static TSoundContext context;
    return context;
}

void CreateDirectSoundLists() {
    TSoundContext& c = SoundContext();
    if (!c.DirectSounds) c.DirectSounds = std::make_unique<std::vector<TDirectSound*>>();
    if (!c.DirectSoundsOther) c.DirectSoundsOther = std::make_unique<std::vector<TDirectSound*>>();
}
