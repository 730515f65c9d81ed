// The game's start-up modules over a data tree of the test's own: the language choice, the
// default data that goes or stays at shutdown, and where each module's masks put their files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/GameDataFixture.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLigneCommande.h"
#include "game/modules/XalCluster_Input.h"
#include "game/modules/XalCluster_LoadTemplate.h"
#include "game/modules/XalCluster_MultiLangueBase.h"
#include "game/modules/XalCluster_QDLDefault_3D.h"
#include "game/modules/XalCluster_QDLDefault_Const.h"
#include "game/modules/XalCluster_TemplateInterface2D.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "foundation/services/FoundationImports.h"
#include "qdl/loading/DicoEtrangerLoader.h"

namespace {

// Each 16-bit unit is cut down to one char, which is right only for plain ASCII such as the
// translations used here.
std::string Narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

// Keeps the modules a test creates and fills the foundation's translation slot for the length of
// each test.
class StartupModulesTest : public GameDataFixture {
protected:
    // The classes are registered once per process, while the translation slot is set for every
    // test because TearDown empties it again.
    void SetUp() override {
        GameDataFixture::SetUp();
        static bool registered = false;
        if (!registered)
            for (TXalClassRef c : {TDicoEtrangerIndex::StaticClass(), TDicoEtrangerEntry::StaticClass(),
                                   TNewDicoEtranger::StaticClass()})
                RegisterClassForQDL(c);
        registered = true;
        // As the program fills the foundation's slot.
        FoundationImports().TranslationText = &TranslationTextOfValue;
    }
    // The modules are shut down here even when the test has already done so, so a second Shutdown
    // must do no harm. It also covers a test that stops early at a failed assertion.
    void TearDown() override {
        FoundationImports().TranslationText = nullptr;
        for (TXalCluster* m : FModules) {
            m->Shutdown();
            XalFree(m);
        }
        GameDataFixture::TearDown();
    }
    // The cast back is sound because the element just pushed was created as a T. The fixture keeps
    // ownership, so tests must not free the result.
    template <class T, class... A> T* Module(A&&... args) {
        FModules.push_back(XalNew<T>(std::forward<A>(args)...));
        return static_cast<T*>(FModules.back());
    }
    std::vector<TXalCluster*> FModules;
};

// Builds a dictionary with a single entry, the translation of "Jouer". Giving each file another
// translation lets a test tell which of them was loaded.
std::string Dico(const char* local, const char* play) {
    return std::string("object DicoEtranger : TNewDicoEtranger LangueMere = 'FR' LangueLocale = '") + local +
           "' DicoTraduction = MAP[('Jouer', '" + play + "')] end\n";
}

// The module runs once per case with another -langue value. Each run must choose the language and
// its dictionary afresh, and each Shutdown must remove the version information and the
// dictionaries.
TEST_F(StartupModulesTest, TheLanguageIsTheVersionsOrTheOptionsAndPicksTheFirstMatchingDictionary) {
    Write("DataLight/GlobalParam/VersionInfo.qdl",
          "object VersionInfo : TVersionInfo LangueMere = 'FR' LangueLocale = 'UK' VersionString = 'test' end\n");
    // Two entries for the same pair: the first wins. Names and languages in mixed case.
    Write("DataLight/DicoEtranger/DicoEtrangerIndex.qdl",
          "object DicoEtrangerIndex : TDicoEtrangerIndex DicoEtrangerEntryList = [\n"
          "  object : TDicoEtrangerEntry LangueMere = 'fr' LangueLocale = 'Uk' DicoQDLShortFilename = 'first.qdl' end,\n"
          "  object : TDicoEtrangerEntry LangueMere = 'FR' LangueLocale = 'UK' DicoQDLShortFilename = 'second.qdl' end,\n"
          "  object : TDicoEtrangerEntry LangueMere = 'FR' LangueLocale = 'DE' DicoQDLShortFilename = 'de.qdl' end\n"
          "] end\n");
    Write("DataLight/DicoEtranger/first.qdl", Dico("UK", "Play"));
    Write("DataLight/DicoEtranger/second.qdl", Dico("UK", "Second"));
    Write("DataLight/DicoEtranger/de.qdl", Dico("DE", "Spielen"));
    // Language is what the flags must hold after the run, in the case it was typed; Play is the
    // translation that proves which dictionary was taken.
    struct TCase {
        const char* Option;  // -langue
        const char* Language;
        const char* Play;  // nil: no dictionary
    };
    // An empty option falls back on the version's UK. "uk" and "De" replace it and still find
    // their entries, as the case is ignored in the search. "IT" has no entry, so the language is
    // set but there is no dictionary.
    const TCase cases[] = {{"", "UK", "Play"}, {"uk", "uk", "Play"}, {"De", "De", "Spielen"}, {"IT", "IT", nullptr}};
    auto* flags = XalNew<TCFFlags>();
    auto* options = XalNew<TXalLigneCommande>();
    options->Declare({"-langue"});
    auto* m = Module<TXalCluster_MultiLangueBase>();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Option);
        // The messages are cleared for each case, so that the count of one below belongs to this
        // run alone.
        FMessages.clear();
        options->SetValue("-langue", c.Option);
        m->Run();
        ASSERT_NE(VersionInfo(), nullptr);
        EXPECT_EQ(VersionInfo()->VersionString, "test");
        EXPECT_EQ(flags->FLanguage, c.Language);
        TNewDicoEtranger* dico = GetDicoEtranger();
        if (c.Play) {
            ASSERT_NE(dico, nullptr);
            EXPECT_EQ(Narrow(dico->Translate("Jouer")), c.Play);
        } else {
            // A missing dictionary is reported in a message and is no error: the check after the
            // loop expects that no dialog was shown.
            EXPECT_EQ(dico, nullptr);
            EXPECT_EQ(MessagesStartingWith("no dictionary for FR -> IT in ").size(), 1u);
        }
        m->Shutdown();
        EXPECT_EQ(VersionInfo(), nullptr);
        EXPECT_TRUE(NamesIn("I18N").empty());
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(options);
    XalFree(flags);
}

// Two runs in a row set the modules' rules side by side: the constants are released and loaded
// again, and the default 3D data is loaded in the first run and only kept in the second.
TEST_F(StartupModulesTest, DefaultConstantsGoAtShutdownWhileDefault3DDataStaysForTheNextRun) {
    // Both modules take .qdl and .qdlZodiGen files and look into subfolders. Default3D gathers two
    // folders, 3D and 2D, which is why it too counts two objects.
    Write("DataLight/DefaultQDL/System/keys.qdl", "object VK_0 : TXALBInteger Value = 48 end\n");
    Write("DataLight/DefaultQDL/System/More/late.qdlZodiGen", "object Late : TXALBInteger Value = 1 end\n");
    Write("DataLight/DefaultQDL/3D/Sub/mat.qdlZodiGen", "object Mat : TXALBInteger Value = 3 end\n");
    Write("DataLight/DefaultQDL/2D/font.qdl", "object Font : TXALBString Value = 'f' end\n");
    auto* constants = Module<TXalCluster_QDLDefault_Const>();
    auto* defaults3D = Module<TXalCluster_QDLDefault_3D>();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        constants->Run();
        defaults3D->Run();
        EXPECT_EQ(NamesIn("DefaultConst").size(), 2u);
        EXPECT_EQ(NamesIn("Default3D").size(), 2u);
        defaults3D->Shutdown();
        constants->Shutdown();
        EXPECT_TRUE(NamesIn("DefaultConst").empty());
        EXPECT_TRUE(constants->GetLoaded().empty());
        // Loaded once, kept through the shutdowns.
        EXPECT_EQ(NamesIn("Default3D").size(), 2u);
        EXPECT_EQ(defaults3D->GetLoaded().size(), 2u);
    }
    // The helper returns the text after the prefix. A single message after two runs proves that
    // the second Run loaded nothing more.
    EXPECT_EQ(MessagesStartingWith("Default3D : "), std::vector<std::string>{"2 objects loaded"});
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

// All the files are written before any module runs, so each module has to pick its own out of the
// whole tree.
TEST_F(StartupModulesTest, EachModulesMasksPutItsFilesInItsNamespaces) {
    struct TFile {
        const char* Path;
        const char* Name;  // where it is registered; empty: not loaded
    };
    // A row's position gives its object's name and value: the fifth file holds O5 with the value
    // 5. The rows with an empty name lie just outside a mask, in a subfolder that is not searched
    // or with an extension that is not taken in that folder. The mixed-case extensions must match
    // all the same.
    const TFile files[] = {
        {"DataLight/DefaultQDL/Input/keys.qdl", "DefaultInput/O1"},
        {"DataLight/DefaultQDL/Input/Sub/more.qdl", ""},
        {"DataLight/Template/Units/t.qdlNoZZGen", "O3"},
        {"DataLight/Template/plain.qdl", ""},
        {"DataLight/Interface2D/Template/a.qdlnozzgen", "O5"},
        {"DataLight/Interface2D/Template/b.QDL", "O6"},
        {"DataLight/Interface2D/Template/Sub/c.qdl", ""},
        {"DataLight/Effet/_Template/Fire/e.qdlZoDIGen", "Effet/O8"},
        {"DataLight/Interface2D/Commun/c.qdl", "LIB/INTERFACE2D/O9"},
        {"DataLight/Interface2D/MenuTemplate/Main/m.qdlzodigen", "LIB/MENU/O10"},
    };
    for (size_t i = 0; i < std::size(files); ++i)
        Write(files[i].Path, "object O" + std::to_string(i + 1) + " : TXALBInteger Value = " + std::to_string(i + 1) + " end\n");
    Module<TXalCluster_Input>()->Run();
    Module<TXalCluster_LoadTemplate>()->Run();
    Module<TXalCluster_TemplateInterface2D>()->Run();
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].Path);
        const std::string name = files[i].Name;
        const std::string own = "O" + std::to_string(i + 1);
        if (name.empty()) {
            // The object must not turn up anywhere, so its name is looked for both on its own and
            // at the end of a longer path.
            for (const std::string& n : NamesIn(""))
                EXPECT_TRUE(n != own && !n.ends_with("/" + own)) << n;
            continue;
        }
        auto* v = dynamic_cast<TXALBInteger*>(FDb->FindObject(name));
        ASSERT_NE(v, nullptr);
        // The value ties the object to its file, so a right name filled from the wrong file would
        // fail here.
        EXPECT_EQ(v->FValue, int(i + 1));
    }
    // Exactly the seven files above, nothing from the others.
    EXPECT_EQ(NamesIn("").size(), 7u);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
