/*
 * Holds the sound options and turns each volume into a cached attenuation that buffers add to
 * their level. An object registers itself in the sound context when constructed and withdraws when
 * released, so OptionSonConfig finds it without passing it around. LoadOrCreateSoundConfig tries
 * the user's file first and falls back to the defaults.
 */
#include "sound/options/OptionSon_Config.h"

#include <algorithm>

#include "app/settings/DataCfgReader.h"
#include "effects/sound/SoundEffets.h"
#include "sound/SoundContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionSon_Config)
void TOptionSon_Config::BindProperties(TPropertyBinder<TOptionSon_Config>& b) {
    // The volumes are bound through their setters so that a loaded value also updates its
    // attenuation; Lod has nothing derived from it and is bound directly.
    b.prop("VolumeMaster", &TOptionSon_Config::GetVolumeMaster, &TOptionSon_Config::SetVolumeMaster);
    b.prop("VolumePCM", &TOptionSon_Config::GetVolumePCM, &TOptionSon_Config::SetVolumePCM);
    b.prop("VolumeMusic", &TOptionSon_Config::GetVolumeMusic, &TOptionSon_Config::SetVolumeMusic);
    b.prop("Lod", &TOptionSon_Config::Lod);
}

namespace {
void ReapplyVolumes() {
    if (IISoundControler* s = SoundControler()) s->UpdateVolumes();
}
}  // namespace

TOptionSon_Config* OptionSonConfig() { return SoundContext().Options; }

void TOptionSon_Config::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    SoundContext().Options = this;
}

void TOptionSon_Config::ReleaseResources() {
    // The test keeps an older object from clearing the entry of one that has since replaced it.
    if (SoundContext().Options == this) SoundContext().Options = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TOptionSon_Config::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Only the master volume is clamped (and its attenuation computed even when the key was
    // missing, which silences everything).
    SetVolumeMaster(std::clamp(FVolumeMaster, 0.0f, 1.0f));
}

TOptionSon_Config* TOptionSon_Config::CreateDefault() {
    // The setters are needed here: writing the fields alone would leave the attenuations at 0,
    // which lowers nothing whatever the volume.
    auto* o = XalNew<TOptionSon_Config>();
    o->SetVolumeMaster(0.5f);
    o->SetVolumePCM(1.0f);
    o->SetVolumeMusic(1.0f);
    o->Lod = 0;
    return o;
}

void TOptionSon_Config::SetVolumeMaster(float v) {
    FVolumeMaster = v;
    // Must come before ReapplyVolumes, since the buffers' GetLevel reads this cached value and not
    // the volume.
    FMasterAttenuation = VolumeToAttenuation(v);
    ReapplyVolumes();
}
void TOptionSon_Config::SetVolumePCM(float v) {
    FVolumePCM = v;
    FPCMAttenuation = VolumeToAttenuation(v);
    ReapplyVolumes();
}
void TOptionSon_Config::SetVolumeMusic(float v) {
    FVolumeMusic = v;
    FMusicAttenuation = VolumeToAttenuation(v);
    ReapplyVolumes();
}

TOptionSon_Config* LoadSoundConfig() {
    std::string text;
    TDataCfgReader* reader = TDataCfgReader::Global();
    // No default copy ships: without the user's own, there is nothing to load.
    if (!reader || !reader->ReadUserText(kSoundConfigFile, text)) return nullptr;
    auto* found = dynamic_cast<TOptionSon_Config*>(reader->LoadFirstObject(kSoundConfigFile));
    // The loader's object made itself the global; anything else in the file is not the options.
    if (found) SoundContext().Options = found;
    return found;
}

bool SaveSoundConfig(TOptionSon_Config* options) {
    TDataCfgReader* reader = TDataCfgReader::Global();
    return options && reader && reader->Save(kSoundConfigFile, options);
}

TOptionSon_Config* LoadOrCreateSoundConfig() {
    if (TOptionSon_Config* o = LoadSoundConfig()) return o;
    return TOptionSon_Config::CreateDefault();
}
