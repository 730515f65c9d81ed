/*
 * Points every part of a mesh at one shared render-state preset and builds the name that tells the
 * modified mesh apart.
 */
#include "render/world/water/XalXFileModifior_ChangeRenderState.h"

#include "render/core/layers/CalqueIM.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"

XAL_IMPLEMENT_CLASS(TXalXFileModifior_ChangeRenderState)
XAL_MARK_INTERNAL(TXalXFileModifior_ChangeRenderState)

std::string TXalXFileModifior_ChangeRenderState::GetModifiorName() const {
    // Without a preset the name is just "CRS", and ModifyFrame then changes nothing.
    return "CRS" + (Preset ? Preset->ClassName() : std::string());
}

void TXalXFileModifior_ChangeRenderState::ModifyFrame(TXalXFile* mesh, const std::string&, int, int, const std::string&,
                                                       const std::string&) {
    if (!mesh || !Preset) return;
    // Parts share the preset by pointer, so it must outlive the meshes.
    for (int32_t i = 0; i < mesh->GetMeshCount(); ++i)
        if (ZIDMeshForXFile* part = mesh->GetMesh(i)) part->RenderStateUseSubMode = Preset;
}
