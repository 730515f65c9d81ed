// The settings store's and the AVI reader's fuzz seeds, then deterministic mutations of them:
// what the fuzzer would try first, in every test run.
#include <gtest/gtest.h>

#include "fuzz/FuzzReplay.h"
#include "fuzz/UserFilesFuzz.h"

TEST(UserFilesFuzzReplay, SettingsCorpusAndMutations) {
    const auto inputs = XalReadFuzzCorpus(XalFuzzCorpusFolder("settings"));
    ASSERT_GE(inputs.size(), 2u);
    XalReplayFuzzInputs(inputs, 400, 3141u, [](const std::string& bytes) {
        XalFuzzUserStore(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    });
}

TEST(UserFilesFuzzReplay, AviCorpusAndMutations) {
    const auto inputs = XalReadFuzzCorpus(XalFuzzCorpusFolder("avi"));
    ASSERT_GE(inputs.size(), 3u);
    XalReplayFuzzInputs(inputs, 400, 2718u, [](const std::string& bytes) {
        XalFuzzAvi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    });
}

// The harness reads through the reader's own path: a seed the writer made reads back whole.
TEST(UserFilesFuzzReplay, TheMemoryFileIsReadAsTheFileItHolds) {
    std::ifstream in(XalFuzzCorpusFolder("avi") / "raw-2frames.avi", std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(seed.empty());
    TFuzzMemoryFile file(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    ASSERT_TRUE(platform::ReadAviFile(file.Path, info, frames, error)) << error;
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(info.Width, 8);
}
