#pragma once
// The software mixer that stands in for the sound card: secondary buffers (voices) of PCM data
// with a play cursor, a volume in hundredths of a decibel, optional 3D placement against one
// listener, and notification positions that a poller reads. It mixes into 16-bit stereo frames;
// the output (AudioOutput.h) pulls them on its own thread, tests pull them into memory. Every
// public call takes the mixer's lock, so the game thread and the output thread may meet here.
// A voice at another rate than the output's is resampled through a windowed-sinc kernel (32
// taps, Kaiser window), which keeps the images of its sound above its own band below -70 dB.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct TPcmFormat {
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 44100;
    uint16_t BitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
    uint32_t BlockAlign() const { return uint32_t(Channels) * (BitsPerSample / 8u); }
    // Empty when the mixer can play it, else why not.
    std::string Check() const;
};

struct TAudioVector {
    float X = 0, Y = 0, Z = 0;
};

class TAudioMixer;

// One secondary buffer. Made and freed by its mixer.
class TAudioVoice {
public:
    uint32_t Size() const { return uint32_t(FData.size()); }
    TPcmFormat Format() const { return FFormat; }
    bool Is3D() const { return F3D; }

    // Copies bytes at a byte offset, wrapping at the end of the buffer; false (nothing written)
    // when the range is larger than the buffer or the offset outside it.
    bool Write(uint32_t offset, const void* data, uint32_t bytes);
    void Play(bool looping);
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    // Clamped to -10000..0.
    void SetVolume(int32_t hundredthsOfDb);
    int32_t GetVolume() const;
    // Bytes from the buffer's start, on a frame boundary.
    uint32_t GetPlayCursor() const;
    void SetPlayCursor(uint32_t offset);
    // 3D processing off leaves the voice centred at its plain volume.
    void Set3DEnabled(bool enabled);
    void SetPosition(const TAudioVector& p);
    void SetMinDistance(float d);
    // Byte offsets; a position is signalled when the play cursor passes it.
    void SetNotificationPositions(const std::vector<uint32_t>& offsets);
    // Whether notification `index` was signalled since the last call (auto-reset).
    bool TakeNotification(size_t index);
    // The other voice's bytes, when both hold as many.
    void CopyFrom(const TAudioVoice& other);

private:
    friend class TAudioMixer;
    TAudioVoice(TAudioMixer* mixer, const TPcmFormat& format, uint32_t bytes, bool is3D);
    float SampleAt(uint32_t frame, uint16_t channel) const;

    TAudioMixer* FMixer;
    TPcmFormat FFormat;
    std::vector<uint8_t> FData;
    bool F3D;
    bool F3DEnabled = true;
    bool FPlaying = false;
    bool FLooping = false;
    int32_t FVolume = 0;
    double FCursor = 0;  // in frames
    TAudioVector FPosition;
    float FMinDistance = 1;
    std::vector<uint32_t> FNotify;
    std::vector<bool> FSignalled;
};

class TAudioMixer {
public:
    explicit TAudioMixer(uint32_t outputRate = 44100);
    ~TAudioMixer();
    TAudioMixer(const TAudioMixer&) = delete;
    TAudioMixer& operator=(const TAudioMixer&) = delete;

    uint32_t OutputRate() const { return FRate; }
    // Nil, with the reason in `error`, for a format the mixer cannot play or an empty size.
    TAudioVoice* CreateVoice(const TPcmFormat& format, uint32_t bytes, bool is3D, std::string* error = nullptr);
    void DestroyVoice(TAudioVoice* voice);
    size_t VoiceCount() const;

    void SetListenerPosition(const TAudioVector& p);
    void SetListenerOrientation(const TAudioVector& front, const TAudioVector& top);
    void SetRolloffFactor(float f);
    void SetDistanceFactor(float f);
    // The master volume of the output (the primary buffer's), hundredths of a decibel.
    void SetMasterVolume(int32_t hundredthsOfDb);

    // Mixes `frames` stereo frames (left, right) and advances every playing voice.
    void Mix(int16_t* out, size_t frames);
    // Whether some output pulls frames in real time (the 64-byte warm-up waits only then).
    void SetDrivenByOutput(bool driven);
    bool IsDrivenByOutput() const;

private:
    friend class TAudioVoice;
    void MixVoice(TAudioVoice& v, float* acc, size_t frames);
    // The interpolation kernel of voices at `voiceRate`, made on first use (FLock held): its
    // values from -kKernelHalf to kKernelHalf voice samples, kKernelSteps a sample.
    static constexpr int kKernelHalf = 16;
    static constexpr int kKernelSteps = 512;
    const std::vector<float>& KernelFor(uint32_t voiceRate);
    mutable std::mutex FLock;
    uint32_t FRate;
    std::vector<std::unique_ptr<TAudioVoice>> FVoices;
    std::vector<float> FScratch;
    std::map<uint32_t, std::vector<float>> FKernels;  // by voice rate
    TAudioVector FListener, FFront{0, 0, 1}, FTop{0, 1, 0};
    float FRolloff = 1, FDistanceFactor = 1;
    int32_t FMaster = 0;
    bool FDriven = false;
};

// Hundredths of a decibel as a linear gain: 0 -> 1, -10000 -> 0.
float AttenuationToGain(int32_t hundredthsOfDb);

}  // namespace platform
