// The wave header reader on good files, on the demo tones and on damaged and hostile headers:
// each damage is refused with its own reason, and no prefix of a file reads past its end.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "sound/device/WaveReader.h"
#include "SoundTestHelpers.h"

using soundtest::MakeWave;
using soundtest::TWaveSpec;

namespace {
TWaveHeader Read(const std::string& bytes) { return ReadWaveHeaderFromMemory(bytes.data(), bytes.size()); }
// Returns the reason of the refusal, or "(read)" when the header was accepted, which matches no
// reason and so fails the comparison. Other exceptions pass through and fail the test.
std::string Refusal(const std::string& bytes) {
    try {
        Read(bytes);
    } catch (const EWaveError& e) {
        return e.what();
    }
    return "(read)";
}
}  // namespace

TEST(WaveReader, ReadsThePcmFormatAndFindsTheSamples) {
    TWaveSpec w;
    w.Channels = 2;
    w.Samples.assign(40, 7);
    // A chunk of another kind before the samples is stepped over.
    w.Before = std::string("LIST") + std::string("\x03\x00\x00\x00", 4) + "abc" + std::string(1, '\0');
    // The LIST chunk claims 3 bytes and is followed by a padding byte, since chunks start at even
    // offsets. A reader that forgot the padding would look for "data" one byte early. The samples
    // begin at 12 + 24 + 12 + 8 = 56, in a file of 136 bytes.
    const std::string bytes = MakeWave(w);
    const TWaveHeader h = Read(bytes);
    EXPECT_EQ(h.Format.FormatTag, 1);
    EXPECT_EQ(h.Format.Channels, 2);
    EXPECT_EQ(h.Format.SamplesPerSec, 8000u);
    EXPECT_EQ(h.Format.AvgBytesPerSec, 32000u);
    EXPECT_EQ(h.Format.BlockAlign, 4);
    EXPECT_EQ(h.Format.BitsPerSample, 16);
    EXPECT_EQ(h.Format.ExtraSize, 16) << "always 16 in the record";
    EXPECT_EQ(h.DataSize, 80u);
    EXPECT_EQ(h.DataOffset, bytes.size() - 80);
    // The first letter is the lowest byte, so the code compares equal to the four characters read
    // as a little-endian number.
    EXPECT_EQ(MakeFourCC('R', 'I', 'F', 'F'), 0x46464952u);

    TMemoryStream m;
    m.WriteBuffer(bytes.data(), bytes.size());
    // The stream version has to agree with the reader from memory on the same bytes.
    EXPECT_EQ(GetWaveDataOffset(m), h.DataOffset);
}

TEST(WaveReader, ReadsTheDemoTones) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    // Without the variable the path cannot be built, so the test stops here and does not pass by
    // skipping the files.
    ASSERT_NE(root, nullptr);
    for (const char* name : {"Cloche.wav", "Bip.wav"}) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/Data/Sons/" + name, bytes)) << name;
        const TWaveHeader h = Read(bytes);
        EXPECT_EQ(h.Format.FormatTag, 1) << name;
        EXPECT_EQ(h.Format.SamplesPerSec, 22050u) << name;
        EXPECT_EQ(h.DataOffset + h.DataSize, bytes.size()) << name;
        EXPECT_GT(h.DataSize, 0u) << name;
    }
}

TEST(WaveReader, ANonPcmFormatKeepsTheRecordButNotItsExtraBytes) {
    TWaveSpec w;
    w.Tag = 2;
    // 16 bytes of record, 2 for the length of the extra part and the 2 extra bytes themselves.
    w.FmtSize = 20;
    w.FmtExtra = std::string("\x02\x00\xAA\xBB", 4);
    const TWaveHeader h = Read(MakeWave(w));
    EXPECT_EQ(h.Format.FormatTag, 2);
    EXPECT_EQ(h.Format.ExtraSize, 16);
    // All 80 samples are found, so the reader stepped over the full 20 bytes and not just the
    // record's 16.
    EXPECT_EQ(h.DataSize, 160u);
}

// The header's byte rate is a hint: left at zero it is made up, wrong it is not trusted for
// the duration (the samples' own rate is).
TEST(WaveReader, TheByteRateComesFromTheSampleRateAndBlockSize) {
    // A zero is replaced by 8000 × 2 = 16000, while 32000 and 1 stay in the record as written.
    // WaveBytesPerSecond gives 16000 for all three.
    for (int64_t written : {int64_t(0), int64_t(32000), int64_t(1)}) {
        SCOPED_TRACE(written);
        TWaveSpec w;
        w.ByteRateOverride = written;
        const TWaveHeader h = Read(MakeWave(w));
        EXPECT_EQ(h.Format.AvgBytesPerSec, written == 0 ? 16000u : uint32_t(written));
        EXPECT_EQ(WaveBytesPerSecond(h.Format), 16000u);
    }
}

TEST(WaveReader, DamagedHeadersAreRefusedWithTheirReason) {
    // Changes a single field of a valid wave, so a refusal can have only that one cause.
    auto with = [](auto change) {
        TWaveSpec w;
        change(w);
        return MakeWave(w);
    };
    std::string notRiff = MakeWave({});
    // Offsets in these files: "RIFF" at 0, its size at 4, "WAVE" at 8, "fmt " at 12, and the
    // record from 20 to 36.
    notRiff[3] = 'X';
    std::string notWave = MakeWave({});
    notWave[8] = 'A';
    std::string noFmt = MakeWave({});
    noFmt[12] = 'X';
    std::string shortRiff = MakeWave({});
    shortRiff.resize(16);  // "fmt " named but its header cut
    // Cut at 30 bytes, the file has only 10 of the record's 16. With Tag 3 the record is complete,
    // but a chunk of 16 leaves no room for the length field that a format other than PCM needs.
    struct Case {
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"", "Invalid multimedia file!"},
        {"RIFF", "Invalid multimedia file!"},
        {notRiff, "Not a wave file!"},
        {notWave, "Not a wave file!"},
        {std::string("RIFF\x02\x00\x00\x00WA", 10), "Not a wave file!"},
        {noFmt, "Couldn't find 'fmt' chunk!"},
        {shortRiff, "Couldn't find 'fmt' chunk!"},
        {with([](TWaveSpec& w) { w.FmtSize = 14; }), "Abnormal 'fmt' size!"},
        {MakeWave({}).substr(0, 30), "Error reading 'fmt' chunk!"},
        {with([](TWaveSpec& w) { w.Tag = 3; }), "Error reading 'waveformatex' length!"},
        {with([](TWaveSpec& w) { w.Channels = 0; }), "Abnormal 'fmt' values!"},
        {with([](TWaveSpec& w) { w.Rate = 0; }), "Abnormal 'fmt' values!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.Bytes), c.Reason) << c.Bytes.size() << " bytes";
    // A null pointer is refused even though the size claims 10 bytes.
    EXPECT_THROW(ReadWaveHeaderFromMemory(nullptr, 10), EWaveError);
}

TEST(WaveReader, SizesThatRunPastTheFileNeverReachBeyondIt) {
    // Samples cut short: what is there plays.
    TWaveSpec cut;
    cut.DataSizeOverride = 100000;
    const std::string cutBytes = MakeWave(cut);
    TWaveHeader h = Read(cutBytes);
    // The written 100000 is cut to the 160 bytes that are there.
    EXPECT_EQ(h.DataSize, 160u);
    EXPECT_EQ(h.DataOffset + h.DataSize, cutBytes.size());

    // A chunk claiming 4 GB before the samples hides them: no samples, no wrap-around.
    TWaveSpec huge;
    // The chunk's contents start at offset 44. Adding 0xFFFFFFFF in 32 bits would wrap round to
    // 43, back inside the file, and the search would go on from there.
    huge.Before = std::string("junk\xFF\xFF\xFF\xFF", 8);
    h = Read(MakeWave(huge));
    EXPECT_EQ(h.DataSize, 0u);

    TWaveSpec none;
    none.WithData = false;
    h = Read(MakeWave(none));
    // Unlike a missing "fmt " chunk, this is no error.
    EXPECT_EQ(h.DataSize, 0u) << "no data chunk: no samples";

    // Every prefix of a file reads within itself or is refused.
    const std::string whole = MakeWave({});
    // Runs from the empty file to the complete one of 204 bytes, both included.
    for (size_t n = 0; n <= whole.size(); ++n) {
        const std::string part = whole.substr(0, n);
        try {
            const TWaveHeader p = Read(part);
            // Widened to size_t before the addition, so the sum cannot wrap in 32 bits and pass by
            // accident.
            EXPECT_LE(size_t(p.DataOffset) + p.DataSize, n);
        } catch (const EWaveError&) {
        }
    }
}

TEST(WaveReader, TheFuzzSeedsWithEachByteChangedStayWithinTheirBytes) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(root) + "/fuzz/corpus/wave")) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(e.path().string(), bytes));
        ++seeds;
        for (size_t i = 0; i < bytes.size(); ++i)
            for (char v : {'\0', '\xFF', '\x10'}) {
                // A fresh copy for every change, so just one byte differs from the seed each time.
                std::string changed = bytes;
                changed[i] = v;
                try {
                    const TWaveHeader h = Read(changed);
                    // Either outcome is accepted, a refusal or a header whose samples lie within
                    // the bytes given; another kind of exception fails the test.
                    EXPECT_LE(size_t(h.DataOffset) + h.DataSize, changed.size());
                } catch (const EWaveError&) {
                }
            }
    }
    // An empty folder would otherwise pass without having tested anything.
    EXPECT_GE(seeds, 3);
}
