// Rows of the game's module tables that the framework fills by name: what the running program
// now does at those steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/GameDataFixture.h"
#include "app/AppClassList.h"
#include "app/modules/XalCluster_Application.h"
#include "app/settings/DiversMetaData.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_UnitBalise.h"

namespace {

class FilledSteps : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        RegisterAppClasses();
        FApp = XalNew<TXalCluster_Application>("Vargants Arena", true);
        RegisterLibrarySteps(FApp->Steps());
    }
    void TearDown() override {
        ReleaseDiversMetaData();
        XalFreeAndNil(FApp);
        GameDataFixture::TearDown();
    }
    TXalCluster_Application* FApp = nullptr;
};

// The units module loads the miscellaneous constants the first time it runs; the sound, the
// terrain and the developer keys read them afterwards.
TEST_F(FilledSteps, TheUnitsModuleLoadsTheMiscellaneousConstantsOnce) {
    Write("DataLight/GlobalParam/DiversMetaData.qdl",
          "object DiversMetaData : TDiversMetaData DureeEnSecondeCadavre = 45\n"
          "  ProfilerMetaData = object : TProfilerMetaData SeuilTour = 0.2 end\n"
          "end\n");
    auto* units = XalNew<TXalCluster_UnitBalise>();
    ASSERT_EQ(DiversMetaData(), nullptr);
    units->Run();
    TDiversMetaData* d = DiversMetaData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FDureeEnSecondeCadavre, 45);
    ASSERT_NE(d->FProfilerMetaData, nullptr);
    EXPECT_FLOAT_EQ(d->FProfilerMetaData->FSeuilTour, 0.2f);
    units->Shutdown();
    units->Run();
    EXPECT_EQ(DiversMetaData(), d);
    XalFree(units);
    for (const std::string& m : FMessages) EXPECT_EQ(m.find("LoadDiversMetaData"), std::string::npos) << m;
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
