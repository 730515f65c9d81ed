#include "sound/SoundClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"
#include "sound/virtual/VirtualSound.h"

const std::vector<TXalClassRef>& SoundClassList() {
    static const std::vector<TXalClassRef> list = {
        TSoundEngineConfiguration::StaticClass(),
        TOptionSon_Config::StaticClass(),
        TXalWavInfo::StaticClass(),
        // Effects name it among a description's resources.
        TXalRessourceSon::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& SoundInternalClassList() {
    // The block caches have properties (their statistics) but are made by the engine alone.
    static const std::vector<TXalClassRef> list = {
        TMemoryStreamManagor::StaticClass(),
        TSoundStreamManagor::StaticClass(),
    };
    return list;
}

void RegisterSoundClasses() { RegisterClassArray(SoundClassList()); }
