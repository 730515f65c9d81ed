/*
 * Turns the sound effects named in data into calls on the sound engine and keeps the channel state
 * that decides how loud things are. Descriptors check and repair their values when loaded, then
 * create timed orders that carry copies of those values; the order starts the sound or moves the
 * fade as its timer advances. A play order holds its request through a killable holder, so the end
 * of the sound and the end of the order can each bring about the other. Mute marks, volume factors
 * and the being-faded mark live on the channel and are shared by the effects that name it, and the
 * engine must be told to update its volumes after they change. The engine is looked up at each use
 * and may be absent, so callers test for null.
 */
#include "effects/sound/SoundEffets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/EffectsContext.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/loading/XalRessource.h"

XAL_IMPLEMENT_CLASS(TSoundPlayRequest)
XAL_MARK_INTERNAL(TSoundPlayRequest)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSoundCanal)
void TSoundCanal::BindProperties(TPropertyBinder<TSoundCanal>& b) {
    b.prop("NbSoundMax", &TSoundCanal::NbSoundMax);
    b.prop("Volume", &TSoundCanal::Volume);
    b.prop("MutedVolume", &TSoundCanal::MutedVolume);
    b.prop("InstantAdd", &TSoundCanal::InstantAdd);
    b.prop("NbPlayingSound", &TSoundCanal::NbPlayingSound);
}
XAL_IMPLEMENT_CLASS(TMusicCanal)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVirtualSound_MetaData)
void TVirtualSound_MetaData::BindProperties(TPropertyBinder<TVirtualSound_MetaData>& b) {
    b.prop("WaveFileNames", &TVirtualSound_MetaData::WaveFileNames).owned();
    // The default declared here repeats the member's initial value in the class, as does the one
    // for VolumeLevel; change both places together.
    b.prop("NbSoundBuffer", &TVirtualSound_MetaData::NbSoundBuffer).def(1);
    b.prop("VolumeLevel", &TVirtualSound_MetaData::VolumeLevel).def(1.0);
    b.prop("DoNotCacheSound", &TVirtualSound_MetaData::DoNotCacheSound);
}
XAL_IMPLEMENT_CLASS(TVirtualSound_MetaDataContinuous)
XAL_IMPLEMENT_CLASS(TVirtualSound_MetaData3D)
XAL_IMPLEMENT_CLASS(TVirtualSound_MetaData3DContinuous)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlaySound)
void TPlaySound::BindProperties(TPropertyBinder<TPlaySound>& b) {
    b.prop("DureeEnSecondes", &TPlaySound::DureeEnSecondes);
    b.prop("Sound", &TPlaySound::Sound);
    b.prop("SoundPriority", &TPlaySound::SoundPriority);
    b.prop("Is2D", &TPlaySound::Is2D);
    b.prop("Canal", &TPlaySound::Canal);
    b.prop("NonInterruptible", &TPlaySound::NonInterruptible);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_PlaySound)
void TOrder_NewEffet_PlaySound::BindProperties(TPropertyBinder<TOrder_NewEffet_PlaySound>& b) {
    b.prop("_Published_SoundData", &TOrder_NewEffet_PlaySound::_Published_SoundData);
    b.prop("_Published_SoundPriority", &TOrder_NewEffet_PlaySound::_Published_SoundPriority);
    b.prop("_Published_Canal", &TOrder_NewEffet_PlaySound::_Published_Canal);
    // Published under the same spelling as the member; whatever refers to this property by name
    // must use it letter for letter.
    b.prop("_Publisjed_Is2d", &TOrder_NewEffet_PlaySound::_Publisjed_Is2d);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetWithSoundCanal)
void TEffetWithSoundCanal::BindProperties(TPropertyBinder<TEffetWithSoundCanal>& b) {
    b.prop("CanalList", &TEffetWithSoundCanal::CanalList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TEffetMuteCanal)
XAL_IMPLEMENT_CLASS(TEffetUnMuteCanal)
XAL_IMPLEMENT_CLASS(TEffetStopCanal)
XAL_IMPLEMENT_CLASS(TEffetDescriptorNewMusicStop)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetChangeVolumeCanal)
void TEffetChangeVolumeCanal::BindProperties(TPropertyBinder<TEffetChangeVolumeCanal>& b) {
    b.prop("DureeEnSecondes", &TEffetChangeVolumeCanal::DureeEnSecondes);
    b.prop("Canal", &TEffetChangeVolumeCanal::Canal);
    b.prop("NewVolume", &TEffetChangeVolumeCanal::NewVolume);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ChangeVolume)

namespace {
void ShowSoundOkError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
std::string SoundNumberText(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}
}  // namespace

// Asks the import hook on each call and keeps nothing, so an engine installed or removed later is
// noticed at the next use. Null when no hook is set or the hook has no engine to give.
IISoundControler* SoundControler() {
    const std::function<IISoundControler*()>& sound = EffectsImports().Sound;
    return sound ? sound() : nullptr;
}

void SetCanalsMuted(TNewList* canals, bool muted) {
    for (int32_t i = 0; canals && i < canals->GetCount(); ++i)
        if (auto* c = dynamic_cast<TSoundCanal*>(canals->GetItem(i))) c->SetMuted(muted);
    // One update after the whole list rather than one per channel. It also runs when the list is
    // null or holds no channel.
    if (IISoundControler* s = SoundControler()) s->UpdateVolumes();
}

int32_t VolumeToAttenuation(float volume) {
    // Written as a negated test so that NaN counts as silence, along with zero and negative
    // volumes; log10 is then only given positive values.
    if (!(volume > 0)) return -10000;
    // Upwards (-1045.76 is -1045); a volume given in single precision that lands within its
    // rounding noise of a whole value (0.1 -> -1999.99998) is that value.
    const double db100 = 2000.0 * std::log10(std::min(double(volume), 1.0));
    // Volumes above 1 were capped, so the result lies between -10000 and 0. For 0.5 the logarithm
    // gives about -602.06, and rounding up yields -602.
    return int32_t(std::ceil(std::max(db100, -10000.0) - 1e-3));
}

// ---- channels ----
int32_t TSoundCanal::GetAttenuation() const {
    // Attenuations in decibels add where linear volumes would multiply: volume 0.5 with factor 0.5
    // gives -602 + -602 = -1204. The sum is not clamped, so a silent volume with a silent factor
    // gives -20000. Muting swaps in MutedVolume, which need not be silent, and the fade factor
    // still applies on top.
    return VolumeToAttenuation(FMuted ? MutedVolume : Volume) + VolumeToAttenuation(FVolumeFactor);
}

void TSoundCanal::ReleaseResources() {
    // The engine is told first, while the channel and its request manager are still whole; the
    // manager is freed only afterwards.
    if (IISoundControler* s = SoundControler()) s->CanalReleased(this);
    XalFreeAndNil(FPlayRequestManager);
    TSuperXalObject::ReleaseResources();
}
bool TSoundCanal::AcquireSlot() {
    // With NbSoundMax at 2, two calls succeed and the third returns false without counting. Each
    // success must be paired with one ReleaseSlot, or the channel stays short of a slot.
    if (NbPlayingSound >= NbSoundMax) return false;
    ++NbPlayingSound;
    return true;
}
void TSoundCanal::ReleaseSlot() { NbPlayingSound = std::max(NbPlayingSound - 1, 0); }
void TSoundCanal::SetPlayRequestManager(TSuperXalObject* manager) {
    // Setting the same manager again must do nothing: without this test it would be freed below
    // and then stored as a dangling pointer. A different manager replaces the old one, which is
    // freed because the channel owns it.
    if (manager == FPlayRequestManager) return;
    XalFreeAndNil(FPlayRequestManager);
    FPlayRequestManager = manager;
}

void TMusicCanal::AfterConstruction() {
    TSoundCanal::AfterConstruction();
    // The channel constructed last becomes the music channel, replacing an earlier one without
    // freeing it.
    EffectsContext().MusicCanal = this;
}
void TMusicCanal::ReleaseResources() {
    // Clears the shared pointer only if it still names this channel, so an older music channel
    // going away does not unregister a newer one.
    if (EffectsContext().MusicCanal == this) EffectsContext().MusicCanal = nullptr;
    TSoundCanal::ReleaseResources();
}
int32_t TMusicCanal::GetAttenuation() const {
    IISoundControler* s = SoundControler();
    // The user's setting is already in hundredths of a decibel, so it is added directly: a channel
    // at -602 with a setting of -500 gives -1102. Without an engine it counts as 0.
    return TSoundCanal::GetAttenuation() + (s ? s->GetMusicVolumeSetting() : 0);
}
TMusicCanal* GetMusicCanal() { return EffectsContext().MusicCanal; }

// ---- sound descriptions ----
TVirtualSound* TVirtualSound_MetaData::GetVirtualSound() {
    // Only a sound that was really made is kept. A null answer leaves the field null, so the
    // engine is asked again on the next call.
    if (!FVirtualSound)
        if (IISoundControler* s = SoundControler()) FVirtualSound = s->CreateVirtualSound(this);
    return FVirtualSound;
}

void TVirtualSound_MetaData::ReleaseResources() {
    if (FVirtualSound) {
        // An engine that made it is still there: it forgets it only when it goes itself.
        if (IISoundControler* s = SoundControler()) s->FreeVirtualSound(FVirtualSound);
        FVirtualSound = nullptr;
    }
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
void TVirtualSound_MetaData::EnumerateRessources(TNewList* list) {
    if (!list) return;
    // The sound resource belongs to the sound library, which registers it.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    // Stays null for a plain list, and also when the sound resource class is not registered; both
    // cases fall through to adding the description itself. Only the first wave file name is handed
    // over as a resource.
    const TXalClassRef kind = resources ? FindRegisteredClass("TXalRessourceSon") : nullptr;
    if (kind && WaveFileNames && WaveFileNames->GetCount() > 0) {
        TXalRessource::AddToList(kind, resources, WaveFileNames->GetString(0));
        return;
    }
    // Several effects may name the same description; the search keeps it in the list once.
    if (list->IndexOf(this) < 0) list->Add(this);
}
float TVirtualSound_MetaData::GetDurationEnSecondes() {
    if (FDuration < 0) {
        IISoundControler* s = SoundControler();
        if (!s) return 0;  // asked again once an engine exists
        const float d = s->ReadDurationEnSecondes(this);
        // A negative, infinite or NaN length is stored as 0. Since 0 is no longer below zero, a
        // failed read is remembered and not tried again.
        FDuration = std::isfinite(d) && d > 0 ? d : 0;
    }
    return FDuration;
}
void TVirtualSound_MetaDataContinuous::AfterConstruction() {
    TVirtualSound_MetaData::AfterConstruction();
    FContinuous = true;
}
void TVirtualSound_MetaData3D::AfterConstruction() {
    TVirtualSound_MetaData::AfterConstruction();
    FIs3D = true;
}
void TVirtualSound_MetaData3DContinuous::AfterConstruction() {
    // This class derives straight from the common description, not from the 3D or the continuous
    // one, so it must set both marks itself.
    TVirtualSound_MetaData::AfterConstruction();
    FContinuous = FIs3D = true;
}

// ---- playing a sound ----
void TPlaySound::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    const std::string name = GetErrorPrefix();
    if (!Sound) ShowSoundOkError(name + ": <Sound> indéfini");
    const bool continuous = Sound && Sound->IsContinuous();
    // Must come before the duration is chosen: clearing the flag here lets a continuous sound get
    // the long duration below instead of the tiny one for non-interruptible sounds.
    if (continuous && NonInterruptible) {
        ShowSoundOkError(name + ": Il est interdit de mettre un son 'Continuous' et NonInterruptible en meme temps");
        NonInterruptible = false;
    }
    // The order ends at once and the sound plays on.
    if (NonInterruptible) DureeEnSecondes = 0.0001f;
    // Zero in the data means "take it from the sound": a looping sound gets 999999 seconds, about
    // eleven and a half days, and any other gets the length of its file.
    if (DureeEnSecondes == 0) DureeEnSecondes = continuous ? 999999.0f : (Sound ? Sound->GetDurationEnSecondes() : 0);
    // Besides negative and NaN values, this catches a zero left by the line above, from a missing
    // sound or a length that could not be read. The order then gets a short positive duration.
    if (!(DureeEnSecondes > 0)) {
        ShowSoundOkError(name + " à une durée < 0 [" + SoundNumberText(DureeEnSecondes) + "]");
        DureeEnSecondes = 0.05f;
    }
    if (!Canal)
        if (IISoundControler* s = SoundControler()) Canal = s->GetDefaultCanal();
}

void TPlaySound::EnumerateRessources(TNewList* list) { EnumRessourcesIfAny(Sound, list); }

void TPlaySound::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                              TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // Nothing is heard yet: the order only receives copies of the settings, and the sound starts
    // when its timer first applies progress.
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrder_NewEffet_PlaySound>(order, DureeEnSecondes, 0);
    o->SetRealTime(true);
    o->SetNonPausable(NonPausable);
    o->_Published_SoundData = Sound;
    o->_Published_SoundPriority = SoundPriority;
    o->_Published_Canal = Canal;
    o->_Publisjed_Is2d = Is2D;
    o->NonInterruptible = NonInterruptible;
}

void TOrder_NewEffet_PlaySound::AfterConstruction() {
    TOrder_NewEffet_WithTimer::AfterConstruction();
    FRequest = XalNew<TKillableList_OneKillableXalObject>();
}

void TOrder_NewEffet_PlaySound::ReleaseResources() {
    StopRequest();
    XalFreeAndNil(FRequest);
    TOrder_NewEffet_WithTimer::ReleaseResources();
}

TSoundPlayRequest* TOrder_NewEffet_PlaySound::GetRequest() const {
    // The cast relies on PlayOnce being the one place that fills the holder, always with a play
    // request.
    return FRequest ? static_cast<TSoundPlayRequest*>(FRequest->GetObject()) : nullptr;
}

void TOrder_NewEffet_PlaySound::PlayOnce() {
    IISoundControler* s = SoundControler();
    // Returning here leaves FStarted false, so the next ApplyAvancement tries again: sound
    // switched on halfway through an order starts then. Until it does, the order simply runs out
    // its timer.
    if (!s || !_Published_SoundData || !CFFlags() || !CFFlags()->IsSoundOn()) return;
    TVirtualSound_MetaData* sound = _Published_SoundData;
    const bool loop = sound->IsContinuous();
    TSoundPlayRequest* r =
        _Publisjed_Is2d
            ? s->Play2D(sound, _Published_Canal, _Published_SoundPriority, loop, NonInterruptible)
            : s->Play3D(sound, _Published_Canal, _Published_SoundPriority, loop, NonInterruptible,
                        TSuperOrder_NewEffet::FindEffetSupport(this));
    if (r) {
        FRequest->SetObject(r);
        s->AddToDistantSoundManager(r);
    }
    // Set even when the engine returned no request. Step then finds a started order without a
    // request and ends it before its time.
    FStarted = true;
}

void TOrder_NewEffet_PlaySound::StopRequest() {
    TSoundPlayRequest* r = GetRequest();
    // ApplyFinal, OnKill and ReleaseResources all come through here, so a request already dead or
    // dying must be left alone. A non-interruptible request is left playing when its order ends.
    if (r && !r->NonInterruptible && !r->IsXalDead() && !r->IsDying()) r->Kill();
}

void TOrder_NewEffet_PlaySound::Step() {
    // FStarted separates a sound that has ended from one that has not begun; without it, an order
    // would finish before its first sound.
    if (FStarted && !GetRequest()) {
        StopTimer();
        // The order is checked again after its timer stops, and finished only if it is still
        // there.
        if (!IsOrderGone(this)) Finish();
        return;
    }
    TOrder_NewEffet_WithTimer::Step();
}

void TOrder_NewEffet_PlaySound::ApplyAvancement(float avancement) {
    if (!FStarted) PlayOnce();
    TOrder_NewEffet_WithTimer::ApplyAvancement(avancement);
}

void TOrder_NewEffet_PlaySound::ApplyFinal() {
    StopRequest();
    TOrder_NewEffet_WithTimer::ApplyFinal();
}

void TOrder_NewEffet_PlaySound::OnKill() {
    StopRequest();
    TOrder_NewEffet_WithTimer::OnKill();
}

// ---- channel effects ----
void TEffetWithSoundCanal::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptor_EffetInstantane::ReleaseResources();
}

void TEffetMuteCanal::Execute(TContainerOrder* order) {
    (void)order;
    SetCanalsMuted(CanalList, true);
}
void TEffetUnMuteCanal::Execute(TContainerOrder* order) {
    (void)order;
    SetCanalsMuted(CanalList, false);
}
void TEffetStopCanal::Execute(TContainerOrder* order) {
    (void)order;
    IISoundControler* s = SoundControler();
    // Entries of the list that are not sound channels are skipped, and without an engine the loop
    // does not run at all.
    for (int32_t i = 0; s && CanalList && i < CanalList->GetCount(); ++i)
        if (auto* c = dynamic_cast<TSoundCanal*>(CanalList->GetItem(i))) s->StopCanal(c);
}
void TEffetDescriptorNewMusicStop::Execute(TContainerOrder* order) {
    (void)order;
    IISoundControler* s = SoundControler();
    if (s && GetMusicCanal()) s->StopCanal(GetMusicCanal());
}

// ---- volume fade ----
void TEffetChangeVolumeCanal::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    const std::string name = GetErrorPrefix();
    if (!(DureeEnSecondes > 0)) {
        ShowSoundOkError(name + " à une durée < 0 [" + SoundNumberText(DureeEnSecondes) + "]");
        DureeEnSecondes = 0.05f;
    }
    if (!Canal)
        if (IISoundControler* s = SoundControler()) Canal = s->GetDefaultCanal();
    // A volume out of range, or NaN, becomes 0 rather than the nearest limit: 1.5 fades to
    // silence, not to 1.
    if (!(NewVolume >= 0 && NewVolume <= 1)) {
        ShowSoundOkError(name + " doit avoir un volume entre 0 et 1 [" + SoundNumberText(NewVolume) + "]");
        NewVolume = 0;
    }
}

void TEffetChangeVolumeCanal::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                           TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrder_NewEffet_ChangeVolume>(order, DureeEnSecondes, 0);
    o->SetNonPausable(NonPausable);
    o->Canal = Canal;
    o->NewVolume = NewVolume;
}

void TOrder_NewEffet_ChangeVolume::TakeCanal() {
    // The channel is asked for once only. A fade that finds it held by another never takes it
    // later; it runs its full time without touching the volume.
    if (FFirstDone) return;
    FFirstDone = true;
    if (!Canal || Canal->IsBeingFaded()) return;
    Canal->SetBeingFaded(true);
    FOwnsCanal = true;
    // Starting from the current factor avoids a jump when an earlier fade left the channel
    // partway.
    FStart = Canal->GetVolumeFactor();
}

void TOrder_NewEffet_ChangeVolume::ApplyAvancement(float p) {
    TakeCanal();
    if (FOwnsCanal) {
        // Linear in volume, not in decibels: from 1 towards 0.2, a progress of 0.25 gives 0.2 *
        // 0.25 + 0.75 * 1 = 0.8.
        Canal->SetVolumeFactor(NewVolume * p + (1 - p) * FStart);
        if (IISoundControler* s = SoundControler()) s->UpdateVolumes();
    }
    TOrder_NewEffet_WithTimer::ApplyAvancement(p);
}

void TOrder_NewEffet_ChangeVolume::ApplyFinal() {
    // Needed for a fade that reaches its end without an earlier progress step; otherwise it would
    // never take the channel or set the new volume.
    TakeCanal();
    if (FOwnsCanal) {
        Canal->SetVolumeFactor(NewVolume);
        Canal->SetBeingFaded(false);
        // Ownership is dropped with the mark, so a later OnKill of this order cannot clear the
        // mark of a fade that has taken the channel since.
        FOwnsCanal = false;
        if (IISoundControler* s = SoundControler()) s->UpdateVolumes();
    }
    TOrder_NewEffet_WithTimer::ApplyFinal();
}

void TOrder_NewEffet_ChangeVolume::OnKill() {
    // The factor stays where the fade had brought it, and the next fade starts from there. A fade
    // that never held the channel must not clear another one's mark.
    if (FOwnsCanal && Canal) Canal->SetBeingFaded(false);
    FOwnsCanal = false;
    TOrder_NewEffet_WithTimer::OnKill();
}
