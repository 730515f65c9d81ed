#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The corpus's files in name order, so that every run replays the same mutations.
std::vector<std::string> ReadCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> inputs;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// Each input once, then a fixed number of mutations taken in turn from the inputs: the replay
// costs the same however the corpus grows. The long searches are the fuzz targets' job.
template <typename Run>
void ReplayWithMutations(const std::vector<std::string>& inputs, int mutations, uint32_t seed, Run run) {
    for (const std::string& bytes : inputs) run(bytes, bytes);
    for (int m = 0; m < mutations && !inputs.empty(); ++m) {
        const std::string& bytes = inputs[size_t(m) % inputs.size()];
        run(bytes, Mutate(bytes, seed));
    }
}

TEST(FuzzReplay, QDLParseCorpusAndMutations) {
    const auto folder = CorpusFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::vector<std::string> inputs = ReadCorpus(folder);
    EXPECT_GE(inputs.size(), 10u);
    ReplayWithMutations(inputs, 1500, 2654435761u, [](const std::string&, const std::string& text) {
        XalFuzzQDLParse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    });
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
    const std::vector<std::string> corpus = ReadCorpus(folder);
    EXPECT_GE(corpus.size(), 6u);
    inputs.insert(inputs.end(), corpus.begin(), corpus.end());
    ReplayWithMutations(inputs, 800, 12345, [](const std::string& original, std::string mutated) {
        if (!mutated.empty()) mutated[0] = original.empty() ? 0 : original[0];  // keep the form
        XalFuzzQDLBin(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
    });
}

}  // namespace
