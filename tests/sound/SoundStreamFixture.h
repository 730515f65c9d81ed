/*
 * Gives sound tests real files to work on. A generator builds the bytes of a WAVE file from a
 * format and a frequency, and a test base class writes such bytes below a temporary root that its
 * directory manager is created on. A test typically writes a tone, runs the loader or stream code,
 * then checks the resulting files, the decoded samples or the recorded messages. TearDown frees
 * the process-wide sound objects and restores the debug output, so the next test starts afresh.
 */
#pragma once
// A data tree of its own with the WAVE-information loader, the block cache when asked for, the
// developer messages recorded, and tones written as WAVE files of any width.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/sound/SoundEffets.h"
#include "foundation/services/SimpleCounter.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/process/Process.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"
#include "tests/platform/TempFolder.h"
#include "SoundTestHelpers.h"

namespace soundtest {

// A tone as a PCM WAVE of the given width (8-bit unsigned, 16/24-bit signed).
inline std::string MakeTone(uint16_t channels, uint32_t rate, uint16_t bits, double seconds, double hz = 440) {
    const uint32_t frames = uint32_t(rate * seconds);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c) {
            // Each channel gets its own multiple of hz, which lets a test tell them apart: at 440,
            // channel 0 sounds at 440 and channel 1 at 880. The factor 0.5 keeps samples within
            // half of full scale.
            const double v = 0.5 * std::sin(2 * M_PI * hz * (c + 1) * i / rate);
            if (bits == 8) {
                // Samples centre on 128; the cast truncates 63.5 to 63, so values run from 65 to
                // 191.
                data += char(uint8_t(128 + int(v * 127)));
            } else {
                const int32_t s = int32_t(v * (bits == 24 ? 8388607 : 32767));
                // Lowest byte first. Shifting a negative sample keeps its sign, so -2 in 24 bits
                // becomes FE FF FF.
                for (int b = 0; b < bits / 8; ++b) data += char((s >> (8 * b)) & 0xFF);
            }
        }
    std::string fmt;
    Put16(fmt, 1);
    Put16(fmt, channels);
    Put32(fmt, rate);
    const uint16_t align = uint16_t(channels * bits / 8);
    Put32(fmt, rate * align);
    Put16(fmt, align);
    Put16(fmt, bits);
    std::string body = "WAVEfmt ";
    Put32(body, 16);
    body += fmt + "data";
    Put32(body, uint32_t(data.size()));
    body += data;
    std::string riff = "RIFF";
    // The RIFF size leaves out its own eight bytes: 1000 bytes of samples plus 36 from WAVE to the
    // data size give 1036.
    Put32(riff, uint32_t(body.size()));
    return riff + body;
}

}  // namespace soundtest

class SoundStreamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            registered = true;
        }
        RegisterSoundClasses();
        FDb = XalNew<TQDLDatabase>();
        // The closing slash matters, because relative names are appended to the root directly.
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data/Sons");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        Loader = XalNew<TXalFileLoaderWavInfo>();
        // Read before the output is forced on, since TearDown puts this value back.
        FWasOn = platform::DebugOutputOn();
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &Messages);
    }
    void TearDown() override {
        // The sink holds a raw pointer to Messages, so it must be detached before the fixture is
        // destroyed.
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(FWasOn);
        XalFree(TSoundStreamManagor::Global());
        XalFree(Loader);
        XalFree(OptionSonConfig());
        SoundContext().Options = nullptr;
        ReleaseSoundCounters();
        SoundContext().ReportedOggFiles.clear();
        XalFree(FDm);
        XalFreeAndNil(FDb);
    }
    void Write(const std::string& rel, const std::string& bytes, int64_t time = 0) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        // A time of 0 leaves the file with the time it got from being written.
        if (time) {
            ASSERT_TRUE(platform::SetModifiedTime(p, time));
        }
        platform::ClearFolderCache();
    }
    bool Exists(const std::string& rel) const { return platform::FileExists(platform::ResolvePath(FRoot + rel)); }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(platform::ResolvePath(FRoot + rel), bytes);
        return bytes;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        // Searching from position 0 accepts a match only at the start; each hit adds 1.
        for (const std::string& m : Messages) n += m.rfind(prefix, 0) == 0;
        return n;
    }
    void SetLod(int lod) {
        if (!OptionSonConfig()) TOptionSon_Config::CreateDefault();
        OptionSonConfig()->Lod = lod;
    }
    // The whole information of a WAVE name through a job, as the stream asks for it.
    TXalWavInfo* LoadInfo(const std::string& name) {
        return Loader->WithJob(name, [&](TNewXalFileLoader* job) { return Loader->LoadWavInfo(job); });
    }
    // The raw 16-bit samples oggdec makes of an Ogg file.
    std::string OggDec(const std::string& rel) const {
        const std::string out = FTemp.Path + "/decoded.raw";
        // Every call overwrites the same output file, and a failed run returns an empty string.
        if (!platform::RunProcess({"oggdec", "-Q", "-R", "-o", out, platform::ResolvePath(FRoot + rel)}).Succeeded())
            return {};
        std::string bytes;
        platform::ReadWholeFile(out, bytes);
        return bytes;
    }

    platform::TScopedDialogs FDialogs;
    TTempFolder FTemp;
    std::string FRoot;
    TQDLDatabase* FDb = nullptr;
    TDirectoryManager* FDm = nullptr;
    TXalFileLoaderWavInfo* Loader = nullptr;
    std::vector<std::string> Messages;
    bool FWasOn = false;
};
