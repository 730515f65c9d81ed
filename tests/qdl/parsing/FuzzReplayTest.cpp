#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/QDLBinFuzz.h"
#include "fuzz/QDLParseFuzz.h"

namespace {

std::filesystem::path CorpusFolder(const char* name = "qdl_parse") {
    if (const char* root = std::getenv("XAL_TEST_SOURCE_DIR"))
        return std::filesystem::path(root) / "fuzz/corpus" / name;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz/corpus" / name;
}

// Small deterministic mutations in the manner of the fuzzer: flips, insertions, cuts, copies.
std::string Mutate(std::string s, uint32_t& seed) {
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int steps = 1 + int(next() % 4);
    for (int i = 0; i < steps; ++i) {
        const size_t at = s.empty() ? 0 : next() % s.size();
        switch (next() % 5) {
        case 0: if (!s.empty()) s[at] = char(next()); break;
        case 1: s.insert(at, 1, "\"'{}/\n$@[](),=:-"[next() % 17]); break;
        case 2: s.resize(at); break;
        case 3: if (!s.empty()) s.insert(at, s.substr(next() % s.size(), next() % 16)); break;
        default: if (!s.empty()) s.erase(at, 1 + next() % 8); break;
        }
    }
    return s;
}

TEST(FuzzReplay, QDLParseCorpusAndMutations) {
    const auto folder = CorpusFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        XalFuzzQDLParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        uint32_t seed = uint32_t(bytes.size()) * 2654435761u + uint32_t(files);
        for (int m = 0; m < 40; ++m) {
            const std::string mutated = Mutate(bytes, seed);
            XalFuzzQDLParse(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
        }
        ++files;
    }
    EXPECT_GE(files, 10u);
}

// The binary readers over the committed seeds, the seeds made from texts now, and mutations of
// each. XAL_WRITE_QDLBIN_SEEDS=1 writes the made seeds into the corpus folder.
TEST(FuzzReplay, QDLBinCorpusAndMutations) {
    const auto folder = CorpusFolder("qdl_bin");
    std::vector<std::string> inputs = XalQDLBinSeeds();
    ASSERT_GE(inputs.size(), 6u);
    if (std::getenv("XAL_WRITE_QDLBIN_SEEDS")) {
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < inputs.size(); ++i) {
            std::ofstream out(folder / ("seed_" + std::to_string(i)), std::ios::binary);
            out.write(inputs[i].data(), std::streamsize(inputs[i].size()));
        }
    }
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
    }
    EXPECT_GE(files, 6u);
    uint32_t seed = 12345;
    for (const std::string& bytes : inputs) {
        XalFuzzQDLBin(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (int m = 0; m < 60; ++m) {
            std::string mutated = Mutate(bytes, seed);
            if (!mutated.empty()) mutated[0] = bytes.empty() ? 0 : bytes[0];  // keep the form
            XalFuzzQDLBin(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
        }
    }
}

}  // namespace
