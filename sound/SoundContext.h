#pragma once
// The sound library's state: the device lists of the sound layer, its buffer counts, the
// controller, the user's sound options and the engine configuration while they exist, and
// what tests inject in place of the real output.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "sound/SoundImports.h"

class TDirectSound;
class TSoundControler;
class TOptionSon_Config;
class TSoundEngineConfiguration;
class TSoundStreamManagor;
class TSimpleAccumulationCounter;
class TXalFileLoaderWavInfo;
class TDSNotifyEventHandler;

struct TSoundContext {
    // Made by CreateDirectSoundLists; the second list is kept for the layer's users, nothing
    // fills it.
    std::unique_ptr<std::vector<TDirectSound*>> DirectSounds;
    std::unique_ptr<std::vector<TDirectSound*>> DirectSoundsOther;
    int32_t LiveBuffers = 0;     // buffer wrappers alive
    int32_t Enabled3DBuffers = 0;  // buffers whose 3D processing is on
    TSoundControler* Controler = nullptr;
    TOptionSon_Config* Options = nullptr;
    TSoundEngineConfiguration* Configuration = nullptr;
    // The cache of decoded sound blocks and the loader of WAVE information, while they exist.
    TSoundStreamManagor* StreamManagor = nullptr;
    TXalFileLoaderWavInfo* WavInfoLoader = nullptr;
    // The segment notifications of the streamed buffers and their poller, while any exist.
    TDSNotifyEventHandler* NotifyHandler = nullptr;
    // "Sound/ToDirectSoundBytesCounter" and "Sound/OggDecompressBytesCounter", made on first use.
    TSimpleAccumulationCounter* ToDirectSoundBytes = nullptr;
    TSimpleAccumulationCounter* OggDecompressBytes = nullptr;
    // Ogg files already reported as unreadable: each is reported once.
    std::set<std::string> ReportedOggFiles;
    // "-SoundCapture=FILE": the mix goes to this WAVE, pulled by game time, and to no output.
    std::string CapturePath;
    // "-SoundCaptureMB=N": the capture stops when its file reaches N MB (0: no limit).
    uint64_t CaptureLimitBytes = 0;

    // What the sound asks of the program (filled by it; SoundImports()).
    TSoundImports Imports;
};

TSimpleAccumulationCounter* ToDirectSoundBytesCounter();
TSimpleAccumulationCounter* OggDecompressBytesCounter();
// Frees the counters (their registration goes with them).
void ReleaseSoundCounters();

TSoundContext& SoundContext();
void CreateDirectSoundLists();
