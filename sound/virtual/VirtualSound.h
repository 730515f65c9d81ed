#pragma once
// The run-time sound of a description: the decoded stream of its file and one buffer per play
// of it. Each play is a request; the request manager starts the admitted ones here, frame by
// frame, and removes the buffers whose sound has ended. Four kinds: plain (no position),
// looping, placed at what plays it, and placed and looping.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/loading/XalRessource.h"

class TMobile;
class TSoundCanal;
class TSoundRequest;
class TVirtualSound_MetaData;
class TXalSoundBuffer;
class TXalSoundStream;

class TVirtualSound : public TSuperXalObject {
    XAL_CLASS(TVirtualSound, TSuperXalObject)
public:
    // Keeps the description, registers with the controller and opens the stream of the
    // description's first file: the Ogg copy of a WAVE, or an Ogg file named directly.
    virtual void Create(TVirtualSound_MetaData* metaData);
    // Frees every buffer; their requests forget them.
    void ReleaseResources() override;

    virtual bool Is3D() const { return false; }
    bool IsContinuous() const;

    // Nil while the controller cannot play (no sound, or paused).
    TSoundRequest* CreateRequest(TSoundCanal* canal, int32_t priority, bool nonInterruptible);
    TSoundRequest* CreateRequest3D(TSoundCanal* canal, int32_t priority, TMobile* at, bool nonInterruptible);

    // A buffer of the engine's device on the stream, at the description's level; nil when
    // nothing can play (no device, no stream, no data).
    virtual TXalSoundBuffer* CreateSoundBuffer(TSoundRequest* request);
    virtual void StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime);

    // The requests admitted this frame, in order. A request nothing can play ends at once, as
    // a finished sound would.
    void StartRequests(const std::vector<TSoundRequest*>& requests);
    // Buffers that stopped playing go and their requests are killed; a paused buffer is not
    // finished.
    void RemoveFinishedBuffers();
    // Out of the list, stopped, freed; its request forgets it.
    void ReleaseBuffer(TXalSoundBuffer* buffer);
    void SetRequestCount(int32_t n) { FRequestCount = n; }
    int32_t GetRequestCount() const { return FRequestCount; }

    void StopAll();
    // Ends every play of the channel.
    void StopCanal(TSoundCanal* canal);
    void UpdateVolumes();
    void TogglePause();
    // Recounts the playing buffers and those in hardware, stamped with the current turn.
    void CountBuffers();

    int32_t NbSoundBuffer() const { return int32_t(FBuffers.size()); }
    int32_t NbSoundBufferOccupe();
    int32_t NbSoundBufferHard();
    float Duree() const;
    TXalSoundStream* GetStream() const { return FStream; }
    const std::vector<TXalSoundBuffer*>& Buffers() const { return FBuffers; }
    TVirtualSound_MetaData* GetMetaData() const { return FMetaData; }

private:
    TVirtualSound_MetaData* FMetaData = nullptr;  // referred to
    TXalSoundStream* FStream = nullptr;           // owned; nil when the file names no sound
    std::vector<TXalSoundBuffer*> FBuffers;       // owned
    int32_t FPlayingCount = 0, FHardwareCount = 0, FCountTurn = -1;
    int32_t FRequestCount = 0;
};

// Plays looping, without position.
class TContinuousVirtualSound : public TVirtualSound {
    XAL_CLASS(TContinuousVirtualSound, TVirtualSound)
public:
    void StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime) override;
};

// Placed at the request's position before it plays.
class TGenericVirtualSound3D : public TVirtualSound {
    XAL_CLASS(TGenericVirtualSound3D, TVirtualSound)
public:
    bool Is3D() const override { return true; }

protected:
    static void Place(TXalSoundBuffer* buffer, TSoundRequest* request);
};

class TVirtualSound3D : public TGenericVirtualSound3D {
    XAL_CLASS(TVirtualSound3D, TGenericVirtualSound3D)
public:
    void StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime) override;
};

class TContinuousVirtualSound3D : public TGenericVirtualSound3D {
    XAL_CLASS(TContinuousVirtualSound3D, TGenericVirtualSound3D)
public:
    void StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime) override;
};

// The class of run-time sound a description calls for, made and bound to it.
TVirtualSound* MakeVirtualSound(TVirtualSound_MetaData* metaData);

// A sound file among the resources to prepare: loading it makes its WAVE information and Ogg
// copies when they are missing or out of date, ahead of the first play.
class TXalRessourceSon : public TXalRessource {
    XAL_CLASS(TXalRessourceSon, TXalRessource)
public:
    using TXalRessource::TXalRessource;
    void Load() override { PreLoadWavInfo(); }
    void PreLoadWavInfo();
};
