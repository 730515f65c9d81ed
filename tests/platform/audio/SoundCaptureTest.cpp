// A captured mix written as a WAVE and checked against an expectation: the figures read back,
// each kind of difference reported, and unreadable captures and expectations refused by name.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/audio/SoundCapture.h"
#include "tests/platform/TempFolder.h"

namespace {

// 2.5 s at 44.1 kHz: a full-scale second, a silent one, half a second at -12 dB.
std::string WriteCapture(const std::string& path) {
    // Write counts frames, not samples: one frame is a left and a right sample of 16 bits. The
    // three writes give 44100 + 44100 + 22050 = 110250 frames, or 441,000 bytes.
    platform::TWaveCaptureWriter w;
    std::string error;
    EXPECT_TRUE(w.Open(path, 44100, error)) << error;
    std::vector<int16_t> second(44100 * 2);
    // A step of 0.05 radians gives about 126 samples per period, so some sample falls close enough
    // to the crest for the peak to read as 0 dB within 0.01.
    for (size_t i = 0; i < 44100; ++i) second[2 * i] = second[2 * i + 1] = int16_t(32767 * std::sin(i * 0.05));
    w.Write(second.data(), 44100);
    std::vector<int16_t> silence(44100 * 2, 0);
    w.Write(silence.data(), 44100);
    // The factor is about 0.251. Only the first half of the buffer is overwritten with the quieter
    // tone, and only that half is written.
    const double quarter = std::pow(10.0, -12.0 / 20.0);
    for (size_t i = 0; i < 22050; ++i) second[2 * i] = second[2 * i + 1] = int16_t(32767 * quarter * std::sin(i * 0.05));
    w.Write(second.data(), 22050);
    EXPECT_EQ(w.FramesWritten(), 110250u);
    // Flushed, the file is a whole WAVE before it is closed.
    w.Flush();
    std::string flushed;
    EXPECT_TRUE(platform::ReadWholeFile(path, flushed));
    // Bytes 40 to 43 hold the data chunk's length, lowest byte first: 0x0006BAA8 is 441,000. The
    // length argument keeps the final NUL in the string.
    EXPECT_EQ(flushed.substr(40, 4), std::string("\xA8\xBA\x06\x00", 4));  // 441,000 bytes
    EXPECT_TRUE(w.Close());
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes));
    return bytes;
}

}  // namespace

TEST(SoundCapture, ACaptureReadsBackAndMatchesItsExpectation) {
    TTempFolder temp;
    const std::string bytes = WriteCapture(temp.Path + "/mix.wav");
    ASSERT_EQ(bytes.size(), 44u + 110250u * 4);
    platform::TCaptureAnalysis a;
    std::string error;
    ASSERT_TRUE(platform::AnalyseCapture(bytes, a, error)) << error;
    EXPECT_EQ(a.Channels, 2);
    EXPECT_EQ(a.Rate, 44100u);
    EXPECT_DOUBLE_EQ(a.Seconds(), 2.5);
    // The last half second gets an entry of its own, so 2.5 s gives three.
    ASSERT_EQ(a.PeakDbPerSecond.size(), 3u);
    EXPECT_NEAR(a.PeakDbPerSecond[0], 0, 0.01);
    // Silence has no finite level in decibels; it is reported as the floor of -120.
    EXPECT_EQ(a.PeakDbPerSecond[1], -120);
    EXPECT_NEAR(a.PeakDbPerSecond[2], -12, 0.05);

    platform::TCaptureExpectation e;
    ASSERT_TRUE(platform::ParseCaptureExpectation("# a comment\nchannels 2\nrate 44100\nseconds 2.5 0.093\n"
                                                  "peak 0 1 -1 0   # full\npeak 1 2 -120 -60\npeak 2 3 -13 -11\n",
                                                  e, error))
        << error;
    EXPECT_TRUE(platform::CompareCapture(a, e).empty());

    // Every kind of difference, named.
    ASSERT_TRUE(platform::ParseCaptureExpectation("channels 1\nrate 22050\nseconds 20 0.093\npeak 1 2 -20 0\n"
                                                  "peak 3 4 -30 0\n",
                                                  e, error));
    // Differences come in a fixed order: channels, rate, length, then peaks. The peak list holds
    // seconds 0 to 2, so second 3 is reported as missing, not as silent.
    const std::vector<std::string> d = platform::CompareCapture(a, e);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], "channels: 2, expected 1");
    EXPECT_EQ(d[1], "rate: 44100 Hz, expected 22050");
    EXPECT_EQ(d[2], "length: 2.500 s, expected 20.000 s +/- 0.093");
    EXPECT_EQ(d[3], "second 1: peak -120.0 dB, expected -20.0 .. 0.0 dB");
    EXPECT_EQ(d[4], "second 3: missing, expected a peak in -30.0 .. 0.0 dB");
}

TEST(SoundCapture, UnreadableCapturesAndExpectationsAreRefusedByName) {
    TTempFolder temp;
    const std::string good = WriteCapture(temp.Path + "/mix.wav");
    platform::TCaptureAnalysis a;
    std::string error;
    // A capture whose header was never completed still shows what it holds.
    std::string cut = good.substr(0, 44 + 4410 * 4);
    // The length field now claims far more than is there, so the count must come from the bytes
    // present: 17,640 / 4 = 4410 frames.
    cut[40] = cut[41] = cut[42] = cut[43] = char(0xFF);
    ASSERT_TRUE(platform::AnalyseCapture(cut, a, error)) << error;
    EXPECT_EQ(a.Frames, 4410u);

    // Each cut ends one stage further into the header: 12 bytes hold just the RIFF and WAVE marks,
    // 20 add the format chunk's name and length, and 36 its 16 bytes of content.
    struct Case {
        std::string Bytes;
        const char* Error;
    } cases[] = {
        {"", "not a RIFF WAVE file"},
        {good.substr(0, 12), "no format chunk"},
        {good.substr(0, 20), "format chunk cut short"},
        {good.substr(0, 36), "no data chunk"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(platform::AnalyseCapture(c.Bytes, a, error));
        EXPECT_EQ(error, c.Error);
    }
    std::string eight = good;
    // Byte 34 is the low byte of the bits-per-sample field.
    eight[34] = 8;
    EXPECT_FALSE(platform::AnalyseCapture(eight, a, error));
    EXPECT_NE(error.find("8 bits"), std::string::npos) << error;

    platform::TCaptureExpectation e;
    // A word for a number, a reversed range, a surplus word and an unknown keyword. The valid line
    // put before each one proves that the reported line number is counted.
    for (const char* text : {"channels two\n", "peak 3 1 -10 0\n", "seconds 20 0.1 extra\n", "loudness 3\n"}) {
        EXPECT_FALSE(platform::ParseCaptureExpectation(std::string("rate 44100\n") + text, e, error)) << text;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}
