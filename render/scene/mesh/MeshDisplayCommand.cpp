/*
 * Keeps one mesh part linked into the layer its render state selects and, when executed, sets the
 * world matrix and lights and issues the indexed draw. Setup stores the place and the providers,
 * then hands over to Update, which swaps the part, material and textures, chooses the layer again
 * when needed and refreshes the sort criteria. Only the two textures are reference-counted here;
 * the other pointers are borrowed and must outlive their use. Execute binds no buffers itself:
 * that is the work of the part's own criterion.
 */
#include "render/scene/mesh/MeshDisplayCommand.h"

#include <algorithm>
#include <cstring>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MeshForXFile.h"

XAL_IMPLEMENT_CLASS(TMeshDisplayCommand)
XAL_MARK_INTERNAL(TMeshDisplayCommand)

void TMeshDisplayCommand::Setup(TMultiCalqueIMArray* array, IIMeshLightProvider* lights, IIMeshMatrixProvider* matrix,
                                ZIDMeshForXFile* part, ZIDMaterial* material, ZIDGroupRenderState* renderState,
                                TDXSurfaceForTextureIm* envTexture, TDXSurfaceForTextureIm* texture, int32_t level) {
    // The array and level go in before Update, because ChooseLayer reads them from the fields.
    FArray = array;
    FLevel = level;
    FLights = lights;
    FMatrix = matrix;
    Update(texture, envTexture, renderState, part, material);
}

void TMeshDisplayCommand::Update(TDXSurfaceForTextureIm* texture, TDXSurfaceForTextureIm* envTexture,
                                 ZIDGroupRenderState* renderState, ZIDMeshForXFile* part, ZIDMaterial* material) {
    FPart = part;
    FMaterial = material;
    SetTextures(texture, envTexture);
    if (renderState != FRenderState || !FLayer) {
        FRenderState = renderState;
        // The command must leave the old layer's list before FLayer changes; the last call then
        // links it into the new one if it was active.
        const bool active = FActive;
        SetActive(false);
        ChooseLayer();
        SetActive(active);
    }
    RefreshCriteria();
}

void TMeshDisplayCommand::ChooseLayer() {
    // With no array the layer stays null, and an active command is then linked nowhere until a
    // later Update finds one.
    FLayer = nullptr;
    if (!FArray) return;
    if (IIMeshLayerChooser* c = RenderScene().MeshLayerChooser) {
        FLayer = c->ChooseLayer(FRenderState, FArray, FLevel);
    } else if (TMultiCalqueIM* set = FArray->GetLayerSet(FLevel)) {
        FLayer = set->GetCalque(0);
    }
}

void TMeshDisplayCommand::SetTextures(TDXSurfaceForTextureIm* t0, TDXSurfaceForTextureIm* t1) {
    if (t0 != FTexture0) {
        MeshAddRef(t0);
        MeshReleaseRef(FTexture0);
        FTexture0 = t0;
    }
    if (t1 != FTexture1) {
        MeshAddRef(t1);
        MeshReleaseRef(FTexture1);
        FTexture1 = t1;
    }
}

void TMeshDisplayCommand::RefreshCriteria() {
    // A missing texture or material still gets a default criterion, while a missing render state
    // or part leaves a null at levels 2 and 3.
    FCriteres[0] = FTexture0 ? static_cast<TDisplayCritere*>(FTexture0->GetCritere())
                             : TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(0);
    FCriteres[1] = FTexture1 ? static_cast<TDisplayCritere*>(FTexture1->GetCritere())
                             : TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(1);
    FCriteres[2] = FRenderState ? FRenderState->GetCritere() : nullptr;
    FCriteres[3] = FPart ? FPart->GetCritere() : nullptr;
    FCriteres[4] = FMaterial ? FMaterial->GetCritere() : TDisplayCritereIMMaterial::GetNoMaterialCritere();
}

void TMeshDisplayCommand::SetActive(bool flag) {
    // Without this test a second activation would link the command twice.
    if (flag == FActive) return;
    FActive = flag;
    if (flag) {
        if (FLayer) PrependTo(FLayer->Commands());
    } else {
        Unlink();
    }
}

void TMeshDisplayCommand::ReleaseResources() {
    SetActive(false);
    // SetActive returns at once for an inactive command, so this call unlinks in that case too.
    Unlink();
    FMatrix = nullptr;
    FLights = nullptr;
    SetTextures(nullptr, nullptr);
    inherited::ReleaseResources();
}

void TMeshDisplayCommand::Execute() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w || !FPart) return;
    if (FMatrix) {
        const TD3DMatrix m = FMatrix->GetMeshWorldMatrix();
        platform::TDeviceMatrix d;
        std::memcpy(d.M, m.m, sizeof d.M);
        w->SetWorldMatrix(d);
    }
    const TOptionGraphic_General* g = CurrentGraphicConfig();
    const TOptionGraphic_Divers* o = g ? g->OptionGraphic_Divers : nullptr;
    std::vector<IIMeshDeviceLight*>& lights = FLightScratch;
    lights.clear();
    // Dynamic lighting asks the provider, and an empty answer turns all device lights off.
    // DebugDisableSun leaves the device lights exactly as they were. Otherwise the sun, if there
    // is one, is the single light.
    bool setLights = true;
    if (o && o->DynamicLighting) {
        if (FLights) FLights->GetMeshLights(lights);
    } else if (o && o->DebugDisableSun) {
        setLights = false;
    } else if (IIMeshDeviceLight* sun = RenderScene().SunLight) {
        lights.push_back(sun);
    }
    if (setLights) {
        // A maximum outside the device's eight lights is held to them.
        const int32_t most = std::clamp(o ? o->DynamicLightMaxCount : 4, 0, kDeviceLights);
        // With a maximum of 4 and 6 lights found, n is 4: indices 4 to 7 are disabled and 0 to 3
        // are applied.
        const int32_t n = std::min(most, int32_t(lights.size()));
        for (int32_t i = n; i < kDeviceLights; ++i) w->LightEnable(i, false);
        for (int32_t i = 0; i < n; ++i)
            if (lights[size_t(i)]) lights[size_t(i)]->ApplyToDevice(i);
    }
    w->FinalDrawIndexedPrimitive(platform::kPrimTriangleList, 0, uint32_t(FPart->GetVertexCount()), 0,
                                 uint32_t(FPart->GetTriangleCount() * 3));
}
