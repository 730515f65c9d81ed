/*
 * Declares which configuration properties can be stored in a data file, loads such a file, and
 * converts world coordinates to the sound layer's axes. The loader hands its result over without
 * keeping a pointer, so freeing it falls to the caller. Failures are logged and come back as null,
 * so callers must test the result.
 */
#include "sound/controler/SoundEngineConfiguration.h"

#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "effects/sound/SoundEffets.h"

#include <cmath>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSoundEngineConfiguration)
void TSoundEngineConfiguration::BindProperties(TPropertyBinder<TSoundEngineConfiguration>& b) {
    b.prop("FacteurReductionX", &TSoundEngineConfiguration::FacteurReductionX).def(1.0);
    b.prop("FacteurReductionY", &TSoundEngineConfiguration::FacteurReductionY).def(1.0);
    b.prop("FacteurReductionZ", &TSoundEngineConfiguration::FacteurReductionZ).def(1.0);
    b.prop("RayonListeningZone", &TSoundEngineConfiguration::RayonListeningZone).def(50000);
    b.prop("CanalParDefaut", &TSoundEngineConfiguration::CanalParDefaut);
    b.prop("CanalListToMuteOnInterfaceOpen", &TSoundEngineConfiguration::CanalListToMuteOnInterfaceOpen)
        .owned()
        .items(TXalItemOwnership::Owns);
}

void TSoundEngineConfiguration::ReleaseResources() {
    // The mute list and its channels are bound as owned and go here; CanalParDefaut carries no
    // such mark and is left to its owner.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

namespace {
// A zero factor (a damaged file) would send infinities to the mixer: it counts as 1.
float SoundDivisor(float f) { return f != 0 && std::isfinite(f) ? f : 1.0f; }
}  // namespace

// World height z becomes y, so FacteurReductionY divides the world's z and FacteurReductionZ its
// y. With factors 2, 4 and 5, (10, 20, 30) gives (-5, 7.5, 4).
TD3DVector TSoundEngineConfiguration::ToDirectSoundPosition(const TD3DVector& w) const {
    return {-w.x / SoundDivisor(FacteurReductionX), w.z / SoundDivisor(FacteurReductionY),
            w.y / SoundDivisor(FacteurReductionZ)};
}

TD3DVector TSoundEngineConfiguration::ToDirectSoundVector(const TD3DVector& w) { return {-w.x, w.z, w.y}; }

TSoundEngineConfiguration* LoadSoundEngineConfiguration(const std::string& path) {
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!dm || !loader || !dm->FileExists(path)) {
        SendDebugMessage("Configuration du son absente [" + path + "]");
        return nullptr;
    }
    try {
        TObjectVector objects = loader->LoadFileObjectsNow(path);
        // Only the first object counts. If it is of another class, first stays null and the loop
        // below frees every object loaded, even a configuration further on.
        TSoundEngineConfiguration* first = objects.empty() ? nullptr : dynamic_cast<TSoundEngineConfiguration*>(objects[0]);
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] != first) XalFree(objects[i]);
        if (!first) SendDebugMessage("Pas de TSoundEngineConfiguration dans [" + path + "]");
        return first;
    } catch (const std::exception& e) {
        SendDebugMessage("Configuration du son illisible [" + path + "] : " + e.what());
        return nullptr;
    }
}
