#pragma once
// The engine's sound device and its buffers over the sound layer. A buffer plays a sound
// stream: a short sound is copied whole; a long one streams through a ring of four segments,
// each refilled when the play cursor leaves it. The layer's notifications are only tested,
// never waited on: a 15 ms ultra-rapid task polls them on the main thread.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TDirectSound;
class TDirectSoundBuffer;
class TSoundPlayRequest;
class TXalSoundBuffer;
class TXalSoundStream;
class TXalSoundStreamCursor;

class TXalSound : public TSuperXalObject {
    XAL_CLASS(TXalSound, TSuperXalObject)
public:
    virtual int32_t GetMaxHardware3DBuffers() { return 0; }
    virtual void Initialize(void* window) { (void)window; }
    virtual void SetListenerPosition(const TD3DVector& v) { (void)v; }
    virtual void SetListenerOrientation(const TD3DVector& front, const TD3DVector& top) {
        (void)front;
        (void)top;
    }
    // Nil when nothing can play (no data, no sound).
    virtual TXalSoundBuffer* CreateBuffer(TXalSoundStream* stream, bool is3D, TSoundPlayRequest* request,
                                          int32_t level) {
        (void)stream, (void)is3D, (void)request, (void)level;
        return nullptr;
    }
};

class TXalSoundBuffer : public TSuperXalObject {
    XAL_CLASS(TXalSoundBuffer, TSuperXalObject)
public:
    virtual bool IsPlaying() { return false; }
    virtual void SetPosition(const TD3DVector& v) { (void)v; }
    virtual void SetConeOrientation(const TD3DVector& v) { (void)v; }
    virtual bool IsInHardware() { return false; }
    virtual void Play(int32_t value, double startTime) { (void)value, (void)startTime; }
    virtual void PlayLooping(double startTime) { (void)startTime; }
    virtual void Stop() {}
    virtual void TogglePause() {}
    virtual void ApplyVolume() {}
    // The request's channel (with the user's effects volume, or the music volume for the
    // music), the user's master volume, the request's distance and the sound's own level.
    int32_t GetLevel() const;

    int32_t PlayValue = 0;
    bool Paused = false;
    bool Loop = false;
    bool WasPlayingBeforePause = false;
    bool Playing = false;
    int32_t Level = 0;
    TSoundPlayRequest* Request = nullptr;  // referred to
    float DureeEnSecondes = 0;
};

class TXalDirectSound : public TXalSound {
    XAL_CLASS(TXalDirectSound, TXalSound)
public:
    void ReleaseResources() override;
    int32_t GetMaxHardware3DBuffers() override;
    void Initialize(void* window) override;
    void SetListenerPosition(const TD3DVector& v) override;
    void SetListenerOrientation(const TD3DVector& front, const TD3DVector& top) override;
    TXalSoundBuffer* CreateBuffer(TXalSoundStream* stream, bool is3D, TSoundPlayRequest* request,
                                  int32_t level) override;
    TDirectSound* GetDirectSound() const { return FDirectSound; }
    // Takes a device opened elsewhere (the controller opens it for an output or a capture).
    void Adopt(TDirectSound* device);

private:
    TDirectSound* FDirectSound = nullptr;  // owned
};

class TXalDirectSoundBuffer : public TXalSoundBuffer {
    XAL_CLASS(TXalDirectSoundBuffer, TXalSoundBuffer)
public:
    static constexpr int32_t kSegments = 4;
    // The segment of a streamed buffer: 4096 frames at 44100 Hz, proportionally more or fewer
    // at other rates, in whole frames.
    static uint32_t StreamSegmentSize(uint32_t sampleRate, uint32_t blockAlign);

    // Nil when the stream holds no data: there is nothing to play.
    static TXalDirectSoundBuffer* Make(TDirectSound* device, TSoundPlayRequest* request, int32_t level, bool is3D,
                                       TXalSoundStream* stream);
    void ReleaseResources() override;

    bool IsPlaying() override;
    bool IsInHardware() override;
    void SetPosition(const TD3DVector& v) override;
    void SetConeOrientation(const TD3DVector& v) override;
    void Play(int32_t value, double startTime) override;
    void PlayLooping(double startTime) override;
    void Stop() override;
    void TogglePause() override;
    void ApplyVolume() override;
    // A segment's end was passed: refill the ring.
    void OnNotify();

    TDirectSoundBuffer* GetWrapper() const { return FWrapper; }
    int32_t SegmentCount() const { return FSegmentCount; }
    uint32_t SegmentSize() const { return FSegmentSize; }
    bool IsStreamed() const { return FStreamed; }
    bool IsFinished() const { return FFinished; }
    bool HasCursor() const { return FCursor != nullptr; }
    bool Is3D() const { return F3D; }

private:
    void FillSegment(uint64_t offset);
    void RegisterEvents();
    void UnregisterEvents();

    TDirectSoundBuffer* FWrapper = nullptr;  // owned
    TXalSoundStream* FStream = nullptr;      // the sound's
    TXalSoundStreamCursor* FCursor = nullptr;  // owned; nil once not needed
    uint32_t FBlockAlign = 0, FSampleRate = 0, FDataLength = 0;
    int32_t FSegmentCount = 1;
    uint32_t FSegmentSize = 0;
    uint64_t FReadOffset = 0;
    int32_t FNextSegment = 0;
    bool FLoopStream = false, FStreamed = false, FFinished = false, FEventsRegistered = false;
    bool F3D = false;
    std::vector<uint8_t> FScratch;
};

// The segment notifications waiting to be tested: one node per segment of a playing streamed
// buffer.
struct TDSNotifyEventNode {
    TXalDirectSoundBuffer* Buffer = nullptr;
    int32_t Segment = 0;  // the notification's index in the buffer
};

class TDSNotifyEventTimer;

class TDSNotifyEventHandler : public TSuperXalObject {
    XAL_CLASS(TDSNotifyEventHandler, TSuperXalObject)
public:
    // The global handler, made with its poller on first use.
    static TDSNotifyEventHandler* Global();
    void AfterConstruction() override;
    void ReleaseResources() override;
    void AddEvent(TXalDirectSoundBuffer* buffer, int32_t segment);
    void RemoveEvent(TXalDirectSoundBuffer* buffer, int32_t segment);
    const std::vector<TDSNotifyEventNode>& Nodes() const { return FNodes; }
    TDSNotifyEventTimer* GetTimer() const { return FTimer; }

private:
    std::vector<TDSNotifyEventNode> FNodes;
    TDSNotifyEventTimer* FTimer = nullptr;  // owned
};

class TDSNotifyEventTimer : public TSuperXalObject, public IIOnTimer {
    XAL_CLASS(TDSNotifyEventTimer, TSuperXalObject)
public:
    static constexpr int64_t kPeriodMicroseconds = 15000;
    void AfterConstruction() override;
    void ReleaseResources() override;
    void OnTimer() override;
    // One run at the given real time in seconds.
    void Poll(double now);

private:
    double FLastRun = -1;
    bool FScheduled = false;
};
