#include "sound/SoundClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/options/OptionSon_Config.h"

const std::vector<TXalClassRef>& SoundClassList() {
    static const std::vector<TXalClassRef> list = {
        TSoundEngineConfiguration::StaticClass(),
        TOptionSon_Config::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& SoundInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterSoundClasses() { RegisterClassArray(SoundClassList()); }
