#pragma once
// A sound engine that plays nothing and records what it is asked: the stand-in for tests and
// for tools run without sound. Requests stay playing until Finish or FinishAll ends them, as
// the engine's own end of a sound would.

#include <vector>

#include "effects/sound/SoundEffets.h"

class TRecordingSoundControler : public IISoundControler {
public:
    struct TPlayed {
        TVirtualSound_MetaData* Sound = nullptr;
        TSoundCanal* Canal = nullptr;
        int32_t Priority = 0;
        bool Loop = false;
        bool NonInterruptible = false;
        bool Is3D = false;
        TMobile* At = nullptr;
    };

    TRecordingSoundControler();
    // Stops what still plays.
    ~TRecordingSoundControler() override;
    TRecordingSoundControler(const TRecordingSoundControler&) = delete;
    TRecordingSoundControler& operator=(const TRecordingSoundControler&) = delete;

    bool HasSoundOutput() override { return Output; }
    TSoundCanal* GetDefaultCanal() override { return DefaultCanal; }
    TSoundPlayRequest* Play2D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                              bool nonInterruptible) override;
    TSoundPlayRequest* Play3D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                              bool nonInterruptible, TMobile* at) override;
    void AddToDistantSoundManager(TSoundPlayRequest* request) override;
    void StopCanal(TSoundCanal* canal) override;
    void UpdateVolumes() override { ++VolumeUpdates; }
    float ReadDurationEnSecondes(TVirtualSound_MetaData* sound) override;
    int32_t GetMusicVolumeSetting() override { return MusicVolume; }

    // The requests still playing, oldest first.
    std::vector<TSoundPlayRequest*> Playing() const;
    // The sound of this request ends (the engine kills its request).
    static void Finish(TSoundPlayRequest* request);
    void FinishAll();

    bool Output = true;
    TSoundCanal* DefaultCanal = nullptr;  // referred to
    float Duration = 1;                   // of every sound
    int32_t MusicVolume = 0;
    std::vector<TPlayed> Played;
    std::vector<TSoundCanal*> StoppedCanals;
    int DistantRequests = 0;
    int VolumeUpdates = 0;

private:
    TSoundPlayRequest* Play(const TPlayed& p);
    std::vector<TKillableList_OneKillableXalObject*> FRequests;  // weak, one per request
};
