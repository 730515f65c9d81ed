#include "render/world/RenderWorldContext.h"

#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

TRenderWorldContext::TRenderWorldContext() = default;
TRenderWorldContext::~TRenderWorldContext() = default;

TRenderWorldContext& RenderWorldContext() {
    // Never destroyed: what the run keeps to its end (types made once, lists of them) stays
    // reachable for the leak checker, which looks after the static destructors have run.
    static TRenderWorldContext& context = *new TRenderWorldContext;
    return context;
}

TRenderWorldImports& RenderWorldImports() { return RenderWorldContext().Imports; }

TImportSlots RenderWorldImportSlots() {
    return {{"TRenderWorldImports", "MinimapUnitInfo", RenderWorldImports().MinimapUnitInfo != nullptr}};
}

TBoxTreeNode* CurrentTerrainBoxTree() {
    const TSuperGameWorld_NewDalle3D* terrain = RenderWorldContext().CurrentTerrain;
    return terrain ? terrain->GetBoxTreeRoot() : nullptr;
}
