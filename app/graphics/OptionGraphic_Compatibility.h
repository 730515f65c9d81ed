#pragma once
// The card-compatibility rules: quirks, the replacement chains of texture formats a card may
// lack, the formats the user disables, size and memory limits, and the capability view the
// device fills once it exists.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TD3DPixelFormatInfo;
class TOptionGraphic_Compatibility;
class TMainOptionGraphicStaticInformation;

// What the device answers that the capability view needs besides its pixel formats (those are
// asked of the installed pixel-format capability source).
struct TDeviceCapsAnswers {
    int32_t MaxTextureWidth = 0;
    int32_t MaxTextureHeight = 0;
    bool BumpEnvMap = false;
};

class TCompatibilityCaps : public TSuperXalObject {
    XAL_CLASS(TCompatibilityCaps, TSuperXalObject)
public:
    TCompatibilityCaps() = default;
    TCompatibilityCaps(TOptionGraphic_Compatibility* owner, const TDeviceCapsAnswers& device)
        : FOwner(owner), FDevice(device) {}

    int32_t GetInfoMaxTextureWidth() const;
    int32_t GetInfoMaxTextureHeight() const;
    bool GetInfoIsRenderTargetsAllowed() const;
    bool GetInfoIsBumpAllowed() const;

private:
    TOptionGraphic_Compatibility* FOwner = nullptr;
    TDeviceCapsAnswers FDevice;
};

class TOptionGraphic_Compatibility : public TSuperXalObject {
    XAL_CLASS(TOptionGraphic_Compatibility, TSuperXalObject)
public:
    static constexpr int32_t kNoTextureLimit = 16777216;
    static constexpr int32_t kNoMemoryLimit = 1000000000;

    TOptionGraphic_Compatibility();
    void XalLoaded() override;
    void ReleaseResources() override;

    // Disables (or enables) the 32-bit formats A8R8G8B8 and X8R8G8B8.
    void SetForce16BitInsteadOf32Bit(bool on);
    bool GetForce16BitInsteadOf32Bit() const { return FForce16Bit; }
    // The 16-bit switch from the chosen preset of the video settings (the current ones when nil).
    void UpdateFromOptionGraphicForForm(TMainOptionGraphicStaticInformation* settings = nullptr);

    // After the device is made: a new view, and each format that the device lacks mapped to
    // the first supported format of its chain.
    void CreateCompatibilityCaps(const TDeviceCapsAnswers& device);
    void FreeCompatibilityCaps();
    TCompatibilityCaps* GetCompatibilityCaps() const { return FCaps; }

    // The five default chains, replacing any held.
    void BuildDefaultChains();

    bool RenderTarget32BitNotSupported = false, RenderTarget16BitNotSupported = false;
    bool FrameBufferX8R8G8B8NotSupported = false, FrameBufferR5G6B5NotSupported = false;
    TNewList* DXT1CompatibilityChain = nullptr;
    TNewList* DXT3CompatibilityChain = nullptr;
    TNewList* A8R8G8B8CompatibilityChain = nullptr;
    TNewList* A4RAG4B4CompatibilityChain = nullptr;
    TNewList* A1R5GB5CompatibilityChain = nullptr;
    TNewList* DoNotUseTextureFormats = nullptr;
    bool DoNotUseBumpTextures = false;
    bool DoNotUseRenderTargets = false;
    int32_t ForceMaxTextureWidth = kNoTextureLimit;
    int32_t ForceMaxTextureHeight = kNoTextureLimit;
    int32_t ForceMaxVideoMemory = kNoMemoryLimit;

private:
    void MapFormat(TD3DPixelFormatInfo* format, TNewList* chain);
    bool FForce16Bit = false;
    TCompatibilityCaps* FCaps = nullptr;
};
