/*
 * Plays sound streams through a DirectSound device, either copied whole into one device buffer or
 * fed through a looping ring. CreateBuffer leads to Make, which sizes and prefills the buffer;
 * Play or PlayLooping starts it and, for a ring, registers one node per segment with the global
 * handler. The timer's Poll walks those nodes and calls OnNotify, which refills the ring and stops
 * the buffer after the end of the data. When sound is off a buffer exists without a wrapper, so
 * device calls test for one first. Nodes do not own their buffers.
 */
#include "sound/engine/XalDirectSound.h"

#include <algorithm>
#include <cstring>

#include "app/tasks/UltraRapideTaskControler.h"
#include "effects/sound/SoundEffets.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Clock.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/device/DirectSound.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/requests/SoundRequest.h"
#include "sound/stream/SoundStream.h"

XAL_IMPLEMENT_CLASS(TXalSound)
XAL_IMPLEMENT_CLASS(TXalSoundBuffer)
XAL_IMPLEMENT_CLASS(TXalDirectSound)
XAL_IMPLEMENT_CLASS(TXalDirectSoundBuffer)
XAL_IMPLEMENT_CLASS(TDSNotifyEventHandler)
XAL_IMPLEMENT_CLASS(TDSNotifyEventTimer)
XAL_MARK_INTERNAL(TXalSound)
XAL_MARK_INTERNAL(TXalSoundBuffer)
XAL_MARK_INTERNAL(TXalDirectSound)
XAL_MARK_INTERNAL(TXalDirectSoundBuffer)
XAL_MARK_INTERNAL(TDSNotifyEventHandler)
XAL_MARK_INTERNAL(TDSNotifyEventTimer)

namespace {
bool SoundOn() { return CFFlags() && CFFlags()->IsSoundOn(); }

TD3DVector ToDevicePosition(const TD3DVector& v) {
    const TSoundEngineConfiguration* c = SoundContext().Configuration;
    return c ? c->ToDirectSoundPosition(v) : TSoundEngineConfiguration::ToDirectSoundVector(v);
}
}  // namespace

// ---- the base buffer ----
int32_t TXalSoundBuffer::GetLevel() const {
    const TOptionSon_Config* o = OptionSonConfig();
    // Attenuations simply add up: level -300, distance -500, channel -200, effects volume -600 and
    // master -602 give -2202, or -1602 on the music channel. The sum is not clamped here;
    // ApplyVolume does that, and FillSegment compares the raw sum with -9999.
    int32_t level = Level;
    if (const auto* r = dynamic_cast<const TSoundRequest*>(Request)) level += r->DistanceAttenuation;
    if (Request && Request->Canal) {
        level += Request->Canal->GetAttenuation();
        // The music channel adds the music volume itself; the others take the effects volume.
        if (o && !dynamic_cast<const TMusicCanal*>(Request->Canal)) level += o->GetPCMAttenuation();
    }
    if (o) level += o->GetMasterAttenuation();
    return level;
}

// ---- the device ----
void TXalDirectSound::ReleaseResources() {
    XalFreeAndNil(FDirectSound);
    inherited::ReleaseResources();
}

void TXalDirectSound::Adopt(TDirectSound* device) {
    // Adopting the device already held must change nothing, or the next line would free the object
    // being kept.
    if (device == FDirectSound) return;
    XalFreeAndNil(FDirectSound);
    FDirectSound = device;
}

int32_t TXalDirectSound::GetMaxHardware3DBuffers() {
    return FDirectSound ? int32_t(FDirectSound->GetCaps().MaxHw3DStaticBuffers) : 0;
}

// An EDirectSoundError leaves the program running without sound: the device is freed and the sound
// flag cleared. Other exceptions free it too but go on to the caller. FDirectSound is set last, so
// it never points at a device freed here.
void TXalDirectSound::Initialize(void* window) {
    auto* device = XalNew<TDirectSound>();
    try {
        device->Open(window, nullptr, 0);
        const bool reduced = OptionSonConfig() && OptionSonConfig()->Lod != 0;
        device->SetPrimaryFormat(reduced ? platform::TPcmFormat{1, 22050, 16} : platform::TPcmFormat{2, 44100, 16});
        device->SetDistanceFactor(0.01f);
        device->SetRolloffFactor(8.0f);
        FDirectSound = device;
    } catch (const EDirectSoundError& e) {
        XalFree(device);
        SendDebugMessage(std::string("Son coupe : ") + e.what());
        if (CFFlags()) CFFlags()->FSoundOn = false;
    } catch (...) {
        XalFree(device);
        throw;
    }
    TDSNotifyEventHandler::Global();
}

void TXalDirectSound::SetListenerPosition(const TD3DVector& v) {
    if (!FDirectSound) return;
    const TD3DVector p = ToDevicePosition(v);
    FDirectSound->SetListenerPosition(p.x, p.y, p.z);
}

void TXalDirectSound::SetListenerOrientation(const TD3DVector& front, const TD3DVector& top) {
    if (!FDirectSound) return;
    const TD3DVector f = ToDevicePosition(front), t = ToDevicePosition(top);
    FDirectSound->SetListenerOrientation({f.x, f.y, f.z}, {t.x, t.y, t.z});
}

TXalSoundBuffer* TXalDirectSound::CreateBuffer(TXalSoundStream* stream, bool is3D, TSoundPlayRequest* request,
                                               int32_t level) {
    return TXalDirectSoundBuffer::Make(FDirectSound, request, level, is3D, stream);
}

// ---- the buffer ----
uint32_t TXalDirectSoundBuffer::StreamSegmentSize(uint32_t sampleRate, uint32_t blockAlign) {
    if (blockAlign == 0) return 0;
    // The product needs 64 bits: 4096 * 192000 * 8 passes the 32-bit range. At 44100 Hz with
    // 4-byte frames the result is 16384; at 12000 Hz it is 4458, cut to 4456. The cap keeps four
    // segments within a 32-bit buffer size.
    const uint64_t bytes = uint64_t(4096) * sampleRate * blockAlign / 44100;
    // Whole frames: a segment that ended mid-frame would start the next one mid-frame.
    return uint32_t(std::min<uint64_t>(bytes - bytes % blockAlign, UINT32_MAX / kSegments));
}

// Gives nil for no data or a failed Create, but a buffer without a wrapper when the sound is off
// or there is no device, so callers must handle both results.
TXalDirectSoundBuffer* TXalDirectSoundBuffer::Make(TDirectSound* device, TSoundPlayRequest* request, int32_t level,
                                                   bool is3D, TXalSoundStream* stream) {
    if (!stream) return nullptr;
    const uint32_t align = stream->Format.BlockAlign;
    const uint32_t length = align ? stream->DataLength - stream->DataLength % align : 0;
    // No data makes no buffer: a buffer of nothing would loop over zero bytes for ever.
    if (length == 0) return nullptr;
    auto* b = XalNew<TXalDirectSoundBuffer>();
    b->Request = request;
    b->FStream = stream;
    b->FCursor = stream->CreateCursor();
    b->FBlockAlign = align;
    b->FSampleRate = stream->Format.SamplesPerSec;
    b->FDataLength = length;
    b->Level = level;
    b->DureeEnSecondes = stream->Format.AvgBytesPerSec ? float(double(length) / stream->Format.AvgBytesPerSec) : 0;
    if (!SoundOn() || !device) return b;  // silent and inert

    TDSBufferDescription d;
    d.Flags = kDSBufferCtrlVolume | (is3D ? kDSBufferCtrl3D : 0);
    const uint32_t segment = StreamSegmentSize(b->FSampleRate, align);
    // A ring is used only when the data fills all its segments: with segments of 16384 bytes,
    // 65532 bytes are copied whole and 65536 are streamed. OnNotify depends on this when it wraps
    // the offset with one subtraction.
    if (segment == 0 || uint64_t(length) < uint64_t(kSegments) * segment) {
        b->FSegmentCount = 1;
        b->FSegmentSize = length;
    } else {
        b->FSegmentCount = kSegments;
        b->FSegmentSize = segment;
        b->FStreamed = true;
        d.Flags |= kDSBufferCtrlPositionNotify;
    }
    d.Bytes = uint32_t(b->FSegmentCount) * b->FSegmentSize;
    d.Format = platform::TPcmFormat{stream->Format.Channels, stream->Format.SamplesPerSec, 16};
    b->FWrapper = XalNew<TDirectSoundBuffer>();
    if (!b->FWrapper->Create(device, d)) {
        XalFree(b);
        return nullptr;
    }
    b->FScratch.resize(b->FSegmentSize);
    b->FNextSegment = 0;
    b->FReadOffset = 0;
    // The whole ring is filled before playback, the later segments through OnNotify so that the
    // offset and the end of the data are tracked from the start. FNextSegment then stands at 0
    // again, the first segment the play cursor will leave.
    b->FillSegment(0);
    b->FReadOffset = b->FSegmentSize;
    for (int32_t i = 1; i < b->FSegmentCount; ++i) b->OnNotify();
    if (b->FStreamed) {
        std::vector<uint32_t> positions;
        // The last byte of each segment: 16383, 32767, 49151 and 65535 for segments of 16384. The
        // index in this list is the segment number that RegisterEvents stores and Poll tests.
        for (int32_t i = 0; i < b->FSegmentCount; ++i) positions.push_back(uint32_t(i + 1) * b->FSegmentSize - 1);
        b->FWrapper->SetNotificationPositions(positions);
    } else {
        XalFreeAndNil(b->FCursor);
    }
    if (is3D) {
        // Placed only while it plays.
        b->F3D = true;
        b->FWrapper->SetMode(kDS3DModeDisable);
        b->FWrapper->SetMinDistance(80.0f);
    }
    return b;
}

// Stop returns at once when Playing is false, as it is during a pause, so the nodes and the cursor
// are cleared here as well. A node left behind would make Poll call a buffer that no longer
// exists.
void TXalDirectSoundBuffer::ReleaseResources() {
    Stop();
    UnregisterEvents();
    XalFreeAndNil(FCursor);
    XalFreeAndNil(FWrapper);
    Request = nullptr;
    inherited::ReleaseResources();
}

// Asks the device and not the Playing flag, because a sound copied whole ends by itself and leaves
// that flag set.
bool TXalDirectSoundBuffer::IsPlaying() {
    return SoundOn() && FWrapper && (FWrapper->GetStatus() & kDSStatusPlaying) != 0;
}

bool TXalDirectSoundBuffer::IsInHardware() { return FWrapper && (FWrapper->GetCaps() & kDSBufferLocHardware) != 0; }

void TXalDirectSoundBuffer::SetPosition(const TD3DVector& v) {
    if (!SoundOn() || !FWrapper) return;
    const TD3DVector p = ToDevicePosition(v);
    FWrapper->SetPosition(p.x, p.y, p.z);
}

void TXalDirectSoundBuffer::SetConeOrientation(const TD3DVector& v) {
    if (!SoundOn() || !FWrapper) return;
    const TD3DVector p = TSoundEngineConfiguration::ToDirectSoundVector(v);
    FWrapper->SetConeOrientation(p.x, p.y, p.z);
}

// A streamed buffer loops on the device even for a single play, since the cursor must come round
// to the refilled segments; OnNotify ends it. A sound copied whole plays once.
void TXalDirectSoundBuffer::Play(int32_t value, double startTime) {
    (void)startTime;  // every buffer starts at the beginning of its stream
    PlayValue = value;
    if (F3D && SoundOn() && FWrapper) FWrapper->SetMode(kDS3DModeNormal);
    if (SoundOn() && FWrapper) FWrapper->Play(FStreamed ? kDSPlayLooping : 0);
    // Stop leaves the device buffer at -10000, so without this a sound played a second time would
    // stay mute.
    ApplyVolume();
    Playing = true;
    RegisterEvents();
    Loop = false;
}

void TXalDirectSoundBuffer::PlayLooping(double startTime) {
    (void)startTime;
    FLoopStream = true;
    if (F3D && SoundOn() && FWrapper) FWrapper->SetMode(kDS3DModeNormal);
    if (SoundOn() && FWrapper) FWrapper->Play(kDSPlayLooping);
    ApplyVolume();
    Playing = true;
    RegisterEvents();
    Loop = true;
}

void TXalDirectSoundBuffer::Stop() {
    if (!Playing) return;
    if (FStreamed) {
        // A streamed buffer cannot start again: its ring has moved on.
        UnregisterEvents();
        XalFreeAndNil(FCursor);
    }
    if (SoundOn() && FWrapper) {
        FWrapper->SetVolume(-10000);
        FWrapper->Stop();
        FWrapper->SetCurrentPosition(0);
        if (F3D) FWrapper->SetMode(kDS3DModeDisable);
    }
    Playing = false;
}

// Unlike Stop, a pause keeps the device position, the cursor and the nodes, so a streamed sound
// can go on. WasPlayingBeforePause prevents the second call from starting a sound that was not
// playing.
void TXalDirectSoundBuffer::TogglePause() {
    if (!Paused) {
        WasPlayingBeforePause = Playing;
        if (Playing && SoundOn() && FWrapper) FWrapper->Stop();
        Playing = false;
    } else if (WasPlayingBeforePause) {
        if (SoundOn() && FWrapper) FWrapper->Play(Loop || FStreamed ? kDSPlayLooping : 0);
        Playing = true;
    }
    Paused = !Paused;
}

void TXalDirectSoundBuffer::ApplyVolume() {
    if (!SoundOn() || !FWrapper) return;
    // The option keeps every buffer silent (a test of everything but the sound).
    if (CFFlags() && CFFlags()->FVolumeSonZero) {
        FWrapper->SetVolume(-10000);
        return;
    }
    FWrapper->SetVolume(std::min(0, std::max(GetLevel(), -10000)));
}

void TXalDirectSoundBuffer::RegisterEvents() {
    // The flag keeps a second Play from adding the same nodes twice; RemoveEvent takes out only
    // one match. A stopped streamed buffer has no cursor and is not registered again.
    if (!FStreamed || FEventsRegistered || !FCursor) return;
    TDSNotifyEventHandler* h = TDSNotifyEventHandler::Global();
    for (int32_t i = 0; i < FSegmentCount; ++i) h->AddEvent(this, i);
    FEventsRegistered = true;
}

void TXalDirectSoundBuffer::UnregisterEvents() {
    if (!FEventsRegistered) return;
    FEventsRegistered = false;
    // Read from the context because Global would create a new handler just to remove nothing from
    // it.
    if (TDSNotifyEventHandler* h = SoundContext().NotifyHandler)
        for (int32_t i = 0; i < FSegmentCount; ++i) h->RemoveEvent(this, i);
}

// The cursor reads sequentially: the offset only tells how much data is left and never seeks.
// After a write FNextSegment moves on, from the last segment back to 0.
void TXalDirectSoundBuffer::FillSegment(uint64_t a) {
    if (!FWrapper) return;
    const uint32_t start = uint32_t(FNextSegment) * FSegmentSize;
    if (Playing && FStreamed) {
        const uint32_t cursor = FWrapper->GetCurrentPosition();
        if (cursor >= start && cursor + 2 <= start + FSegmentSize) {
            SendDebugMessage("Possible bufferunderrun");
            FWrapper->SetCurrentPosition(start);
            return;
        }
    }
    uint8_t* out = FScratch.data();
    if (FLoopStream)
        while (a >= FDataLength) a -= FDataLength;
    // The ring keeps turning, so even with nothing to read the segment must be overwritten, or its
    // old sound would be heard again.
    const bool silent = (!FLoopStream && a >= FDataLength) || FFinished || GetLevel() < -9999 || !FCursor;
    if (silent) {
        std::memset(out, 0, FSegmentSize);
    } else if (FDataLength - a >= FSegmentSize) {
        FCursor->Read(out, FSegmentSize);
    } else {
        const uint32_t rest = uint32_t(FDataLength - a);
        // With 100000 bytes of data and segments of 16384, offset 98304 leaves 1696 bytes. A loop
        // reads them, rewinds and takes 14688 from the start; a single play leaves those 14688
        // bytes zero.
        if (FLoopStream) {
            FCursor->Read(out, rest);
            FCursor->Rewind();
            // A sound shorter than a segment repeats as often as the segment needs.
            uint32_t at = rest;
            while (at < FSegmentSize) {
                const uint32_t n = std::min(FSegmentSize - at, FDataLength);
                FCursor->Read(out + at, n);
                at += n;
                if (at < FSegmentSize) FCursor->Rewind();
            }
        } else {
            std::memset(out, 0, FSegmentSize);
            FCursor->Read(out, rest);
        }
    }
    FWrapper->Write(start, out, FSegmentSize);
    FNextSegment = (FNextSegment + 1) % FSegmentCount;
}

void TXalDirectSoundBuffer::OnNotify() {
    FillSegment(FReadOffset);
    FReadOffset += FSegmentSize;
    // One subtraction is enough because a streamed sound is at least a ring long: 114688 with
    // 100000 bytes of data becomes 14688.
    if (FLoopStream && FReadOffset >= FDataLength) FReadOffset -= FDataLength;
    if (FFinished && FReadOffset >= uint64_t(FSegmentCount) * FSegmentSize) {
        // The tail and a whole ring of silence have played.
        Stop();
        return;
    }
    // With 100000 bytes and segments of 16384, the offset reaches 114688 when the tail is written
    // and restarts at 0. Four more calls bring it to 65536, a whole ring, by which time the cursor
    // has come round to the end of the tail's segment.
    if (!FLoopStream && FReadOffset >= FDataLength) {
        FFinished = true;
        FReadOffset = 0;  // now counts the silent segments
    }
}

// ---- notifications ----
TDSNotifyEventHandler* TDSNotifyEventHandler::Global() {
    if (!SoundContext().NotifyHandler) XalNew<TDSNotifyEventHandler>();
    return SoundContext().NotifyHandler;
}

void TDSNotifyEventHandler::AfterConstruction() {
    inherited::AfterConstruction();
    SoundContext().NotifyHandler = this;
    FTimer = XalNew<TDSNotifyEventTimer>();
}

void TDSNotifyEventHandler::ReleaseResources() {
    // Cleared first so that UnregisterEvents and Poll find no handler from here on; a different
    // handler in the context is left alone.
    if (SoundContext().NotifyHandler == this) SoundContext().NotifyHandler = nullptr;
    FNodes.clear();
    XalFreeAndNil(FTimer);
    inherited::ReleaseResources();
}

void TDSNotifyEventHandler::AddEvent(TXalDirectSoundBuffer* buffer, int32_t segment) {
    FNodes.push_back({buffer, segment});
}

void TDSNotifyEventHandler::RemoveEvent(TXalDirectSoundBuffer* buffer, int32_t segment) {
    auto it = std::find_if(FNodes.begin(), FNodes.end(),
                           [&](const TDSNotifyEventNode& n) { return n.Buffer == buffer && n.Segment == segment; });
    if (it != FNodes.end()) FNodes.erase(it);
}

void TDSNotifyEventTimer::AfterConstruction() {
    inherited::AfterConstruction();
    // Without a controller nothing is scheduled, and FScheduled tells ReleaseResources whether
    // there is a task to withdraw.
    if (TUltraRapideTaskControler* c = TUltraRapideTaskControler::Global()) {
        c->AddTask(this, kPeriodMicroseconds);
        FScheduled = true;
    }
}

void TDSNotifyEventTimer::ReleaseResources() {
    if (FScheduled)
        if (TUltraRapideTaskControler* c = TUltraRapideTaskControler::Global()) c->RemoveTasksOf(this);
    FScheduled = false;
    inherited::ReleaseResources();
}

void TDSNotifyEventTimer::OnTimer() { Poll(platform::MonotonicSeconds()); }

void TDSNotifyEventTimer::Poll(double now) {
    TDSNotifyEventHandler* h = SoundContext().NotifyHandler;
    if (!h || h->Nodes().empty()) return;
    if (FLastRun >= 0 && now - FLastRun > 0.18)
        SendDebugMessage(std::to_string(int64_t((now - FLastRun) * 1000)) + "ms since last call for Sound Thread");
    FLastRun = now;
    // Last first; a buffer that stops during its refill takes its nodes out of the list.
    for (int64_t i = int64_t(h->Nodes().size()) - 1; i >= 0;) {
        // Copied by value because OnNotify may erase nodes and shift the list under a reference.
        const TDSNotifyEventNode node = h->Nodes()[size_t(i)];
        TDirectSoundBuffer* w = node.Buffer ? node.Buffer->GetWrapper() : nullptr;
        if (w && w->TakeNotification(size_t(node.Segment))) node.Buffer->OnNotify();
        // If the buffer owning nodes 4 to 7 of eight stops while node 7 is handled, four nodes
        // remain and i becomes min(6, 3) = 3, still a valid index.
        i = std::min(i - 1, int64_t(h->Nodes().size()) - 1);
    }
}
