/*
 * Runs the game's sound from frame to frame. OnTimer first takes the listener from the camera;
 * Update then sends it to the device, lets the distant-sound manager start, fade or stop
 * positional requests, steps the channels and finally feeds the capture. A request reaches its
 * channel through HandToCanal, either directly or once it is near enough, and one that the channel
 * refuses comes back through RequestDropped. The engine, options, configuration and caches are
 * found through the shared sound context, and ReleaseResources takes them down in an order that
 * the requests and sounds depend on. Much of the work is skipped while the sound flag is off,
 * which is also the state after the device fails to open.
 */
#include "sound/controler/SoundControler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/TaskLayer.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/TourInfo.h"
#include "effects/EffectsContext.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "foundation/text/TextCase.h"
#include "platform/Clock.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundCapture.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/device/DirectSound.h"
#include "sound/device/WaveReader.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/requests/SoundRequest.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/virtual/VirtualSound.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TSoundControler)
XAL_MARK_INTERNAL(TSoundControler)

namespace {
// Missing flags count as sound off, so callers need no test of their own.
bool SoundIsOn() { return CFFlags() && CFFlags()->IsSoundOn(); }
void SwitchSoundOff() {
    if (CFFlags()) CFFlags()->FSoundOn = false;
}
TSoundEngineConfiguration* SoundConfiguration() { return SoundContext().Configuration; }
}  // namespace

// ---- small registries ----
void TSoundCanalManager::AddCanal(TSoundCanal* c) {
    // Null and repeated channels are ignored, so a channel is stepped once per frame however often
    // it is added.
    if (c && std::find(FCanals.begin(), FCanals.end(), c) == FCanals.end()) FCanals.push_back(c);
}
void TSoundCanalManager::RemoveCanal(TSoundCanal* c) { std::erase(FCanals, c); }
void TVirtualSoundManager::AddSound(TVirtualSound* s) {
    if (s && std::find(FSounds.begin(), FSounds.end(), s) == FSounds.end()) FSounds.push_back(s);
}
void TVirtualSoundManager::RemoveSound(TVirtualSound* s) { std::erase(FSounds, s); }
TVirtualSoundManager::~TVirtualSoundManager() {
    // Each sound's release takes it out of the list: free from a copy.
    const std::vector<TVirtualSound*> sounds = std::move(FSounds);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the
    // releases below search it.
    FSounds.clear();
    for (TVirtualSound* s : sounds) {
        // The description drops its pointer before the sound is freed; otherwise it would go on
        // handing out a dead sound.
        if (TVirtualSound_MetaData* m = s->GetMetaData()) m->ForgetVirtualSound();
        XalFree(s);
    }
}

// ---- distant sounds ----
TDistantSoundManager::TDistantSoundManager(TSoundControler* controler)
    : FControler(controler), FList(XalNew<TKillableList>()), FSilent(XalNew<TKillableList>()) {}
TDistantSoundManager::~TDistantSoundManager() {
    XalFree(FSilent);
    XalFree(FList);
}

int32_t TDistantSoundManager::Count() const { return FList->Count(); }
bool TDistantSoundManager::Holds(TSoundPlayRequest* r) const { return FList->Contains(r); }

void TDistantSoundManager::AddRequest(TSoundPlayRequest* r) {
    if (!r || r->IsXalDead() || r->IsDying()) return;  // refused while paused: nothing to place
    const bool continuous = r->Loop;
    // Without a sound the duration counts as 0, so such a one-shot goes straight to its channel.
    const float duration = r->Sound ? r->Sound->GetDurationEnSecondes() : 0;
    // A 2D sound, or a short one-shot, is not worth placing.
    if (!r->Position || (duration <= 0.1f && !continuous)) {
        // It never enters FList, so if the channel refuses it, RequestDropped kills it instead of
        // keeping it for another try.
        FControler->HandToCanal(r);
        return;
    }
    FList->AddLast(r);
}

// Compares each request's distance with two limits: the radius and 1.5 times the radius. With the
// default 50000, sounds fade between 50000 and 75000 and are stopped or not started beyond that.
// Looping requests stay in FList for later frames, while one-shots leave it on their first visit.
void TDistantSoundManager::Update() {
    const TSoundEngineConfiguration* config = SoundConfiguration();
    const float radius = float(config ? config->RayonListeningZone : 50000);
    const float far = 1.5f * radius;
    // Killed requests leave the list by themselves; a copy (kept from frame to frame, no
    // allocation once grown) keeps the walk simple.
    std::vector<TSoundPlayRequest*>& requests = FWalk;
    requests.clear();
    for (FList->First(); !FList->IsDone(); FList->Next())
        if (auto* r = static_cast<TSoundPlayRequest*>(FList->GetCurrent())) requests.push_back(r);
    for (TSoundPlayRequest* r : requests) {
        // Handling one request may end another, so membership is tested first: it compares only
        // the pointer, and r is not dereferenced once it has left the list.
        if (!FList->Contains(r) || r->IsXalDead() || r->IsDying()) continue;
        TD3DVector at;
        if (r->Position && !r->Position->IsXalDead()) r->Position->GetPosition(at);
        // Distance is measured in the ground plane only, so a height difference does not count.
        const float d = VecDistanceXYFast(FControler->GetListeningPoint(), at);
        // The volume falls in a straight line from 1 at the radius to 0 at the far limit. With
        // radius 50000 and d 62500 it is 1 - 12500 / 25000 = 0.5, which is then turned into an
        // attenuation. A radius of 0 would divide by zero, hence the test.
        const int32_t fade = radius > 0 ? VolumeToAttenuation(1 - (d - radius) / (0.5f * radius)) : 0;
        if (FControler->IsRequestPlaying(r)) {
            if (d > far) {
                // Out of reach: silent until it comes back, then from its beginning.
                FControler->StopPlaying(r);
            } else if (d > radius) {
                FControler->SetDistanceAttenuation(r, fade);
            }
            continue;
        }
        if (d <= far) {
            // The attenuation is stored on the request before the handover, as there is no buffer
            // yet to apply it to.
            if (d > radius) FControler->SetDistanceAttenuation(r, fade);
            FControler->HandToCanal(r);
        }
        // A one-shot sound gets this one chance; a continuous one waits to come within reach.
        if (!r->Loop && FList->Contains(r)) {
            // Once out of FList, a one-shot that did start is no longer followed: its distance
            // attenuation stays as set here.
            FList->Remove(r);
            if (!FControler->IsRequestPlaying(r)) {
                // Unheard, it still lasts as long as its sound.
                const float seconds = r->Sound ? r->Sound->GetDurationEnSecondes() : 0;
                // The turn rate converts seconds into turns, with 20 per second assumed when the
                // task controller gives none.
                const TTaskControler* tasks = TaskControler();
                const int32_t perSecond = tasks && tasks->GetTurnsPerSecond() > 0 ? tasks->GetTurnsPerSecond() : 20;
                FSilent->AddLast(r);
                // Rounded up so that the request does not end before its sound would: 0.26 s at 20
                // turns per second is 5.2, hence 6 turns, and from turn 100 it ends at turn 106. A
                // negative duration counts as 0.
                FSilentEnd[r] = FControler->GetTurn() + int32_t(std::ceil(std::max(seconds, 0.0f) * float(perSecond)));
            }
        }
    }
    // The silent one-shots whose time is over end; killed ones left the list by themselves.
    if (FSilentEnd.empty()) return;
    requests.clear();
    for (FSilent->First(); !FSilent->IsDone(); FSilent->Next())
        if (auto* r = static_cast<TSoundPlayRequest*>(FSilent->GetCurrent())) requests.push_back(r);
    // The map is rebuilt from the requests that are still waiting. Entries of requests killed
    // elsewhere vanish this way; a leftover key could otherwise match a later request made at the
    // same address.
    std::unordered_map<const TSoundPlayRequest*, int32_t> kept;
    for (TSoundPlayRequest* r : requests) {
        if (r->IsXalDead() || r->IsDying()) continue;
        const auto it = FSilentEnd.find(r);
        if (it != FSilentEnd.end() && FControler->GetTurn() < it->second) {
            kept.emplace(r, it->second);
            continue;
        }
        // Reached when the end turn has come or no end turn is recorded. The request is taken out
        // of the list before it is killed.
        FSilent->Remove(r);
        r->Kill();
    }
    FSilentEnd = std::move(kept);
}

// ---- controller ----
TSoundControler* TSoundControler::Global() { return SoundContext().Controler; }

// Builds the controller in dependency order: options before the device, since they choose its
// format, and the capture path before the writer. A failed opening is reported and turns sound
// off, yet a controller is still returned, with its managers in place, so that callers can go on
// asking it.
TSoundControler* TSoundControler::Create(void* window) {
    auto* s = XalNew<TSoundControler>();
    TSoundContext& c = SoundContext();
    c.Controler = s;
    s->FPause = 0;
    if (!OptionSonConfig()) LoadOrCreateSoundConfig();
    s->FCanals = std::make_unique<TSoundCanalManager>();
    if (!c.Configuration) c.Configuration = LoadSoundEngineConfiguration(kSoundEngineConfigurationFile);
    // With sound off there is no engine, no capture and no timer; GetDevice then returns null.
    if (SoundIsOn()) {
        auto* device = XalNew<TDirectSound>();
        const bool capture = !c.CapturePath.empty();
        try {
            device->Open(window, nullptr, 0);
            // Primary format and 3D scale of the engine device.
            const bool reduced = OptionSonConfig() && OptionSonConfig()->Lod != 0;
            // A nonzero Lod chooses mono at 22050 Hz instead of stereo at 44100 Hz, both with
            // 16-bit samples.
            device->SetPrimaryFormat(reduced ? platform::TPcmFormat{1, 22050, 16} : platform::TPcmFormat{2, 44100, 16});
            device->SetDistanceFactor(0.01f);
            device->SetRolloffFactor(8.0f);
            s->FEngine = XalNew<TXalDirectSound>();
            // The engine takes over the device only after it has been opened and configured, so a
            // failure before this point leaves the device for the handlers below to free.
            s->FEngine->Adopt(device);
            if (capture) {
                auto writer = std::make_unique<platform::TWaveCaptureWriter>();
                std::string error;
                // The writer needs the rate at which the mixer really delivers frames. A file that
                // cannot be opened is only reported; sound then plays without a capture.
                if (writer->Open(c.CapturePath, device->Mixer() ? device->Mixer()->OutputRate() : 44100, error)) {
                    writer->SetLimitBytes(c.CaptureLimitBytes);
                    s->FCapture = std::move(writer);
                    s->FCapturePath = c.CapturePath;
                }
                else
                    SendDebugMessage("Capture du son impossible : " + error);
            }
        } catch (const EDirectSoundError& e) {
            XalFree(device);
            SendDebugMessage(std::string("Son coupe : ") + e.what());
            SwitchSoundOff();
        } catch (...) {
            XalFree(device);
            throw;
        }
        // Without a layer FTimer stays null, and OnTimer is not driven from here.
        if (IITaskLayer* layer = NonPausableTaskLayer()) s->FTimer = TMicroTimer_IIOnTimer::Create(s, layer);
    }
    s->FVirtualSounds = std::make_unique<TVirtualSoundManager>();
    s->FDistant = std::make_unique<TDistantSoundManager>(s);
    s->FRequests = XalNew<TSoundRequestManager>();
    // The handler holds a bare pointer to the controller. That works because ReleaseResources
    // frees FRequests, and the handler with it, while the controller still exists.
    s->FRequests->SetDropHandler([s](TSoundRequest* r) { s->RequestDropped(r); });
    return s;
}

// The order matters: the timer stops first so that no frame runs on half-released state, then the
// sounds go while the request manager still exists to forget them, and the engine goes after
// everything that plays through it.
void TSoundControler::ReleaseResources() {
    if (FTimer) {
        // The timer is killed rather than freed, and the tests keep it from being killed a second
        // time.
        if (!FTimer->IsXalDead() && !FTimer->IsDying()) FTimer->Kill();
        FTimer = nullptr;
    }
    if (TOptionSon_Config* o = OptionSonConfig()) {
        // The settings are written out before their object is freed; the context's pointer is then
        // cleared so that OptionSonConfig users do not find a dead object.
        SaveSoundConfig(o);
        XalFree(o);
        SoundContext().Options = nullptr;
    }
    // The channels outlive the engine: their queues go now.
    if (FCanals)
        for (TSoundCanal* c : FCanals->Canals()) c->SetPlayRequestManager(nullptr);
    FCanals.reset();
    // The sounds free their buffers; the requests still alive forget them.
    FVirtualSounds.reset();
    FDistant.reset();
    XalFreeAndNil(FRequests);
    // FCapture is already null here if PullCapture closed it at its size limit, so the file is not
    // closed twice.
    if (FCapture && !FCapture->Close()) SendDebugMessage("Capture du son incomplete : " + FCapturePath);
    FCapture.reset();
    XalFreeAndNil(FEngine);
    TSoundContext& c = SoundContext();
    // The configuration was loaded for the controller and goes with it.
    XalFreeAndNil(c.Configuration);
    // The block cache and the WAVE-information loader were made for the controller's sounds.
    XalFreeAndNil(c.StreamManagor);
    XalFreeAndNil(c.WavInfoLoader);
    XalFreeAndNil(c.NotifyHandler);
    ReleaseSoundCounters();
    // Cleared only if it still names this object, so releasing an older controller does not hide a
    // newer one.
    if (c.Controler == this) c.Controler = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TSoundControler::OnTimer() {
    // The listener is read from the camera first so that the Update that follows applies this
    // frame's position, not the last one's.
    UpdateListener();
    Update(CFFlags() ? CFFlags()->FTurnNumber : 0);
}

void TSoundControler::Update(int32_t turn) {
    FUpdating = true;
    // The block cache's statistics count turn by turn.
    if (turn != FTurn)
        if (TSoundStreamManagor* cache = TSoundStreamManagor::Global()) cache->NewTurn();
    // The new turn must be stored before the steps below, which read it for the silent one-shots'
    // end turns and for the channels.
    FTurn = turn;
    ApplyListener();
    FUpdating = false;
    if (!SoundIsOn()) return;
    // Distant sounds go before the channels, so a request that has just come within reach can be
    // admitted in this same step. The capture comes last and so mixes what the step has started.
    if (FDistant) FDistant->Update();
    StepCanals();
    if (FCapture && CFFlags()) PullCapture(CFFlags()->FGameTime);
}

// Brings the capture up to the frame that matches the game time. At 44100 Hz, 2 s means 88200
// frames; with 87000 already written, the missing 1200 are mixed as 1024 and then 176. If game
// time has not advanced, nothing is mixed. The negated comparison also turns away a NaN.
void TSoundControler::PullCapture(double gameSeconds) {
    platform::TAudioMixer* mixer = GetDevice() ? GetDevice()->Mixer() : nullptr;
    if (!FCapture || !mixer || !(gameSeconds > 0)) return;
    const uint64_t target = uint64_t(gameSeconds * double(mixer->OutputRate()));
    constexpr size_t kChunk = 1024;
    // Each frame holds two 16-bit samples, left and right, hence twice the chunk size.
    std::vector<int16_t> frames(kChunk * 2);
    while (FCapture->FramesWritten() < target && !FCapture->LimitReached()) {
        const size_t n = size_t(std::min<uint64_t>(kChunk, target - FCapture->FramesWritten()));
        mixer->Mix(frames.data(), n);
        FCapture->Write(frames.data(), n);
        // The streamed buffers refill as the mix moves on, as the poller would in real time.
        if (TDSNotifyEventHandler* h = SoundContext().NotifyHandler)
            if (h->GetTimer()) h->GetTimer()->Poll(platform::MonotonicSeconds());
    }
    if (!FCapture->LimitReached()) {
        FCapture->Flush();
        return;
    }
    // A whole WAVE up to the limit, and no more disk for it.
    const std::string message = "Sound capture : " + FCapturePath + " stopped at its size limit, " +
                                std::to_string(FCapture->FramesWritten() * 4 + 44) + " bytes (-SoundCaptureMB)";
    // The message above was put together first because it needs the writer's frame count: 4 bytes
    // per frame plus the 44-byte WAVE header, so 1000 frames give 4044 bytes.
    if (!FCapture->Close()) SendDebugMessage("Capture du son incomplete : " + FCapturePath);
    // Without a writer IsCapturing turns false and later updates skip the capture.
    FCapture.reset();
    SendDebugMessage(message);
    std::fprintf(stderr, "%s\n", message.c_str());
}

void TSoundControler::StepCanals() {
    if (!FCanals || !FRequests) return;
    // A channel released during the step leaves the registry: walk a copy.
    const std::vector<TSoundCanal*> canals = FCanals->Canals();
    for (TSoundCanal* c : canals)
        if (auto* m = dynamic_cast<TPlayRequestManager*>(c->GetPlayRequestManager())) m->Update(FTurn);
    // Runs after all the channels have chosen, because this is where the admitted requests are
    // started.
    FRequests->Update();
}

// Channels can outlive the registry, which ReleaseResources drops early, hence the test.
void TSoundControler::CanalReleased(TSoundCanal* canal) {
    if (FCanals) FCanals->RemoveCanal(canal);
}

void TSoundControler::UpdateListener() {
    // The camera's moved flag and the one after it are read and cleared once per frame here.
    if (TTourInfo* t = TTourInfo::Global()) {
        // Cleared before the sound test, so the flags are reset even when sound is off.
        t->CameraMoved = false;
        t->NextFlag = false;
    }
    if (!SoundIsOn()) return;
    TGameWorld* world = CurrentGameWorld();
    TSuperCameraNavigator* camera = RenderScene().MainNavigator ? RenderScene().MainNavigator : RenderScene().CurrentCamera;
    if (!world || !camera) {
        // Without a world or a camera the listener goes to the origin and faces along x, so
        // nothing is measured from an old position.
        SetListenerPosition({0, 0, 0});
        SetListenerDirection({1, 0, 0});
        FListeningPoint = {0, 0, 0};
        return;
    }
    const TD3DVector eye = camera->GetPosition();
    TD3DVector ground = eye;
    // Only the copy is clamped, to get a valid place for the altitude lookup. The listener keeps
    // the camera's own x and y but sits at ground height, so the camera's height does not move it
    // away from the sounds.
    world->ClampToWorld(ground);
    const TD3DVector listener{eye.x, eye.y, world->GetAltitudeXY(ground.x, ground.y)};
    SetListenerPosition(listener);
    SetListenerDirection(camera->GetDirection());
    FListeningPoint = ChooseListeningPoint(listener);
}

TD3DVector TSoundControler::ChooseListeningPoint(const TD3DVector& listener) {
    TD3DVector ground;
    const auto& pick = SoundImports().GroundAtScreenCenter;
    // An empty slot tests false and is not called; a pick that returns false also falls back to
    // the listener.
    return pick && pick(ground) ? ground : listener;
}

void TSoundControler::SetListenerPosition(const TD3DVector& v) {
    // Compared with the last accepted position, not the last one offered, so slow drift adds up
    // until it passes the threshold instead of being lost.
    if (VecDistanceFast(v, FListenerPosition) <= 0.001f) return;
    FListenerPosition = v;
    FListenerPositionChanged = true;
}

void TSoundControler::SetListenerDirection(const TD3DVector& v) {
    if (VecDistanceFast(v, FListenerDirection) <= 0.001f) return;
    FListenerDirection = v;
    FListenerDirectionChanged = true;
}

void TSoundControler::ApplyListener() {
    // With sound off the changed flags stay set, so the pending listener is applied by the first
    // call after sound is back on.
    if (!(FListenerPositionChanged || FListenerDirectionChanged) || !SoundIsOn()) return;
    TD3DVector side, up;
    // Two cross products give an up vector at right angles to the view: looking along {1, 0, 0}
    // gives {0, 0, 1}. A direction parallel to z makes the first product zero, and the second with
    // it.
    VecCross(FListenerDirection, {0, 0, 1}, side);
    VecCross(side, FListenerDirection, up);
    // Looking straight up or down leaves no up vector: the world's y axis stands in.
    if (std::fabs(up.x) + std::fabs(up.y) + std::fabs(up.z) < 1e-6f) up = {0, 1, 0};
    if (FEngine && GetDevice()) {
        const TSoundEngineConfiguration* config = SoundConfiguration();
        auto toSound = [config](const TD3DVector& v) {
            return config ? config->ToDirectSoundPosition(v) : TSoundEngineConfiguration::ToDirectSoundVector(v);
        };
        const TD3DVector p = toSound(FListenerPosition);
        const TD3DVector f = toSound(FListenerDirection);
        const TD3DVector t = toSound(up);
        GetDevice()->SetListenerPosition(p.x, p.y, p.z);
        GetDevice()->SetListenerOrientation({f.x, f.y, f.z}, {t.x, t.y, t.z});
    }
    ++FListenerApplied;
    FListenerPositionChanged = FListenerDirectionChanged = false;
}

// A null list is accepted and items that are not channels are skipped. The volumes are re-applied
// afterwards because changing a channel's flag does not by itself reach the buffers already
// playing.
void TSoundControler::SetCanalsMuted(TNewList* canals, bool muted) {
    if (SoundIsOn())
        for (int32_t i = 0; canals && i < canals->GetCount(); ++i)
            if (auto* c = dynamic_cast<TSoundCanal*>(canals->GetItem(i))) c->SetMuted(muted);
    UpdateVolumes();
}

void TSoundControler::MuteInterfaceCanals(bool muted) {
    if (TSoundEngineConfiguration* c = SoundConfiguration()) SetCanalsMuted(c->CanalListToMuteOnInterfaceOpen, muted);
}

void TSoundControler::TogglePause() {
    if (!SoundIsOn()) return;
    // The flag flips and each sound flips its own state, so a second call is what resumes. While
    // the flag is set, CanPlay makes MakeRequest refuse new sounds.
    FPause = FPause ? 0 : 1;
    if (FVirtualSounds)
        for (TVirtualSound* v : FVirtualSounds->Sounds()) v->TogglePause();
}

bool TSoundControler::CanPlay() const { return SoundIsOn() && !FPause; }

void TSoundControler::RegisterVirtualSound(TVirtualSound* sound) {
    if (FVirtualSounds) FVirtualSounds->AddSound(sound);
}

void TSoundControler::UnregisterVirtualSound(TVirtualSound* sound) {
    // During ReleaseResources reset() has already cleared FVirtualSounds when its destructor frees
    // the sounds, so a sound unregistering then skips this line. FRequests is freed later and can
    // still forget the sound.
    if (FVirtualSounds) FVirtualSounds->RemoveSound(sound);
    if (FRequests) FRequests->ForgetSound(sound);
}

TVirtualSound* TSoundControler::CreateVirtualSound(TVirtualSound_MetaData* sound) { return MakeVirtualSound(sound); }

void TSoundControler::FreeVirtualSound(TVirtualSound* sound) { XalFree(sound); }

TDirectSound* TSoundControler::GetDevice() const { return FEngine ? FEngine->GetDirectSound() : nullptr; }
TXalSound* TSoundControler::GetEngine() const { return FEngine; }

bool TSoundControler::HasSoundOutput() { return SoundIsOn() && GetDevice(); }

TSoundCanal* TSoundControler::GetDefaultCanal() {
    TSoundEngineConfiguration* c = SoundConfiguration();
    return c ? c->CanalParDefaut : nullptr;
}

TSoundPlayRequest* TSoundControler::MakeRequest(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority,
                                                bool nonInterruptible, TMobile* at) {
    // Null is an ordinary answer here: sound off, paused, no description or no virtual sound.
    // Callers must test for it.
    if (!CanPlay() || !sound) return nullptr;
    TVirtualSound* v = sound->GetVirtualSound();
    if (!v) return nullptr;
    // The channel may still be null when there is no default; HandToCanal accepts such a request.
    TSoundCanal* c = canal ? canal : GetDefaultCanal();
    return at ? v->CreateRequest3D(c, priority, at, nonInterruptible) : v->CreateRequest(c, priority, nonInterruptible);
}

// Looping follows the description: a continuous sound loops however it is asked for.
TSoundPlayRequest* TSoundControler::Play2D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority,
                                           bool loop, bool nonInterruptible) {
    (void)loop;
    return MakeRequest(sound, canal, priority, nonInterruptible, nullptr);
}

TSoundPlayRequest* TSoundControler::Play3D(TVirtualSound_MetaData* sound, TSoundCanal* canal, int32_t priority,
                                           bool loop, bool nonInterruptible, TMobile* at) {
    (void)loop;
    // With a null mobile this makes a plain 2D request.
    return MakeRequest(sound, canal, priority, nonInterruptible, at);
}

void TSoundControler::AddToDistantSoundManager(TSoundPlayRequest* request) {
    if (FDistant) FDistant->AddRequest(request);
}

void TSoundControler::HandToCanal(TSoundPlayRequest* request) {
    auto* r = dynamic_cast<TSoundRequest*>(request);
    // A request that already has a buffer or is queued is left alone, so handing it over again
    // does not start it twice.
    if (!r || r->IsXalDead() || r->IsDying() || r->Buffer || r->Queued || !SoundIsOn() || !FRequests) return;
    TSoundCanal* canal = r->Canal;
    if (!canal) {
        // No channel to count it: it starts at the end of the next step.
        r->Queued = true;
        FRequests->CountRequest(r);
        FRequests->QueueRequest(r);
        return;
    }
    if (!canal->GetPlayRequestManager()) {
        // A channel gets its queue at its first request, and is registered at the same time
        // because StepCanals visits only registered channels.
        canal->SetPlayRequestManager(TPlayRequestManager::Make(canal, FRequests));
        FCanals->AddCanal(canal);
    }
    static_cast<TPlayRequestManager*>(canal->GetPlayRequestManager())->Add(r);
}

void TSoundControler::RequestDropped(TSoundRequest* request) {
    // A request still in FList is spared, since the distant-sound manager will hand it over again
    // on a later update. Nobody would retry any other request, so it is killed.
    if (!FDistant || !FDistant->Holds(request)) request->Kill();
}

void TSoundControler::StopRequest(TSoundPlayRequest* request) {
    if (request && !request->IsDying() && !request->IsXalDead()) request->Kill();
}

void TSoundControler::StopPlaying(TSoundPlayRequest* request) {
    if (auto* r = dynamic_cast<TSoundRequest*>(request)) r->Stop();
}

bool TSoundControler::IsRequestPlaying(TSoundPlayRequest* request) const {
    // Admitted this frame counts as playing: it starts at the end of the step.
    auto* r = dynamic_cast<TSoundRequest*>(request);
    return r && (r->Buffer || r->Queued);
}

void TSoundControler::SetDistanceAttenuation(TSoundPlayRequest* request, int32_t attenuation) {
    auto* r = dynamic_cast<TSoundRequest*>(request);
    if (!r) return;
    // The value is kept on the request even while nothing plays; an existing buffer is told at
    // once so that the fade is heard.
    r->SetDistanceAttenuation(attenuation);
    if (r->Buffer && SoundIsOn()) r->Buffer->ApplyVolume();
}

int32_t TSoundControler::GetDistanceAttenuation(TSoundPlayRequest* request) const {
    auto* r = dynamic_cast<TSoundRequest*>(request);
    return r ? r->DistanceAttenuation : 0;
}

TDirectSoundBuffer* TSoundControler::GetBuffer(TSoundPlayRequest* request) const {
    auto* r = dynamic_cast<TSoundRequest*>(request);
    auto* b = r ? dynamic_cast<TXalDirectSoundBuffer*>(r->Buffer) : nullptr;
    return b ? b->GetWrapper() : nullptr;
}

int32_t TSoundControler::GetLevel(TSoundPlayRequest* request) const {
    auto* r = dynamic_cast<TSoundRequest*>(request);
    // Without a buffer the answer is -10000, the silent end of DirectSound's volume scale, so that
    // it does not read as full volume.
    return r && r->Buffer ? r->Buffer->GetLevel() : -10000;
}

void TSoundControler::StopCanal(TSoundCanal* canal) {
    if (!SoundIsOn()) return;
    // Paused sounds are resumed first, so that the others play on.
    if (FPause) TogglePause();
    if (!FVirtualSounds) return;
    // Ending a request frees its buffer, never a sound: the list stays as it is.
    for (TVirtualSound* v : FVirtualSounds->Sounds()) v->StopCanal(canal);
}

void TSoundControler::UpdateVolumes() {
    if (!FVirtualSounds || !SoundIsOn()) return;
    for (TVirtualSound* v : FVirtualSounds->Sounds()) v->UpdateVolumes();
}

namespace {
bool IsOggName(const std::string& name) {
    // The size test keeps the subtraction from wrapping on short names; the case of the extension
    // does not matter.
    return name.size() >= 4 && XalUpperAZ(name.substr(name.size() - 4)) == ".OGG";
}
float StreamSeconds(const TXalSoundStream& stream) {
    const uint32_t rate = stream.Format.AvgBytesPerSec;
    // Bytes divided by bytes per second: 352800 at 176400 gives 2 s. An unknown rate of 0 gives 0
    // instead of a division by zero.
    return rate ? float(double(stream.DataLength) / rate) : 0;
}
}  // namespace

// Tries the cheapest source first: the stream of a sound already made, then the file itself. Only
// the first file name is measured, whatever the others last. Missing names, a missing directory
// manager or a read error that is a standard exception give 0, which AddRequest treats as a short
// sound.
float TSoundControler::ReadDurationEnSecondes(TVirtualSound_MetaData* sound) {
    if (!sound || !sound->WaveFileNames || sound->WaveFileNames->GetCount() == 0) return 0;
    // A sound already made knows its stream.
    if (TVirtualSound* v = sound->PeekVirtualSound())
        if (const TXalSoundStream* stream = v->GetStream()) return StreamSeconds(*stream);
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) return 0;
    TXalMemoryStream* s = nullptr;
    try {
        const std::string name = sound->WaveFileNames->GetString(0);
        if (IsOggName(name)) {
            auto* stream = XalNew<TXalOggSoundStream>();
            stream->OpenDirect(dm->OpenFile(name), name);
            const float seconds = StreamSeconds(*stream);
            XalFree(stream);
            return seconds;
        }
        // The WAVE's own header: no copy needs to be made to know how long it lasts.
        s = dm->OpenFile(name);
        const TWaveHeader h = ReadWaveStreamHeader(*s);
        XalFree(s);
        // From the samples' own rate: the header's byte rate is only a hint, sometimes wrong.
        return float(double(h.DataSize) / double(WaveBytesPerSecond(h.Format)));
    } catch (const std::exception& e) {
        XalFree(s);
        SendDebugMessage(std::string("Duree du son illisible : ") + e.what());
        return 0;
    }
}

int32_t TSoundControler::GetMusicVolumeSetting() {
    const TOptionSon_Config* o = OptionSonConfig();
    // Without options the answer is 0, meaning no attenuation.
    return o ? o->GetMusicAttenuation() : 0;
}
