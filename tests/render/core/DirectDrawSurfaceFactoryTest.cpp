/*
 * Checks the table of surface factories against a null graphics system that records its calls.
 * Each test opens a device with a chosen list of accepted render target formats, builds the
 * factories on it, and then looks at sizes, formats or the recorded texture calls. The device has
 * to exist before the factories are created, and they are released before it.
 */
#include <gtest/gtest.h>

#include "app/graphics/D3DPixelFormatDico.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalDirectX8Init.h"

namespace {

using namespace platform;

class SurfaceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&Clock); }
    // The accepted formats must be in the adapter before the device is made, because the render
    // target factories settle on their format from them. A test that calls this again has to
    // release the factories and Init first.
    void Open(std::vector<uint32_t> renderTargets) {
        TNullAdapter a;
        a.Modes = {{800, 600, 60, kFmtX8R8G8B8}};
        a.RenderTargetFormats = std::move(renderTargets);
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        System->RecordCalls(true);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Init->ChangeMode(800, 600, 32, true, true);
        CreateSurfaceFactories();
    }
    void TearDown() override {
        ReleaseSurfaceFactories();
        XalFree(Init);
        SetClock(nullptr);
    }
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
};

TEST_F(SurfaceFactoryTest, SizesFollowEachKindsRule) {
    Open({kFmtA8R8G8B8});
    const TSurfaceFactoryTable* t = SurfaceFactories();
    ASSERT_TRUE(t);
    // DXT1 takes half a byte per pixel, so 256 * 256 gives 32768. DXT3 takes one byte, A8R8G8B8
    // four and A4R4G4B4 two.
    EXPECT_EQ(GetFactoryForFormat(true, FourCC("DXT1"))->GetSurfaceSize(256, 256), 32768);
    EXPECT_EQ(GetFactoryForFormat(true, FourCC("DXT3"))->GetSurfaceSize(256, 256), 65536);
    EXPECT_EQ(GetFactoryForFormat(false, kFmtA8R8G8B8)->GetSurfaceSize(256, 256), 262144);
    EXPECT_EQ(GetFactoryForFormat(true, kFmtA4R4G4B4)->GetSurfaceSize(16, 16), 512);
    TDirectDrawSurfaceFactory base;
    EXPECT_EQ(base.GetSurfaceSize(4, 4), -1);
    // Only the texture formats have a factory, and the stage-0 one of the asked pool.
    EXPECT_EQ(GetFactoryForFormat(true, kFmtX8R8G8B8), nullptr);
    // The table is indexed by stage first and kind second. The first argument of the lookup
    // chooses between the default pool and the system one.
    EXPECT_EQ(GetFactoryForFormat(false, kFmtV8U8), t->System[0][8]);
    EXPECT_TRUE(GetFactoryForFormat(true, kFmtA1R5G5B5)->DefaultPool());
    EXPECT_EQ(GetFactoryForFormat(true, kFmtA1R5G5B5)->Stage(), 0);
}

TEST_F(SurfaceFactoryTest, CreatesTexturesWithItsArgumentsAndNilOnFailure) {
    Open({kFmtA8R8G8B8});
    TDirectDrawSurfaceFactory* f = SurfaceFactories()->Default[2][3];  // DXT1, stage 2
    TDeviceTexture* tex = f->CreateTexture(64, 32, 0);
    ASSERT_TRUE(tex);
    EXPECT_EQ(System->CallsNamed("CreateTexture").back(),
              "CreateTexture(64,32,0,0," + std::to_string(FourCC("DXT1")) + ",0)");
    tex->Release();
    // The failure is armed for one call, so the system texture comes back null while the render
    // target after it succeeds.
    System->FailCall("CreateTexture", kErrOutOfVideoMemory, 1);
    EXPECT_EQ(SurfaceFactories()->System[0][0]->CreateTexture(64, 64, 1), nullptr);
    TDeviceTexture* rt = SurfaceFactories()->RenderTarget[0]->CreateTexture(64, 64, 1);
    ASSERT_TRUE(rt);
    // The fourth number is the usage: 1 marks a render target, where the plain texture above has
    // 0.
    EXPECT_EQ(System->CallsNamed("CreateTexture").back(), "CreateTexture(64,64,1,1,21,0)");
    rt->Release();
}

TEST_F(SurfaceFactoryTest, RenderTargetKindsTakeTheFirstAcceptedFormat) {
    struct {
        std::vector<uint32_t> Accepted;
        uint32_t Want32, Want16;
    } cases[] = {
        {{kFmtR5G6B5}, kFmtR5G6B5, kFmtR5G6B5},
        {{}, 0, 0},
        {{kFmtA8R8G8B8, kFmtA1R5G5B5}, kFmtA8R8G8B8, kFmtA1R5G5B5},
    };
    // With R5G6B5 alone accepted, the 32-bit kind falls back to it. With nothing accepted, both
    // formats stay 0.
    for (const auto& c : cases) {
        Open(c.Accepted);
        EXPECT_EQ(SurfaceFactories()->RenderTarget[0]->GetFormat(), c.Want32);
        EXPECT_EQ(SurfaceFactories()->RenderTarget16bit[1]->GetFormat(), c.Want16);
        ReleaseSurfaceFactories();
        // Init is set to null because TearDown releases the factories and frees Init once more
        // after the last case.
        XalFreeAndNil(Init);
    }
}

}  // namespace
