/*
 * Presents a device-and-buffers sound interface on top of a software mixer. Opening the device
 * creates the mixer, normally connects an output that pulls from it, then adds the primary buffer
 * and runs a silent warm-up. Each secondary buffer wraps a voice obtained from the device's mixer
 * and forwards calls to it, doing nothing when there is no voice. Buffers register themselves with
 * their device, which frees those left when it is released, while the mixer still exists to take
 * their voices back. The list of open devices and the buffer counters are shared through
 * SoundContext.
 */
#include "sound/device/DirectSound.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/containers/MessageKeys.h"
#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "platform/UserStore.h"
#include "platform/audio/AudioOutput.h"
#include "sound/SoundContext.h"

XAL_IMPLEMENT_CLASS(TDirectSound)
XAL_MARK_INTERNAL(TDirectSound)
XAL_IMPLEMENT_CLASS(TDirectSoundBuffer)
XAL_MARK_INTERNAL(TDirectSoundBuffer)
XAL_IMPLEMENT_CLASS(TDirectSoundBufferPrimary)
XAL_MARK_INTERNAL(TDirectSoundBufferPrimary)

bool IsNoSoundDeviceIgnored() {
    std::string v;
    return platform::ReadUserValue(kSoundSettingsKey, kNoDeviceIgnoredName, v) && v == "1";
}

void RememberNoSoundDeviceIgnored(bool ignored) {
    if (ignored) {
        platform::WriteUserValue(kSoundSettingsKey, kNoDeviceIgnoredName, "1");
        return;
    }
    // A missing value already reads as not ignored, so the value is deleted rather than set to
    // something else, and only if it is there.
    platform::TUserStore store;
    std::string v;
    if (store.Read(kSoundSettingsKey, kNoDeviceIgnoredName, v)) store.Delete(kSoundSettingsKey, kNoDeviceIgnoredName);
}

// ---- device ----
bool TDirectSound::OpenDefaultOutput(std::string& error) {
    // The output is opened on the mixer, so the mixer must exist first and be destroyed last.
    FOutput = std::make_unique<platform::TAudioOutput>();
    return FOutput->Open(*FMixer, error);
}

// Each turn of the loop starts with a new mixer and tries the output once. Success or a capture
// leaves the loop, Retry goes round again, and Abort or Ignore leaves by an exception, before the
// device is listed or has any buffer.
void TDirectSound::Open(void* window, const char* device, uint32_t primaryFlags) {
    (void)device;  // the default output only
    TSoundContext& c = SoundContext();
    for (;;) {
        FMixer = std::make_unique<platform::TAudioMixer>(44100);
        std::string error;
        // A capture mixes for itself, by game time: no output pulls the mixer.
        const auto& open = c.Imports.OpenOutput;
        if (!c.CapturePath.empty()) break;
        if (open ? open(*this, error) : OpenDefaultOutput(error)) {
            RememberNoSoundDeviceIgnored(false);
            break;
        }
        FOutput.reset();
        FMixer.reset();
        // An earlier Ignore still holds: the caller gets the same exception as after a new Ignore,
        // but no box is shown.
        if (IsNoSoundDeviceIgnored()) throw EDirectSoundError("No sound");
        const platform::TDialogAnswer a =
            platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortRetryIgnore, "",
                                 MessageText(TMessageKey::DirectSoundInitialisationError));
        // The user's Abort is an orderly end after a failure: the graphics came up before the
        // sound, so the quit records them as working and the next start asks nothing about them.
        if (a == platform::TDialogAnswer::Abort)
            throw EQuitGame("Error initializing DirectSound. Check your DirectSound installation. (" + error + ")", 1,
                            true);
        if (a == platform::TDialogAnswer::Retry) continue;
        RememberNoSoundDeviceIgnored(true);
        throw EDirectSoundError("No sound");
    }
    FApplyMode = 0;
    if (!c.DirectSounds) CreateDirectSoundLists();
    // Listing comes only after the output question is settled, so a failed Open leaves no entry
    // behind. FListed tells ReleaseResources that there is one to remove.
    c.DirectSounds->push_back(this);
    FListed = true;
    SetCooperativeLevel(window, 2);
    TDSBufferDescription d;
    // The 3D flag is what makes the primary buffer a listener, see its QueryInterfaces.
    d.Flags = primaryFlags | kDSBufferPrimary | kDSBufferCtrl3D;
    FPrimary = XalNew<TDirectSoundBufferPrimary>();
    // Create registers the primary buffer in FBuffers like the others, so it is freed with them;
    // FPrimary is just a shortcut to it.
    FPrimary->Create(this, d);
    WarmUp();
}

void TDirectSound::WarmUp() {
    // Once through every voice slot, so that the first real sound does not wait for the output.
    std::vector<TDirectSoundBuffer*> warm;
    const std::vector<uint8_t> zeros(64, 0);
    // All 32 buffers are started before any is freed, so that each holds a voice of its own. Each
    // has 64 bytes of 16-bit mono, 32 samples or about 0.7 ms at 44100 Hz, at -100 dB.
    for (int i = 0; i < 32; ++i) {
        auto* b = XalNew<TDirectSoundBuffer>();
        TDSBufferDescription d;
        d.Flags = kDSBufferCtrlVolume;
        d.Bytes = 64;
        d.Format = {1, 44100, 16};
        b->Create(this, d);
        b->Write(0, zeros.data(), 64);
        b->SetVolume(-10000);
        b->Play(0);
        warm.push_back(b);
    }
    // Only an output pulling in real time ends them; a bound keeps a stalled one from hanging.
    const bool driven = FMixer && FMixer->IsDrivenByOutput();
    for (TDirectSoundBuffer* b : warm) {
        // The wait is at most about 20 × 10 ms = 200 ms per buffer. Without a driving output, as
        // in a capture, nothing would advance the voices, so they are freed at once.
        for (int n = 0; driven && n < 20 && (b->GetStatus() & kDSStatusPlaying); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XalFree(b);
    }
}

TDSDeviceCaps TDirectSound::GetCaps() const {
    TDSDeviceCaps caps;
    // The mixer has no hardware voices.
    caps.MaxHwMixingStaticBuffers = 0;
    caps.MaxHw3DStaticBuffers = 0;
    return caps;
}

// Only remembered for PrimaryFormat(); the mixer keeps the 44100 Hz rate it was created with.
void TDirectSound::SetPrimaryFormat(const platform::TPcmFormat& format) { FPrimaryFormat = format; }

void TDirectSound::SetListenerPosition(float x, float y, float z) {
    if (FMixer) FMixer->SetListenerPosition({x, y, z});
}
void TDirectSound::SetListenerOrientation(const platform::TAudioVector& front, const platform::TAudioVector& top) {
    if (FMixer) FMixer->SetListenerOrientation(front, top);
}
void TDirectSound::SetDistanceFactor(float f) {
    if (FMixer) FMixer->SetDistanceFactor(f);
}
void TDirectSound::SetRolloffFactor(float f) {
    if (FMixer) FMixer->SetRolloffFactor(f);
}
void TDirectSound::SetCooperativeLevel(void* window, int32_t level) { (void)window, (void)level; }

// Safe to repeat: a buffer is listed once at most, removing an absent one does nothing, and
// objects of other classes are ignored.
void TDirectSound::RegisterBuffer(TSuperXalObject* buffer, bool remove) {
    auto* b = dynamic_cast<TDirectSoundBuffer*>(buffer);
    if (!b) return;
    auto it = std::find(FBuffers.begin(), FBuffers.end(), b);
    if (remove) {
        if (it != FBuffers.end()) FBuffers.erase(it);
    } else if (it == FBuffers.end()) {
        FBuffers.push_back(b);
    }
}

void TDirectSound::ReleaseResources() {
    // Each buffer leaves the list as it is freed.
    while (!FBuffers.empty()) XalFree(FBuffers.back());
    // The primary buffer was freed by the loop above, being in the same list. The output is then
    // closed before the mixer it pulls from is destroyed.
    FPrimary = nullptr;
    if (FOutput) FOutput->Close();
    FOutput.reset();
    FMixer.reset();
    TSoundContext& c = SoundContext();
    if (FListed && c.DirectSounds) std::erase(*c.DirectSounds, this);
    FListed = false;
    TSuperXalObject::ReleaseResources();
}

// ---- buffers ----
void TDirectSoundBuffer::QueryInterfaces() {
    // Both flags imply a voice, which is why the methods that test them use FVoice without a null
    // check.
    FHas3D = FVoice && (FDescription.Flags & kDSBufferCtrl3D);
    FHasNotify = FVoice && (FDescription.Flags & kDSBufferCtrlPositionNotify);
}

// The buffer is counted and registered even when no voice could be made, so a failed one must
// still be freed; ReleaseResources undoes both. QueryInterfaces reads the voice and the
// description, so it has to come after them.
bool TDirectSoundBuffer::Create(TDirectSound* device, const TDSBufferDescription& description) {
    ++SoundContext().LiveBuffers;
    FCounted = true;
    FOwner = device;
    FMode = kDS3DModeNormal;
    FDescription = description;
    if (device && device->Mixer())
        FVoice = device->Mixer()->CreateVoice(description.Format, description.Bytes,
                                              (description.Flags & kDSBufferCtrl3D) != 0);
    QueryInterfaces();
    if (device) device->RegisterBuffer(this, false);
    return FVoice != nullptr;
}

bool TDirectSoundBuffer::CreateDuplicate(TDirectSoundBuffer* other) {
    if (!other) return false;
    // The duplicate gets its own voice on the same device, and is counted and registered
    // separately.
    const bool made = Create(other->FOwner, other->FDescription);
    // The duplicate plays the same sound: here a copy of the other's bytes.
    if (made && other->FVoice) FVoice->CopyFrom(*other->FVoice);
    return made;
}

// The mixer works in software, so the hardware flag is never reported: a description of 0x94 reads
// back as 0x90.
uint32_t TDirectSoundBuffer::GetCaps() const { return FDescription.Flags & ~kDSBufferLocHardware; }

uint32_t TDirectSoundBuffer::GetStatus() const {
    if (!FVoice || !FVoice->IsPlaying()) return 0;
    // A looping voice that is playing gives 0x1 | 0x4 = 5; a stopped one gives 0 even if it was
    // looping.
    return kDSStatusPlaying | (FVoice->IsLooping() ? kDSStatusLooping : 0);
}
void TDirectSoundBuffer::SetCurrentPosition(uint32_t offset) {
    if (FVoice) FVoice->SetPlayCursor(offset);
}
uint32_t TDirectSoundBuffer::GetCurrentPosition() const { return FVoice ? FVoice->GetPlayCursor() : 0; }
void TDirectSoundBuffer::SetVolume(int32_t v) {
    if (FVoice) FVoice->SetVolume(v);
}
// Without a voice the answer is -10000 hundredths of a decibel, the level WarmUp uses for silence.
int32_t TDirectSoundBuffer::GetVolume() const { return FVoice ? FVoice->GetVolume() : -10000; }
bool TDirectSoundBuffer::Write(uint32_t offset, const void* data, uint32_t bytes) {
    return FVoice && FVoice->Write(offset, data, bytes);
}
void TDirectSoundBuffer::SetPosition(float x, float y, float z) {
    if (FHas3D) FVoice->SetPosition({x, y, z});
}
// Cone directions are accepted and dropped, so a sound's orientation has no effect here.
void TDirectSoundBuffer::SetConeOrientation(float x, float y, float z) { (void)x, (void)y, (void)z; }
void TDirectSoundBuffer::SetMinDistance(float d) {
    if (FHas3D) FVoice->SetMinDistance(d);
}
void TDirectSoundBuffer::SetNotificationPositions(const std::vector<uint32_t>& offsets) {
    if (FHasNotify) FVoice->SetNotificationPositions(offsets);
}
bool TDirectSoundBuffer::TakeNotification(size_t index) { return FHasNotify && FVoice->TakeNotification(index); }

void TDirectSoundBuffer::SetMode(int32_t mode) {
    if (!FHas3D || mode == FMode) return;
    FMode = mode;
    SoundContext().Enabled3DBuffers += mode == kDS3DModeDisable ? -1 : 1;
    FVoice->Set3DEnabled(mode != kDS3DModeDisable);
}

void TDirectSoundBuffer::Play(uint32_t flags) {
    // Stop turns 3D off, so it is turned on again before the voice starts. This also replaces a
    // head-relative mode set earlier.
    SetMode(kDS3DModeNormal);
    if (FVoice) FVoice->Play((flags & kDSPlayLooping) != 0);
}

void TDirectSoundBuffer::Stop() {
    if (FVoice) FVoice->Stop();
    // A stopped buffer gives its 3D voice back.
    SetMode(kDS3DModeDisable);
}

void TDirectSoundBuffer::ReleaseResources() {
    // FCounted keeps a second release, or that of a buffer never created, from lowering the count.
    if (FCounted) --SoundContext().LiveBuffers;
    FCounted = false;
    XalFreeAndNil(FOwned);
    // The voice goes back through the owner's mixer, so the device must still have one here.
    if (FVoice && FOwner && FOwner->Mixer()) FOwner->Mixer()->DestroyVoice(FVoice);
    FVoice = nullptr;
    FHas3D = FHasNotify = false;
    // Leaving the device's list needs FOwner, so it is cleared only afterwards. The device's own
    // release loop ends only because of this removal.
    if (FOwner) FOwner->RegisterBuffer(this, true);
    FOwner = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TDirectSoundBufferPrimary::QueryInterfaces() {
    // With both flags false, the 3D and notification methods return before touching FVoice, which
    // stays null in a primary buffer.
    FHas3D = false;
    FHasNotify = false;
    FListener = FOwner && FOwner->Mixer() && (FDescription.Flags & kDSBufferCtrl3D);
}

bool TDirectSoundBufferPrimary::Create(TDirectSound* device, const TDSBufferDescription& description) {
    // The primary buffer is the output itself: no voice of its own.
    ++SoundContext().LiveBuffers;
    FCounted = true;
    FOwner = device;
    FDescription = description;
    QueryInterfaces();
    if (device) device->RegisterBuffer(this, false);
    // True despite the missing voice, unlike a secondary buffer, where no voice means failure.
    return true;
}
