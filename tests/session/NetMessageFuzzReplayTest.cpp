// The network-message fuzz target's corpus, then deterministic mutations of it: what the
// fuzzer would try first, in every test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/NetMessageFuzz.h"

TEST(NetMessageFuzzReplay, CorpusAndMutations) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path folder = std::filesystem::path(root) / "fuzz/corpus/net_messages";
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(folder)) paths.push_back(e.path());
    // Directory order is unspecified and one generator runs through the whole corpus, so sorting
    // keeps each file's mutations the same from run to run.
    std::sort(paths.begin(), paths.end());
    ASSERT_GE(paths.size(), 9u);
    uint32_t seed = 20020;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat quickly, so they are dropped before the
        // small remainders below are taken.
        return seed >> 8;
    };
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RunNetMessageFuzz(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (int i = 0; i < 60; ++i) {
            std::string s = bytes;
            // Beyond one byte the position starts at 1, which keeps the first byte: 10 bytes give
            // 1 to 9. Shorter inputs use 0.
            const size_t at = s.size() > 1 ? 1 + next() % (s.size() - 1) : 0;
            switch (next() % 4) {
            case 0: if (at < s.size()) s[at] = char(next()); break;
            case 1: s.resize(at); break;
            // The literal holds five characters, the zero byte among them, so the remainder never
            // picks its terminator.
            case 2: s.insert(at, 1, "#|\0-9"[next() % 5]); break;
            default: s.insert(at, s.substr(at, next() % 12)); break;
            }
            RunNetMessageFuzz(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        }
    }
}
