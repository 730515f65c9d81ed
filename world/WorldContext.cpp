#include "world/WorldContext.h"

TWorldContext::TWorldContext() = default;
TWorldContext::~TWorldContext() = default;

TWorldContext& WorldContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TWorldContext& context = *new TWorldContext;
    return context;
}

TWorldImports& WorldImports() { return WorldContext().Imports; }

TImportSlots WorldImportSlots() {
    const TWorldImports& i = WorldImports();
    constexpr const char* t = "TWorldImports";
    return {{t, "EffetContextParamFactory", i.EffetContextParamFactory != nullptr},
            {t, "OrderParamServices", i.OrderParamServices != nullptr},
            {t, "CurrentTerrainBoxTree", i.CurrentTerrainBoxTree != nullptr},
            {t, "LaunchMarkerEffect", i.LaunchMarkerEffect != nullptr},
            {t, "LaunchOrderEffect", i.LaunchOrderEffect != nullptr},
            {t, "AscenseurMachineFactory", i.AscenseurMachineFactory != nullptr},
            {t, "LocalPlayerId", i.LocalPlayerId != nullptr},
            {t, "IsSessionPlayer", i.IsSessionPlayer != nullptr},
            {t, "ClickEffetLauncher", i.ClickEffetLauncher != nullptr}};
}
