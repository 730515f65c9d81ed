// The information kept of each WAVE source and its Ogg copies: the values and their reduced
// form, the encoder's two command lines, generation with the real encoder and its marker, and
// every way the encoder can fail leaving the sound silent and the marker unwritten.

#include <gtest/gtest.h>

#include "SoundStreamFixture.h"

namespace {

// Fills only the format and the data size, with no file behind them. The product is taken before
// the division by 8, so 12-bit mono gets a BlockAlign of 1.
TWaveHeader Header(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
    TWaveHeader h;
    h.Format.FormatTag = 1;
    h.Format.Channels = channels;
    h.Format.SamplesPerSec = rate;
    h.Format.BitsPerSample = bits;
    h.Format.BlockAlign = uint16_t(channels * bits / 8);
    h.Format.AvgBytesPerSec = rate * h.Format.BlockAlign;
    h.DataSize = dataBytes;
    return h;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    // The space depends on the text so far being empty, so a list of no arguments gives an empty
    // string with no stray space.
    for (const std::string& a : v) s += (s.empty() ? "" : " ") + a;
    return s;
}

TEST(WavInfo, ValuesTheirReducedFormAndTheReducedCommand) {
    struct TCase {
        const char* Name;
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint32_t DataBytes;
        int32_t Bytes;        // full quality, as 16-bit
        float Seconds;
        int32_t ReducedRate, ReducedBytes;
        const char* ReducedOptions;
    };
    // Sizes follow from the frame count. The 24-bit case has 288000 / 6 = 48000 frames, so 192000
    // bytes as 16-bit stereo; reduced to 22050 Hz mono it is 22050 frames, 44100 bytes. In the
    // last case 4003 / 4 gives 1000 whole frames, 0.125 s at 8000 Hz. A rate of 22050 or lower is
    // kept, and "--downmix" appears only for stereo.
    const TCase cases[] = {
        {"44.1 kHz stereo, 10 s", 2, 44100, 16, 1764000, 1764000, 10, 22050, 441000, "--resample 22050 --downmix"},
        {"22.05 kHz mono", 1, 22050, 16, 44100, 44100, 1, 22050, 44100, ""},
        {"11.025 kHz stereo", 2, 11025, 16, 44100, 44100, 1, 11025, 22050, "--downmix"},
        // Other widths decode to 16 bits: the frames count, not the source's bytes.
        {"8-bit mono", 1, 22050, 8, 22050, 44100, 1, 22050, 44100, ""},
        {"24-bit stereo 48 kHz", 2, 48000, 24, 288000, 192000, 1, 22050, 44100, "--resample 22050 --downmix"},
        {"a partial last frame is dropped", 2, 8000, 16, 4003, 4000, 0.125f, 8000, 2000, "--downmix"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* made = XalNew<TXalWavInfo>();
        TXalWavInfo& info = *made;
        info.FillFrom(Header(c.Channels, c.Rate, c.Bits, c.DataBytes), "Data\\Sons\\x.wav");
        EXPECT_EQ(info.NombreDeCanaux, c.Channels);
        EXPECT_EQ(info.SamplesParSeconde, int32_t(c.Rate));
        EXPECT_EQ(info.BitsParSample, c.Bits);
        EXPECT_EQ(info.TailleEnOctet, c.Bytes);
        EXPECT_FLOAT_EQ(info.DureeEnSecondes, c.Seconds);
        // Both command lines are built before AdjustToLod, which changes info in place; afterwards
        // the source's rate and channels are gone. Level 0 takes no resampling or downmixing
        // options, whatever the source.
        EXPECT_EQ(Join(TXalFileLoaderWavInfo::EncoderArguments(info, 0, "o.ogg", "s.wav")), "-Q -q 3 -o o.ogg s.wav");
        EXPECT_EQ(Join(TXalFileLoaderWavInfo::EncoderArguments(info, 1, "o.ogg", "s.wav")),
                  std::string(c.ReducedOptions) + (*c.ReducedOptions ? " " : "") + "-Q -q 3 -o o.ogg s.wav");
        // Level 0 must leave the values alone, so that the step to level 1 below still starts from
        // the full ones.
        info.AdjustToLod(0);
        EXPECT_EQ(info.TailleEnOctet, c.Bytes);
        EXPECT_EQ(info.NombreDeCanaux, c.Channels);
        info.AdjustToLod(1);
        EXPECT_EQ(info.SamplesParSeconde, c.ReducedRate);
        EXPECT_EQ(info.NombreDeCanaux, 1);
        EXPECT_EQ(info.TailleEnOctet, c.ReducedBytes);
        XalFree(made);
    }
}

TEST(WavInfo, SoundsThatCannotPlayAreRefusedWithTheirName) {
    // No channels or no bits give a BlockAlign of 0, and a rate of 0 allows no duration. The
    // 12-bit header is different: its BlockAlign rounds to 1, so a check for zeros alone would let
    // it through.
    const TWaveHeader refused[] = {
        Header(6, 44100, 16, 1200),  // more channels than the buffers play
        Header(0, 44100, 16, 100),   Header(1, 0, 16, 100), Header(1, 8000, 0, 100), Header(1, 8000, 12, 100),
    };
    for (const TWaveHeader& h : refused) {
        SCOPED_TRACE(std::to_string(h.Format.Channels) + " channels " + std::to_string(h.Format.SamplesPerSec) +
                     " Hz " + std::to_string(h.Format.BitsPerSample) + " bits");
        auto* info = XalNew<TXalWavInfo>();
        try {
            info->FillFrom(h, "Data\\Sons\\six.wav");
            // Reached only when FillFrom returns, so a header wrongly accepted fails here under
            // its trace name.
            ADD_FAILURE() << "accepted";
        } catch (const EWavInfoError& e) {
            EXPECT_NE(std::string(e.what()).find("Data\\Sons\\six.wav"), std::string::npos);
        }
        XalFree(info);
    }
}

using WavInfoFiles = SoundStreamFixture;

// The sound is named with backslashes, as the loader is asked for it, while the files below are
// looked up with forward slashes from the test's root.
constexpr const char* kWav = "Data\\Sons\\boom.wav";
// The marker replaces the source's extension, whereas the information file keeps ".wav" in its
// name. Each Ogg copy carries its level in both folder and file name.
constexpr const char* kMarker = "Data/Sons/ZZGEN/boom.Sentinelle";
constexpr const char* kInfo = "Data/Sons/ZZGEN/boom.wav.info.qdl";
constexpr const char* kOgg0 = "Data/Sons/zzGen_0/boomLod0.ogg";
constexpr const char* kOgg1 = "Data/Sons/zzGen_1/boomLod1.ogg";

TEST_F(WavInfoFiles, TheCopiesAreMadeOnceAndAgainWhenTheWaveIsEdited) {
    Write("Data/Sons/boom.wav", soundtest::MakeTone(2, 44100, 16, 0.5), 1700000000);
    TXalWavInfo* info = LoadInfo(kWav);
    EXPECT_EQ(info->NombreDeCanaux, 2);
    EXPECT_EQ(info->SamplesParSeconde, 44100);
    // Half a second: 22050 frames of 4 bytes.
    EXPECT_EQ(info->TailleEnOctet, 88200);
    XalFree(info);
    // Asking for the information at full quality already makes the copies of both levels, and the
    // marker with them.
    for (const char* f : {kMarker, kInfo, kOgg0, kOgg1}) EXPECT_TRUE(Exists(f)) << f;
    // Every Ogg page begins with these four letters, so the encoder's output is real and not an
    // empty file.
    EXPECT_EQ(Read(kOgg0).substr(0, 4), "OggS");
    EXPECT_EQ(Count("Generation du fichier ogg pour : Data\\Sons\\boom.wav"), 1);
    EXPECT_EQ(Count("Parametres : Rate 44100  Canaux : 2"), 1);
    EXPECT_EQ(Count("More than 1 canal : Data\\Sons\\boom.wav"), 1);
    // Only the reduced copy's command has these options, so one match means it was encoded once.
    EXPECT_EQ(Count("oggenc --resample 22050 --downmix -Q -q 3 -o "), 1);

    // Current: nothing is made again, and the reduced level reads the reduced values.
    SetLod(1);
    info = LoadInfo(kWav);
    // Counts run over the whole test, so a total still at 1 shows that the second load generated
    // nothing.
    EXPECT_EQ(Count("Generation du fichier ogg pour"), 1);
    EXPECT_EQ(info->SamplesParSeconde, 22050);
    EXPECT_EQ(info->NombreDeCanaux, 1);
    // 11025 frames of mono at 22050 Hz, 2 bytes each.
    EXPECT_EQ(info->TailleEnOctet, 22050);
    XalFree(info);

    // An edited WAVE (now mono 8-bit) makes new copies and information.
    Write("Data/Sons/boom.wav", soundtest::MakeTone(1, 11025, 8, 0.5), 1700000100);
    SetLod(0);
    info = LoadInfo(kWav);
    EXPECT_EQ(Count("Generation du fichier ogg pour"), 2);
    EXPECT_EQ(info->NombreDeCanaux, 1);
    EXPECT_EQ(info->SamplesParSeconde, 11025);
    EXPECT_EQ(info->BitsParSample, 8);
    // Half of 11025 is cut to 5512 frames, counted as 16-bit although BitsParSample still tells
    // the source's 8.
    EXPECT_EQ(info->TailleEnOctet, 11024);
    XalFree(info);
    EXPECT_TRUE(Loader->IsUpToDate(kWav));
}

// A failed encode is never taken for current: the marker is written only once both copies
// exist, and the next question tries again.
TEST_F(WavInfoFiles, AFailedEncodeLeavesNoMarker) {
    Write("Data/Sons/boom.wav", soundtest::MakeTone(1, 22050, 16, 0.2), 1700000000);
    struct TCase {
        const char* Name;
        const char* Encoder;
    };
    // These two system commands write no file and differ only in their exit status, so success has
    // to be judged by the copy itself as well as by the status.
    for (const TCase& c : {TCase{"exits 1", "false"}, TCase{"exits 0, writes nothing", "true"}}) {
        SCOPED_TRACE(c.Name);
        Loader->Encoder = c.Encoder;
        Loader->WithJob(kWav, [&](TNewXalFileLoader* job) {
            // Still true in the second round, because the first failure left no marker behind.
            EXPECT_TRUE(job->MustGenerate());
            EXPECT_EQ(Loader->OpenOgg(job), nullptr);
            return 0;
        });
        EXPECT_FALSE(Exists(kMarker));
        EXPECT_FALSE(Exists(kOgg0));
        // An encoder that starts and fails is not a missing one.
        EXPECT_FALSE(Loader->IsEncoderMissing());
        // The information is still right: the duration does not need the copies.
        TXalWavInfo* info = LoadInfo(kWav);
        // 4410 frames of 2 bytes, worked out from the WAVE alone.
        EXPECT_EQ(info->TailleEnOctet, 8820);
        XalFree(info);
    }
    // The encoder back: made at the next question.
    Loader->Encoder = "oggenc";
    // OpenOgg does the encoding itself when the copies are not current, and the caller frees the
    // stream it returns.
    Loader->WithJob(kWav, [&](TNewXalFileLoader* job) {
        TXalMemoryStream* ogg = Loader->OpenOgg(job);
        EXPECT_NE(ogg, nullptr);
        XalFree(ogg);
        return 0;
    });
    EXPECT_TRUE(Exists(kMarker));
    // A copy removed behind a current marker is made again.
    platform::DeleteFileAt(platform::ResolvePath(FRoot + kOgg0));
    // The copy was deleted without the loader knowing, so remembered folder contents are dropped
    // and the next lookup goes to the disk.
    platform::ClearFolderCache();
    Loader->WithJob(kWav, [&](TNewXalFileLoader* job) {
        // The marker alone still says current, so it is OpenOgg that has to notice the absent copy
        // and make it again.
        EXPECT_FALSE(job->MustGenerate());
        TXalMemoryStream* ogg = Loader->OpenOgg(job);
        EXPECT_NE(ogg, nullptr);
        XalFree(ogg);
        return 0;
    });
}

TEST_F(WavInfoFiles, AMissingEncoderIsReportedOnceAndTheSoundsAreSilent) {
    Write("Data/Sons/boom.wav", soundtest::MakeTone(1, 22050, 16, 0.2), 1700000000);
    // Two sounds are needed to show that the report comes once for the encoder and not once per
    // sound.
    Write("Data/Sons/bang.wav", soundtest::MakeTone(1, 22050, 16, 0.2), 1700000000);
    Loader->Encoder = "/nonexistent/oggenc";
    for (const char* name : {"Data\\Sons\\boom.wav", "Data\\Sons\\bang.wav"}) {
        auto* stream = XalNew<TXalOggSoundStream>();
        stream->Create(name, nullptr);
        EXPECT_EQ(stream->File, nullptr);
        EXPECT_EQ(stream->DataLength, 0u);
        // A stream without a file must still hand out a working cursor, so that whoever plays it
        // needs no special case.
        TXalSoundStreamCursor* cursor = stream->CreateCursor();
        // Filled with a value other than zero, so the comparison proves that Read wrote all 1000
        // bytes and did not just leave them.
        std::vector<uint8_t> out(1000, 0xAA);
        cursor->Read(out.data(), uint32_t(out.size()));
        EXPECT_EQ(out, std::vector<uint8_t>(1000, 0));
        XalFree(cursor);
        XalFree(stream);
    }
    EXPECT_TRUE(Loader->IsEncoderMissing());
    EXPECT_EQ(Count("Encodeur ogg introuvable"), 1);
    EXPECT_FALSE(Exists(kMarker));
    // The failure goes to the developer output only; no dialog is shown to the player.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

// A WAVE the loader refuses leaves the sound silent; the reason goes to the developer output.
TEST_F(WavInfoFiles, ARefusedWaveMakesASilentStream) {
    soundtest::TWaveSpec six;
    six.Channels = 6;
    // 100 whole frames of six channels: the file is well formed, so only the channel count can be
    // the reason for the refusal.
    six.Samples.assign(600, 100);
    Write("Data/Sons/six.wav", soundtest::MakeWave(six), 1700000000);
    auto* stream = XalNew<TXalOggSoundStream>();
    stream->Create("Data\\Sons\\six.wav", nullptr);
    EXPECT_EQ(stream->DataLength, 0u);
    EXPECT_EQ(Count("Son muet [Data\\Sons\\six.wav]"), 1);
    // The refusal comes before any generation, so no marker is left for this sound.
    EXPECT_FALSE(Exists("Data/Sons/ZZGEN/six.Sentinelle"));
    XalFree(stream);
}

}  // namespace
