#pragma once
// The one object through which the game plays sound: it owns the sound layer's device, keeps
// the listener on the camera every frame, lets positional sounds start, fade and stop with
// their distance from the listening point, and offers what effects, option screens and keys
// call: stop a channel, mute channels, re-apply volumes, pause.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "effects/sound/SoundEffets.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"
#include "foundation/services/MicroTimer.h"

class TDirectSound;
class TDirectSoundBuffer;
namespace platform {
class TWaveCaptureWriter;
}
class TSoundControler;
class TSoundEngineConfiguration;
class TSoundRequest;
class TSoundRequestManager;
class TVirtualSound;
class TXalDirectSound;
class TXalSound;

// Every channel that has been loaded.
class TSoundCanalManager {
public:
    void AddCanal(TSoundCanal* canal);
    void RemoveCanal(TSoundCanal* canal);
    const std::vector<TSoundCanal*>& Canals() const { return FCanals; }

private:
    std::vector<TSoundCanal*> FCanals;
};

// Every virtual sound made; they go with the manager (their descriptions forget them).
class TVirtualSoundManager {
public:
    TVirtualSoundManager() = default;
    ~TVirtualSoundManager();
    TVirtualSoundManager(const TVirtualSoundManager&) = delete;
    TVirtualSoundManager& operator=(const TVirtualSoundManager&) = delete;
    void AddSound(TVirtualSound* sound);
    void RemoveSound(TVirtualSound* sound);
    const std::vector<TVirtualSound*>& Sounds() const { return FSounds; }

private:
    std::vector<TVirtualSound*> FSounds;
};

// Requests waiting for, or playing at, a distance; a request killed elsewhere leaves by itself.
class TDistantSoundManager {
public:
    explicit TDistantSoundManager(TSoundControler* controler);
    ~TDistantSoundManager();
    TDistantSoundManager(const TDistantSoundManager&) = delete;
    TDistantSoundManager& operator=(const TDistantSoundManager&) = delete;
    void AddRequest(TSoundPlayRequest* request);
    void Update();
    int32_t Count() const;
    bool Holds(TSoundPlayRequest* request) const;

private:
    TSoundControler* FControler;
    TKillableList* FList;
    // One-shots that missed their chance, out of hearing: each ends at the turn its sound would
    // have ended (a request the effects cannot stop would otherwise live for ever).
    TKillableList* FSilent;
    std::unordered_map<const TSoundPlayRequest*, int32_t> FSilentEnd;
    std::vector<TSoundPlayRequest*> FWalk;
};

class TSoundControler : public TSuperXalObject, public IISoundControler, public IIOnTimer {
    XAL_CLASS(TSoundControler, TSuperXalObject)
public:
    // Made by the sound start-up module, once, with the application's window (nil headless).
    static TSoundControler* Create(void* window);
    static TSoundControler* Global();
    void ReleaseResources() override;

    // ---- per frame ----
    void OnTimer() override;
    void Update(int32_t turn);
    void UpdateListener();
    void SetListenerPosition(const TD3DVector& v);
    void SetListenerDirection(const TD3DVector& v);
    void ApplyListener();
    void SetListeningPoint(const TD3DVector& p) { FListeningPoint = p; }
    // Where distant sounds are measured from: the picked ground at the centre of the view, else
    // the listener.
    static TD3DVector ChooseListeningPoint(const TD3DVector& listener);
    const TD3DVector& GetListeningPoint() const { return FListeningPoint; }
    const TD3DVector& GetListenerPosition() const { return FListenerPosition; }

    // ---- what the game calls ----
    void SetCanalsMuted(TNewList* canals, bool muted);
    void MuteInterfaceCanals(bool muted);
    void UnmuteInterfaceCanals() { MuteInterfaceCanals(false); }
    void TogglePause();
    bool IsPaused() const { return FPause != 0; }
    bool CanPlay() const;
    void RegisterVirtualSound(TVirtualSound* sound);
    void UnregisterVirtualSound(TVirtualSound* sound);

    // ---- IISoundControler ----
    bool HasSoundOutput() override;
    TSoundCanal* GetDefaultCanal() override;
    TSoundPlayRequest* Play2D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                              bool nonInterruptible) override;
    TSoundPlayRequest* Play3D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority, bool loop,
                              bool nonInterruptible, TMobile* at) override;
    void AddToDistantSoundManager(TSoundPlayRequest* request) override;
    void StopCanal(TSoundCanal* canal) override;
    void UpdateVolumes() override;
    float ReadDurationEnSecondes(TVirtualSound_MetaData* sound) override;
    int32_t GetMusicVolumeSetting() override;
    void CanalReleased(TSoundCanal* canal) override;
    TVirtualSound* CreateVirtualSound(TVirtualSound_MetaData* sound) override;
    void FreeVirtualSound(TVirtualSound* sound) override;

    // ---- requests ----
    // The request goes to its channel's queue; the channel's step admits it or drops it, and
    // what is admitted starts at the end of the same step.
    void HandToCanal(TSoundPlayRequest* request);
    // Stops the request: its buffer is freed and the request killed.
    void StopRequest(TSoundPlayRequest* request);
    // Frees the request's buffer; the request lives on and may be handed over again.
    void StopPlaying(TSoundPlayRequest* request);
    bool IsRequestPlaying(TSoundPlayRequest* request) const;
    void SetDistanceAttenuation(TSoundPlayRequest* request, int32_t attenuation);
    int32_t GetDistanceAttenuation(TSoundPlayRequest* request) const;
    // What the request's buffer plays at: channel + options + distance + the sound's level.
    int32_t GetLevel(TSoundPlayRequest* request) const;
    // The sound layer's buffer that plays the request (nil while it does not play).
    TDirectSoundBuffer* GetBuffer(TSoundPlayRequest* request) const;

    // The sound layer's device; nil when sound is off.
    TDirectSound* GetDevice() const;
    TXalSound* GetEngine() const;
    TDistantSoundManager* GetDistantSoundManager() const { return FDistant.get(); }
    TSoundCanalManager* GetCanalManager() const { return FCanals.get(); }
    TVirtualSoundManager* GetVirtualSoundManager() const { return FVirtualSounds.get(); }
    TSoundRequestManager* GetSoundRequestManager() const { return FRequests; }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }
    int32_t GetTurn() const { return FTurn; }
    // How many times the listener reached the device (test support).
    int32_t ListenerApplications() const { return FListenerApplied; }
    // Mixes into the capture up to the given game time (seconds); nothing without a capture.
    void PullCapture(double gameSeconds);
    bool IsCapturing() const { return FCapture != nullptr; }

private:
    TSoundPlayRequest* MakeRequest(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority,
                                   bool nonInterruptible, TMobile* at);
    void StepCanals();
    // A request its channel refused: one waiting for its distance is tried again later, any
    // other ends unheard.
    void RequestDropped(TSoundRequest* request);

    TXalDirectSound* FEngine = nullptr;  // owned
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    std::unique_ptr<TVirtualSoundManager> FVirtualSounds;
    std::unique_ptr<TDistantSoundManager> FDistant;
    std::unique_ptr<TSoundCanalManager> FCanals;
    TSoundRequestManager* FRequests = nullptr;  // owned
    std::unique_ptr<platform::TWaveCaptureWriter> FCapture;
    std::string FCapturePath;  // the capture's file, for the messages
    TD3DVector FListenerPosition, FListenerDirection, FListeningPoint;
    bool FListenerPositionChanged = false, FListenerDirectionChanged = false;
    int32_t FTurn = 0;
    bool FUpdating = false;
    uint8_t FPause = 0;
    int32_t FListenerApplied = 0;
};
