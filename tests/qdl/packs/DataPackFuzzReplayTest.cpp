#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "fuzz/DataPackFuzz.h"
#include "platform/TempFolder.h"
#include "qdl/packs/DataPackTableCodec.h"

namespace {

std::filesystem::path CorpusFolder() {
    if (const char* root = std::getenv("XAL_TEST_SOURCE_DIR"))
        return std::filesystem::path(root) / "fuzz/corpus/datapack";
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
           "fuzz/corpus/datapack";
}

// Each seed of the corpus, then a fixed number of flips, cuts and insertions in the manner of
// the fuzzer, taken in turn from the seeds (in name order): the replay costs the same however
// the corpus grows.
TEST(FuzzReplay, DataPackCorpusAndMutations) {
    const auto folder = CorpusFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> seeds;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        XalFuzzDataPack(reinterpret_cast<const uint8_t*>(seeds.back().data()), seeds.back().size());
    }
    EXPECT_GE(seeds.size(), 2u);
    uint32_t seed = 2654435761u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (size_t m = 0; m < 240 && !seeds.empty(); ++m) {
        std::string s = seeds[m % seeds.size()];
        if (s.size() < 2) continue;  // nothing past the first byte to change
        const size_t at = 1 + next() % (s.size() - 1);
        switch (next() % 4) {
            case 0: s[at] = char(next()); break;
            case 1: s.resize(at); break;
            case 2: s.insert(at, std::string(1 + next() % 8, char(next()))); break;
            default: s[at] ^= char(1u << (next() % 8)); break;
        }
        XalFuzzDataPack(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
}

// A table in the binary form may hold only a table and its entries: anything else it names
// is refused before it is built, and nothing of it stays.
TEST(DataPackTable, TablesHoldingOtherObjectsAreRefused) {
    TTempFolder dir;
    auto opens = [&](TSuperXalObject* intruder) {
        TDataFatComponent* t = XalNew<TDataFatComponent>();
        auto* r = XalNew<TFileInfo>();
        r->FileName = "A";
        r->Position = 52;
        t->AddRecord(r);
        t->GetFileInfoList()->Add(intruder);
        const std::string plain = TDataPackQDLTableCodec().Save(*t);
        t->GetFileInfoList()->Remove(intruder);
        XalFree(t);
        XalFree(intruder);
        std::ofstream(dir / "p.dat", std::ios::binary) << XalFuzzWrapTable("", plain);
        try {
            XalFree(TDataBigFile::CreateOnFile(dir / "p.dat"));
        } catch (const EDataPackError& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_NE(opens(XalNew<TDataFatComponent>()).find("something else than entries"), std::string::npos);
    EXPECT_NE(opens(XalNew<TIntegerObject>()).find("not allowed"), std::string::npos);
    auto* twin = XalNew<TFileInfo>();
    twin->FileName = "a";
    twin->Position = 52;
    EXPECT_NE(opens(twin).find("twice"), std::string::npos);
}

// The seeds are sound packs, so the fuzzer starts from inputs that reach every reader.
TEST(FuzzReplay, DataPackSeedsOpenAndRead) {
    TTempFolder dir;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusFolder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty());
        std::string rest = bytes.substr(1);
        if (bytes[0] & 1) rest = XalFuzzWrapTable(rest.substr(0, rest.size() / 2), rest.substr(rest.size() / 2));
        std::ofstream(dir / "seed.dat", std::ios::binary) << rest;
        TDataBigFile* pack = TDataBigFile::CreateOnFile(dir / "seed.dat");
        for (int i = 0; i < pack->GetFatComponent()->Count(); ++i)
            XalFree(pack->ReadEntry(pack->GetFatComponent()->Record(i)->FileName));
        XalFree(pack);
    }
}

}  // namespace
