/*
 * Tests a video recorder by letting it write AVI files into a temporary folder and reading them
 * back to count their frames. A subclass overrides the frame grab and release to serve pixels from
 * memory, with a format and size a test can change between calls. The fixture creates the recorder
 * and installs the callback that picks the compression. A test then opens a file, records, and
 * either closes it or provokes an early end before counting.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/video/AviRecorder.h"
#include "platform/device/Device.h"

namespace {

namespace fs = std::filesystem;

// Frames from memory in place of the device's back buffer.
class TMemoryRecorder : public TAviRecorder {
public:
    uint32_t Format = platform::kFmtX8R8G8B8;
    int Width = 64, Height = 48;
    int Grabs = 0;

protected:
    // The buffer belongs to this object and is refilled by the next grab, so the pointer handed
    // out holds only until then. Rows are always 4 bytes per pixel, whatever Format says.
    bool GrabFrame(TRecorderFrame& out) override {
        FPixels.assign(size_t(Width) * size_t(Height) * 4, uint8_t(Grabs * 40));
        ++Grabs;
        out = {Format, Width, Height, Width * 4, FPixels.data()};
        return true;
    }
    void ReleaseFrame() override {}

private:
    std::vector<uint8_t> FPixels;
};

class AviRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        Folder = fs::temp_directory_path() / ("recorder-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
        Rec = XalNew<TMemoryRecorder>();
        Rec->SetChooseOptions([this](platform::TAviOptions& o) {
            ++Asked;
            o.Compression = platform::TAviCompression::Mjpeg;
            return true;
        });
    }
    void TearDown() override {
        XalFreeAndNil(Rec);
        fs::remove_all(Folder);
    }
    std::string File(const std::string& name) const { return (Folder / name).string(); }
    size_t FramesIn(const std::string& name) const {
        platform::TAviFileInfo info;
        std::vector<std::vector<uint8_t>> frames;
        std::string error;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(platform::ReadAviFile(File(name), info, frames, error)) << error;
        return frames.size();
    }

    fs::path Folder;
    TMemoryRecorder* Rec = nullptr;
    int Asked = 0;
};

TEST_F(AviRecorder, RecordsUnlessPausedAndAsksTheCompressionOncePerRecorder) {
    ASSERT_TRUE(Rec->Open(32, File("capture0001.avi"))) << Rec->GetLastReport();
    Rec->RecordFrame();
    Rec->TogglePause();
    Rec->RecordFrame();
    Rec->TogglePause();
    Rec->RecordFrame();
    EXPECT_TRUE(Rec->Close());
    EXPECT_FALSE(Rec->Close());
    // Three calls, one of them while paused, leave two frames.
    EXPECT_EQ(FramesIn("capture0001.avi"), 2u);
    ASSERT_TRUE(Rec->Open(32, File("capture0002.avi")));
    Rec->Close();
    EXPECT_EQ(Asked, 1);
}

TEST_F(AviRecorder, A16BitFrameIsRefusedAtOpen) {
    Rec->Format = platform::kFmtR5G6B5;
    EXPECT_FALSE(Rec->Open(32, File("capture0001.avi")));
    EXPECT_FALSE(Rec->IsRecording());
    EXPECT_FALSE(fs::exists(File("capture0001.avi")));
    EXPECT_NE(Rec->GetLastReport().find("32 bits"), std::string::npos) << Rec->GetLastReport();
}

// The buffer was sized at Open: a frame of another size would overflow it.
TEST_F(AviRecorder, AFrameOfAnotherSizeOrADeviceResetEndsTheRecording) {
    ASSERT_TRUE(Rec->Open(32, File("capture0001.avi")));
    Rec->RecordFrame();
    Rec->Width = 80;
    Rec->RecordFrame();
    EXPECT_FALSE(Rec->IsRecording());
    // Only Width changed, so the refused frame measures 80x48.
    EXPECT_NE(Rec->GetLastReport().find("80x48"), std::string::npos) << Rec->GetLastReport();
    EXPECT_EQ(FramesIn("capture0001.avi"), 1u);

    ASSERT_TRUE(Rec->Open(32, File("capture0002.avi")));
    Rec->RestoreDeviceObjects();
    EXPECT_FALSE(Rec->IsRecording());
    // The file must still be readable, though no frame was recorded before the reset.
    EXPECT_EQ(FramesIn("capture0002.avi"), 0u);
}

TEST_F(AviRecorder, PastTheSizeLimitTheRecordingGoesOnInTheNextFreeName) {
    std::ofstream(File("capture0002.avi")) << "taken";
    Rec->SetChooseOptions([](platform::TAviOptions& o) {
        // Uncompressed frames have a fixed size, which lets the limit below be worked out exactly.
        o.Compression = platform::TAviCompression::None;
        return true;
    });
    // Room for the headers and two raw frames of 64 × 48.
    Rec->SetSizeLimit(232 + 2 * (8 + 64 * 48 * 4) + 32 + 8);
    ASSERT_TRUE(Rec->Open(32, File("capture0001.avi")));
    // Each raw frame takes 8 + 12288 = 12296 bytes and the limit is 24864, so two fit. The third
    // needs a new file, and 0002 is taken, hence 0003.
    for (int i = 0; i < 3; ++i) Rec->RecordFrame();
    EXPECT_TRUE(Rec->IsRecording());
    EXPECT_EQ(Rec->GetFileName(), File("capture0003.avi"));
    Rec->Close();
    EXPECT_EQ(FramesIn("capture0001.avi"), 2u);
    EXPECT_EQ(FramesIn("capture0003.avi"), 1u);
}

}  // namespace
