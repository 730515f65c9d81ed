/*
 * Answers whether the running device takes a pixel format as a texture or as a render target. Both
 * queries go through Test, which puts both questions to the one capability source shared by every
 * format and keeps the answers in the format.
 */
#include "app/graphics/D3DPixelFormatInfo.h"

namespace {
IPixelFormatCapabilities* gCaps = nullptr;
}

void SetPixelFormatCapabilities(IPixelFormatCapabilities* source) { gCaps = source; }
IPixelFormatCapabilities* PixelFormatCapabilities() { return gCaps; }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TD3DPixelFormatInfo)
void TD3DPixelFormatInfo::BindProperties(TPropertyBinder<TD3DPixelFormatInfo>& b) {
    b.prop("DirectXName", &TD3DPixelFormatInfo::DirectXName);
    b.prop("DirectXCode", &TD3DPixelFormatInfo::DirectXCode);
    b.prop("BitCount", &TD3DPixelFormatInfo::BitCount);
    b.prop("IsRGB", &TD3DPixelFormatInfo::IsRGB);
    b.prop("IsAlpha", &TD3DPixelFormatInfo::IsAlpha);
    b.prop("IsLuminance", &TD3DPixelFormatInfo::IsLuminance);
    b.prop("IsZStencil", &TD3DPixelFormatInfo::IsZStencil);
    b.prop("IsBump", &TD3DPixelFormatInfo::IsBump);
    b.prop("IsPalette", &TD3DPixelFormatInfo::IsPalette);
    b.readonly("IsSupportedAsTexture", &TD3DPixelFormatInfo::IsSupportedAsTexture);
    b.prop("FormatDisabledByUser", &TD3DPixelFormatInfo::FormatDisabledByUser);
    b.readonly("IsSupportedAsRenderTarget", &TD3DPixelFormatInfo::IsSupportedAsRenderTarget);
    b.prop("ReplacementFormatForTexture", &TD3DPixelFormatInfo::ReplacementFormatForTexture);
}

// Marked as tested even without a source: both answers are then kept as false, and a source
// installed later changes nothing until Invalidate.
void TD3DPixelFormatInfo::Test() const {
    if (FTested) return;
    FTested = true;
    FTexture = gCaps && gCaps->AcceptsTexture(DirectXCode);
    FRenderTarget = gCaps && gCaps->AcceptsRenderTarget(DirectXCode);
}

// The user's switch is applied at each call and not kept with the answer, so changing it needs no
// Invalidate.
bool TD3DPixelFormatInfo::IsSupportedAsTexture() const {
    Test();
    return FTexture && !FormatDisabledByUser;
}

bool TD3DPixelFormatInfo::IsSupportedAsRenderTarget() const {
    Test();
    return FRenderTarget;
}
