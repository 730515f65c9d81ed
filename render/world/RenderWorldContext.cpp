#include "render/world/RenderWorldContext.h"

#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

TRenderWorldContext::TRenderWorldContext() = default;
TRenderWorldContext::~TRenderWorldContext() = default;

TRenderWorldContext& RenderWorldContext() {
    static TRenderWorldContext context;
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
