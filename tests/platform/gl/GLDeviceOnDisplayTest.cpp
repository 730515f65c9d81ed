/*
 * Opens a real GL device, clears it, copies its back buffer into an image surface to check single
 * pixels, then presents and expects that releasing everything leaves no live resource.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Dialog.h"
#include "platform/gl/GLGraphicsSystem.h"

namespace {

using namespace platform;

// Rows are taken as tightly packed, four bytes a pixel: (10, 1) at width 64 is byte (64 + 10) × 4
// = 296. The top byte is forced to 0xFF because X8R8G8B8 gives it no meaning.
uint32_t PixelAt(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t x, uint32_t y) {
    uint32_t c;
    std::memcpy(&c, bytes.data() + (size_t(y) * width + x) * 4, 4);
    return c | 0xFF000000u;
}

TEST(GLDevice, OpensClearsReadsBackAndPresents) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    TGLGraphicsSystem sys;
    // A real device keeps no text per call, even when a test asks for the log.
    EXPECT_FALSE(sys.RecordCalls(true));
    TPresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = kFmtX8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = kFmtD24X8;
    std::unique_ptr<IDevice> d;
    ASSERT_EQ(sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, d), kDeviceOk);
    ASSERT_EQ(d->TestCooperativeLevel(), kDeviceOk);
    ASSERT_EQ(d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF2060A0u, 1.0f, 0), kDeviceOk);
    // A rectangle in the top-left corner: only the real back buffer has it, and only with rows
    // counted from the top.
    TDeviceRect corner{0, 0, 8, 4};
    // With rows counted from the bottom the red would land in rows 44 to 47, and the check at (1,
    // 1) would find blue.
    ASSERT_EQ(d->Clear(1, &corner, kClearTarget, 0xFFFF0000u, 1.0f, 0), kDeviceOk);
    TDeviceSurface* back = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, back), kDeviceOk);
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(d->CreateImageSurface(64, 48, kFmtX8R8G8B8, image), kDeviceOk);
    ASSERT_EQ(d->CopyRects(back, nullptr, 0, image, nullptr), kDeviceOk);
    const std::vector<uint8_t>& bytes = *NullResourceBytes(image);
    EXPECT_EQ(PixelAt(bytes, 64, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(bytes, 64, 10, 1), 0xFF2060A0u);
    EXPECT_EQ(PixelAt(bytes, 64, 1, 10), 0xFF2060A0u);
    EXPECT_EQ(PixelAt(bytes, 64, 63, 47), 0xFF2060A0u);
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kDeviceOk);
    EXPECT_TRUE(sys.Calls().empty());
    EXPECT_FALSE(sys.IsRecordingCalls());
    // Both surfaces go before the device, so the final count of zero covers them too.
    image->Release();
    back->Release();
    d.reset();
    EXPECT_EQ(sys.LiveResourceCount(), 0);
}

}  // namespace
