// Every text the program itself may show by key has its translation in the default language of
// the demo data: the keys listed for the program's boxes, and any key a source hands to the
// dictionary as it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "foundation/containers/MessageKeys.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "game/GameDataFixture.h"
#include "session/saves/VersionInfo.h"
#include "game/modules/XalCluster_MultiLangueBase.h"
#include "foundation/services/FoundationImports.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/DicoEtrangerLoader.h"

namespace {

struct TKeyUse {
    std::string Key;
    std::string Where;  // file:line
};

// The literal keys the libraries' sources give the dictionary's lookups.
std::vector<TKeyUse> LiteralKeysInSources(const std::filesystem::path& root) {
    static const std::regex call(R"re(\b(?:Translate|HasTranslation|XalTranslate)\s*\(\s*"((?:[^"\\]|\\.)*)")re");
    std::vector<TKeyUse> uses;
    for (const char* library : {"platform", "foundation", "qdl", "app", "render", "world", "effects", "units", "ui",
                                "sound", "session", "editor", "game"}) {
        if (!std::filesystem::is_directory(root / library)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if (line.find("Translat") != std::string::npos)
                    for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m)
                        uses.push_back({(*m)[1], std::filesystem::relative(entry.path(), root).string() + ":" +
                                                     std::to_string(n)});
        }
    }
    return uses;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MessageKeysTest : public GameDataFixture {
protected:
    // As the program fills the foundation's slot.
    void SetUp() override {
        GameDataFixture::SetUp();
        FoundationImports().TranslationText = &TranslationTextOfValue;
    }
    void TearDown() override {
        FoundationImports().TranslationText = nullptr;
        GameDataFixture::TearDown();
    }
};

TEST_F(MessageKeysTest, EveryKeyTheProgramShowsHasATextInTheDefaultLanguage) {
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "XAL_TEST_SOURCE_DIR names the source tree";
    // The demo data's version and dictionaries, read as the languages start-up reads them (the
    // version's own languages), from a copy: loads write their binaries beside what they read.
    const std::filesystem::path demo = TDirectoryManager::BuildDataRoot();
    Write("DataLight/GlobalParam/VersionInfo.qdl", ReadText(demo / "DataLight/GlobalParam/VersionInfo.qdl"));
    for (const auto& entry : std::filesystem::directory_iterator(demo / "DataLight/DicoEtranger"))
        if (entry.is_regular_file() && entry.path().extension() == ".qdl")
            Write("DataLight/DicoEtranger/" + entry.path().filename().string(), ReadText(entry.path()));
    TVersionInfo* version = LoadVersionInfo(TXalCluster_MultiLangueBase::kVersionFile);
    ASSERT_NE(version, nullptr);
    TNewDicoEtranger* dico = LoadForeignLanguage(TXalCluster_MultiLangueBase::kDicoIndexFile, version->LangueMere,
                                                 version->LangueLocale);
    ASSERT_NE(dico, nullptr) << version->LangueMere << " -> " << version->LangueLocale;

    ASSERT_FALSE(MessageKeys().empty());
    for (const char* key : MessageKeys())
        EXPECT_TRUE(dico->HasTranslation(key)) << key << " has no text in " << version->LangueLocale;
    // What the sound box shows is that text, never its key.
    const std::string text = MessageText(TMessageKey::DirectSoundInitialisationError);
    EXPECT_NE(text, MessageKeyName(TMessageKey::DirectSoundInitialisationError));
    EXPECT_NE(text.find("sound"), std::string::npos) << text;

    ASSERT_TRUE(std::filesystem::is_directory(std::filesystem::path(source) / "foundation")) << source;
    const std::vector<TKeyUse> uses = LiteralKeysInSources(source);
    for (const TKeyUse& u : uses)
        EXPECT_TRUE(dico->HasTranslation(u.Key)) << u.Where << ": \"" << u.Key << "\" has no text in "
                                                 << version->LangueLocale;

    SetDicoEtranger(nullptr);
    FDb->KillNamespace("I18N");
    ReleaseVersionInfo();
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
