#pragma once
// The sound library's state: the device lists of the sound layer, its buffer counts, the
// controller, the user's sound options and the engine configuration while they exist, and
// what tests inject in place of the real output.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"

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
    // Opens the device's output; false with the reason when it fails. Nil: the SDL output
    // (tests set one that mixes into memory or fails on purpose).
    std::function<bool(class TDirectSound& device, std::string& error)> OpenOutput;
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
    // The ground point at the centre of the view when picking found a floor there (filled by the
    // program from the picking of the interface); false or nil: none.
    std::function<bool(TD3DVector& point)> GroundAtScreenCenter;
};

TSimpleAccumulationCounter* ToDirectSoundBytesCounter();
TSimpleAccumulationCounter* OggDecompressBytesCounter();
// Frees the counters (their registration goes with them).
void ReleaseSoundCounters();

TSoundContext& SoundContext();
void CreateDirectSoundLists();
