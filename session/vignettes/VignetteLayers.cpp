#include "session/vignettes/VignetteLayers.h"

#include <vector>

#include "foundation/containers/XalList.h"
#include "session/SessionContext.h"
#include "units/decors/Vignette.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

namespace {
// Realising makes units: the walk goes over a copy of the list.
std::vector<TunitBalise*> VignetteLayersLiveUnits() {
    std::vector<TunitBalise*> units;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        if (u && !u->IsDying() && !u->IsXalDead()) units.push_back(u);
    }
    return units;
}
}  // namespace

void RealiseVignettesOfVisibleLayers() {
    const auto layerShown = SessionContext().EditorLayerShown;
    for (TunitBalise* u : VignetteLayersLiveUnits()) {
        if (u->IsDying() || u->IsXalDead()) continue;
        auto* realisable = dynamic_cast<IIXalRealisable*>(u);
        if (!realisable) continue;
        if (layerShown) {
            auto* editable = dynamic_cast<IIEditable*>(u);
            if (!editable || !layerShown(editable->GetEditionCalque())) continue;
        }
        realisable->Realise();
    }
}

void HideAllVignettes() {
    for (TunitBalise* u : VignetteLayersLiveUnits())
        if (auto* editable = dynamic_cast<IIEditable*>(u); editable && dynamic_cast<TVignette*>(u))
            editable->SetEditHidden(true);
}
