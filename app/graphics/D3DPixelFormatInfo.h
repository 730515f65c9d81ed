#pragma once
// One pixel format the engine knows: its name, its device code, its bits and kind, and whether
// the running device accepts it as a texture or a render target. The device's answers are
// asked once per device (until Invalidate) of the capability source the device installs.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

// What the running device answers about a format code. Without an installed source no format
// is supported.
class IPixelFormatCapabilities {
public:
    virtual ~IPixelFormatCapabilities() = default;
    virtual bool AcceptsTexture(uint32_t code) = 0;
    virtual bool AcceptsRenderTarget(uint32_t code) = 0;
};
// Not owned; nil removes the source. Installing a source does not invalidate the formats:
// whoever changes the device does.
void SetPixelFormatCapabilities(IPixelFormatCapabilities* source);
IPixelFormatCapabilities* PixelFormatCapabilities();

class TD3DPixelFormatInfo : public TSuperXalObject {
    XAL_CLASS(TD3DPixelFormatInfo, TSuperXalObject)
public:
    TD3DPixelFormatInfo() = default;

    // Honours the user's switch; the render-target answer ignores it.
    bool IsSupportedAsTexture() const;
    bool IsSupportedAsRenderTarget() const;
    // The next query asks the device again.
    void Invalidate() { FTested = false; }

    std::string DirectXName;
    uint32_t DirectXCode = 0;
    int32_t BitCount = 0;
    bool IsRGB = false;
    bool IsAlpha = false;
    bool IsLuminance = false;
    bool IsZStencil = false;
    bool IsBump = false;
    bool IsPalette = false;
    bool FormatDisabledByUser = false;
    TD3DPixelFormatInfo* ReplacementFormatForTexture = nullptr;

private:
    void Test() const;
    mutable bool FTested = false;
    mutable bool FTexture = false;
    mutable bool FRenderTarget = false;
};
