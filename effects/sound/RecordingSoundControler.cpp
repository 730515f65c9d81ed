/*
 * Records sound calls instead of producing sound. Both play entry points go through Play, which
 * logs the call and, when Output is set, creates a request kept in its own one-object holder.
 * Playing collects the requests still found in those holders, and stopping a canal or finishing
 * everything works from that result.
 */
#include "effects/sound/RecordingSoundControler.h"

#include "foundation/containers/FormationListBase.h"

TRecordingSoundControler::TRecordingSoundControler() = default;

TRecordingSoundControler::~TRecordingSoundControler() {
    // Must precede freeing the holders, because Playing reaches the requests through them.
    FinishAll();
    for (TKillableList_OneKillableXalObject* l : FRequests) XalFree(l);
}

TSoundPlayRequest* TRecordingSoundControler::Play(const TPlayed& p) {
    // Logged before the Output test, so a call that returns null still appears in Played.
    Played.push_back(p);
    if (!Output) return nullptr;
    auto* r = XalNew<TSoundPlayRequest>();
    r->Sound = p.Sound;
    r->Canal = p.Canal;
    r->Position = p.At;
    r->Priority = p.Priority;
    r->Loop = p.Loop;
    r->NonInterruptible = p.NonInterruptible;
    auto* holder = XalNew<TKillableList_OneKillableXalObject>();
    holder->SetObject(r);
    FRequests.push_back(holder);
    return r;
}

TSoundPlayRequest* TRecordingSoundControler::Play2D(TVirtualSound_MetaData* sound, TSoundCanal* canal,
                                                    int32_t priority, bool loop, bool nonInterruptible) {
    return Play({sound, canal, priority, loop, nonInterruptible, false, nullptr});
}

TSoundPlayRequest* TRecordingSoundControler::Play3D(TVirtualSound_MetaData* sound, TSoundCanal* canal,
                                                    int32_t priority, bool loop, bool nonInterruptible, TMobile* at) {
    return Play({sound, canal, priority, loop, nonInterruptible, true, at});
}

void TRecordingSoundControler::AddToDistantSoundManager(TSoundPlayRequest* request) {
    // Only counts; a null request leaves the total unchanged.
    if (request) ++DistantRequests;
}

void TRecordingSoundControler::StopCanal(TSoundCanal* canal) {
    StoppedCanals.push_back(canal);
    // Playing returns a separate vector, so a holder emptied by Kill does not disturb this loop.
    for (TSoundPlayRequest* r : Playing())
        if (r->Canal == canal) Finish(r);
}

float TRecordingSoundControler::ReadDurationEnSecondes(TVirtualSound_MetaData* sound) {
    (void)sound;
    return Duration;
}

std::vector<TSoundPlayRequest*> TRecordingSoundControler::Playing() const {
    std::vector<TSoundPlayRequest*> out;
    // An emptied holder stays in FRequests and is skipped here.
    for (TKillableList_OneKillableXalObject* l : FRequests)
        if (auto* r = static_cast<TSoundPlayRequest*>(l->GetObject())) out.push_back(r);
    return out;
}

void TRecordingSoundControler::Finish(TSoundPlayRequest* request) {
    // Null, dead or dying requests are ignored, so finishing twice is harmless.
    if (request && !request->IsXalDead() && !request->IsDying()) request->Kill();
}

void TRecordingSoundControler::FinishAll() {
    for (TSoundPlayRequest* r : Playing()) Finish(r);
}
