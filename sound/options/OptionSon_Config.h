#pragma once
// The player's sound settings, kept in the user's "SoundConfig.qdl": three volumes and the
// quality level. Each volume's attenuation is cached by its setter, and a change re-applies the
// volume of every playing sound.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

inline constexpr const char* kSoundConfigFile = "SoundConfig.qdl";

class TOptionSon_Config : public TSuperXalObject {
    XAL_CLASS(TOptionSon_Config, TSuperXalObject)
public:
    // The loader's object sets no defaults (missing keys stay 0); it becomes the global.
    void AfterConstruction() override;
    void ReleaseResources() override;
    void XalLoaded() override;
    // The defaults, used when no file can be read; becomes the global.
    static TOptionSon_Config* CreateDefault();

    float GetVolumeMaster() const { return FVolumeMaster; }
    void SetVolumeMaster(float v);
    float GetVolumePCM() const { return FVolumePCM; }
    void SetVolumePCM(float v);
    float GetVolumeMusic() const { return FVolumeMusic; }
    void SetVolumeMusic(float v);
    int32_t GetMasterAttenuation() const { return FMasterAttenuation; }
    int32_t GetPCMAttenuation() const { return FPCMAttenuation; }
    int32_t GetMusicAttenuation() const { return FMusicAttenuation; }

    int32_t Lod = 0;  // 0 full quality, 1 reduced

private:
    float FVolumeMaster = 0;
    float FVolumePCM = 0;
    float FVolumeMusic = 0;
    int32_t FMasterAttenuation = 0;
    int32_t FPCMAttenuation = 0;
    int32_t FMusicAttenuation = 0;
};

// The global options; nil while none exist.
TOptionSon_Config* OptionSonConfig();
// The first object of the user's "SoundConfig.qdl" (there is no default copy) as the global;
// nil when there is none or it does not load.
TOptionSon_Config* LoadSoundConfig();
bool SaveSoundConfig(TOptionSon_Config* options);
// Loaded, else made with the defaults.
TOptionSon_Config* LoadOrCreateSoundConfig();
