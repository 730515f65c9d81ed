#pragma once
// The test suite's replay of a fuzz target's seeds: each committed seed once, then a fixed
// number of small deterministic mutations of them in the manner of the fuzzer (flips, cuts,
// insertions, copies), so every run tries the same inputs and costs the same however the corpus
// grows. The long searches are the fuzz targets' own.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// fuzz/corpus/<name> of the source tree the tests were given (XAL_TEST_SOURCE_DIR).
inline std::filesystem::path XalFuzzCorpusFolder(const char* name) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "fuzz/corpus" / name;
}

// The folder's files in name order.
inline std::vector<std::string> XalReadFuzzCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> inputs;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return inputs;
}

inline std::string XalMutateFuzzInput(std::string s, uint32_t& seed) {
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int steps = 1 + int(next() % 4);
    for (int i = 0; i < steps; ++i) {
        const size_t at = s.empty() ? 0 : next() % s.size();
        switch (next() % 5) {
        case 0: if (!s.empty()) s[at] = char(next()); break;
        case 1: s.insert(at, 1, "\"[]=\n\r\\;#\xff\0"[next() % 11]); break;
        case 2: s.resize(at); break;
        case 3: if (!s.empty()) s.insert(at, s.substr(next() % s.size(), next() % 16)); break;
        default: if (!s.empty()) s.erase(at, 1 + next() % 8); break;
        }
    }
    return s;
}

// Runs `run(bytes)` on every input, then on `mutations` mutations taken from them in turn.
template <typename Run>
void XalReplayFuzzInputs(const std::vector<std::string>& inputs, int mutations, uint32_t seed, Run run) {
    for (const std::string& bytes : inputs) run(bytes);
    for (int m = 0; m < mutations && !inputs.empty(); ++m) run(XalMutateFuzzInput(inputs[size_t(m) % inputs.size()], seed));
}
