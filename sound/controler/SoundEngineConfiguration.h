#pragma once
// The sound engine's configuration ("DataLight\GlobalParam\SoundEngineConfiguration.qdl"): how
// world coordinates reach the sound layer's space, the radius within which distant sounds are
// heard, and the channels muted while an interface screen is open.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;
class TSoundCanal;

inline constexpr const char* kSoundEngineConfigurationFile = "DataLight\\GlobalParam\\SoundEngineConfiguration.qdl";

class TSoundEngineConfiguration : public TSuperXalObject {
    XAL_CLASS(TSoundEngineConfiguration, TSuperXalObject)
public:
    void ReleaseResources() override;
    // World (x, y, z up) to the sound layer's (x right, y up, z ahead), each axis divided by
    // its reduction factor.
    TD3DVector ToDirectSoundPosition(const TD3DVector& world) const;
    // The same axes, unscaled (cone orientations).
    static TD3DVector ToDirectSoundVector(const TD3DVector& world);

    float FacteurReductionX = 1;
    float FacteurReductionY = 1;
    float FacteurReductionZ = 1;
    int32_t RayonListeningZone = 50000;
    TSoundCanal* CanalParDefaut = nullptr;             // referred to
    TNewList* CanalListToMuteOnInterfaceOpen = nullptr;  // owned list of named channels
};

// The file's first object (the others are freed); nil, reported, when the file is missing,
// does not load or holds no configuration.
TSoundEngineConfiguration* LoadSoundEngineConfiguration(const std::string& path);
