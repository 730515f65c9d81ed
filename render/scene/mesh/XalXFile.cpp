/*
 * Holds a model's mesh parts with their bounding boxes and local matrix, from assembly to display.
 * SetParts takes the parts, merges those of one material and derives the boxes; Scale resizes the
 * parts and measures them again. PrepareForDisplay then gives the parts a render preset, a texture
 * and an environment map, chosen from their flags and the current graphic detail. The part list
 * owns its parts, and code that walks it goes through GetMesh, whose result can be null.
 */
#include "render/scene/mesh/XalXFile.h"

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/object/SuperXalContainer.h"
#include "foundation/object/XalTypeInfo.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/TextureResources.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/MeshStatistics.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalXFile)

void TXalXFile::BindProperties(TPropertyBinder<TXalXFile>& b) {
    b.prop("Published_IMMeshForXFileList", &TXalXFile::Published_IMMeshForXFileList)
        .owned()
        .items(TXalItemOwnership::Owns);
}

void TXalXFile::RegisterQDLTypeInfo(TXalClassRef) {
    // The boxes and the matrix are registered here, not in BindProperties; XalLoaded does not
    // compute them again.
    TXalTypeInfoBuilder<TXalXFile>()
        .field("Published_BoundingBoxMinPoint", TXalExtraKind::Vector, &TXalXFile::Published_BoundingBoxMinPoint)
        .field("Published_BoundingBoxMaxPoint", TXalExtraKind::Vector, &TXalXFile::Published_BoundingBoxMaxPoint)
        .field("Published_BoundingUVMinPoint", TXalExtraKind::Vector, &TXalXFile::Published_BoundingUVMinPoint)
        .field("Published_BoundingUVMaxPoint", TXalExtraKind::Vector, &TXalXFile::Published_BoundingUVMaxPoint)
        .field("Published_RepereLocal", TXalExtraKind::Matrix, &TXalXFile::Published_RepereLocal);
}

TXalXFile::TXalXFile() {
    Info = XalNew<TXalXFileQDLInfo>();
    // A loaded object gets its list from the file, or from XalLoaded when the file has none. Info
    // is created in both cases.
    if (!IsCreatingForLoad()) Published_IMMeshForXFileList = XalNew<TNewList>();
}

// The parts are copied one by one, so the copy and its source can be freed separately. The mesh
// list in Info and the cached inverse matrix are not carried over.
TXalXFile* TXalXFile::CreateCopy(const TXalXFile& other) {
    auto* x = XalNew<TXalXFile>();
    x->SourceName = other.SourceName;
    x->FileName = other.FileName;
    x->Published_BoundingBoxMinPoint = other.Published_BoundingBoxMinPoint;
    x->Published_BoundingBoxMaxPoint = other.Published_BoundingBoxMaxPoint;
    x->Published_BoundingUVMinPoint = other.Published_BoundingUVMinPoint;
    x->Published_BoundingUVMaxPoint = other.Published_BoundingUVMaxPoint;
    x->Published_RepereLocal = other.Published_RepereLocal;
    for (int32_t i = 0; i < other.GetMeshCount(); ++i)
        if (ZIDMeshForXFile* p = other.GetMesh(i)) x->Published_IMMeshForXFileList->Add(ZIDMeshForXFile::CreateCopy(*p));
    return x;
}

void TXalXFile::ReleaseResources() {
    TSuperXalContainer::FreeWithItems(Published_IMMeshForXFileList);
    // Set to null so that the rest of the release cannot reach the freed list.
    Published_IMMeshForXFileList = nullptr;
    XalFreeAndNil(Info);
    inherited::ReleaseResources();
}

void TXalXFile::XalLoaded() {
    inherited::XalLoaded();
    if (!Published_IMMeshForXFileList) Published_IMMeshForXFileList = XalNew<TNewList>();
    // The load may have replaced the local matrix, so an inverse computed earlier no longer
    // counts.
    FInverseValid = false;
}

void TXalXFile::EnumerateRessources(TNewList* list) {
    for (int32_t i = 0; i < GetMeshCount(); ++i)
        if (ZIDMeshForXFile* p = GetMesh(i)) p->EnumerateRessources(list);
}

ZIDMeshForXFile* TXalXFile::GetMesh(int32_t index) const {
    // A bad index gives null, and so does an item of another class through the cast below; callers
    // test for both at once.
    if (index < 0 || index >= GetMeshCount()) return nullptr;
    return dynamic_cast<ZIDMeshForXFile*>(static_cast<TSuperXalObject*>(Published_IMMeshForXFileList->GetItem(index)));
}

// Takes ownership of the parts, which must not be null: each ends in the published list or is
// freed once merged into another.
void TXalXFile::SetParts(std::vector<ZIDMeshForXFile*> parts, const TD3DMatrix& localMatrix) {
    // Done before merging frees some of the parts, so Info has one entry per part received.
    for (ZIDMeshForXFile* p : parts) Info->MeshList->Add(XalNew<TXalXFileQDLInfoMeshList>(p));
    for (size_t i = 0; i < parts.size(); ++i) {
        size_t j = i + 1;
        while (j < parts.size()) {
            // Parts of one material draw as one, unless their sum would pass 16-bit indices.
            if (parts[i]->SameMaterial(*parts[j]) && parts[i]->Merge(*parts[j])) {
                XalFree(parts[j]);
                // The next part slides into place j, so j does not advance. With materials A, B, A
                // the third part joins the first, and two parts remain.
                parts.erase(parts.begin() + std::ptrdiff_t(j));
            } else {
                ++j;
            }
        }
    }
    for (ZIDMeshForXFile* p : parts) Published_IMMeshForXFileList->Add(p);
    // Reads the published list, so the parts must have been added first.
    ComputeBoxes();
    SetLocalMatrix(localMatrix);
}

void TXalXFile::ComputeBoxes() {
    TMachineBoundingBox positions, uvs;
    for (int32_t i = 0; i < GetMeshCount(); ++i) {
        ZIDMeshForXFile* p = GetMesh(i);
        // A part without vertices has no extent and must not stretch the boxes.
        if (!p || p->GetVertexCount() <= 0) continue;
        TD3DVector a, b;
        p->GetPositionBox(a, b);
        // Two opposite corners are enough to widen the total: parts spanning 0 to 2 and 1 to 5 on
        // an axis give 0 to 5.
        positions.AddPoint(a);
        positions.AddPoint(b);
        p->GetTexCoordBox(a, b);
        uvs.AddPoint(a);
        uvs.AddPoint(b);
    }
    // With no point added, the corners are zero vectors, not the box's own Min and Max.
    Published_BoundingBoxMinPoint = positions.Empty ? TD3DVector{} : positions.Min;
    Published_BoundingBoxMaxPoint = positions.Empty ? TD3DVector{} : positions.Max;
    Published_BoundingUVMinPoint = uvs.Empty ? TD3DVector{} : uvs.Min;
    Published_BoundingUVMaxPoint = uvs.Empty ? TD3DVector{} : uvs.Max;
}

void TXalXFile::Scale(float factor) {
    for (int32_t i = 0; i < GetMeshCount(); ++i)
        if (ZIDMeshForXFile* p = GetMesh(i)) p->Scale(factor, factor, factor);
    TD3DMatrix m;
    // Scaling times the local matrix, its translation row then scaled too.
    MatrixMultiply(Published_RepereLocal, MatrixScaling(factor, factor, factor), m);
    for (int c = 0; c < 3; ++c) m.m[3][c] *= factor;
    SetLocalMatrix(m);
    // Measured again from the scaled parts: multiplying the old corners would swap minimum and
    // maximum for a negative factor.
    ComputeBoxes();
}

const TD3DMatrix& TXalXFile::GetInverseLocalMatrix() {
    // The inverse is computed on first demand and then kept. Code that changes
    // Published_RepereLocal must clear FInverseValid, or callers get the inverse of the old
    // matrix.
    if (!FInverseValid) {
        MatrixInverse(Published_RepereLocal, FInverse);
        FInverseValid = true;
    }
    return FInverse;
}

// ---- preparing a frame for display ----
std::string TXalXFile::PresetClassFor(const ZIDMeshForXFile& p, const TOptionGraphic_Config* c) {
    // The order of the tests sets the priority: a part both self-lit and semi-transparent takes
    // the self-lit preset. Without a configuration both environments count as off.
    const bool specularEnv = c && c->UseSpecularSphericalEnvironment;
    const bool diffuseEnv = c && c->UseDiffuseSphericalEnvironment;
    // The empty name tells PrepareForDisplay to keep the preset the part already has.
    if (p.RenderStateUseSubMode) return {};
    if (p.SelfIllum && p.NoCulling) return "TXalD3DRenderState_SelfIllumNoCullingForXFile";
    if (p.SelfIllum) return "TXalD3DRenderState_SelfIllumForXFile";
    if (p.OpaqueSelfIllum && p.NoCulling) return "TXalD3DRenderState_Alpha_LVertex";
    if (p.OpaqueSelfIllum) return "TXalD3DRenderState_Alpha_LVertex_Culling";
    if (p.SemiTransparent) return "TXalD3DRenderState_BlendForXFile";
    if (p.IsSpecular && specularEnv) return "TXalD3DRenderState_SphericalSpecularEnvironment";
    if (p.IsSpecular) return "TXalD3DRenderState_SpecularWithSpecularMap";
    if (diffuseEnv) return "TXalD3DRenderState_SphericalDiffuseEnvironment";
    return "TXalD3DRenderStateWithAlphaModulate2X";
}

std::string TXalXFile::EnvMapFor(const ZIDMeshForXFile& p, const TOptionGraphic_Config* c) {
    // A part with none of these four flags is the one that reaches the diffuse environment test in
    // PresetClassFor, so the two conditions must change together.
    if (!p.SelfIllum && !p.OpaqueSelfIllum && !p.SemiTransparent && !p.IsSpecular && c &&
        c->UseDiffuseSphericalEnvironment)
        return RenderScene().DiffuseEnvMap;
    if (p.IsSpecular && c && c->UseSpecularSphericalEnvironment) return RenderScene().SpecularEnvMap;
    return {};
}

// The names are shared by all models through the scene context. PrepareForDisplay looks them up,
// so a new name reaches a model only when it is prepared again.
void TXalXFile::SetDiffuseEnvMap(const std::string& name) { RenderScene().DiffuseEnvMap = name; }
void TXalXFile::SetSpecularEnvMap(const std::string& name) { RenderScene().SpecularEnvMap = name; }
const std::string& TXalXFile::GetDiffuseEnvMap() { return RenderScene().DiffuseEnvMap; }
const std::string& TXalXFile::GetSpecularEnvMap() { return RenderScene().SpecularEnvMap; }

void TXalXFile::PrepareForDisplay(const std::string& fileNameWithLod) {
    SourceName = fileNameWithLod;
    // Either separator counts: "Data\Ship/Hull.ASE" gives "Hull.ASE", while SourceName keeps the
    // full path.
    const size_t slash = fileNameWithLod.find_last_of("\\/");
    FileName = slash == std::string::npos ? fileNameWithLod : fileNameWithLod.substr(slash + 1);
    if (!Published_IMMeshForXFileList) Published_IMMeshForXFileList = XalNew<TNewList>();
    const TOptionGraphic_Config* config = CurrentGraphicDetail();
    // With specular off, or no configuration, specular parts are removed for good; turning the
    // option on later does not bring them back. The loop runs backwards because each deletion
    // shifts the parts after it.
    if (!(config && config->UseSpecular))
        for (int32_t i = GetMeshCount() - 1; i >= 0; --i)
            if (ZIDMeshForXFile* p = GetMesh(i); p && p->IsSpecular) {
                Published_IMMeshForXFileList->Delete(i);
                XalFree(p);
            }
    TXalD3DRenderStateUseSubModeDico* presets = RenderStateDico();
    TDXSurfaceForTextureImDico* textures = TextureDico();
    for (int32_t i = 0; i < GetMeshCount(); ++i) {
        ZIDMeshForXFile* p = GetMesh(i);
        if (!p) continue;
        if (const std::string cls = PresetClassFor(*p, config); !cls.empty() && presets)
            p->RenderStateUseSubMode = presets->Find("M3D/RENDERSTATE/" + cls.substr(1));
        TDXSurfaceForTextureIm* env = nullptr;
        if (const std::string name = EnvMapFor(*p, config); !name.empty() && textures)
            env = textures->GetTextureStage1(name);
        TDXSurfaceForTextureIm* texture = nullptr;
        if (!p->Published_TextureName.empty()) {
            // Notes the textures no group holds (a developer report).
            TextureGroupOf(p->Published_TextureName);
            if (textures) texture = textures->GetGroupedTexture(p->Published_TextureName);
        }
        // Reached for parts without texture or environment map too, which then get null for them.
        p->SetDisplayResources(texture, env, p->RenderStateUseSubMode);
    }
}

int32_t TXalXFile::RefreshTextureReferences() {
    TDXSurfaceForTextureImDico* textures = TextureDico();
    int32_t changed = 0;
    for (int32_t i = 0; i < GetMeshCount(); ++i)
        if (ZIDMeshForXFile* p = GetMesh(i); p && p->RefreshTextureReference(textures)) ++changed;
    // Counts the parts whose own refresh returned true, so 0 means that none reported a change.
    return changed;
}
