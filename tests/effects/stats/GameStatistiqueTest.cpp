// The player's statistics in the user's statistics pack: first start, saving through the Save
// event, an outdated or damaged pack, the unlock events, the current map and the map-statistics
// script functions.

#include "../EffectsQDLFixture.h"
#include "app/settings/DataCfgReader.h"
#include "effects/EffectsContext.h"
#include "effects/rules/GameModeRules.h"
#include "effects/rules/ScriptFonction.h"
#include "effects/stats/GameStatistique.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/model/XALBObjects.h"

namespace {

// The player's statistics are loaded, changed, saved and loaded again here, with a pack in a
// temporary folder standing for the user's and the shipped defaults behind it.
// LoadGameStatistique() fills a database namespace, which the fixture can drop to act out a new
// run of the game. Tests either change the objects and fire their events, or write pack content
// themselves and see what the next load makes of it. The small game service below supplies the
// current map's name.
struct TStatTestGame : IIGameModeServices {
    bool GetPlayers(std::vector<TGameModePlayer>&) override { return false; }
    int32_t GetHostPlayerID() override { return 0; }
    TunitBalise* GetCampMarkerUnit(TCamp*) override { return nullptr; }
    std::string GetMapAJouer() override { return Map; }
    void SendEffetQDLToAll(const std::string&) override {}
    std::string Map;
};

class GameStatistique : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        // The reader is never passed to LoadGameStatistique(), yet it has to exist before that is
        // called and needs both places set: the user's pack, absent at first, and the folder of
        // defaults.
        Reader = XalNew<TDataGameStatReader>();
        Reader->SetDataFileName(Temp / "dataGameStat.dat");
        Reader->SetDefaultFolder(std::string(root) + "/data/Kardun/DataLight/GlobalParam/ConfigDefault/");
        EffectsImports().GameMode = &Game;
        RegisterGameModeScriptFonctions();
    }
    // The statistics leave the database before the base class takes its own state down, and the
    // import is cleared because it points at a member of this fixture.
    void TearDown() override {
        Forget();
        ReleaseScriptFonctions();
        EffectsImports().GameMode = nullptr;
        XalFree(Reader);
        EffectsQDL::TearDown();
    }
    // The run ends: the statistics leave the database.
    void Forget() {
        // The objects are killed before their namespace is removed. While the statistics are still
        // in the database, LoadGameStatistique() returns them and does not go back to the pack.
        Db->KillNamespace(kGameStatNamespace);
        Db->RemoveNamespace(kGameStatNamespace);
    }
    // Pointers to statistics obtained before this call are dead afterwards, so callers look
    // everything up again.
    TVargantStatistique* Restart() {
        Forget();
        return LoadGameStatistique();
    }
    // Calls a script function the way a script does, with its arguments as a list of QDL values.
    // The name must be registered, since the lookup's result is used at once.
    static TXalVariant Script(const char* name, const char* map) {
        auto* params = XalNew<TNewList>();
        params->Add(TXALBString::CreateValue(map));
        TXalVariant result;
        FindScriptFonction(name)->Call(params, result);
        // Frees the argument made above; the XalFree() that follows releases the list itself.
        params->ClearAndFree();
        XalFree(params);
        return result;
    }

    TTempFolder Temp;
    TDataGameStatReader* Reader = nullptr;
    TStatTestGame Game;
};

}  // namespace

TEST_F(GameStatistique, FirstStartStampsAndWritesTheDefaults) {
    ASSERT_FALSE(platform::FileExists(Temp / "dataGameStat.dat"));
    TVargantStatistique* s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Ver, "0.6");
    ASSERT_NE(s->MapList, nullptr);
    EXPECT_EQ(s->MapList->GetCount(), 3);
    // The list and the lookup by name lead to one object, not to copies, so a change made through
    // either is seen through both.
    EXPECT_EQ(FindMapStatistique("Arene_Kardun"), s->MapList->GetItem(0));
    EXPECT_TRUE(FindMapStatistique("Arene_Kardun")->MapUnlocked);
    std::string stored;
    // Nothing has fired the Save event yet, so the stored text shows that the first load itself
    // writes the defaults to the user's pack.
    ASSERT_TRUE(Reader->ReadUserText(kGameStatFile, stored));
    EXPECT_NE(stored.find("'0.6'"), std::string::npos) << stored;
    // Loading again in the same run keeps the statistics in memory, and names nothing twice.
    s->CurrentPlayerName = "Ana";
    // The name was not saved; a load that read the pack again would have lost it.
    EXPECT_EQ(LoadGameStatistique(), s);
    EXPECT_EQ(s->CurrentPlayerName, "Ana");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(GameStatistique, TheSaveEventKeepsChangesForTheNextRun) {
    TVargantStatistique* s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    s->CurrentPlayerName = "Ana";
    TMapStatistique* m = FindMapStatistique("Arene_Xalvor");
    m->MapDone = true;
    m->BestTimeEnSecondes = 93.5f;
    m->BestScore = 1234.6f;
    m->NameOfBestScore = "Ana";
    // Up to here the changes exist in memory alone. The Save event writes them to the pack, from
    // which Restart() reads them back.
    s->GetSave()->Notify(s, 0);

    s = Restart();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CurrentPlayerName, "Ana");
    // The earlier pointer went with the old namespace, so the map is looked up anew.
    m = FindMapStatistique("Arene_Xalvor");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->MapDone);
    EXPECT_EQ(m->NameOfBestScore, "Ana");
    // The list still refers to the registered map statistics.
    EXPECT_EQ(s->MapList->GetItem(1), m);
    EXPECT_NE(s->GetSave(), nullptr);

    EXPECT_FLOAT_EQ(float(Script("Get_MapBestTime", "Arene_Xalvor").AsFloat()), 93.5f);
    // The score comes back as text rounded to a whole number: 1234.6 gives "1235".
    EXPECT_EQ(Script("Get_MapBestScore", "Arene_Xalvor").AsString(), "1235");
    EXPECT_TRUE(Script("Get_MapIsDone", "Arene_Xalvor").AsBool());
    // An empty name and a map without statistics answer alike.
    for (const char* name : {"", "Arene_Inconnue"}) {
        EXPECT_EQ(Script("Get_MapBestTime", name).AsFloat(), 0.0) << name;
        EXPECT_EQ(Script("Get_MapBestScore", name).AsString(), "") << name;
        EXPECT_FALSE(Script("Get_MapIsDone", name).AsBool()) << name;
    }
}

TEST_F(GameStatistique, AnOutdatedCopyIsResetToTheDefaults) {
    // Each value here differs from the defaults: the version, the player's name, one map in the
    // list against three, and MapDone. Any of them surviving the load would show that old content
    // was merged and not replaced.
    ASSERT_TRUE(Reader->WriteUserText(kGameStatFile,
                                      "object GameStatistique : TVargantStatistique\n  Ver = '0.5'\n"
                                      "  CurrentPlayerName = 'Ancien'\n  MapList = [Arene_Kardun]\nend\n"
                                      "object Arene_Kardun : TMapStatistique\n  MapDone = TRUE\nend\n"));
    TVargantStatistique* s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Ver, "0.6");
    EXPECT_EQ(s->CurrentPlayerName, "");
    EXPECT_EQ(s->MapList->GetCount(), 3);
    EXPECT_FALSE(FindMapStatistique("Arene_Kardun")->MapDone);
    // The reset content is what the pack holds now.
    s = Restart();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CurrentPlayerName, "");
}

TEST_F(GameStatistique, ADamagedPackIsReportedAndTheDefaultsServe) {
    ASSERT_TRUE(platform::WriteWholeFile(Temp / "dataGameStat.dat", std::string("\x01\x02garbage, not a pack", 20)));
    TVargantStatistique* s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Ver, "0.6");
    // The unreadable file was put aside once. The pack can be written again afterwards, as the
    // next steps rely on.
    EXPECT_EQ(Reader->SetAsideCount(), 1);
    // A stored entry that no longer loads falls back to the defaults too.
    Forget();
    // The text breaks off after "Ver = ", so the pack itself is readable but its entry does not
    // parse.
    ASSERT_TRUE(Reader->WriteUserText(kGameStatFile, "object GameStatistique : TVargantStatistique Ver = "));
    s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MapList->GetCount(), 3);
    // So does one that loads without the statistics object.
    Forget();
    ASSERT_TRUE(Reader->WriteUserText(kGameStatFile, "object Autre : TMapStatistique end"));
    s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Ver, "0.6");
    // The entry parsed, so its object was created; it must be gone again once the defaults take
    // over.
    EXPECT_EQ(FindMapStatistique("Autre"), nullptr);
}

TEST_F(GameStatistique, UnlockEventsAndTheCurrentMap) {
    TVargantStatistique* s = LoadGameStatistique();
    ASSERT_NE(s, nullptr);
    TMapStatistique* xalvor = FindMapStatistique("Arene_Xalvor");
    ASSERT_FALSE(xalvor->MapUnlocked);
    // The sender says which map to unlock, so the event touches that map and leaves Arene_Vargant
    // locked.
    s->GetUnlockMapInSender()->Notify(xalvor, 0);
    EXPECT_TRUE(xalvor->MapUnlocked);
    EXPECT_FALSE(FindMapStatistique("Arene_Vargant")->MapUnlocked);

    auto* second = dynamic_cast<TCampaignStatistique*>(s->CampaignList->GetItem(1));
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(second->Unlocked);
    // This event needs no sender. It unlocks campaigns as well as maps, which is why the second
    // campaign is checked to be locked beforehand.
    s->GetUnlockAllMap()->Notify(nullptr, 0);
    EXPECT_TRUE(second->Unlocked);
    EXPECT_TRUE(FindMapStatistique("Arene_Vargant")->MapUnlocked);

    Game.Map = "Arene_Vargant";
    EXPECT_EQ(s->GetCurrentMap(), FindMapStatistique("Arene_Vargant"));
    // The current map follows the name the game service gives at the time of the call. A name
    // without statistics yields null, not the map found before.
    Game.Map = "Arene_SansStatistique";
    EXPECT_EQ(s->GetCurrentMap(), nullptr);
}
