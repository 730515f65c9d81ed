// The foreign-language index and dictionaries loaded through the driver, in a temp tree and
// in the game's own data.
#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/NewDicoEtranger.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "foundation/services/FoundationImports.h"

namespace {

class DicoEtrangerLoaderTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TNewDicoEtranger::StaticClass());
        // As the program fills the foundation's slot.
        FoundationImports().TranslationText = &TranslationTextOfValue;
    }
    void TearDown() override {
        FoundationImports().TranslationText = nullptr;
        SetDicoEtranger(nullptr);
        FDb->KillNamespace("I18N");
        XalFree(FDm);
        TearDownLoad();
    }
    void Write(const std::string& rel, const std::string& text) {
        const std::string p = FTemp.Path + "/Kardun/" + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, text));
        platform::ClearFolderCache();
    }

    TTempFolder FTemp;
    TDirectoryManager* FDm = nullptr;
};

TEST_F(DicoEtrangerLoaderTest, TheIndexChoosesTheDictionaryThatTranslates) {
    Write("DataLight/DicoEtranger/Index.qdl",
          "object DicoEtrangerIndex : TDicoEtrangerIndex DicoEtrangerEntryList = [\n"
          "  object : TDicoEtrangerEntry LangueMere = 'FR' LangueLocale = 'DE' DicoQDLShortFilename = 'De.qdl' end,\n"
          "  object : TDicoEtrangerEntry LangueMere = 'FR' LangueLocale = 'UK' DicoQDLShortFilename = 'Uk.qdl' end,\n"
          "  object : TDicoEtrangerEntry LangueMere = 'FR' LangueLocale = 'UK' DicoQDLShortFilename = 'Other.qdl' end\n"
          "] end\n");
    Write("DataLight/DicoEtranger/Uk.qdl",
          "object DicoEtranger : TNewDicoEtranger LangueMere = 'FR' LangueLocale = 'UK' UseUTF7Encoding = TRUE\n"
          "  DicoTraduction = MAP[('Jouer', 'Play'), ('Sourire', 'Hi Mom -+Jjo--!')] end\n");
    FDm = TDirectoryManager::CreateOnRoot(FTemp.Path + "/Kardun/");
    // The local language is compared without regard to case; the first matching entry wins.
    TNewDicoEtranger* dico = LoadForeignLanguage("DataLight\\DicoEtranger\\Index.qdl", "FR", "uk");
    ASSERT_NE(dico, nullptr);
    EXPECT_EQ(GetDicoEtranger(), dico);
    EXPECT_EQ(FDb->FindObject("I18N/DicoEtranger"), dico);
    // The load that built the values is gone: the dictionary answers from its own.
    EXPECT_EQ(dico->Translate("Jouer"), u"Play");
    EXPECT_EQ(dico->Translate("Sourire"), u"Hi Mom -\u263A-!");
    EXPECT_EQ(dico->Translate("Absent"), u"Absent");
    EXPECT_EQ(dico->GetDateFormat(), "mm/dd/yy");

    // A pair no entry has loads no dictionary.
    FDb->KillNamespace("I18N");
    EXPECT_EQ(GetDicoEtranger(), nullptr);
    EXPECT_EQ(LoadForeignLanguage("DataLight\\DicoEtranger\\Index.qdl", "FR", "IT"), nullptr);
    EXPECT_EQ(GetDicoEtranger(), nullptr);
}

TEST_F(DicoEtrangerLoaderTest, TheGameDataLoads) {
    FDm = TDirectoryManager::CreateOnRoot(TDirectoryManager::BuildDataRoot());
    TNewDicoEtranger* dico = LoadForeignLanguage("DataLight\\DicoEtranger\\DicoEtrangerIndex.qdl", "FR", "UK");
    ASSERT_NE(dico, nullptr);
    EXPECT_EQ(dico->Translate("Jouer"), u"Play");
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
