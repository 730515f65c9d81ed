/*
 * Combines what a graphics device reports with the restrictions set by the user, and picks a
 * replacement for texture formats the device lacks. XalLoaded completes missing lists and resets
 * limits that are too small; UpdateFromOptionGraphicForForm takes the 16-bit switch from the
 * current preset. Once a device exists, CreateCompatibilityCaps builds the capability view and
 * maps four formats through their chains. Disabled marks and replacements are stored on the
 * pixel-format objects themselves, so they reach whoever uses those formats and do not vanish with
 * this object.
 */
#include "app/graphics/OptionGraphic_Compatibility.h"

#include <algorithm>
#include <initializer_list>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCompatibilityCaps)
void TCompatibilityCaps::BindProperties(TPropertyBinder<TCompatibilityCaps>& b) {
    b.readonly("InfoMaxTextureWidth", &TCompatibilityCaps::GetInfoMaxTextureWidth);
    b.readonly("InfoMaxTextureHeight", &TCompatibilityCaps::GetInfoMaxTextureHeight);
    b.readonly("InfoIsRenderTargetsAllowed", &TCompatibilityCaps::GetInfoIsRenderTargetsAllowed);
    b.readonly("InfoIsBumpAllowed", &TCompatibilityCaps::GetInfoIsBumpAllowed);
}

// The smaller of the two limits wins: a device width of 4096 with a forced limit of 2048 gives
// 2048, while the default limit leaves 4096. The owner is read on each call, so a changed limit
// shows without a new view. A view without an owner gives the device's answer.
int32_t TCompatibilityCaps::GetInfoMaxTextureWidth() const {
    return FOwner ? std::min(FDevice.MaxTextureWidth, FOwner->ForceMaxTextureWidth) : FDevice.MaxTextureWidth;
}
int32_t TCompatibilityCaps::GetInfoMaxTextureHeight() const {
    return FOwner ? std::min(FDevice.MaxTextureHeight, FOwner->ForceMaxTextureHeight) : FDevice.MaxTextureHeight;
}
// The user's veto is tested first; after that one usable format of the three is enough. The
// formats are asked directly, as FDevice holds nothing about render targets.
bool TCompatibilityCaps::GetInfoIsRenderTargetsAllowed() const {
    if (FOwner && FOwner->DoNotUseRenderTargets) return false;
    return D3DFMT_A8R8G8B8()->IsSupportedAsRenderTarget() || D3DFMT_R5G6B5()->IsSupportedAsRenderTarget() ||
           D3DFMT_A1R5G5B5()->IsSupportedAsRenderTarget();
}
bool TCompatibilityCaps::GetInfoIsBumpAllowed() const {
    return FDevice.BumpEnvMap && !(FOwner && FOwner->DoNotUseBumpTextures);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphic_Compatibility)
void TOptionGraphic_Compatibility::BindProperties(TPropertyBinder<TOptionGraphic_Compatibility>& b) {
    using C = TOptionGraphic_Compatibility;
    b.prop("RenderTarget32BitNotSupported", &C::RenderTarget32BitNotSupported);
    b.prop("RenderTarget16BitNotSupported", &C::RenderTarget16BitNotSupported);
    b.prop("FrameBufferX8R8G8B8NotSupported", &C::FrameBufferX8R8G8B8NotSupported);
    b.prop("FrameBufferR5G6B5NotSupported", &C::FrameBufferR5G6B5NotSupported);
    b.prop("DXT1CompatibilityChain", &C::DXT1CompatibilityChain).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    b.prop("DXT3CompatibilityChain", &C::DXT3CompatibilityChain).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    b.prop("A8R8G8B8CompatibilityChain", &C::A8R8G8B8CompatibilityChain).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    // The strings, with this spelling, are the names used in stored settings; a changed string
    // would no longer match text already saved.
    b.prop("A4RAG4B4CompatibilityChain", &C::A4RAG4B4CompatibilityChain).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    b.prop("A1R5GB5CompatibilityChain", &C::A1R5GB5CompatibilityChain).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    b.prop("DoNotUseTextureFormats", &C::DoNotUseTextureFormats).owned()
        .items(TXalItemOwnership::Refers);  // the pixel formats are named objects
    b.prop("DoNotUseBumpTextures", &C::DoNotUseBumpTextures);
    b.prop("DoNotUseRenderTargets", &C::DoNotUseRenderTargets);
    b.prop("ForceMaxTextureWidth", &C::ForceMaxTextureWidth);
    b.prop("ForceMaxTextureHeight", &C::ForceMaxTextureHeight);
    b.prop("ForceMaxVideoMemory", &C::ForceMaxVideoMemory);
    // Goes through the setter so that loading also marks the 32-bit formats; binding the field
    // alone would leave them unmarked.
    b.prop("Force16BitInsteadOf32Bit", &C::GetForce16BitInsteadOf32Bit, &C::SetForce16BitInsteadOf32Bit);
    b.readonly("Published_CompatibilityCaps", &C::GetCompatibilityCaps).special();
}

namespace {

// The order of the arguments is the order of preference, because MapFormat stops at the first
// supported entry. The caller owns the list, not the formats in it.
TNewList* Chain(std::initializer_list<TD3DPixelFormatInfo*> formats) {
    auto* l = XalNew<TNewList>();
    for (TD3DPixelFormatInfo* f : formats) l->Add(f);
    return l;
}

}  // namespace

TOptionGraphic_Compatibility::TOptionGraphic_Compatibility() {
    // A loaded object gets its lists from the text, and the missing ones after loading.
    if (IsCreatingForLoad()) return;
    BuildDefaultChains();
    DoNotUseTextureFormats = XalNew<TNewList>();
}

// Frees the held chains first, so it can be called at any time without leaking them. A chain
// edited by the user is lost.
void TOptionGraphic_Compatibility::BuildDefaultChains() {
    XalFreeAndNil(DXT1CompatibilityChain);
    XalFreeAndNil(DXT3CompatibilityChain);
    XalFreeAndNil(A8R8G8B8CompatibilityChain);
    XalFreeAndNil(A4RAG4B4CompatibilityChain);
    XalFreeAndNil(A1R5GB5CompatibilityChain);
    DXT1CompatibilityChain = Chain({D3DFMT_A1R5G5B5(), D3DFMT_A4R4G4B4(), D3DFMT_A8R8G8B8()});
    DXT3CompatibilityChain = Chain({D3DFMT_A4R4G4B4(), D3DFMT_A8R8G8B8()});
    A8R8G8B8CompatibilityChain = Chain({D3DFMT_A4R4G4B4(), D3DFMT_A1R5G5B5()});
    A4RAG4B4CompatibilityChain = Chain({D3DFMT_A8R8G8B8()});
    A1R5GB5CompatibilityChain = Chain({D3DFMT_A1R5G5B5()});
}

void TOptionGraphic_Compatibility::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (!DoNotUseTextureFormats) DoNotUseTextureFormats = XalNew<TNewList>();
    // One missing chain is enough to rebuild all five, including those that were loaded.
    if (!DXT1CompatibilityChain || !DXT3CompatibilityChain || !A8R8G8B8CompatibilityChain ||
        !A4RAG4B4CompatibilityChain || !A1R5GB5CompatibilityChain)
        BuildDefaultChains();
    // Runs after loading, so a listed A8R8G8B8 gets marked here even if loading
    // Force16BitInsteadOf32Bit as false has just cleared its mark. Entries that are null or of
    // another type are skipped, and no mark is removed.
    for (int i = 0; i < DoNotUseTextureFormats->GetCount(); ++i)
        if (auto* f = dynamic_cast<TD3DPixelFormatInfo*>(DoNotUseTextureFormats->GetItem(i)))
            f->FormatDisabledByUser = true;
    // Values below the minimum count as no limit: a width of 0 or 3 becomes kNoTextureLimit, while
    // 4 is kept.
    if (ForceMaxTextureWidth < 4) ForceMaxTextureWidth = kNoTextureLimit;
    if (ForceMaxTextureHeight < 4) ForceMaxTextureHeight = kNoTextureLimit;
    if (ForceMaxVideoMemory < 1024) ForceMaxVideoMemory = kNoMemoryLimit;
}

void TOptionGraphic_Compatibility::ReleaseResources() {
    // The view holds a plain pointer back to this object and must not outlive it.
    XalFreeAndNil(FCaps);
    XalFreeAndNil(DXT1CompatibilityChain);
    XalFreeAndNil(DXT3CompatibilityChain);
    XalFreeAndNil(A8R8G8B8CompatibilityChain);
    XalFreeAndNil(A4RAG4B4CompatibilityChain);
    XalFreeAndNil(A1R5GB5CompatibilityChain);
    XalFreeAndNil(DoNotUseTextureFormats);
    TSuperXalObject::ReleaseResources();
}

void TOptionGraphic_Compatibility::SetForce16BitInsteadOf32Bit(bool on) {
    FForce16Bit = on;
    D3DFMT_A8R8G8B8()->FormatDisabledByUser = on;
    D3DFMT_X8R8G8B8()->FormatDisabledByUser = on;
}

// Without settings or a current preset the switch keeps its value. The texture level is reached
// through the resolving accessors, so it may be a shared level or an own copy.
void TOptionGraphic_Compatibility::UpdateFromOptionGraphicForForm(TMainOptionGraphicStaticInformation* vs) {
    if (!vs) vs = TMainOptionGraphicStaticInformation::Current();
    if (!vs) return;
    TOptionGraphicForFormDetail* preset = vs->GetCurrentPreset();
    if (!preset) return;
    SetForce16BitInsteadOf32Bit(preset->GetOptionGraphicForFormCustom()->GetTexture()->Force16BitTextures);
}

// Leaves one of three results on the format: itself when supported, the first supported chain
// entry, or null when nothing fits, which users of the replacement must expect. If a device lacks
// DXT1 and A1R5G5B5 but has A4R4G4B4, the default chain maps DXT1 to A4R4G4B4. A null chain acts
// like an empty one.
void TOptionGraphic_Compatibility::MapFormat(TD3DPixelFormatInfo* format, TNewList* chain) {
    format->Invalidate();
    format->ReplacementFormatForTexture = nullptr;
    if (format->IsSupportedAsTexture()) {
        format->ReplacementFormatForTexture = format;
        return;
    }
    for (int i = 0; chain && i < chain->GetCount(); ++i) {
        auto* r = dynamic_cast<TD3DPixelFormatInfo*>(chain->GetItem(i));
        if (!r || !r->IsSupportedAsTexture()) continue;
        format->ReplacementFormatForTexture = r;
        SendDebugMessage("Compatibility texture : " + format->DirectXName + " mapped to " + r->DirectXName);
        return;
    }
}

// The previous view is deleted, so a pointer obtained earlier from GetCompatibilityCaps must not
// be used after this call. The answers are copied into the new view, and the caller's structure
// need not stay alive.
void TOptionGraphic_Compatibility::CreateCompatibilityCaps(const TDeviceCapsAnswers& device) {
    XalFreeAndNil(FCaps);
    FCaps = XalNew<TCompatibilityCaps>(this, device);
    // Every answer of the previous device is stale, chain members included.
    D3DPixelFormatDico()->InvalidateAll();
    MapFormat(D3DFMT_DXT1(), DXT1CompatibilityChain);
    MapFormat(D3DFMT_DXT3(), DXT3CompatibilityChain);
    MapFormat(D3DFMT_A8R8G8B8(), A8R8G8B8CompatibilityChain);
    MapFormat(D3DFMT_A4R4G4B4(), A4RAG4B4CompatibilityChain);
}

// Only the view goes; the replacements set by MapFormat stay on the formats until the next
// mapping.
void TOptionGraphic_Compatibility::FreeCompatibilityCaps() { XalFreeAndNil(FCaps); }
