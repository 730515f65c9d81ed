#pragma once
// Plays as requests: each channel gathers the requests of a frame and admits as many as it has
// free slots, spreading the rest over the map so that a crowded corner does not silence the
// others; the admitted ones go, sound by sound, to the sound-request manager, which starts them.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "effects/sound/SoundEffets.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"

class TNewStringList;
class TVirtualSound;
class TXalSoundBuffer;

// One play of a sound as the engine sees it.
class TSoundRequest : public TSoundPlayRequest {
    XAL_CLASS(TSoundRequest, TSoundPlayRequest)
public:
    // The mobile's position, (-1, -1, -1) without one.
    TD3DVector GetPosition() const;
    // Gives back the channel slot the request holds.
    void ReleaseCountedSlot();
    // Gives back the slot, then the buffer (stopped and freed); the request may play again.
    void Stop();
    void SetDistanceAttenuation(int32_t attenuation) { DistanceAttenuation = attenuation; }
    // A killed request stops what it plays.
    void OnKill() override;

    TVirtualSound* VirtualSound = nullptr;  // referred to
    // What plays it: nil until started and after release.
    TXalSoundBuffer* Buffer = nullptr;
    // Hundredths of a decibel, from the distance to the listening point.
    int32_t DistanceAttenuation = 0;
    int32_t TurnNumber = 0;
    double StartTime = -1;  // -1: now
    // Holds a playing slot of its channel; set only when the slot was given.
    bool Counted = false;
    // Waiting in its channel's queue or in its sound's start list.
    bool Queued = false;
};

// The slot of a play request: reads nil once the request is killed elsewhere.
class TKillableList_OneKillableXalObject_ForPlayRequest : public TKillableList_OneKillableXalObject {
    XAL_CLASS(TKillableList_OneKillableXalObject_ForPlayRequest, TKillableList_OneKillableXalObject)
};

class TPlayRequest : public TSuperXalObject {
    XAL_CLASS(TPlayRequest, TSuperXalObject)
public:
    static TPlayRequest* Make(TSoundRequest* request);
    void ReleaseResources() override;
    TSoundRequest* GetRequest() const;

private:
    TKillableList_OneKillableXalObject_ForPlayRequest* FSlot = nullptr;  // owned
};

using TPlayRequestList = std::vector<TPlayRequest*>;

class TPlayRequestFilter : public TSuperXalObject {
    XAL_CLASS(TPlayRequestFilter, TSuperXalObject)
public:
    // Takes the removed play requests out of the list and returns them (the caller frees them).
    virtual TPlayRequestList Filter(TPlayRequestList& list) {
        (void)list;
        return {};
    }
    int32_t MaxCount = 0;
};

// The play requests of one map cell.
class TSpatialGroup : public TSuperXalObject {
    XAL_CLASS(TSpatialGroup, TSuperXalObject)
public:
    TPlayRequestList Requests;
};

// Removes the excess from randomly drawn map cells, the lowest priority of the cell first;
// requests outside the world are never removed here.
class TPlayRequestFilterRepartitionSpatiale : public TPlayRequestFilter {
    XAL_CLASS(TPlayRequestFilterRepartitionSpatiale, TPlayRequestFilter)
public:
    TPlayRequestList Filter(TPlayRequestList& list) override;
    int32_t CellSize = 680;
    // Where a request counts as on the map; the current world's bounds when not given.
    std::function<bool(const TD3DVector&)> Inside;

private:
    std::vector<TSpatialGroup*> FGroups;
};

class TSoundRequestManager;

// A channel's queue for the current frame.
class TPlayRequestManager : public TSuperXalObject {
    XAL_CLASS(TPlayRequestManager, TSuperXalObject)
public:
    static TPlayRequestManager* Make(TSoundCanal* canal, TSoundRequestManager* requests);
    void ReleaseResources() override;
    // The channel's way in: an InstantAdd channel admits at once or drops the request.
    void Add(TSoundRequest* request);
    // The frame step: filters the queue down to the free slots and hands the rest over.
    void Update(int32_t turn);
    int32_t QueueCount() const { return int32_t(FQueue.size()); }
    const std::vector<TPlayRequestFilter*>& Filters() const { return FFilters; }
    TSoundCanal* GetCanal() const { return FCanal; }

private:
    void DropDead();
    void ApplyFilters();
    void EmptyQueue();

    TPlayRequestList FQueue;
    std::vector<TPlayRequestFilter*> FFilters;  // owned
    TSoundCanal* FCanal = nullptr;
    TSoundRequestManager* FRequests = nullptr;
};

// A log nobody writes yet: kept for the statistics screens.
class TXalvorLog : public TSuperXalObject {
    XAL_CLASS(TXalvorLog, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TNewStringList* LogContent = nullptr;  // owned
};

class TRequestForVirtualSoundInfo : public TSuperXalObject {
    XAL_CLASS(TRequestForVirtualSoundInfo, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TVirtualSound* Sound = nullptr;  // referred to
    TKillableList* StartList = nullptr;  // owned; killed requests leave by themselves
    int32_t NbRequestTotal = 0;
    int32_t NbRequestThisTurn = 0;
};

// Per sound, the admitted requests of the frame, started together after every channel's step.
class TSoundRequestManager : public TSuperXalObject {
    XAL_CLASS(TSoundRequestManager, TSuperXalObject)
public:
    using TStarter = std::function<void(TSoundRequest*)>;
    void AfterConstruction() override;
    void ReleaseResources() override;
    TRequestForVirtualSoundInfo* GetInfo(TVirtualSound* sound);
    void CountRequest(TSoundRequest* request);
    void QueueRequest(TSoundRequest* request);
    void ResetFrameCounts();
    // Sound by sound in order of first use: the finished buffers go, then the queued requests
    // start (through the starter when one is given in place of the sounds).
    void Update();
    void SetStarter(TStarter starter) { FStarter = std::move(starter); }
    // A channel refused the request (full, or filtered out): the handler decides its end.
    void Dropped(TSoundRequest* request);
    void SetDropHandler(TStarter handler) { FOnDropped = std::move(handler); }
    // The sound is going away: its entry goes with it.
    void ForgetSound(TVirtualSound* sound);
    const std::vector<TRequestForVirtualSoundInfo*>& Infos() const { return FOrder; }
    TXalvorLog* GetLog() const { return FLog; }
    // Sums over the sounds of every entry: buffers, those playing, those in hardware.
    int32_t NbSoundBuffer() const;
    int32_t NbSoundBufferOccupe() const;
    int32_t NbSoundBufferHard() const;

private:
    std::unordered_map<std::string, TRequestForVirtualSoundInfo*> FDico;
    std::vector<TRequestForVirtualSoundInfo*> FOrder;  // owned
    TXalvorLog* FLog = nullptr;                         // owned
    TStarter FStarter;
    TStarter FOnDropped;
};
