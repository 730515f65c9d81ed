// The map's resources preloaded with "-ressourceMap": the lists named by the map's resource
// map, then the game-world lists; what was loaded for it leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "game/match/MapResourcePreload.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "tests/game/GameDataFixture.h"

namespace {

class MapResourcePreload : public GameDataFixture {
protected:
    void TearDown() override {
        XalFree(TQDLDatabase_Load::Global());
        GameDataFixture::TearDown();
    }
};

TEST_F(MapResourcePreload, NamedListsThenGameWorldListsArePreloadedAndNothingStays) {
    Write("Data/RessourceList/RessourceLoups.QDL",
          "object RessourceLoups : TRessourceList\n"
          "  ContentList = [ object : TXalRessource Path = 'a.tga' end, object : TXalRessource Path = 'b.tga' end ]\n"
          "end\n");
    Write("Data/Cartes/MapX/RessourceMap.qdl",
          "object Loups : TRessourceList end\n"
          "object SansListe : TRessourceList end\n");
    Write("Data/Cartes/MapX/RessourceList_GameWorlds/RessourceSol.QDL",
          "object RessourceSol : TRessourceList\n"
          "  ContentList = [ object : TXalRessource Path = 'sol.tga' end ]\n"
          "end\n"
          "object Seule : TXalRessource Path = 'ciel.tga' end\n");
    EXPECT_EQ(PreloadMapResources("Data\\Cartes\\MapX\\"), 4);
    EXPECT_EQ(MessagesStartingWith("Ressources de la carte : 2/2 (SansListe), pas de liste").size(), 1u);
    EXPECT_EQ(MessagesStartingWith("Ressources de la carte prechargees : 4").size(), 1u);
    TNewList* all = FDb->ListAllObjects();
    EXPECT_EQ(all->GetCount(), 0) << "what the preload loaded is freed again";
    XalFree(all);
}

// A map without lists preloads nothing and says so.
TEST_F(MapResourcePreload, AMapWithoutListsPreloadsNothing) {
    EXPECT_EQ(PreloadMapResources("Data\\Cartes\\Vide\\"), 0);
    EXPECT_EQ(MessagesStartingWith("Ressources de la carte prechargees : 0").size(), 1u);
}

}  // namespace
