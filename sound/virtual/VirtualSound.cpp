/*
 * Plays the sounds of a description through one shared stream and one buffer per play. A play
 * begins as a request without a buffer; StartRequests later gives it one, links the two both ways
 * and starts it, with subclasses deciding how. RemoveFinishedBuffers, called regularly, ends the
 * requests whose buffers have stopped. Those mutual pointers are the state to protect: whatever
 * frees a buffer must clear them first. Killing a request can also change the buffer list, so
 * loops that kill do not rely on the list staying as it was.
 */
#include "sound/virtual/VirtualSound.h"

#include <algorithm>
#include <exception>

#include "effects/sound/SoundEffets.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "qdl/loading/XalFileLoaderSentinelle.h"
#include "sound/controler/SoundControler.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/requests/SoundRequest.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/XalWavInfo.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TVirtualSound)
XAL_IMPLEMENT_CLASS(TContinuousVirtualSound)
XAL_IMPLEMENT_CLASS(TGenericVirtualSound3D)
XAL_IMPLEMENT_CLASS(TVirtualSound3D)
XAL_IMPLEMENT_CLASS(TContinuousVirtualSound3D)
XAL_IMPLEMENT_CLASS(TXalRessourceSon)
XAL_MARK_INTERNAL(TVirtualSound)
XAL_MARK_INTERNAL(TContinuousVirtualSound)
XAL_MARK_INTERNAL(TGenericVirtualSound3D)
XAL_MARK_INTERNAL(TVirtualSound3D)
XAL_MARK_INTERNAL(TContinuousVirtualSound3D)

namespace {
// Gives the upper-case extension without its dot: "boom.Wav" gives "WAV". A dot before the last
// separator belongs to a folder, so "pack.v2/boom" gives an empty string.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return XalUpperAZ(name.substr(dot + 1));
}
bool Alive(const TSoundRequest* r) { return r && !r->IsXalDead() && !r->IsDying(); }
}  // namespace

TVirtualSound* MakeVirtualSound(TVirtualSound_MetaData* metaData) {
    if (!metaData) return nullptr;
    TVirtualSound* s = nullptr;
    // Position and looping are independent, which gives four classes. The cast is there because
    // both branches of the conditional need a common pointer type.
    if (metaData->Is3D())
        s = metaData->IsContinuous() ? static_cast<TVirtualSound*>(XalNew<TContinuousVirtualSound3D>())
                                     : XalNew<TVirtualSound3D>();
    else
        s = metaData->IsContinuous() ? static_cast<TVirtualSound*>(XalNew<TContinuousVirtualSound>())
                                     : XalNew<TVirtualSound>();
    s->Create(metaData);
    return s;
}

void TVirtualSound::Create(TVirtualSound_MetaData* metaData) {
    FMetaData = metaData;
    // Registration precedes the checks on the file, so a sound that turns out mute is still known
    // to the controller. Its stream stays nil, CreateSoundBuffer then returns nil, and
    // StartRequests ends each request made for it.
    if (TSoundControler* c = TSoundControler::Global()) c->RegisterVirtualSound(this);
    if (!metaData || !metaData->WaveFileNames || metaData->WaveFileNames->GetCount() == 0) return;
    const std::string name = metaData->WaveFileNames->GetString(0);
    const std::string ext = Extension(name);
    // A WAVE plays from its generated Ogg copy; an Ogg file named directly plays as it is.
    if (ext != "WAV" && ext != "OGG") {
        SendDebugMessage("Son muet [" + name + "] : ni .wav ni .ogg");
        return;
    }
    auto* stream = XalNew<TXalOggSoundStream>();
    try {
        stream->Create(name, metaData);
    } catch (...) {
        XalFree(stream);
        throw;  // only the user's choice to stop comes through
    }
    FStream = stream;
}

void TVirtualSound::ReleaseResources() {
    // Frees the buffers directly, since ReleaseBuffer would erase from the list being walked. Each
    // request loses its pointers to the buffer and to this sound before they go away, and the
    // stream is freed after the buffers created on it.
    for (TXalSoundBuffer* b : FBuffers) {
        if (auto* r = dynamic_cast<TSoundRequest*>(b->Request)) {
            r->Buffer = nullptr;
            r->VirtualSound = nullptr;
        }
        b->Request = nullptr;
        XalFree(b);
    }
    FBuffers.clear();
    XalFreeAndNil(FStream);
    if (TSoundControler* c = TSoundControler::Global()) c->UnregisterVirtualSound(this);
    inherited::ReleaseResources();
}

bool TVirtualSound::IsContinuous() const { return FMetaData && FMetaData->IsContinuous(); }

TSoundRequest* TVirtualSound::CreateRequest(TSoundCanal* canal, int32_t priority, bool nonInterruptible) {
    return CreateRequest3D(canal, priority, nullptr, nonInterruptible);
}

// Only fills in a request; nothing is heard until StartRequests receives it. Looping comes from
// the description, not from the caller.
TSoundRequest* TVirtualSound::CreateRequest3D(TSoundCanal* canal, int32_t priority, TMobile* at,
                                              bool nonInterruptible) {
    TSoundControler* c = TSoundControler::Global();
    if (!c || !c->CanPlay()) return nullptr;
    auto* r = XalNew<TSoundRequest>();
    r->VirtualSound = this;
    r->Sound = FMetaData;
    r->Canal = canal;
    r->Position = at;
    r->Priority = priority;
    r->Loop = IsContinuous();
    r->NonInterruptible = nonInterruptible;
    return r;
}

TXalSoundBuffer* TVirtualSound::CreateSoundBuffer(TSoundRequest* request) {
    TSoundControler* c = TSoundControler::Global();
    TXalSound* engine = c ? c->GetEngine() : nullptr;
    if (!engine || !FStream || !FMetaData) return nullptr;
    const int32_t level = VolumeToAttenuation(FMetaData->VolumeLevel);
    TXalSoundBuffer* b = engine->CreateBuffer(FStream, Is3D(), request, level);
    if (b) b->ApplyVolume();
    return b;
}

void TVirtualSound::StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime) {
    (void)request;
    buffer->Play(turn, startTime);
}

void TContinuousVirtualSound::StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn,
                                          double startTime) {
    (void)request, (void)turn;
    // A looping sound has no use for the turn, so only the start time is passed on.
    buffer->PlayLooping(startTime);
}

void TGenericVirtualSound3D::Place(TXalSoundBuffer* buffer, TSoundRequest* request) {
    // No cone is ever set: the orientation would change nothing that is heard.
    buffer->SetPosition(request->GetPosition());
}

void TVirtualSound3D::StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn, double startTime) {
    // The position is set before playing, so the sound does not begin at the wrong place.
    Place(buffer, request);
    buffer->Play(turn, startTime);
}

void TContinuousVirtualSound3D::StartBuffer(TXalSoundBuffer* buffer, TSoundRequest* request, int32_t turn,
                                            double startTime) {
    (void)turn;
    Place(buffer, request);
    buffer->PlayLooping(startTime);
}

// Skips requests that are ending and those that already have a buffer, so passing the same request
// twice does not play it twice.
void TVirtualSound::StartRequests(const std::vector<TSoundRequest*>& requests) {
    for (TSoundRequest* r : requests) {
        if (!Alive(r) || r->Buffer) continue;
        TXalSoundBuffer* b = CreateSoundBuffer(r);
        if (!b) {
            // Nothing to hear: the request ends as a finished sound would, so that a request
            // its effect does not stop never lives for ever.
            r->Kill();
            continue;
        }
        b->Stop();
        // The links are complete and the buffer is in the list before it starts, so the other
        // methods can already find it through either side.
        r->Buffer = b;
        r->VirtualSound = this;
        b->Request = r;
        FBuffers.push_back(b);
        StartBuffer(b, r, r->TurnNumber, r->StartTime);
        // A start time of -1 means none was set. The buffer is started with that value, and only
        // then is the request stamped with the current time; a time set earlier is kept.
        if (r->StartTime == -1) r->StartTime = CFFlags() ? CFFlags()->FNonPausableTime : 0;
    }
}

void TVirtualSound::RemoveFinishedBuffers() {
    // Walks backwards and checks the index again because a kill may remove several buffers. If the
    // list shrinks from 3 to 1 while i is 2, index 1 is skipped and index 0 is still visited.
    for (size_t i = FBuffers.size(); i-- > 0;) {
        if (i >= FBuffers.size()) continue;
        TXalSoundBuffer* b = FBuffers[i];
        if (b->Paused || b->IsPlaying()) continue;
        auto* r = dynamic_cast<TSoundRequest*>(b->Request);
        // The kill stops and frees the buffer and gives its slot back.
        if (Alive(r)) r->Kill();
        // After the kill, b may already be freed, so it is only compared as a pointer here. It is
        // released by this call only if still listed, as when its request was nil or already
        // ending.
        if (std::find(FBuffers.begin(), FBuffers.end(), b) != FBuffers.end()) ReleaseBuffer(b);
    }
}

// The buffer leaves the list before it is freed, so no later loop meets a dead pointer. The
// request is detached only if it still refers to this buffer, which leaves a newer link intact.
void TVirtualSound::ReleaseBuffer(TXalSoundBuffer* buffer) {
    if (!buffer) return;
    std::erase(FBuffers, buffer);
    if (auto* r = dynamic_cast<TSoundRequest*>(buffer->Request); r && r->Buffer == buffer) r->Buffer = nullptr;
    buffer->Stop();
    buffer->Request = nullptr;
    XalFree(buffer);
}

// Stops the buffers but keeps them and their requests; clearing them away is left to
// RemoveFinishedBuffers.
void TVirtualSound::StopAll() {
    for (TXalSoundBuffer* b : FBuffers) b->Stop();
}

void TVirtualSound::StopCanal(TSoundCanal* canal) {
    // Requests are collected first and killed after the loop, because a kill can release buffers
    // and would invalidate the iteration over the list. Alive is tested again before each kill,
    // since an earlier one may have ended the next request.
    std::vector<TSoundRequest*> ended;
    for (TXalSoundBuffer* b : FBuffers) {
        if (!b->Request || b->Request->Canal != canal) continue;
        b->Stop();
        if (auto* r = dynamic_cast<TSoundRequest*>(b->Request); Alive(r)) ended.push_back(r);
    }
    // Their effects see them end now rather than at the next frame.
    for (TSoundRequest* r : ended)
        if (Alive(r)) r->Kill();
}

void TVirtualSound::UpdateVolumes() {
    for (TXalSoundBuffer* b : FBuffers) b->ApplyVolume();
}

void TVirtualSound::TogglePause() {
    for (TXalSoundBuffer* b : FBuffers) b->TogglePause();
}

// The two counts are independent: with four buffers, three playing and two in hardware, they are 3
// and 2, and a buffer may count in both. The two getters below recount on each call, so they walk
// the whole list every time.
void TVirtualSound::CountBuffers() {
    FPlayingCount = FHardwareCount = 0;
    for (TXalSoundBuffer* b : FBuffers) {
        FPlayingCount += b->IsPlaying() ? 1 : 0;
        FHardwareCount += b->IsInHardware() ? 1 : 0;
    }
    FCountTurn = CFFlags() ? CFFlags()->FTurnNumber : 0;
}

int32_t TVirtualSound::NbSoundBufferOccupe() {
    CountBuffers();
    return FPlayingCount;
}

int32_t TVirtualSound::NbSoundBufferHard() {
    CountBuffers();
    return FHardwareCount;
}

float TVirtualSound::Duree() const { return FMetaData ? FMetaData->GetDurationEnSecondes() : 0; }

// ---- the sound resource ----
void TXalRessourceSon::PreLoadWavInfo() {
    TXalFileLoaderWavInfo* loader = TXalFileLoaderWavInfo::Global();
    if (!loader || Extension(GetPath()) != "WAV") return;
    try {
        // The returned description is freed at once: the call is made for its side effect, the
        // generated files, which the first play then finds ready.
        XalFree(loader->WithJob(GetPath(), [&](TNewXalFileLoader* job) { return loader->LoadWavInfo(job); }));
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        // The sound stays silent when played; the preparation goes on.
        SendDebugMessage("Son non prepare [" + GetPath() + "] : " + e.what());
    }
}
