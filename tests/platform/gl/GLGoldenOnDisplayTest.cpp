// The device check's scene, part by part, against golden pictures with a tolerance: rasterisers
// differ in their last bits, not in what they draw. XAL_WRITE_GOLDEN=folder writes the pictures
// drawn (to look at, or to replace the golden ones after a deliberate change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Dialog.h"
#include "platform/gl/GLGraphicsSystem.h"
#include "tools/devicecheck/QuadsScene.h"

namespace {

using namespace platform;

// Draws one part of the scene per test case on a fresh GL device, copies the back buffer into an
// image surface and compares its bytes with a Targa picture from the source tree. The reader
// accepts just the layout the writer produces, so a picture written by one run can serve as the
// golden one for the next. W and H size the device, the scene and the files alike, and must stay
// below 256 because each fills a single header byte.
constexpr uint32_t W = 96, H = 64;

// Rows top first, BGRA; the Targa file stores them bottom up.
bool WriteTarga(const std::string& path, const std::vector<uint8_t>& pixels) {
    std::ofstream out(path, std::ios::binary);
    // Zeroed first, so the high bytes of the 16-bit width and height stay 0. Type 2 is
    // uncompressed true colour.
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = W;
    header[14] = H;
    header[16] = 32;
    header[17] = 8;
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // The test comes before the decrement, so the unsigned y runs from 63 down to 0 and stops
    // there.
    for (uint32_t y = H; y-- > 0;) out.write(reinterpret_cast<const char*>(pixels.data() + y * W * 4), W * 4);
    return bool(out);
}
bool ReadTarga(const std::string& path, std::vector<uint8_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size check comes first and guards the header reads: a missing file gives 0 bytes instead
    // of 18 + 96 * 64 * 4 = 24594 and returns false, leaving pixels untouched.
    if (b.size() != 18 + size_t(W) * H * 4 || b[2] != 2 || b[12] != W || b[14] != H || b[16] != 32) return false;
    pixels.assign(size_t(W) * H * 4, 0);
    for (uint32_t y = 0; y < H; ++y) std::memcpy(pixels.data() + y * W * 4, b.data() + 18 + (H - 1 - y) * W * 4, W * 4);
    return true;
}

class GLGolden : public ::testing::TestWithParam<std::pair<const char*, uint32_t>> {};

TEST_P(GLGolden, ScenePartMatchesItsGoldenPicture) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    const auto [name, part] = GetParam();
    TGLGraphicsSystem sys;
    TPresentParameters pp;
    pp.BackBufferWidth = W;
    pp.BackBufferHeight = H;
    pp.BackBufferFormat = kFmtX8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = kFmtD24X8;
    std::unique_ptr<IDevice> d;
    ASSERT_EQ(sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, d), kDeviceOk);
    std::string why;
    ASSERT_TRUE(devicecheck::DrawQuadsScene(d.get(), W, H, part, why)) << why;
    EXPECT_TRUE(GLDeviceProblems(d.get()).empty()) << GLDeviceProblems(d.get())[0];
    TDeviceSurface* back = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, back), kDeviceOk);
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(d->CreateImageSurface(W, H, kFmtX8R8G8B8, image), kDeviceOk);
    ASSERT_EQ(d->CopyRects(back, nullptr, 0, image, nullptr), kDeviceOk);
    // Copied into a vector because the comparison runs after the image is released.
    const std::vector<uint8_t> drawn = *NullResourceBytes(image);
    image->Release();
    back->Release();
    // Both surfaces must be released before this count, which expects none left.
    EXPECT_EQ(GLResourceObjectCount(d.get()), 0);
    // Written before the golden picture is read, so a missing or differing one still leaves a
    // drawing to look at.
    if (const char* out = std::getenv("XAL_WRITE_GOLDEN")) WriteTarga(std::string(out) + "/" + name + ".tga", drawn);
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_TRUE(src) << "XAL_TEST_SOURCE_DIR names the source tree";
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadTarga(std::string(src) + "/tests/platform/gl/golden/" + name + ".tga", golden)) << name;
    // Each channel within 12 steps, on all but 2 % of the pixels (edges may fall either way).
    size_t off = 0;
    // Steps by whole pixels and skips the fourth byte. A difference of exactly 12 still passes.
    for (size_t i = 0; i < drawn.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(drawn[i + c]) - int(golden[i + c])) > 12) {
                ++off;
                // Counts a pixel once, however many channels differ.
                break;
            }
    // Integer division: 6144 / 50 allows 122 pixels.
    EXPECT_LE(off, size_t(W) * H / 50) << name << ": " << off << " pixels differ";
}

// The first string is both the picture's file name and the test's suffix, so keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Parts, GLGolden,
                         ::testing::Values(std::make_pair("lit_fogged_quad", devicecheck::kSceneLitFoggedQuad),
                                           std::make_pair("blended_particles", devicecheck::kSceneBlendedParticles),
                                           std::make_pair("bumped_water", devicecheck::kSceneBumpedWater)),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
