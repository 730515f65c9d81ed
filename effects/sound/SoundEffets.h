#pragma once
// Sound for the effects: the channels and sound descriptions that effect data names, the play
// request an effect holds, and the effects that play sounds, mute, unmute or stop channels,
// fade a channel's volume and stop the music. The sound engine itself (mixing, buffers,
// distant-sound filtering) sits behind IISoundControler, which the sound library implements;
// without one nothing plays and every effect still lasts its time.

#include <cstdint>
#include <string>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/object/KillableXalObject.h"

class TNewList;
class TNewStringList;
class TMobile;
class TSoundCanal;
class TVirtualSound;
class TVirtualSound_MetaData;
class TKillableList_OneKillableXalObject;

// One sound being played. The engine kills it when the sound ends; killing it stops the sound.
class TSoundPlayRequest : public TKillableXalObject {
    XAL_CLASS(TSoundPlayRequest, TKillableXalObject)
public:
    TVirtualSound_MetaData* Sound = nullptr;  // referred to
    TSoundCanal* Canal = nullptr;             // referred to
    TMobile* Position = nullptr;              // 3D requests: the mobile the sound follows
    int32_t Priority = 0;
    bool Loop = false;
    bool NonInterruptible = false;
};

// What the effects ask of the sound engine.
class IISoundControler {
public:
    virtual ~IISoundControler() = default;
    // Whether sound output exists.
    virtual bool HasSoundOutput() = 0;
    virtual TSoundCanal* GetDefaultCanal() = 0;
    // A playing request (killed by the engine when it ends), nil when sound output is off.
    virtual TSoundPlayRequest* Play2D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                                      bool nonInterruptible) = 0;
    virtual TSoundPlayRequest* Play3D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                                      bool nonInterruptible, TMobile* at) = 0;
    // The manager plays a request at once or keeps it while it is too far to hear.
    virtual void AddToDistantSoundManager(TSoundPlayRequest* request) = 0;
    // Stops every sound playing on the channel.
    virtual void StopCanal(TSoundCanal* canal) = 0;
    // Applies the volume of every playing sound again (channels' volumes, factors, mute marks).
    virtual void UpdateVolumes() = 0;
    // The length of the description's first file, in seconds; 0 when it cannot be read.
    virtual float ReadDurationEnSecondes(TVirtualSound_MetaData* sound) = 0;
    // The user's music volume of the sound options, in hundredths of a decibel (0 or less).
    virtual int32_t GetMusicVolumeSetting() = 0;
    // A channel is going away: the engine forgets it.
    virtual void CanalReleased(TSoundCanal* canal) { (void)canal; }
    // The run-time sound of a description (the class its kind calls for), registered with the
    // engine; nil when the engine plays nothing itself.
    virtual TVirtualSound* CreateVirtualSound(TVirtualSound_MetaData* sound) {
        (void)sound;
        return nullptr;
    }
    // The description is going away: its run-time sound goes with it.
    virtual void FreeVirtualSound(TVirtualSound* sound) { (void)sound; }
};

IISoundControler* SoundControler();
// Sets or clears the muted mark of each channel of the list, then applies all volumes again.
void SetCanalsMuted(TNewList* canals, bool muted);
// A linear volume (0 to 1) as an attenuation in hundredths of a decibel, -10000 for silence.
int32_t VolumeToAttenuation(float volume);

class TSoundCanal : public TSuperXalObject {
    XAL_CLASS(TSoundCanal, TSuperXalObject)
public:
    void SetVolumeFactor(float f) { FVolumeFactor = f; }
    float GetVolumeFactor() const { return FVolumeFactor; }
    void SetMuted(bool m) { FMuted = m; }
    bool IsMuted() const { return FMuted; }
    // A fade order owns the channel's factor while it runs.
    void SetBeingFaded(bool f) { FBeingFaded = f; }
    bool IsBeingFaded() const { return FBeingFaded; }
    // Hundredths of a decibel: the channel's volume (muted or not) and its factor.
    virtual int32_t GetAttenuation() const;
    void ReleaseResources() override;
    // A playing slot: false when the channel is full.
    bool AcquireSlot();
    // Never below 0: a slot given back twice is not a free slot more.
    void ReleaseSlot();
    // The engine's queue of this channel's requests, owned; made by the engine when it first
    // meets the channel.
    TSuperXalObject* GetPlayRequestManager() const { return FPlayRequestManager; }
    void SetPlayRequestManager(TSuperXalObject* manager);

    // A channel the data leaves empty plays nothing: each states its own.
    int32_t NbSoundMax = 0;
    float Volume = 0;
    float MutedVolume = 0;
    bool InstantAdd = false;
    int32_t NbPlayingSound = 0;

private:
    TSuperXalObject* FPlayRequestManager = nullptr;
    float FVolumeFactor = 1;
    bool FMuted = false;
    bool FBeingFaded = false;
};

// The single music channel, reachable while it exists.
class TMusicCanal : public TSoundCanal {
    XAL_CLASS(TMusicCanal, TSoundCanal)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Also the user's music volume.
    int32_t GetAttenuation() const override;
};
TMusicCanal* GetMusicCanal();

class TVirtualSound_MetaData : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TVirtualSound_MetaData, TSuperXalObject)
public:
    void ReleaseResources() override;
    // A resource list gets the sound's file as a sound resource (its generated files are made
    // ahead of play); any other list gets the description itself.
    void EnumerateRessources(TNewList* list) override;
    // Made by the engine on first use, of the class the description's kind calls for; nil
    // without an engine. The engine frees it when it goes (ForgetVirtualSound).
    TVirtualSound* GetVirtualSound();
    TVirtualSound* PeekVirtualSound() const { return FVirtualSound; }
    void ForgetVirtualSound() { FVirtualSound = nullptr; }
    // Read from the engine once and kept; 0 when no engine or file answers.
    float GetDurationEnSecondes();
    // Played looping.
    bool IsContinuous() const { return FContinuous; }
    // Placed at the position of what plays it.
    bool Is3D() const { return FIs3D; }

    TNewStringList* WaveFileNames = nullptr;  // owned
    int32_t NbSoundBuffer = 1;
    float VolumeLevel = 1;
    bool DoNotCacheSound = false;

protected:
    bool FContinuous = false;
    bool FIs3D = false;

private:
    float FDuration = -1;  // not read yet
    TVirtualSound* FVirtualSound = nullptr;
};

// A looping sound.
class TVirtualSound_MetaDataContinuous : public TVirtualSound_MetaData {
    XAL_CLASS(TVirtualSound_MetaDataContinuous, TVirtualSound_MetaData)
public:
    void AfterConstruction() override;
};

// A sound placed where it is played, once.
class TVirtualSound_MetaData3D : public TVirtualSound_MetaData {
    XAL_CLASS(TVirtualSound_MetaData3D, TVirtualSound_MetaData)
public:
    void AfterConstruction() override;
};

// A sound placed where it is played, looping.
class TVirtualSound_MetaData3DContinuous : public TVirtualSound_MetaData {
    XAL_CLASS(TVirtualSound_MetaData3DContinuous, TVirtualSound_MetaData)
public:
    void AfterConstruction() override;
};

class TPlaySound : public TEffetDescriptorTerminal {
    XAL_CLASS(TPlaySound, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;

    float DureeEnSecondes = 0;
    TVirtualSound_MetaData* Sound = nullptr;
    int32_t SoundPriority = 0;
    bool Is2D = false;
    TSoundCanal* Canal = nullptr;
    bool NonInterruptible = false;
};

class TOrder_NewEffet_PlaySound : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_PlaySound, TOrder_NewEffet_WithTimer)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void OnKill() override;
    // Once started, an ended request ends the order.
    void Step() override;
    void ApplyAvancement(float avancement) override;
    void ApplyFinal() override;
    TSoundPlayRequest* GetRequest() const;
    bool IsStarted() const { return FStarted; }

    TVirtualSound_MetaData* _Published_SoundData = nullptr;  // referred to
    int32_t _Published_SoundPriority = 0;
    TSoundCanal* _Published_Canal = nullptr;  // referred to
    bool _Publisjed_Is2d = false;
    bool NonInterruptible = false;

private:
    void PlayOnce();
    void StopRequest();
    TKillableList_OneKillableXalObject* FRequest = nullptr;
    bool FStarted = false;
};

// The channel effects: what they do to each channel of their list.
class TEffetWithSoundCanal : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetWithSoundCanal, TEffetDescriptor_EffetInstantane)
public:
    void ReleaseResources() override;
    TNewList* CanalList = nullptr;  // owned list; named channels are referred to
};

class TEffetMuteCanal : public TEffetWithSoundCanal {
    XAL_CLASS(TEffetMuteCanal, TEffetWithSoundCanal)
public:
    void Execute(TContainerOrder* order) override;
};
class TEffetUnMuteCanal : public TEffetWithSoundCanal {
    XAL_CLASS(TEffetUnMuteCanal, TEffetWithSoundCanal)
public:
    void Execute(TContainerOrder* order) override;
};
class TEffetStopCanal : public TEffetWithSoundCanal {
    XAL_CLASS(TEffetStopCanal, TEffetWithSoundCanal)
public:
    void Execute(TContainerOrder* order) override;
};

class TEffetDescriptorNewMusicStop : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetDescriptorNewMusicStop, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder* order) override;
};

class TEffetChangeVolumeCanal : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetChangeVolumeCanal, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float DureeEnSecondes = 0;
    TSoundCanal* Canal = nullptr;
    float NewVolume = 0;
};

class TOrder_NewEffet_ChangeVolume : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_ChangeVolume, TOrder_NewEffet_WithTimer)
public:
    // A fade killed before its end gives its channel back, so that later fades still work.
    void OnKill() override;
    void ApplyAvancement(float avancement) override;
    void ApplyFinal() override;
    TSoundCanal* Canal = nullptr;  // referred to
    float NewVolume = 0;

private:
    // At the first step: the channel, unless another fade holds it.
    void TakeCanal();
    bool FFirstDone = false;
    bool FOwnsCanal = false;
    float FStart = 1;
};
