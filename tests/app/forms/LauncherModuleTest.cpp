/*
 * Runs the configuration module against scripted forms and checks two ways out of its launcher:
 * "Go", after which start-up goes on, and the close box, which ends the process. The fixture
 * resets the application and fills the command-line options before it creates the module. A test
 * scripts the answer before it calls Run, because Run shows the launcher. The outcome is read from
 * the options, from Done and from the settings text kept in FStore.
 */
#include <gtest/gtest.h>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/modules/QuitGame.h"
#include "app/modules/XalCluster_ConfigForm.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

namespace {

// The configuration module with "-configform=1": its launcher waits for a choice.
class LauncherModule : public GraphicSettingsFixture {
protected:
    void SetUp() override {
        GraphicSettingsFixture::SetUp();
        platform::Application().Reset();
        Options = XalNew<TXalLigneCommande>();
        DeclareCommandLineOptions(*Options);
        Options->SetValue("-configform", "1");
        // A start value other than the test's map, so "Duel" can later come from the launcher
        // alone.
        Options->SetValue("-map", "15");
        Module = XalNew<TXalCluster_ConfigForm>();
    }
    void TearDown() override {
        Module->AfterShutdown();
        XalFree(Module);
        XalFree(Options);
        platform::Application().Reset();
        GraphicSettingsFixture::TearDown();
    }
    // The index operator adds an empty text when nothing was stored, so this is false both for a
    // missing file and for one without the question.
    bool StoredWithQuestion() { return FStore.User[kVideoSettingsFile].find("AskToReloadLastGoodSettings = True") != std::string::npos; }

    TScopedForms FForms;
    TXalLigneCommande* Options = nullptr;
    TXalCluster_ConfigForm* Module = nullptr;
};

TEST_F(LauncherModule, GoChoosesTheMapAndStartUpGoesOn) {
    // The launcher offers the maps of the data.
    TTempFolder data;
    const std::string root = data.Path + "/Kardun/";
    platform::CreateFolders(root + "Data/Cartes/MapDuel");
    ASSERT_TRUE(platform::WriteWholeFile(root + "Data/Cartes/MapDuel/Map.QDL", "\n"));
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    // The function picks the map before "Go" is pressed; the folder MapDuel is offered as "Duel".
    FForms.Headless.Script({"DBConfigForm", "Go", TModalResult::None,
                            [](TForm& f) { f.Get<TRadioGroup>("Maps").InputItem("Duel"); }});
    Module->Run();
    XalFree(dm);
    EXPECT_TRUE(Module->Done);
    std::string map;
    Options->GetValue("-map", map);
    EXPECT_EQ(map, "Duel");
    // The video settings were committed before the launcher, and ask at the next start while running.
    EXPECT_NE(CurrentGraphicConfig(), nullptr);
    EXPECT_TRUE(StoredWithQuestion());
}

TEST_F(LauncherModule, ClosingStoresTheSettingsWithoutTheQuestionAndEnds) {
    FForms.Headless.Script({"DBConfigForm", "", TModalResult::None, nullptr});  // the close box
    // Ending the process arrives here as a TProcessHalt exception, so a Run that returns normally
    // is the failure.
    try {
        Module->Run();
        ADD_FAILURE() << "closing the launcher must end the process";
    } catch (const platform::TProcessHalt& h) {
        EXPECT_EQ(h.Code, 0);
    }
    EXPECT_FALSE(Module->Done);
    // Checked before the question, since an empty text would also pass as stored without it.
    EXPECT_FALSE(FStore.User[kVideoSettingsFile].empty());
    EXPECT_FALSE(StoredWithQuestion());
}

}  // namespace
