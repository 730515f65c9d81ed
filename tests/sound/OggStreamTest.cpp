// The Ogg cursor against the reference decoder's output: cached and direct, reads across
// blocks, each block decoded once for every buffer, rewinding; and damaged files, which read
// as silence with one box per file.

#include <gtest/gtest.h>

#include "SoundStreamFixture.h"

namespace {

class OggStreamTest : public SoundStreamFixture {
protected:
    // A stereo 44.1 kHz sound of 1.2 s (five blocks), made into its copies.
    void SetUp() override {
        SoundStreamFixture::SetUp();
        Write("Data/Sons/long.wav", soundtest::MakeTone(2, 44100, 16, 1.2), 1700000000);
    }
    TXalOggSoundStream* Open(const std::string& name, bool doNotCache = false) {
        auto* meta = XalNew<TVirtualSound_MetaData>();
        meta->DoNotCacheSound = doNotCache;
        auto* s = XalNew<TXalOggSoundStream>();
        s->Create(name, meta);
        XalFree(meta);
        return s;
    }
    static std::string ReadAt(TXalSoundStreamCursor* c, uint32_t n) {
        std::string out(n, '\xAA');
        c->Read(out.data(), n);
        return out;
    }
    static int64_t Decoded() { return OggDecompressBytesCounter()->GetValue(); }
};

TEST_F(OggStreamTest, CursorReadsEqualTheReferenceDecoderCachedOrNot) {
    TSoundStreamManagor::Create(4096);
    for (bool doNotCache : {false, true}) {
        SCOPED_TRACE(doNotCache ? "direct" : "cached");
        TXalOggSoundStream* s = Open("Data\\Sons\\long.wav", doNotCache);
        ASSERT_NE(s->File, nullptr);
        const std::string reference = OggDec("Data/Sons/zzGen_0/longLod0.ogg");
        ASSERT_EQ(reference.size(), 2u * 2u * 52920u);
        EXPECT_EQ(s->Format.Channels, 2);
        EXPECT_EQ(s->Format.SamplesPerSec, 44100u);
        EXPECT_EQ(s->Format.BlockAlign, 4);
        EXPECT_EQ(s->Format.ExtraSize, 18);
        EXPECT_EQ(s->DataLength, reference.size());

        auto* c = static_cast<TXalOggSoundStreamCursor*>(s->CreateCursor());
        EXPECT_EQ(c->BlockSize(), 32768u);
        EXPECT_EQ(c->BlockKey(3), "Data\\Sons\\long.wav$3");
        // 30,000 first, then 40,000 across blocks 0, 1 and 2, then the rest.
        EXPECT_EQ(ReadAt(c, 30000), reference.substr(0, 30000));
        EXPECT_EQ(ReadAt(c, 40000), reference.substr(30000, 40000));
        const uint32_t rest = uint32_t(reference.size()) - 70000;
        EXPECT_EQ(ReadAt(c, rest), reference.substr(70000));
        // Past the end: silence, never stale bytes.
        EXPECT_EQ(ReadAt(c, 5000), std::string(5000, '\0'));
        // Rewound, the first sample comes again.
        c->Rewind();
        EXPECT_EQ(c->ReadPosition(), 0u);
        EXPECT_EQ(ReadAt(c, 4096), reference.substr(0, 4096));
        XalFree(c);
        XalFree(s);
    }
}

TEST_F(OggStreamTest, TwoBuffersOfACachedSoundDecodeEachBlockOnce) {
    TSoundStreamManagor* cache = TSoundStreamManagor::Create(4096);
    TXalOggSoundStream* s = Open("Data\\Sons\\long.wav");
    auto* a = s->CreateCursor();
    auto* b = s->CreateCursor();
    const int64_t before = Decoded();
    const std::string first = ReadAt(a, s->DataLength);
    cache->NewTurn();
    const std::string second = ReadAt(b, s->DataLength);
    cache->NewTurn();
    EXPECT_EQ(first, second);
    const int64_t blocks = (s->DataLength + 32767) / 32768;
    EXPECT_EQ(Decoded() - before, blocks * 32768);
    EXPECT_EQ(cache->GetCount(), int(blocks));
    EXPECT_DOUBLE_EQ(cache->GetLastTurnHitRatio(), 1.0);
    EXPECT_EQ(ToDirectSoundBytesCounter()->GetValue(), 2 * int64_t(s->DataLength));
    XalFree(a);
    XalFree(b);
    XalFree(s);
}

TEST_F(OggStreamTest, TheReducedCopyPlaysAtTheUsersLevel) {
    SetLod(1);
    TXalOggSoundStream* s = Open("Data\\Sons\\long.wav", true);
    EXPECT_EQ(s->Format.Channels, 1);
    EXPECT_EQ(s->Format.SamplesPerSec, 22050u);
    const std::string reference = OggDec("Data/Sons/zzGen_1/longLod1.ogg");
    ASSERT_FALSE(reference.empty());
    auto* c = s->CreateCursor();
    const uint32_t n = uint32_t(std::min<size_t>(reference.size(), s->DataLength));
    EXPECT_EQ(ReadAt(c, n), reference.substr(0, n));
    XalFree(c);
    XalFree(s);
}

// Damaged files read as silence: a cut copy plays at most what it holds, garbage nothing, and
// each bad file shows its box once however many buffers read it.
TEST_F(OggStreamTest, DamagedFilesReadAsSilence) {
    TXalOggSoundStream* good = Open("Data\\Sons\\long.wav");
    const std::string ogg = Read("Data/Sons/zzGen_0/longLod0.ogg");
    const uint32_t length = good->DataLength;
    XalFree(good);
    Write("Data/Sons/cut.ogg", ogg.substr(0, ogg.size() / 2));
    Write("Data/Sons/garbage.ogg", std::string(5000, 'x'));
    Write("Data/Sons/empty.ogg", "");
    Write("Data/Sons/headeronly.ogg", ogg.substr(0, 200));
    const std::string reference = OggDec("Data/Sons/zzGen_0/longLod0.ogg");
    for (bool cached : {false, true}) {
        if (cached) TSoundStreamManagor::Create(4096);
        for (const char* name : {"Data\\Sons\\cut.ogg", "Data\\Sons\\garbage.ogg", "Data\\Sons\\empty.ogg",
                                 "Data\\Sons\\headeronly.ogg"}) {
            SCOPED_TRACE(std::string(name) + (cached ? " cached" : ""));
            TXalOggSoundStream* s = Open(name);
            EXPECT_TRUE(s->IsDirectOgg());
            auto* c1 = static_cast<TXalOggSoundStreamCursor*>(s->CreateCursor());
            auto* c2 = s->CreateCursor();
            // A fixed block size when the format is unknown; reads of any length deliver.
            std::string out = ReadAt(c1, length);
            if (std::string(name) == "Data\\Sons\\cut.ogg") {
                // At most the reference's beginning (the decoder may give up on a file whose
                // end is gone), then silence.
                size_t same = 0;
                while (same < out.size() && out[same] == reference[same]) ++same;
                EXPECT_EQ(out.substr(same), std::string(out.size() - same, '\0'));
            } else {
                EXPECT_EQ(s->DataLength, 0u);
                EXPECT_EQ(out, std::string(length, '\0'));
            }
            ReadAt(c2, 70000);
            XalFree(c1);
            XalFree(c2);
            XalFree(s);
        }
        // Each file once, the cut one decoded as far as it goes without a box.
        EXPECT_EQ(FDialogs.Headless.Shown().size(), 3u);
    }
    for (const auto& d : FDialogs.Headless.Shown()) EXPECT_EQ(d.Text, "Fichier ogg incorrecte.");
}

TEST_F(OggStreamTest, TheDemoWindIsAnOggOfItsOwn) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/Data/Sons/Vent.ogg", bytes));
    Write("Data/Sons/Vent.ogg", bytes);
    TXalOggSoundStream* s = Open("Data\\Sons\\Vent.ogg");
    EXPECT_GT(s->DataLength, 0u);
    EXPECT_GE(s->Format.Channels, 1);
    auto* c = s->CreateCursor();
    const std::string out = ReadAt(c, s->DataLength);
    EXPECT_NE(out, std::string(out.size(), '\0'));
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(c);
    XalFree(s);
}

}  // namespace
