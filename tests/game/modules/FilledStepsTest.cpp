// Rows of the game's module tables that the framework fills by name: what the running program
// now does at those steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/GameDataFixture.h"
#include "app/AppClassList.h"
#include "app/modules/XalCluster_Application.h"
#include "app/settings/DiversMetaData.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_CampAndPlayerInfo.h"
#include "game/modules/XalCluster_UnitBalise.h"
#include "game/match/MatchRun.h"
#include "platform/FileSystem.h"
#include "units/UnitsClasses.h"
#include "units/UnitsContext.h"
#include "session/SessionContext.h"
#include "session/SessionClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"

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

// The camps module reads the duel's camps; the player's camp comes with the fog-of-war handler
// on its vision tree, so its view's changes refresh the units it sees; no other camp has one.
TEST_F(FilledSteps, TheDuelsPlayerCampWatchesItsViewForTheFog) {
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "XAL_TEST_SOURCE_DIR is not set";
    static bool registered = false;
    if (!registered) {
        RegisterClassesUpToUnits();
        RegisterSessionClasses();
    }
    registered = true;
    for (const char* file : {"GlobalParam/ColorManager.qdl", "DefaultQDL/PlayerInfo/Camp.qdl",
                             "DefaultQDL/PlayerInfo/PlayerInfo.qdl", "DefaultQDL/PlayerInfo/Nationalite.qdl"}) {
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(source) + "/data/Kardun/DataLight/" + file, text)) << file;
        Write(std::string("DataLight/") + file, text);
    }
    auto* camps = XalNew<TXalCluster_CampAndPlayerInfo>();
    camps->Run();
    TCamp* player = PreparePlayerCamp();
    ASSERT_NE(player, nullptr);
    int others = 0;
    for (int i = 0; i < WorldContext().CampList->GetCount(); ++i) {
        auto* camp = dynamic_cast<TCamp*>(WorldContext().CampList->GetItem(i));
        if (!camp || !camp->GetVisionQuadTree()) continue;
        TQuadTreeEventHandler* handler = camp->GetVisionQuadTree()->GetEventHandler();
        if (camp == player) {
            EXPECT_NE(dynamic_cast<TFogOfWarQuadTreeEventHandler*>(handler), nullptr) << camp->Nom;
        } else {
            EXPECT_EQ(handler, nullptr) << camp->Nom;
            ++others;
        }
    }
    EXPECT_GE(others, 1);
    camps->Shutdown();
    XalFree(camps);
    // What the steps read stays for the next run of the module; the test lets it go, newest first.
    WorldContext().LocalCamp = nullptr;
    for (std::vector<TSuperXalObject*>* loaded : {&SessionContext().LoadedPlayerInfo, &UnitsContext().LoadedCamps}) {
        for (auto it = loaded->rbegin(); it != loaded->rend(); ++it) XalFree(*it);
        loaded->clear();
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace
