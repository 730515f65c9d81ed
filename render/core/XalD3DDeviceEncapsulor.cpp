/*
 * Wraps the graphics device so that drawing goes through one place that filters repeated settings,
 * counts work and handles failures. Textures, the material, light switches, the render target and
 * the buffers are remembered and compared; render states are passed straight on. A failed draw, or
 * a refused texture, buffer or target, sets IsInRecoveryState, after which several calls report
 * success without touching the device until Reset or ForceRestoreCorrectState clears it. A frame
 * runs BeginScene, the sets and draws, EndScene, then Present. The device belongs to the owner and
 * is looked up at each call.
 */
#include "render/core/XalD3DDeviceEncapsulor.h"

#include <map>

#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/ZIDMaterial.h"
#include "foundation/object/XalTypeInfo.h"

using namespace platform;

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(ZIDMaterial)
void ZIDMaterial::BindProperties(TPropertyBinder<ZIDMaterial>& b) {
    b.prop("Material_Power", &ZIDMaterial::GetPower, &ZIDMaterial::SetPower);
}
void ZIDMaterial::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<ZIDMaterial>()
        .prop("Material_Diffuse", TXalExtraKind::RGBA, &ZIDMaterial::GetDiffuse, &ZIDMaterial::SetDiffuseValue)
        .prop("Material_Ambient", TXalExtraKind::RGBA, &ZIDMaterial::GetAmbient, &ZIDMaterial::SetAmbientValue)
        .prop("Material_Specular", TXalExtraKind::RGBA, &ZIDMaterial::GetSpecular, &ZIDMaterial::SetSpecularValue)
        .prop("Material_Emissive", TXalExtraKind::RGBA, &ZIDMaterial::GetEmissive, &ZIDMaterial::SetEmissiveValue);
}
XAL_IMPLEMENT_CLASS(TXalD3DVideoVertexBuffer)
XAL_IMPLEMENT_CLASS(TXalD3DVideoIndexBuffer)
XAL_IMPLEMENT_CLASS(TXalD3DRenderTarget)
XAL_IMPLEMENT_CLASS(TSuperXalD3DEncapsulorObjectSOC)
XAL_IMPLEMENT_CLASS(TXalD3DDeviceEncapsulorVBSOC)
XAL_IMPLEMENT_CLASS(TXalD3DDeviceEncapsulorIBSOC)
XAL_IMPLEMENT_CLASS(TXalD3DDeviceEncapsulor)

namespace {

// These are the Direct3D 8 numbers of the texture stage states, the same as in the table of
// TextureStageStateName, with the "disable" texture operation.
constexpr uint32_t kTssColorOp = 1, kTssAlphaOp = 4, kTopDisable = 1;
constexpr uint32_t kTssBumpEnvMat00 = 7, kTssBumpEnvMat01 = 8, kTssBumpEnvMat10 = 9, kTssBumpEnvMat11 = 10,
                   kTssBumpEnvLScale = 22, kTssBumpEnvLOffset = 23;

// Stage states travel as 32-bit integers, so a float is sent by its bit pattern: 1.0f goes as
// 0x3F800000, where a cast would send 1. Copying the bytes avoids reading a float through an
// integer pointer, which C++ does not allow.
uint32_t FloatAsValue(float f) {
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    __builtin_memcpy(&u, &f, 4);
    return u;
}

bool UltraLogCaps() {
    TD3DEngine_Option* o = D3DEngineOption();
    return o && o->UltraLogCaps;
}

}  // namespace

TXalD3DDeviceEncapsulor* D3DDeviceEncapsulor() { return RenderCore().Encapsulor; }

// Some names end with a space and some do not, which matters to code that compares or joins them.
// A number outside the table comes back as decimal text, so 12 gives "12".
std::string TXalD3DDeviceEncapsulor::RenderStateName(uint32_t state) {
    static const std::map<uint32_t, const char*> names = {
        {7, "D3DRS_ZENABLE "}, {8, "D3DRS_FILLMODE "}, {9, "D3DRS_SHADEMODE "}, {10, "D3DRS_LINEPATTERN "},
        {14, "D3DRS_ZWRITEENABLE "}, {15, "D3DRS_ALPHATESTENABLE "}, {16, "D3DRS_LASTPIXEL "},
        {19, "D3DRS_SRCBLEND "}, {20, "D3DRS_DESTBLEND "}, {22, "D3DRS_CULLMODE "}, {23, "D3DRS_ZFUNC "},
        {24, "D3DRS_ALPHAREF "}, {25, "D3DRS_ALPHAFUNC "}, {26, "D3DRS_DITHERENABLE "},
        {27, "D3DRS_ALPHABLENDENABLE "}, {28, "D3DRS_FOGENABLE"}, {29, "D3DRS_SPECULARENABLE "},
        {30, "D3DRS_ZVISIBLE "}, {34, "D3DRS_FOGCOLOR"}, {35, "D3DRS_FOGTABLEMODE "}, {36, "D3DRS_FOGSTART "},
        {37, "D3DRS_FOGEND "}, {38, "D3DRS_FOGDENSITY "}, {40, "D3DRS_EDGEANTIALIAS"}, {47, "D3DRS_ZBIAS "},
        {48, "D3DRS_RANGEFOGENABLE "}, {52, "D3DRS_STENCILENABLE"}, {53, "D3DRS_STENCILFAIL "},
        {54, "D3DRS_STENCILZFAIL"}, {55, "D3DRS_STENCILPASS"}, {56, "D3DRS_STENCILFUNC "},
        {57, "D3DRS_STENCILREF "}, {58, "D3DRS_STENCILMASK "}, {59, "D3DRS_STENCILWRITEMASK "},
        {60, "D3DRS_TEXTUREFACTOR "}, {128, "D3DRS_WRAP0 "}, {129, "D3DRS_WRAP1 "}, {130, "D3DRS_WRAP2 "},
        {131, "D3DRS_WRAP3"}, {132, "D3DRS_WRAP4 "}, {133, "D3DRS_WRAP5 "}, {134, "D3DRS_WRAP6"},
        {135, "D3DRS_WRAP7 "}, {136, "D3DRS_CLIPPING "}, {137, "D3DRS_LIGHTING "}, {139, "D3DRS_AMBIENT "},
        {140, "D3DRS_FOGVERTEXMODE "}, {141, "D3DRS_COLORVERTEX "}, {142, "D3DRS_LOCALVIEWER "},
        {143, "D3DRS_NORMALIZENORMALS "}, {145, "D3DRS_DIFFUSEMATERIALSOURCE "},
        {146, "D3DRS_SPECULARMATERIALSOURCE "}, {147, "D3DRS_AMBIENTMATERIALSOURCE "},
        {148, "D3DRS_EMISSIVEMATERIALSOURCE "}, {151, "D3DRS_VERTEXBLEND "}, {152, "D3DRS_CLIPPLANEENABLE "},
    };
    auto it = names.find(state);
    return it != names.end() ? it->second : std::to_string(state);
}

// The keys mix two kinds of number: the stage state types from 1 to 24, and the texture coordinate
// flags, which are 0 or multiples of 65536. The two ranges do not meet, so one map can serve both.
std::string TXalD3DDeviceEncapsulor::TextureStageStateName(uint32_t type) {
    static const std::map<uint32_t, const char*> names = {
        {1, "D3DTSS_COLOROP"}, {2, "D3DTSS_COLORARG1"}, {3, "D3DTSS_COLORARG2"}, {4, "D3DTSS_ALPHAOP"},
        {5, "D3DTSS_ALPHAARG1"}, {6, "D3DTSS_ALPHAARG2"}, {7, "D3DTSS_BUMPENVMAT00"}, {8, "D3DTSS_BUMPENVMAT01"},
        {9, "D3DTSS_BUMPENVMAT10"}, {10, "D3DTSS_BUMPENVMAT11"}, {11, "D3DTSS_TEXCOORDINDEX"},
        {13, "D3DTSS_ADDRESSU"}, {14, "D3DTSS_ADDRESSV"}, {15, "D3DTSS_BORDERCOLOR"}, {16, "D3DTSS_MAGFILTER"},
        {17, "D3DTSS_MINFILTER"}, {18, "D3DTSS_MIPFILTER"}, {19, "D3DTSS_MIPMAPLODBIAS"},
        {20, "D3DTSS_MAXMIPLEVEL"}, {21, "D3DTSS_MAXANISOTROPY"}, {22, "D3DTSS_BUMPENVLSCALE"},
        {23, "D3DTSS_BUMPENVLOFFSET"}, {24, "D3DTSS_TEXTURETRANSFORMFLAGS"}, {0, "D3DTSS_TCI_PASSTHRU"},
        {65536, "D3DTSS_TCI_CAMERASPACENORMAL"}, {131072, "D3DTSS_TCI_CAMERASPACEPOSITION"},
        {196608, "D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR"},
    };
    auto it = names.find(type);
    return it != names.end() ? it->second : std::to_string(type);
}

TXalD3DDeviceEncapsulor::TXalD3DDeviceEncapsulor() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/D3DDeviceEncapsulor", this);
    // Set before the holders are made, so D3DDeviceEncapsulor() already answers while they are
    // constructed.
    RenderCore().Encapsulor = this;
    FVertexHolder = XalNew<TXalD3DDeviceEncapsulorVBSOC>();
    FVertexHolder->Encapsulor = this;
    FIndexHolder = XalNew<TXalD3DDeviceEncapsulorIBSOC>();
    FIndexHolder->Encapsulor = this;
}

void TXalD3DDeviceEncapsulor::ReleaseResources() {
    XalFreeAndNil(FVertexHolder);
    XalFreeAndNil(FIndexHolder);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // The test keeps the release of an older wrapper from unhooking a newer one that has taken the
    // slot.
    if (RenderCore().Encapsulor == this) RenderCore().Encapsulor = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TXalD3DDeviceEncapsulor::ReleaseDeviceObjects() { TDirectXGraphicDependantObject::ReleaseDeviceObjects(); }

void TXalD3DDeviceEncapsulor::RestoreDeviceObjects() {
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
    // A restored device no longer has the states, textures and lights remembered here. Emptying
    // the memory after the base class has done its part makes the next settings reach the device.
    Reset();
}

// The result must not be kept across a release of the device. Nil means that there is no owner or
// no instance yet, and most callers turn it into kErrInvalidCall.
IDevice* TXalD3DDeviceEncapsulor::Device() const {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectX8ApplicationInstance* inst = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    return inst ? inst->Device() : nullptr;
}

// Hands the result back unchanged, so a device call can be wrapped inside a return. A failure that
// passes through here is logged but does not start recovery, unlike one given to
// SwitchToRecoveryMode.
TDeviceResult TXalD3DDeviceEncapsulor::Logged(const char* label, TDeviceResult r) {
    if (r != kDeviceOk) LogError(label, r);
    return r;
}

// The label is put together only on failure, so a successful matrix change costs no string
// building.
TDeviceResult TXalD3DDeviceEncapsulor::LoggedTransform(uint32_t state, TDeviceResult r) {
    if (r != kDeviceOk) LogError("SetTransform(" + std::to_string(state) + ")", r);
    return r;
}

// ---- state and resources ----

TDeviceResult TXalD3DDeviceEncapsulor::SetMaterial(ZIDMaterial* material) {
    // An edited material is the same object with a new change count: it goes again.
    if (material == FMaterial && (!material || material->ChangeCount() == FMaterialChange)) return kDeviceOk;
    FMaterial = material;
    FMaterialChange = material ? material->ChangeCount() : 0;
    IDevice* d = Device();
    // A nil material is remembered but not sent, so the device keeps the last record it was given.
    if (Debug_DoNotSetMaterial || !d || !material) return kDeviceOk;
    return Logged("SetMaterial", d->SetMaterial(material->Record()));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetStageTexture(int stage, TSuperXalObject* texture) {
    // Nothing is remembered during recovery, so the texture is not mistaken for a bound one later.
    // The stage is used as an index without a range test: callers must pass one that FTextures
    // holds.
    if (IsInRecoveryState) return kDeviceOk;
    if (texture == FTextures[size_t(stage)] && !Debug_ForceSetTexture) return kDeviceOk;
    if (!texture) {
        TDeviceResult r = RealDX_SetTexture(stage, nullptr);
        // Remembered only once the device has it: a failed set is tried again next time.
        if (r == kDeviceOk) FTextures[size_t(stage)] = nullptr;
        return Logged(stage == 0 ? "SetTexture(0)(nil)" : "SetTexture(1) nil", r);
    }
    // The hook does the binding of an engine texture. Without it, or when it refuses, the
    // remembered texture stays as it was and the same request is tried again next time.
    bool bound = Hooks.BindTexture ? Hooks.BindTexture(stage, texture) : false;
    if (!bound) return Logged(stage == 0 ? "SetTexture(0)" : "SetTexture(1) ", kErrInvalidCall);
    FTextures[size_t(stage)] = texture;
    return kDeviceOk;
}

TDeviceResult TXalD3DDeviceEncapsulor::RealDX_SetTexture(int stage, TDeviceTexture* texture) {
    if (Debug_DoNotSetTexture) return kDeviceOk;
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    // Counts attempts, including those the device refuses.
    ++NbEffetctiveSetTexture;
    TDeviceResult r = d->SetTexture(uint32_t(stage), texture);
    if (r != kDeviceOk) SwitchToRecoveryMode("RealDX_SetTexture", r);
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetLight(int index, const TDeviceLight* light) {
    if (index < 0 || index >= kLights || !light) return kErrInvalidCall;
    // The pointer is kept, not a copy, so the light must outlive its place in FLights. It is sent
    // at each call without comparison, since its contents may have changed behind the same
    // pointer.
    FLights[size_t(index)] = light;
    IDevice* d = Device();
    return d ? Logged("SetLight", d->SetLight(uint32_t(index), *light)) : kErrInvalidCall;
}

TDeviceResult TXalD3DDeviceEncapsulor::LightEnable(int index, bool enable) {
    if (index < 0 || index >= kLights) return kErrInvalidCall;
    if (FLightEnabled[size_t(index)] == enable) return kDeviceOk;
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    // Noted only once a device is known to exist; otherwise a request made without one would be
    // filtered out as done when it is repeated.
    FLightEnabled[size_t(index)] = enable;
    return Logged("LightEnable", d->LightEnable(uint32_t(index), enable));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetRenderState(uint32_t state, uint32_t value) {
    if (Debug_DoNotSetRenderState) return kDeviceOk;
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    // No earlier value is compared here, so a repeated state counts as an effective change too.
    // Filtering repeats is up to the caller.
    ++NbEffectiveStateChange;
    return Logged("SetRenderState ", d->SetRenderState(state, value));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (Debug_DoNotSetRenderState) return kDeviceOk;
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    ++NbEffectiveStateChange;
    return Logged("SetTextureStageState", d->SetTextureStageState(stage, type, value));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetTransform(uint32_t state, const TDeviceMatrix& m) {
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    return LoggedTransform(state, d->SetTransform(state, m));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetTextureTransform(uint32_t stage, const TDeviceMatrix& m) {
    // Direct3D numbers the texture matrices in sequence, so stage 1 uses kTransformTexture0 + 1.
    return SetTransform(kTransformTexture0 + stage, m);
}

TDeviceResult TXalD3DDeviceEncapsulor::SetWorldMatrix(const TDeviceMatrix& m) {
    ++NbMatrixChange;
    // The matrix is not inspected, so the flag falls even when it happens to be the identity; the
    // next SetWorldIdentity then sends it once more.
    FWorldIsIdentity = false;
    return SetTransform(kTransformWorld, m);
}

TDeviceResult TXalD3DDeviceEncapsulor::SetWorldIdentity() {
    if (FWorldIsIdentity) return kDeviceOk;
    // The flag set below relies on a default-constructed TDeviceMatrix being the identity.
    TDeviceResult r = SetTransform(kTransformWorld, TDeviceMatrix{});
    FWorldIsIdentity = true;
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetBumpEnvironment(uint32_t stage, const float matrix[2][2], float scale,
                                                          float offset) {
    // The results of the first five calls go no further than the error log; the caller sees that
    // of the last one.
    SetTextureStageState(stage, kTssBumpEnvLScale, FloatAsValue(scale));
    SetTextureStageState(stage, kTssBumpEnvLOffset, FloatAsValue(offset));
    SetTextureStageState(stage, kTssBumpEnvMat00, FloatAsValue(matrix[0][0]));
    SetTextureStageState(stage, kTssBumpEnvMat01, FloatAsValue(matrix[0][1]));
    SetTextureStageState(stage, kTssBumpEnvMat10, FloatAsValue(matrix[1][0]));
    return SetTextureStageState(stage, kTssBumpEnvMat11, FloatAsValue(matrix[1][1]));
}

TDeviceResult TXalD3DDeviceEncapsulor::SetViewport(const TViewport& vp) {
    if (UltraLogCaps()) LogCall("SetViewport");
    IDevice* d = Device();
    return d ? Logged("SetViewport ", d->SetViewport(vp)) : kErrInvalidCall;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetRenderTarget(TXalD3DRenderTarget* target, bool refuseDepth) {
    if (target == FRenderTarget) return kDeviceOk;
    if (!target) return SetDefaultRenderTarget();
    // With the buffers forgotten, the next draw sets them again for the new target.
    ForgetSources();
    FRenderTarget = target;
    IDevice* d = Device();
    TXalDirectX8ApplicationInstance* inst = XalDirectX8Init() ? XalDirectX8Init()->XalDirectX8ApplicationInstance() : nullptr;
    if (!d || !inst) return kErrInvalidCall;
    // The one depth surface offered is that of the back buffer, and Direct3D wants a depth surface
    // at least as large as the target. A target that asks for depth must therefore fit within it;
    // nil means drawing without depth.
    TDeviceSurface* depth = target->WantsDepthBuffer && !refuseDepth ? inst->DepthStencilSurface : nullptr;
    TDeviceResult r = d->SetRenderTarget(target->Surface, depth);
    if (r != kDeviceOk) SwitchToRecoveryMode("SetRenderTarget", r);
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetDefaultRenderTarget() {
    // A nil FRenderTarget stands for the back buffer, so there is nothing to switch.
    if (!FRenderTarget) return kDeviceOk;
    FRenderTarget = nullptr;
    ForgetSources();
    IDevice* d = Device();
    TXalDirectX8ApplicationInstance* inst = XalDirectX8Init() ? XalDirectX8Init()->XalDirectX8ApplicationInstance() : nullptr;
    if (!d || !inst) return kErrInvalidCall;
    TDeviceResult r = d->SetRenderTarget(inst->RenderTargetSurface, inst->DepthStencilSurface);
    if (r != kDeviceOk) SwitchToRecoveryMode("SetDefaultRenderTarget", r);
    return r;
}

bool TXalD3DDeviceEncapsulor::UpdateTexture(TDeviceTexture* dest, TDeviceTexture* source) {
    IDevice* d = Device();
    // The argument order turns round here: this method takes the destination first, the device
    // takes the source first.
    return d && d->UpdateTexture(source, dest) == kDeviceOk;
}

// The surface comes with a reference that the caller must give back with Release, as
// CopyBackBuffer does. Nil is returned on failure.
TDeviceSurface* TXalD3DDeviceEncapsulor::GetRenderTargetSurface() {
    IDevice* d = Device();
    TDeviceSurface* s = nullptr;
    if (d && d->GetRenderTarget(s) != kDeviceOk) s = nullptr;
    return s;
}

namespace {
// The image takes the source's size and format because CopyRects neither scales nor converts. A
// nil list with a count of 0 copies the whole surface. The caller owns the result, and a failed
// copy releases the image before returning nil.
TDeviceSurface* CopyOf(IDevice* d, TDeviceSurface* source) {
    if (!d || !source) return nullptr;
    TSurfaceDesc desc = source->GetDesc();
    TDeviceSurface* image = nullptr;
    if (d->CreateImageSurface(desc.Width, desc.Height, desc.Format, image) != kDeviceOk) return nullptr;
    if (d->CopyRects(source, nullptr, 0, image, nullptr) != kDeviceOk) {
        image->Release();
        return nullptr;
    }
    return image;
}
}  // namespace

TDeviceSurface* TXalD3DDeviceEncapsulor::CopyBackBuffer() {
    TDeviceSurface* target = GetRenderTargetSurface();
    TDeviceSurface* copy = CopyOf(Device(), target);
    // The copy has its own pixels, so the reference on the target is given back whether or not the
    // copy succeeded.
    if (target) target->Release();
    return copy;
}

TDeviceSurface* TXalD3DDeviceEncapsulor::CopySurface(TXalD3DRenderTarget* texture) {
    // Nil means the back buffer itself, whichever target is current, whereas CopyBackBuffer copies
    // the current target. The instance's surface is only borrowed, so no Release follows.
    if (!texture) {
        TXalDirectX8ApplicationInstance* inst =
            XalDirectX8Init() ? XalDirectX8Init()->XalDirectX8ApplicationInstance() : nullptr;
        return CopyOf(Device(), inst ? inst->RenderTargetSurface : nullptr);
    }
    return CopyOf(Device(), texture->Surface);
}

// ---- drawing ----

void TXalD3DDeviceEncapsulor::ForgetSources() {
    if (FVertexHolder) FVertexHolder->ClearObject();
    if (FIndexHolder) FIndexHolder->ClearObject();
}

TDeviceResult TXalD3DDeviceEncapsulor::SetVertexSource(TXalD3DVideoVertexBuffer* vb) {
    if (IsInRecoveryState) return kDeviceOk;
    // Forgetting the buffer makes sure that it is really set once the debug flag is switched off
    // again.
    if (Debug_DoNotSetStreamSource) {
        FVertexHolder->ClearObject();
        return kDeviceOk;
    }
    if (vb == FVertexHolder->GetObject() && !Debug_ForceVIBSet) return kDeviceOk;
    TDeviceResult r = SetVertexStreamSource(vb);
    // A refused buffer leaves the holder empty, so the next request for it is not filtered out as
    // already current.
    FVertexHolder->SetObject(r == kDeviceOk ? vb : nullptr);
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetVertexStreamSource(TXalD3DVideoVertexBuffer* vb) {
    IDevice* d = Device();
    if (!d || !vb) return kErrInvalidCall;
    TDeviceResult r = d->SetStreamSource(0, vb->DeviceBuffer, vb->VertexSize);
    if (r != kDeviceOk) {
        SwitchToRecoveryMode("SetVertexStreamSource", r);
        return r;
    }
    // In Direct3D 8 a vertex format code can stand in for a shader handle and selects the fixed
    // vertex processing. The format must describe the same vertex as the VertexSize given to the
    // stream above.
    d->SetVertexShader(vb->FVF);
    FCurrentFVF = vb->FVF;
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetIndexSource(TXalD3DVideoIndexBuffer* ib, uint32_t baseVertexIndex) {
    if (IsInRecoveryState) return kDeviceOk;
    if (Debug_DoNotSetStreamSource) {
        FIndexHolder->ClearObject();
        return kDeviceOk;
    }
    // The base vertex is part of the comparison because Direct3D 8 takes it with the index buffer,
    // not with the draw. The same buffer used at base 0 and then at base 100 must be set twice.
    if (ib == FIndexHolder->GetObject() && baseVertexIndex == FBaseVertexIndex && !Debug_ForceVIBSet) return kDeviceOk;
    TDeviceResult r = SetIndexStreamSource(ib, baseVertexIndex);
    FIndexHolder->SetObject(r == kDeviceOk ? ib : nullptr);
    FBaseVertexIndex = baseVertexIndex;
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::SetIndexStreamSource(TXalD3DVideoIndexBuffer* ib, uint32_t baseVertexIndex) {
    IDevice* d = Device();
    if (!d || !ib) return kErrInvalidCall;
    TDeviceResult r = d->SetIndices(ib->DeviceBuffer, baseVertexIndex);
    if (r != kDeviceOk) SwitchToRecoveryMode("SetIndexStreamSource", r);
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::FinalDrawIndexedPrimitive(uint32_t type, uint32_t minIndex,
                                                                 uint32_t vertexCount, uint32_t startIndex,
                                                                 uint32_t indexCount) {
    if (IsInRecoveryState) return kDeviceOk;
    // Any type other than the triangle list is counted as separate lines: 36 indices make 12
    // triangles or 18 lines. Strips and fans would need another formula, so they must not be
    // passed here. Leftover indices are dropped by the division.
    uint32_t primitives = type == kPrimTriangleList ? indexCount / 3 : indexCount / 2;
    // Lines are added to this total as well. It is raised before the debug test, so the statistics
    // still show the load when drawing is switched off.
    NbTriangleVBDrawed += int32_t(primitives);
    if (Debug_DoNotDrawPrimitive) return kDeviceOk;
    IDevice* d = Device();
    if (!d) return kErrInvalidCall;
    TDeviceResult r = d->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitives);
    ++NbDrawPrimitiveCalled;
    if (r != kDeviceOk) SwitchToRecoveryMode("FinalDrawIndexedPrimitive", r);
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::DrawIndexed(uint32_t type, TXalD3DVideoVertexBuffer* vb,
                                                   uint32_t baseVertexIndex, uint32_t vertexCount,
                                                   TXalD3DVideoIndexBuffer* ib, uint32_t startIndex,
                                                   uint32_t indexCount) {
    // The two results need no test: a buffer that the device refuses switches recovery on, and the
    // final draw then returns at its first line.
    SetVertexSource(vb);
    SetIndexSource(ib, baseVertexIndex);
    return FinalDrawIndexedPrimitive(type, 0, vertexCount, startIndex, indexCount);
}

// ---- frame ----

TDeviceResult TXalD3DDeviceEncapsulor::BeginScene() {
    IDevice* d = Device();
    TDeviceResult r = d ? Logged("BeginScene", d->BeginScene()) : kErrInvalidCall;
    // Raised before the Reset below, which touches the texture stages only inside a scene.
    FInScene = true;
    NbEffetctiveSetTexture = NbEffectiveStateChange = NbMatrixChange = NbDrawPrimitiveCalled = 0;
    NbRedundantStateChangesPerFrame = 0;
    // FStatesValid is lowered when Reset runs during recovery. The full reset is then repeated
    // here, where the texture stages can be reached too.
    if (Debug_ForceResetOnBeginScene || !FStatesValid) {
        Reset();
        // Raised after the call, because Reset may itself lower the flag.
        FStatesValid = true;
    }
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::EndScene() {
    if (UltraLogCaps()) LogCall("EndScene");
    IDevice* d = Device();
    TDeviceResult r = d ? Logged("EndScene", d->EndScene()) : kErrInvalidCall;
    FInScene = false;
    // The vertex figures are fetched here because the sums below use them.
    if (Hooks.TakeVertexStatistics) Hooks.TakeVertexStatistics(NbVertexProcessed, NbVertexNoVBDrawed, NbVertexVBDrawed);
    NbTriangleDrawed = NbTriangleNoVBDrawed + NbTriangleVBDrawed;
    NbVertexDrawed = NbVertexNoVBDrawed + NbVertexVBDrawed;
    double seconds = Hooks.LastTurnSeconds ? Hooks.LastTurnSeconds() : 0;
    // The rate is in thousands: 50000 triangles in 0.02 seconds give 50000 / 1000 / 0.02 = 2500.
    // When no time is known the previous figure stays.
    if (seconds > 0) NbTriangleParSeconde = double(NbTriangleDrawed) / 1000 / seconds;
    // For example, 1200 primitives in 30 calls give 40. The test avoids a division by zero in a
    // frame that drew nothing.
    AverageNbPrimitivePerCall =
        NbDrawPrimitiveCalled ? float(NbTriangleVBDrawed) / float(NbDrawPrimitiveCalled) : 0.0f;
    // Cleared only now, since the totals and the average above are made from them; BeginScene
    // leaves them alone.
    NbTriangleVBDrawed = NbTriangleNoVBDrawed = 0;
    ForgetSources();
    return r;
}

TDeviceResult TXalD3DDeviceEncapsulor::ClearAll() {
    if (IsInRecoveryState || Debug_DoNotClear) return kDeviceOk;
    IDevice* d = Device();
    // No rectangles means the whole viewport. The depth value 1.0 is the far end of the range, so
    // whatever is drawn next can pass a nearer-than test.
    return d ? d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0) : kErrInvalidCall;
}

TDeviceResult TXalD3DDeviceEncapsulor::Clear() {
    if (IsInRecoveryState || Debug_DoNotClear) return kDeviceOk;
    IDevice* d = Device();
    return d ? d->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0) : kErrInvalidCall;
}

TDeviceResult TXalD3DDeviceEncapsulor::ClearZBuffer() {
    IDevice* d = Device();
    return d ? d->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0) : kErrInvalidCall;
}

TDeviceResult TXalD3DDeviceEncapsulor::ClearRect(const TDeviceRect& rect) {
    if (Debug_DoNotClear) return kDeviceOk;
    IDevice* d = Device();
    return d ? d->Clear(1, &rect, kClearTarget, 0, 1.0f, 0) : kErrInvalidCall;
}

void TXalD3DDeviceEncapsulor::Present() {
    if (!IsDeviceUsable()) return;
    TXalDirectX8Init* init = XalDirectX8Init();
    // The owner cannot be nil here, because IsDeviceUsable has checked it. Marking the mode as
    // failed makes that test refuse later frames until the mode is retried.
    if (init->PresentFrame() != kDeviceOk) init->MarkModeFailed();
}

bool TXalD3DDeviceEncapsulor::IsDeviceUsable() const {
    TXalDirectX8Init* init = XalDirectX8Init();
    return init && init->XalDirectX8ApplicationInstance() && !init->IsModeFailed() && !IsInRecoveryState;
}

// ---- recovery ----

void TXalD3DDeviceEncapsulor::SwitchToRecoveryMode(const std::string& label, TDeviceResult result) {
    // A caller that knows of a loss but has no error code passes kDeviceOk, which is turned into
    // kErrDeviceLost. A real error code leaves IsDeviceLost untouched.
    if (result == kDeviceOk) {
        IsDeviceLost = true;
        result = kErrDeviceLost;
    }
    // From here on, texture and buffer sets, indexed draws and full colour clears return kDeviceOk
    // at once, so the rest of a broken frame runs through without an error for each call.
    IsInRecoveryState = true;
    SendDebugMessage("DX Error in " + label + " : " + DeviceErrorText(result) + "...Switching to recovery mode");
    LogError(label, result);
}

void TXalD3DDeviceEncapsulor::ReportExternalError(const std::string& label, TDeviceResult result) {
    SwitchToRecoveryMode("External + " + label, result);
}

void TXalD3DDeviceEncapsulor::RestoreIfActive() {
    // Without a hook the application counts as active. Unlike ForceRestoreCorrectState, this makes
    // one attempt and does not wait.
    bool active = Hooks.ApplicationActive ? Hooks.ApplicationActive() : true;
    if (TXalDirectX8Init* init = XalDirectX8Init(); init && active) init->RetryModeIfFailed();
}

void TXalD3DDeviceEncapsulor::ForceRestoreCorrectState() {
    // Blocks the caller until the application is active and its window is not minimised, looking
    // again about every 100 milliseconds after this first half second.
    SleepMs(500);
    for (;;) {
        // Tested at the start of each round because the quit may arrive through ProcessMessages
        // below. Without this the loop could go on waiting for a window that nobody will restore.
        if (Application().Terminated())
            throw EQuitGame("Game quit in XalD3DDeviceEncapsulor.ForceRestoreCorrectState", 0);
        TXalDirectX8Init* init = XalDirectX8Init();
        // The form follows the real window, restored and focused by the user; without a real
        // window there is nothing to wait for.
        bool focused = true;
        const bool real = init && init->SyncFormWithWindow(focused);
        bool minimised = real && init->Form() && init->Form()->WindowState == TFormWindowState::Minimized;
        // With no real window, focused keeps its initial true, so a headless run leaves in the
        // first round unless the hook reports it inactive.
        bool active = Hooks.ApplicationActive ? Hooks.ApplicationActive() : focused;
        if (active && !minimised) {
            if (init) init->ResetMode();
            IsDeviceLost = false;
            IsInRecoveryState = false;
            return;
        }
        SleepMs(100);
        // Handling messages is what lets the user's restore or quit reach the program while it
        // waits here.
        Application().ProcessMessages();
    }
}

void TXalD3DDeviceEncapsulor::Reset() {
    // Must be read before the next line clears it: a reset made during recovery asks BeginScene
    // for another one.
    if (IsInRecoveryState) FStatesValid = false;
    IsInRecoveryState = false;
    IsDeviceLost = false;
    if (UltraLogCaps()) LogCall("Reset");
    if (Hooks.ResetAll) Hooks.ResetAll();
    IDevice* d = Device();
    if (d && FInScene) {
        // Disabling the colour operation of stage 0 also ends the stages after it. These calls go
        // straight to the device and so stay out of the state change counter.
        d->SetTextureStageState(0, kTssColorOp, kTopDisable);
        d->SetTextureStageState(0, kTssAlphaOp, kTopDisable);
        // A refusal here switches recovery on again, although the flag was cleared above.
        RealDX_SetTexture(0, nullptr);
        RealDX_SetTexture(1, nullptr);
    }
    for (int i = 0; i < kLights; ++i) {
        // Sent directly, because the LightEnable method would filter out a light that is already
        // believed to be off.
        if (d) d->LightEnable(uint32_t(i), false);
        FLightEnabled[size_t(i)] = false;
        FLights[size_t(i)] = nullptr;
    }
    // From here the memory no longer vouches for the device, so the next real texture or material
    // is sent even if it is the one used before.
    FTextures = {};
    FMaterial = nullptr;
    // False means "not known to be the identity", which makes the next SetWorldIdentity reach the
    // device.
    FWorldIsIdentity = false;
    ForgetSources();
}

// ---- logs ----

void TXalD3DDeviceEncapsulor::WriteLog(const std::vector<std::string>& lines, const char* file) {
    const TCFFlags* flags = CFFlags();
    // Missing flags count as permission to write.
    if (flags && flags->FNoWritingOnDisk) return;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // The original wrote beside the program; ours go to the per-user folder.
    platform::WriteWholeFile(UserDataFolder() + file, text);
}

void TXalD3DDeviceEncapsulor::LogCall(const std::string& label) {
    if (!UltraLogCaps()) return;
    FCallLog.push_back(label);
    // The whole log is written again after each entry, so the file is complete up to the latest
    // call even if the program stops abruptly. The cost grows with the length of the log.
    WriteLog(FCallLog, "D3DLogD3DDevice.txt");
}

void TXalD3DDeviceEncapsulor::LogError(const std::string& label, TDeviceResult result) {
    // With the option off, errors are neither written nor kept in memory, so switching it on later
    // does not bring back earlier ones.
    if (!UltraLogCaps()) return;
    FErrorLog.push_back(label + " : " + DeviceErrorText(result));
    WriteLog(FErrorLog, "D3DError.txt");
}
