// The compiled-in script functions: the registry and its arities, the script effect and value
// accessor with the switch on and off, the rules of the frag and duel modes over camp marker
// units, the broadcast text and the text helpers, on the game-mode demo data.

#include <array>
#include <map>

#include "../LaunchFixture.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/rules/GameModeRules.h"
#include "effects/rules/ScriptFonction.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "qdl/model/XALBObjects.h"
#include "world/units/UnitBalise.h"

namespace {

// Keyed by raw unit pointer and shared between the lookup hook below and the fixture's TearDown,
// which frees the lists and empties the map so that no entry reaches the next test.
std::map<TunitBalise*, TNewList*>& RulesPropLists() {
    static std::map<TunitBalise*, TNewList*> lists;
    return lists;
}
// Installed as the effects' AdditionalPropertyList hook. An unknown unit gets nullptr when create
// is false, so a plain read leaves the map untouched; with create true an empty list is made and
// registered, and later calls return that same list.
TNewList* RulesPropListOf(TunitBalise* unit, bool create) {
    auto it = RulesPropLists().find(unit);
    if (it != RulesPropLists().end()) return it->second;
    if (!create) return nullptr;
    return RulesPropLists()[unit] = XalNew<TNewList>();
}

// The session's side as the rules see it.
struct TRulesTestGame : IIGameModeServices {
    // The players are copied out even when HasParams is false, so a caller has to honour the
    // returned flag and cannot rely on the list being empty.
    bool GetPlayers(std::vector<TGameModePlayer>& out) override {
        out = Players;
        return HasParams;
    }
    int32_t GetHostPlayerID() override { return Host; }
    TunitBalise* GetCampMarkerUnit(TCamp* camp) override {
        // A camp with no entry gives nullptr, which is how tests play a camp without a marker
        // unit: they clear Markers.
        auto it = Markers.find(camp);
        return it == Markers.end() ? nullptr : it->second;
    }
    std::string GetMapAJouer() override { return Map; }
    // Nothing is sent; the text is kept in call order for the test to compare.
    void SendEffetQDLToAll(const std::string& text) override { Sent.push_back(text); }

    bool HasParams = true;
    std::vector<TGameModePlayer> Players;
    // Compared with the ids given to AddPlayer, so a test picks the host by choosing ids or by
    // changing this field.
    int32_t Host = 1;
    std::map<TCamp*, TunitBalise*> Markers;
    std::string Map;
    std::vector<std::string> Sent;
};

// Installs the fake session and the property lists as the effects' imports, then loads the demo
// data. Tests fill Game through AddPlayer and question the rules either directly or through the
// accessors named in that data.
class GameModeRules : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EffectsImports().AdditionalPropertyList = &RulesPropListOf;
        EffectsImports().GameMode = &Game;
        RegisterGameModeScriptFonctions();
        CFFlags()->FCompileScript = true;
        // The data files are found through this variable. A failed assertion here skips the test
        // body but still runs TearDown, which therefore has to cope with a half-done setup.
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_TRUE(root);
        // The figures' names, in the namespace the game loads their folder in.
        std::string names;
        ASSERT_TRUE(platform::ReadWholeFile(
            std::string(root) + "/data/Kardun/DataLight/DefaultQDL/System/ObjectStringModeDeJeu.qdl", names));
        // The pattern is 8 characters long, newline included, so at + 8 is where the object's name
        // starts: "\nobject Foo" becomes "\nobject DefaultConst/Foo". Stepping by 8 moves past the
        // match, so a name is not prefixed twice.
        for (size_t at = 0; (at = names.find("\nobject ", at)) != std::string::npos; at += 8)
            names.insert(at + 8, "DefaultConst/");
        Load(names);
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/ModeDeJeu.qdl", text));
        Load(text);
    }
    void TearDown() override {
        // Units go first: their property lists and camps are freed below, and a unit still alive
        // then would be left pointing at freed objects.
        KillMapUnits();
        Collect();
        for (auto& [unit, list] : RulesPropLists()) {
            // Frees the properties held by the list; the list object itself is freed separately on
            // the next line.
            list->ClearAndFree();
            XalFree(list);
        }
        RulesPropLists().clear();
        for (TCamp* c : Camps) XalFree(c);
        for (TSuperXalObject* t : ChampionTypes) XalFree(t);
        EffectsImports().AdditionalPropertyList = nullptr;
        EffectsImports().GameMode = nullptr;
        ReleaseScriptFonctions();
        LaunchFixture::TearDown();
    }

    // A player with its camp and the camp's marker unit carrying the figures.
    TunitBalise* AddPlayer(int32_t id, const std::string& name, float frags, float deaths, float score = 0) {
        // The second argument differs by id, for example 0xff000001 for id 1. The camp is recorded
        // in Camps, which is what TearDown frees, so clearing Game.Players does not lose it.
        TCamp* camp = TCamp::CreateNamed(name, 0xff000000u + uint32_t(id));
        Camps.push_back(camp);
        TunitBalise* marker = NewUnit({float(id) * 1000, 1000, 0}, camp);
        // The order of these calls is the list order that settles ties between players.
        Game.Players.push_back({id, name, camp});
        Game.Markers[camp] = marker;
        Figure(marker, "NbFrag", frags);
        Figure(marker, "NbDeath", deaths);
        Figure(marker, "Score", score);
        return marker;
    }
    void Figure(TunitBalise* u, const char* suffix, float value) {
        auto* p = XalNew<TAdditionalPropertySingle>();
        // The cast is needed because FigureName returns a const name while the property keeps a
        // non-const pointer. It is the same name object, not a copy.
        p->PropertyName = const_cast<TXALBString*>(FigureName(suffix));
        p->Value = value;
        // Far above any figure used in these tests, so the maximum plays no part in the results.
        p->MaxValue = 1e9f;
        AddAdditionalProperty(u, p);
    }
    // The clock counts from the game time at which this is called, so a test sets FGameTime
    // afterwards to let time pass.
    TAdditionalPropertyHorloge* StartClock(TunitBalise* u) {
        auto* h = XalNew<TAdditionalPropertyHorloge>();
        h->PropertyName = const_cast<TXALBString*>(FigureName("Horloge"));
        AddAdditionalProperty(u, h);
        h->Start();
        return h;
    }
    TXalValueAccesseur* Accessor(const char* name) { return Find<TXalValueAccesseur>(name); }

    TRulesTestGame Game;
    std::vector<TCamp*> Camps;
    std::vector<TSuperXalObject*> ChampionTypes;
};

}  // namespace

TEST_F(GameModeRules, RegistryHoldsTheElevenFunctionsWithTheirArities) {
    const std::pair<const char*, int> expected[] = {
        {"Get_Volonte", 1}, {"CheckFinDePartieModeSkullRing", 2}, {"GetWinnerPlayerNameModeSkullRing_IFP", 2},
        {"SendStringMessageToAll", 2}, {"TestIfNationaliteNotActive", 2}, {"CheckFinDePartieModeDuel", 2},
        {"GetWinnerPlayerNameModeDuel_IFP", 2}, {"GetConcatedString", 1}, {"Get_MapBestTime", 1},
        {"Get_MapBestScore", 1}, {"Get_MapIsDone", 1}};
    for (const auto& [name, arity] : expected) {
        TScriptCompileInstance* f = FindScriptFonction(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->Type->Arity(), arity) << name;
    }
    // Names are found without regard to case; an unknown name finds nothing.
    EXPECT_EQ(FindScriptFonction("get_volonte"), FindScriptFonction("Get_Volonte"));
    EXPECT_EQ(FindScriptFonction("Nope"), nullptr);
}

TEST_F(GameModeRules, ShortParameterListsGiveNilInsteadOfReadingPastTheList) {
    // The frag mode without limits: nil parameters read as 0, so the first player ends it.
    auto* list = XalNew<TNewList>();
    // With 0 frags Ana already meets a limit of 0, whereas any positive limit would leave the
    // match open.
    AddPlayer(1, "Ana", 0, 0);
    TXalVariant result;
    FindScriptFonction("CheckFinDePartieModeSkullRing")->Call(list, result);
    EXPECT_TRUE(result.AsBool());
    // The variant still holds the boolean of the previous call, so this also checks that a missing
    // list replaces it with an empty text.
    FindScriptFonction("GetConcatedString")->Call(nullptr, result);
    EXPECT_EQ(result.AsString(), "");
    XalFree(list);
}

TEST_F(GameModeRules, FragModeLeaderAndEndOfMatch) {
    struct TCase {
        const char* Why;
        // One pair per player, frags first and then deaths.
        std::vector<std::array<float, 2>> FragsDeaths;
        bool Over;
        const char* Winner;
    };
    const TCase cases[] = {
        {"equal frags: fewer deaths leads", {{3, 4}, {3, 2}}, false, "P2"},
        {"equal frags and deaths: the first stays", {{3, 2}, {3, 2}}, false, "P1"},
        {"the first to reach the limit stops the visit", {{5, 0}, {9, 0}}, true, "P1"},
        {"a later player reaching it leads", {{1, 0}, {6, 0}}, true, "P2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // Drops the players of the previous case. Their camps stay in Markers, but no player
        // refers to them any more, so they do not count.
        Game.Players.clear();
        // Ids start at 10 while the host's id is 1, and no clock is started, so only the frags can
        // end these matches.
        for (size_t i = 0; i < c.FragsDeaths.size(); ++i)
            AddPlayer(int32_t(i + 10), "P" + std::to_string(i + 1), c.FragsDeaths[i][0], c.FragsDeaths[i][1]);
        EXPECT_EQ(Accessor("ModeDeJeu_FinSkullRing")->GetBoolean(nullptr), c.Over);
        EXPECT_EQ(Accessor("ModeDeJeu_GagnantSkullRing")->GetString(nullptr), c.Winner);
    }
}

TEST_F(GameModeRules, ScoreDisplayBoxesEachPlayerThenTheWinnerOnceOver) {
    AddPlayer(1, "Ana", 3, 4);
    AddPlayer(2, "Bob", 3, 2);
    EXPECT_EQ(FragScoreTexts(10, 600), (std::vector<std::string>{"FRAG = 3 DEATH = 4", "FRAG = 3 DEATH = 2"}));
    // Cyd's 10 frags meet the limit of 10 passed below, which adds the winner's line after the
    // players' lines.
    AddPlayer(3, "Cyd", 10, 7);
    EXPECT_EQ(FragScoreTexts(10, 600),
              (std::vector<std::string>{"FRAG = 3 DEATH = 4", "FRAG = 3 DEATH = 2", "FRAG = 10 DEATH = 7",
                                        "La partie est finie, le gagnant est Cyd"}));
    Game.HasParams = false;
    EXPECT_TRUE(FragScoreTexts(10, 600).empty());
}

TEST_F(GameModeRules, WithoutPlayersOrParametersThereIsNoLeader) {
    EXPECT_FALSE(Accessor("ModeDeJeu_FinSkullRing")->GetBoolean(nullptr));
    EXPECT_EQ(Accessor("ModeDeJeu_GagnantSkullRing")->GetString(nullptr), "");
    AddPlayer(1, "Ana", 9, 0);
    Game.HasParams = false;
    // Ana's 9 frags are past the limit of 5, so only the missing parameters can keep the match
    // open.
    EXPECT_FALSE(CheckFinDePartieSkullRing(5, 600).Over);
    EXPECT_FALSE(CheckFinDePartieSkullRing(5, 600).HasLeader);
    // A player whose camp has no marker unit is not counted.
    Game.HasParams = true;
    Game.Markers.clear();
    EXPECT_FALSE(CheckFinDePartieSkullRing(5, 600).HasLeader);
}

TEST_F(GameModeRules, OnlyTheHostsClockEndsTheMatch) {
    TunitBalise* host = AddPlayer(1, "Hote", 0, 0);
    TunitBalise* guest = AddPlayer(2, "Invite", 0, 0);
    TAdditionalPropertyHorloge* hostClock = StartClock(host);
    StartClock(guest);
    // With player 2 as host the guest's clock counts: at 700 it is past the limit of 600, while
    // both players have 0 frags against a limit of 5.
    Game.Host = 2;
    CFFlags()->FGameTime = 700;
    EXPECT_TRUE(CheckFinDePartieSkullRing(5, 600).Over);
    Game.Host = 1;
    // The guest's clock keeps running past 600, so the two checks below would fail if a clock
    // other than the host's were read.
    hostClock->Reset();  // the host's clock starts again from now
    EXPECT_FALSE(CheckFinDePartieSkullRing(5, 600).Over);
    EXPECT_FALSE(CheckFinDePartieDuel(100, 600).Over);
    // Reset at 700, the host's clock now shows 1300 - 700 = 600, exactly the limit: reaching it is
    // enough.
    CFFlags()->FGameTime = 1300;
    EXPECT_TRUE(CheckFinDePartieDuel(100, 600).Over);
}

TEST_F(GameModeRules, DuelModeChampionsThenScores) {
    AddPlayer(1, "Ana", 0, 0, 40);
    AddPlayer(2, "Bo", 0, 0, 40);
    // Equal best scores: the first in list order wins; nobody reached the limit.
    EXPECT_FALSE(Accessor("ModeDeJeu_FinDuel")->GetBoolean(nullptr));
    EXPECT_EQ(Accessor("ModeDeJeu_GagnantDuel")->GetString(nullptr), "Ana");
    // Both camps have a champion: the scores still decide. The champion types are the unit
    // types' data: plain types stand for them here.
    for (const char* name : {"TypeWarrior/ChampionKardun", "TypeWarrior/ChampionXalvor", "TypeWarrior/ChampionVargant"}) {
        auto* type = XalNew<TTypeWarrior>();
        // Registered under the names by which the duel rule and the helper below find them;
        // ChampionTypes keeps them so that TearDown can free them.
        Db->AddObject(name, type);
        ChampionTypes.push_back(type);
    }
    auto champion = [&](TCamp* camp, const char* type) {
        auto* u = TunitBalise::CreateFromType<TUnitBaliseMinimal3D>(Db->FindObject(type));
        u->SetCamp(camp);
        return u;
    };
    champion(Game.Players[0].Camp, "TypeWarrior/ChampionKardun");
    TunitBalise* last = champion(Game.Players[1].Camp, "TypeWarrior/ChampionXalvor");
    // The best score is 40 against a limit of 100 and no clock runs, so with a champion on both
    // sides nothing ends the match.
    EXPECT_FALSE(CheckFinDePartieDuel(100, 900).Over);
    // Ana's champion dies: Bo is the only one left with a champion and wins at once.
    champion(Game.Players[1].Camp, "TypeWarrior/ChampionVargant");
    // The units are gathered first and killed afterwards, so the walk does not run over a list
    // that Kill may be changing.
    std::vector<TunitBalise*> anaChampions;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        // Units without a type are passed over, since a champion is recognised by its type.
        if (u->GetCamp() == Game.Players[0].Camp && u->GetUnitType()) anaChampions.push_back(u);
    }
    for (TunitBalise* u : anaChampions) u->Kill();
    // Scores and time are still short of their limits, so the end can only come from the
    // champions.
    TGameModeResult r = CheckFinDePartieDuel(100, 900);
    EXPECT_TRUE(r.Over);
    EXPECT_EQ(r.LeaderName, "Bo");
    (void)last;
}

TEST_F(GameModeRules, VolonteNationaliteAndConcatenation) {
    TunitBalise* marker = AddPlayer(1, "Ana", 0, 0);
    // The fraction is cut off towards zero: -7.9 gives -7, where rounding would give -8. The
    // expected text also starts with a space.
    Figure(marker, "Volonte", -7.9f);
    auto* list = XalNew<TNewList>();
    list->Add(Game.Players[0].Camp);
    TXalVariant result;
    FindScriptFonction("Get_Volonte")->Call(list, result);
    EXPECT_EQ(result.AsString(), " -7");
    // Clear empties the list without freeing its elements; the camp is used again right after.
    list->Clear();
    list->Add(Camps[0]);
    auto* nationalite = XalNew<TNationalite>();
    list->Add(nationalite);
    // The camp has no nationality yet, so the one passed is not active and the answer is true.
    // Once the camp is given that same object, the answer turns false.
    FindScriptFonction("TestIfNationaliteNotActive")->Call(list, result);
    EXPECT_TRUE(result.AsBool());
    Camps[0]->SetNationalite(nationalite);
    FindScriptFonction("TestIfNationaliteNotActive")->Call(list, result);
    EXPECT_FALSE(result.AsBool());
    // Detached before it is freed, so the camp does not keep a pointer to a dead object.
    Camps[0]->SetNationalite(nullptr);
    XalFree(nationalite);
    // A camp without marker: the empty text.
    Game.Markers.clear();
    list->Clear();
    list->Add(Camps[0]);
    FindScriptFonction("Get_Volonte")->Call(list, result);
    EXPECT_EQ(result.AsString(), "");
    XalFree(list);
    EXPECT_EQ(Accessor("ModeDeJeu_NomComplet")->GetString(nullptr), "Vargants");
}

TEST_F(GameModeRules, ScriptEffectBroadcastsTheFormattedMessage) {
    AddPlayer(1, "O'Brien", 2, 0);
    TunitBalise* u = NewUnit();
    LaunchOnUnit(Find<TEffetDescriptor>("ModeDeJeu_AnnonceGagnant"), u);
    Turn();
    // One launch gives one message, sent within a single turn.
    ASSERT_EQ(Game.Sent.size(), 1u);
    // The quote of the name is doubled, so the name cannot end the caption early.
    EXPECT_EQ(Game.Sent[0],
              "object : TEffetSendEffetToAll\r       Effet = object : Template(Template_MessageIndicatif)\r"
              "                      CAPTION = 'Victoire de O''Brien !'\r               end\rend");
    // The effect's order finished at once.
    EXPECT_EQ(u->GetMobilePosition()->GetOrderCerveau()->CountFils(), 0);
}

TEST_F(GameModeRules, SwitchOffAndUnknownFunctions) {
    AddPlayer(1, "Ana", 2, 0);
    EXPECT_EQ(Accessor("ModeDeJeu_Inconnue")->GetInteger(nullptr), 0);
    // The accessor names a function that exists and a player leads, so the 0 comes from the switch
    // alone.
    CFFlags()->FCompileScript = false;
    EXPECT_EQ(Accessor("ModeDeJeu_GagnantSkullRing")->GetInteger(nullptr), 0);
    TunitBalise* u = NewUnit();
    // The same effect that sends a message in the previous test; with the switch off it must send
    // nothing.
    LaunchOnUnit(Find<TEffetDescriptor>("ModeDeJeu_AnnonceGagnant"), u);
    Turn();
    EXPECT_TRUE(Game.Sent.empty());
    // The test variant answers the local player's camp's will instead: without a local player,
    // the empty text.
    Load("object Essai : TXalValueAccesseurScript_TestOnly CodeFunction = 'GetConcatedString' end");
    EXPECT_EQ(Find<TXalValueAccesseur>("Essai")->GetString(nullptr), "");
}

TEST_F(GameModeRules, FormatReplacesEveryMarkerInListOrder) {
    auto* params = XalNew<TNewList>();
    params->Add(TXALBString::CreateValue("un"));
    params->Add(TXALBInteger::CreateValue(2));
    // %1 is replaced in both places and the integer is written as plain digits, while %3 has no
    // third parameter and stays as it is.
    EXPECT_EQ(FormatWithParameters("%1-%2-%1 %3", params, nullptr), "un-2-un %3");
    EXPECT_EQ(FormatWithParameters("rien", nullptr, nullptr), "rien");
    // The two values were created for this test, so they are freed along with the list rather than
    // just removed from it.
    params->ClearAndFree();
    XalFree(params);
}
