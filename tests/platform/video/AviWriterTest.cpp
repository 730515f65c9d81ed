#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/video/AviWriter.h"

namespace {

namespace fs = std::filesystem;

class AviWriter : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() / ("avi-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }
    std::string File(const char* name) const { return (Folder / name).string(); }

    // B, G, R, X rows, top first: a gradient that differs from frame to frame.
    static std::vector<uint8_t> Frame(int w, int h, int seed) {
        std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = p.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                q[0] = uint8_t(x * 4);
                q[1] = uint8_t(y * 5);
                q[2] = uint8_t(seed * 60 + 20);
                q[3] = 255;
            }
        return p;
    }
    fs::path Folder;
};

TEST_F(AviWriter, MjpegFramesReadBackAsKeyFramesAt32PerSecond) {
    platform::TAviWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(File("three.avi"), 64, 48, 32, {}, error)) << error;
    std::vector<std::vector<uint8_t>> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(Frame(64, 48, i));
        ASSERT_TRUE(w.WriteFrame(sources.back().data(), 64 * 4, error)) << error;
    }
    ASSERT_TRUE(w.Close());

    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(platform::ReadAviFile(File("three.avi"), info, frames, error)) << error;
    EXPECT_EQ(info.Width, 64);
    EXPECT_EQ(info.Height, 48);
    EXPECT_EQ(info.Rate, 32u);
    EXPECT_EQ(info.Scale, 1u);
    EXPECT_EQ(info.TotalFrames, 3u);
    EXPECT_EQ(info.StreamLength, 3u);
    EXPECT_EQ(info.Handler, "MJPG");
    ASSERT_EQ(info.Index.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(info.Index[i].Id, "00dc");
        EXPECT_EQ(info.Index[i].Flags, 0x10u) << "frame " << i << " is not a key frame";
        int fw = 0, fh = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(platform::DecodeJpegFrame(frames[i], fw, fh, rgb));
        ASSERT_EQ(fw, 64);
        ASSERT_EQ(fh, 48);
        int worst = 0;
        for (size_t p = 0; p < size_t(64 * 48); ++p)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(rgb[p * 3 + size_t(c)]) - int(sources[i][p * 4 + size_t(2 - c)])));
        EXPECT_LE(worst, 24) << "frame " << i;
    }
}

TEST_F(AviWriter, UncompressedFramesKeepBitmapRowsBottomUp) {
    platform::TAviWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(File("raw.avi"), 8, 3, 32, {platform::TAviCompression::None, 0}, error)) << error;
    // Rows farther apart than the frame is wide, as a locked surface's pitch may be.
    std::vector<uint8_t> src(size_t(40) * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 32; ++x) src[size_t(y) * 40 + size_t(x)] = uint8_t(y * 100 + x);
    ASSERT_TRUE(w.WriteFrame(src.data(), 40, error)) << error;
    ASSERT_TRUE(w.Close());
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(platform::ReadAviFile(File("raw.avi"), info, frames, error)) << error;
    EXPECT_EQ(info.Handler, "DIB ");
    EXPECT_EQ(info.BitCount, 32);
    EXPECT_EQ(info.Compression, 0u);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), size_t(32 * 3));
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint8_t>(frames[0].begin() + (2 - y) * 32, frames[0].begin() + (3 - y) * 32),
                  std::vector<uint8_t>(src.begin() + y * 40, src.begin() + y * 40 + 32))
            << "row " << y;
}

// The first and last frames as pictures: MJPEG decoded within JPEG's error, raw rows exact, both
// bottom-up as Targa keeps them; a frame of another size is refused.
TEST_F(AviWriter, FramesBecomeTargaPicturesOfTheFilesSize) {
    for (const platform::TAviCompression kind : {platform::TAviCompression::Mjpeg, platform::TAviCompression::None}) {
        platform::TAviWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(File("pic.avi"), 16, 8, 32, {kind, 95}, error)) << error;
        const std::vector<uint8_t> src = Frame(16, 8, 2);
        ASSERT_TRUE(w.WriteFrame(src.data(), 16 * 4, error)) << error;
        ASSERT_TRUE(w.Close());
        platform::TAviFileInfo info;
        std::vector<std::vector<uint8_t>> frames;
        ASSERT_TRUE(platform::ReadAviFile(File("pic.avi"), info, frames, error)) << error;
        std::vector<uint8_t> tga;
        ASSERT_TRUE(platform::AviFrameToTarga(info, frames[0], tga, error)) << error;
        ASSERT_EQ(tga.size(), 18u + 16 * 8 * 3);
        EXPECT_EQ(tga[2], 2);
        EXPECT_EQ(tga[12] | tga[13] << 8, 16);
        EXPECT_EQ(tga[14] | tga[15] << 8, 8);
        EXPECT_EQ(tga[16], 24);
        const int tolerance = kind == platform::TAviCompression::None ? 0 : 12;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int got = tga[18 + (size_t(7 - y) * 16 + size_t(x)) * 3 + size_t(c)];
                    const int want = src[(size_t(y) * 16 + size_t(x)) * 4 + size_t(c)];
                    ASSERT_LE(std::abs(got - want), tolerance) << "x " << x << " y " << y << " channel " << c;
                }
        frames[0].resize(frames[0].size() / 2);
        EXPECT_FALSE(platform::AviFrameToTarga(info, frames[0], tga, error));
    }
}

// The caller goes on in a new file: the refused frame leaves the first one whole.
TEST_F(AviWriter, AFrameThatWouldPassTheSizeLimitIsRefusedAndTheFileStaysWhole) {
    platform::TAviWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(File("limit.avi"), 16, 16, 32, {platform::TAviCompression::None, 0}, error));
    w.SetSizeLimit(w.FileSize() + 2 * (8 + 16 * 16 * 4) + 8 + 16);
    const std::vector<uint8_t> f = Frame(16, 16, 1);
    EXPECT_TRUE(w.WriteFrame(f.data(), 64, error)) << error;
    EXPECT_FALSE(w.WriteFrame(f.data(), 64, error));
    EXPECT_NE(error.find("size limit"), std::string::npos) << error;
    ASSERT_TRUE(w.Close());
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(platform::ReadAviFile(File("limit.avi"), info, frames, error)) << error;
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(info.TotalFrames, 1u);
}

TEST_F(AviWriter, BadSizesAndShortRowsAreRefusedWithTheirReason) {
    platform::TAviWriter w;
    std::string error;
    EXPECT_FALSE(w.Open(File("bad.avi"), 0, 48, 32, {}, error));
    EXPECT_NE(error.find("frame size"), std::string::npos) << error;
    EXPECT_FALSE(w.Open(File("bad.avi"), 64, 48, 0, {}, error));
    ASSERT_TRUE(w.Open(File("ok.avi"), 64, 48, 32, {}, error));
    const std::vector<uint8_t> f = Frame(64, 48, 0);
    EXPECT_FALSE(w.WriteFrame(f.data(), 63 * 4, error));
    ASSERT_TRUE(w.WriteFrame(f.data(), 64 * 4, error)) << error;
    // Not an AVI file at all, and one cut short.
    std::ofstream(File("text.avi")) << "hello";
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    EXPECT_FALSE(platform::ReadAviFile(File("text.avi"), info, frames, error));
    w.Close();
    fs::resize_file(File("ok.avi"), 300);
    EXPECT_FALSE(platform::ReadAviFile(File("ok.avi"), info, frames, error));
}

TEST_F(AviWriter, TheNextCaptureNameSkipsTheTakenOnes) {
    const std::string folder = Folder.string() + "/";
    EXPECT_EQ(platform::NextFreeCaptureName(folder), folder + "capture0001.avi");
    for (const char* taken : {"capture0001.avi", "capture0002.avi"}) std::ofstream(folder + taken) << "x";
    EXPECT_EQ(platform::NextFreeCaptureName(folder), folder + "capture0003.avi");
}

// Damaged files that once cost the reader its stack or gigabytes: lists nested fifty thousand
// deep, an index naming one frame two thousand times, and headers claiming a picture of 65535 x
// 65535 for a frame of a few bytes. Each is refused with its reason, in the memory its file takes.
TEST_F(AviWriter, DamagedFilesAreRefusedWithinTheirOwnSize) {
    auto le = [](std::string& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    auto chunk = [&](const char* id, const std::string& body) {
        std::string c(id, 4);
        le(c, uint32_t(body.size()));
        return c + body + (body.size() & 1 ? std::string(1, '\0') : std::string());
    };
    auto riff = [&](const std::string& body) {
        std::string f = "RIFF";
        le(f, uint32_t(body.size() + 4));
        return f + "AVI " + body;
    };
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;

    // Written outside in: each list holds the next one and its name.
    std::string nested;
    for (uint32_t level = 50000; level >= 1; --level) {
        nested += "LIST";
        le(nested, 4 + 12 * (level - 1));
        nested += "hdrl";
    }
    std::ofstream(File("nested.avi"), std::ios::binary) << riff(nested);
    EXPECT_FALSE(platform::ReadAviFile(File("nested.avi"), info, frames, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;

    // A raw 16 x 16 frame named by 2,000 entries.
    std::string avih(40, '\0'), strh(36, '\0'), strf(20, '\0'), index;
    avih[32] = avih[36] = 16;
    std::copy_n("DIB ", 4, strh.begin() + 4);
    strf[14] = 32;
    for (int i = 0; i < 2000; ++i) {
        index += "00db";
        le(index, 0x10);
        le(index, 4);
        le(index, 16 * 16 * 4);
    }
    const std::string headers = chunk("LIST", "hdrl" + chunk("avih", avih) + chunk("LIST", "strl" + chunk("strh", strh) + chunk("strf", strf)));
    const std::string movi = chunk("LIST", "movi" + chunk("00db", std::string(16 * 16 * 4, '\x40')));
    std::ofstream(File("repeated.avi"), std::ios::binary) << riff(headers + movi + chunk("idx1", index));
    EXPECT_FALSE(platform::ReadAviFile(File("repeated.avi"), info, frames, error));
    EXPECT_NE(error.find("more than the file"), std::string::npos) << error;
    EXPECT_TRUE(frames.empty());
    std::ofstream(File("once.avi"), std::ios::binary) << riff(headers + movi + chunk("idx1", index.substr(0, 16)));
    ASSERT_TRUE(platform::ReadAviFile(File("once.avi"), info, frames, error)) << error;
    ASSERT_EQ(frames.size(), 1u);

    // The picture the headers claim is not made room for before the frame is checked.
    std::vector<uint8_t> tga;
    for (const char* handler : {"DIB ", "MJPG"}) {
        SCOPED_TRACE(handler);
        platform::TAviFileInfo huge = info;
        huge.Handler = handler;
        huge.Width = huge.Height = 65535;
        EXPECT_FALSE(platform::AviFrameToTarga(huge, frames[0], tga, error));
        huge.Width = huge.Height = 8000;
        EXPECT_FALSE(platform::AviFrameToTarga(huge, frames[0], tga, error));
        EXPECT_LT(tga.capacity(), 1u << 20);
    }
}

}  // namespace

