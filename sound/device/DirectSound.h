#pragma once
// The sound layer the engine's device object talks to: a device with its primary buffer (which
// holds the listener) and its secondary buffers, over the software mixer and its output.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioOutput.h"

class TDirectSoundBuffer;
class TDirectSoundBufferPrimary;

// Raised by Open only: the game then runs without sound.
class EDirectSoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Buffer description flags.
inline constexpr uint32_t kDSBufferPrimary = 0x1;
inline constexpr uint32_t kDSBufferLocHardware = 0x4;
inline constexpr uint32_t kDSBufferCtrl3D = 0x10;
inline constexpr uint32_t kDSBufferCtrlVolume = 0x80;
inline constexpr uint32_t kDSBufferCtrlPositionNotify = 0x100;
inline constexpr uint32_t kDSPlayLooping = 0x1;
inline constexpr uint32_t kDSStatusPlaying = 0x1;
inline constexpr uint32_t kDSStatusLooping = 0x4;
// 3D modes.
inline constexpr int32_t kDS3DModeNormal = 0;
inline constexpr int32_t kDS3DModeHeadRelative = 1;
inline constexpr int32_t kDS3DModeDisable = 2;

struct TDSBufferDescription {
    uint32_t Flags = 0;
    uint32_t Bytes = 0;
    platform::TPcmFormat Format;
};

struct TDSDeviceCaps {
    uint32_t MaxHwMixingStaticBuffers = 0;
    uint32_t MaxHw3DStaticBuffers = 0;
};

// The user's "Ignore" to the box about a missing sound device, kept in the user's settings
// store (the sound options file holds volumes and quality only): a machine without sound
// asks once, and a device that opens again forgets the answer so a later loss asks anew.
inline constexpr const char* kSoundSettingsKey = "Software\\Xalvor Systems\\Vargants Arena\\Sound";
inline constexpr const char* kNoDeviceIgnoredName = "NoDeviceIgnored";
bool IsNoSoundDeviceIgnored();
void RememberNoSoundDeviceIgnored(bool ignored);

class TDirectSound : public TSuperXalObject {
    XAL_CLASS(TDirectSound, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Opens the output for the window (nil: none); see EDirectSoundError and EQuitGame.
    void Open(void* window, const char* device, uint32_t primaryFlags);
    TDSDeviceCaps GetCaps() const;
    void SetPrimaryFormat(const platform::TPcmFormat& format);
    void SetListenerPosition(float x, float y, float z);
    void SetListenerOrientation(const platform::TAudioVector& front, const platform::TAudioVector& top);
    void SetDistanceFactor(float f);
    void SetRolloffFactor(float f);
    void SetCooperativeLevel(void* window, int32_t level);
    void RegisterBuffer(TSuperXalObject* buffer, bool remove);

    platform::TAudioMixer* Mixer() const { return FMixer.get(); }
    TDirectSoundBufferPrimary* Primary() const { return FPrimary; }
    const std::vector<TDirectSoundBuffer*>& Buffers() const { return FBuffers; }
    const platform::TPcmFormat& PrimaryFormat() const { return FPrimaryFormat; }
    int32_t ApplyMode() const { return FApplyMode; }
    // The SDL output, for the default opening.
    bool OpenDefaultOutput(std::string& error);

private:
    void WarmUp();
    std::unique_ptr<platform::TAudioMixer> FMixer;
    std::unique_ptr<platform::TAudioOutput> FOutput;
    std::vector<TDirectSoundBuffer*> FBuffers;
    TDirectSoundBufferPrimary* FPrimary = nullptr;
    platform::TPcmFormat FPrimaryFormat{2, 44100, 16};
    int32_t FApplyMode = 0;  // immediate
    bool FListed = false;
};

class TDirectSoundBuffer : public TSuperXalObject {
    XAL_CLASS(TDirectSoundBuffer, TSuperXalObject)
public:
    void ReleaseResources() override;
    virtual void QueryInterfaces();
    // False when the device refused the description (the wrapper stays inert).
    virtual bool Create(TDirectSound* device, const TDSBufferDescription& description);
    virtual bool CreateDuplicate(TDirectSoundBuffer* other);

    uint32_t GetCaps() const;
    uint32_t GetStatus() const;
    void SetCurrentPosition(uint32_t offset);
    uint32_t GetCurrentPosition() const;
    void SetVolume(int32_t hundredthsOfDb);
    int32_t GetVolume() const;
    // Writes at a byte offset, wrapping at the buffer's end (in place of a lock and unlock).
    bool Write(uint32_t offset, const void* data, uint32_t bytes);
    void SetPosition(float x, float y, float z);
    void SetConeOrientation(float x, float y, float z);
    void SetMinDistance(float d);
    void SetNotificationPositions(const std::vector<uint32_t>& offsets);
    bool TakeNotification(size_t index);
    void SetMode(int32_t mode);
    int32_t GetMode() const { return FMode; }
    void Play(uint32_t flags);
    void Stop();

    bool Has3D() const { return FHas3D; }
    bool HasNotify() const { return FHasNotify; }
    TDirectSound* Owner() const { return FOwner; }
    uint32_t Size() const { return FVoice ? FVoice->Size() : 0; }
    // Released with the wrapper.
    void SetOwnedObject(TSuperXalObject* o) { FOwned = o; }

protected:
    TDirectSound* FOwner = nullptr;
    platform::TAudioVoice* FVoice = nullptr;
    TDSBufferDescription FDescription;
    TSuperXalObject* FOwned = nullptr;
    int32_t FMode = kDS3DModeNormal;
    bool FHas3D = false;
    bool FHasNotify = false;
    bool FCounted = false;
};

// The primary buffer: the listener and the output's master volume.
class TDirectSoundBufferPrimary : public TDirectSoundBuffer {
    XAL_CLASS(TDirectSoundBufferPrimary, TDirectSoundBuffer)
public:
    void QueryInterfaces() override;
    bool Create(TDirectSound* device, const TDSBufferDescription& description) override;
    bool HasListener() const { return FListener; }

private:
    bool FListener = false;
};
