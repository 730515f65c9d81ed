/*
 * Goes over a snapshot of the live units and acts on those offering the needed interface: one
 * function realises them, filtered by editor layer when a filter is set, the other hides the
 * markers.
 */
#include "session/vignettes/VignetteLayers.h"

#include "session/SessionContext.h"
#include "units/decors/Vignette.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

void RealiseVignettesOfVisibleLayers() {
    const auto layerShown = SessionImports().EditorLayerShown;
    // Realising makes units: the walk goes over a copy of the list.
    for (TunitBalise* u : LiveUnitsSnapshot()) {
        if (u->IsDying() || u->IsXalDead()) continue;
        auto* realisable = dynamic_cast<IIXalRealisable*>(u);
        if (!realisable) continue;
        if (layerShown) {
            auto* editable = dynamic_cast<IIEditable*>(u);
            // Under a filter, a unit without an editing interface is skipped; with no filter it is
            // realised.
            if (!editable || !layerShown(editable->GetEditionCalque())) continue;
        }
        realisable->Realise();
    }
}

void HideAllVignettes() {
    for (TunitBalise* u : LiveUnitsSnapshot())
        if (auto* editable = dynamic_cast<IIEditable*>(u); editable && dynamic_cast<TVignette*>(u))
            editable->SetEditHidden(true);
}
