#include "sound/SoundClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"

const std::vector<TXalClassRef>& SoundClassList() {
    static const std::vector<TXalClassRef> list = {
        TSoundEngineConfiguration::StaticClass(),
        TOptionSon_Config::StaticClass(),
        TXalWavInfo::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& SoundInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalFileLoaderWavInfo::StaticClass(),  TMemoryStreamManagor::StaticClass(),
        TSoundStreamManagor::StaticClass(),    TSoundStreamConvertor::StaticClass(),
        TWavConvertor::StaticClass(),          TXalSoundStream::StaticClass(),
        TXalSoundStreamCursor::StaticClass(),  TXalOggSoundStream::StaticClass(),
        TXalOggSoundStreamCursor::StaticClass(), TXalSound::StaticClass(),
        TXalSoundBuffer::StaticClass(),          TXalDirectSound::StaticClass(),
        TXalDirectSoundBuffer::StaticClass(),    TDSNotifyEventHandler::StaticClass(),
        TDSNotifyEventTimer::StaticClass(),
    };
    return list;
}

void RegisterSoundClasses() { RegisterClassArray(SoundClassList()); }
