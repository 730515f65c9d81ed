// A match without a player: the command line's options, the computer's camps and the list of
// units the end of a -MatchTurns run writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/types/TypeWarrior.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "game/match/MatchRun.h"
#include "game/network/NetworkPlay.h"
#include "qdl/model/XALBObjects.h"
#include "tests/effects/LaunchFixture.h"
#include "world/quadtree/QuadTree.h"

namespace {

// Each row is one command line with what must be read from it. Hosting and joining exclude each
// other, and a bad value makes the whole reading fail instead of being replaced by a default.
TEST(NetworkPlayOptions, HostOrJoinerFromTheCommandLineAndValuesRefused) {
    // When Read is false the remaining columns are not compared. A port of 0 means that none was
    // given, as with a bare "-Host" or an address without a port, but "-Host=0" turns hosting off
    // and ":0" after an address is refused. 65535 is the highest port taken and 65536 is refused;
    // quotes around a value are dropped.
    const struct {
        std::vector<std::string> Args;
        bool Read;
        bool Host;
        int32_t HostPort;
        std::string Remote;
        int32_t RemotePort;
    } cases[] = {
        {{}, true, false, 0, "", 0},
        {{"-Host"}, true, true, 0, "", 0},
        {{"-host=4100"}, true, true, 4100, "", 0},
        {{"-Host=0"}, true, false, 0, "", 0},
        {{"-RemoteHost=127.0.0.1:4100"}, true, false, 0, "127.0.0.1", 4100},
        {{"-RemoteHost=example.org:65535"}, true, false, 0, "example.org", 65535},
        {{"-RemoteHost="}, true, false, 0, "", 0},
        {{"-Host=\"4100\""}, true, true, 4100, "", 0},
        {{"-RemoteHost=\"127.0.0.1:4100\""}, true, false, 0, "127.0.0.1", 4100},
        {{"-Host=65536"}, false, false, 0, "", 0},
        {{"-Host=41x"}, false, false, 0, "", 0},
        {{"-RemoteHost=127.0.0.1"}, true, false, 0, "127.0.0.1", 0},  // the configuration's port
        {{"-RemoteHost=:4100"}, false, false, 0, "", 0},
        {{"-RemoteHost=127.0.0.1:0"}, false, false, 0, "", 0},
        {{"-Host", "-RemoteHost=127.0.0.1:4100"}, false, false, 0, "", 0},
    };
    for (const auto& c : cases) {
        // The program's name comes first, as in a real argument list, and the options follow it.
        std::vector<std::string> args{"vargants"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TNetworkPlayOptions o;
        std::string problem;
        const std::string what = c.Args.empty() ? "(none)" : c.Args.back();
        // An assertion and not an expectation, because the fields compared below mean nothing when
        // the reading went differently from the row.
        ASSERT_EQ(ReadNetworkPlayOptions(args, o, problem), c.Read) << what;
        if (!c.Read) {
            // The problem names the argument or both options.
            EXPECT_NE(problem.find("Host"), std::string::npos) << what;
            continue;
        }
        EXPECT_EQ(o.Host, c.Host) << what;
        EXPECT_EQ(o.HostPort, c.HostPort) << what;
        EXPECT_EQ(o.RemoteHost, c.Remote) << what;
        EXPECT_EQ(o.RemotePort, c.RemotePort) << what;
        // Asked is true for a host or a joiner. "-RemoteHost=" with nothing after it is read
        // without error but asks for nothing.
        EXPECT_EQ(o.Asked(), c.Host || !c.Remote.empty()) << what;
    }
}

// The answers depend on who is there to watch or choose. The same "-map=Duel -MatchTurns=40" runs
// exact turns and quits when headless, but with a watcher it only skips the menus.
TEST(MatchRunOptions, WhoWatchesDecidesTurnsMenusIntroAndTheEnd) {
    // Straight: the map asked for is played without the menus; Quits: the match's end ends the run.
    const struct {
        // The first four columns are the input and the values read from it; the last four are the
        // decisions derived from them. The last row shows that "-IAContreIA=0" leaves the option
        // off and that a negative number of turns counts as 0.
        std::vector<std::string> Args;
        bool Headless;
        bool ComputerOnly;
        int32_t Turns;
        bool Exact, Straight, NoIntro, Quits;
    } cases[] = {
        {{"-map=Duel", "-IAContreIA=1", "-MatchTurns=40"}, false, true, 40, true, true, true, true},
        {{"-map=Duel", "-IAContreIA=1"}, false, true, 0, true, true, true, true},
        {{"-map=Duel", "-MatchTurns=40"}, true, false, 40, true, true, true, true},
        {{"-map=Duel", "-MatchTurns=40"}, false, false, 40, false, true, false, false},
        // Nobody at the menus to choose: a map asked for is played at once, and once.
        {{"-MAP=Duel"}, true, false, 0, true, true, true, true},
        {{"-map=Duel"}, false, false, 0, false, false, false, false},
        // Without a map the menus choose it (a computer-only run headless is refused).
        {{"-IAContreIA=1"}, false, true, 0, true, false, true, true},
        {{"-MatchTurns=40"}, true, false, 40, true, false, true, true},
        {{}, true, false, 0, true, false, false, true},
        {{"-IAContreIA=0", "-MatchTurns=-3"}, false, false, 0, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto* options = XalNew<TXalLigneCommande>();
        // The options must be declared before the arguments are parsed, since parsing fills in the
        // options the object knows.
        DeclareCommandLineOptions(*options);
        std::vector<std::string> args{"vargants"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        options->ParseArguments(args);
        TMatchRunOptions o = ReadMatchRunOptions(options, c.Headless);
        // Whether a map was asked for is taken from the raw arguments and set apart from the other
        // options. StraightToMatch depends on it, so it has to be set before the decisions are
        // compared.
        o.MapGiven = GivesMap(args);
        std::string what;
        for (const std::string& a : c.Args) what += a + " ";
        what += c.Headless ? "headless" : "watched";
        EXPECT_EQ(o.ComputerOnly, c.ComputerOnly) << what;
        EXPECT_EQ(o.MatchTurns, c.Turns) << what;
        EXPECT_EQ(o.ExactTurns(), c.Exact) << what;
        EXPECT_EQ(o.StraightToMatch(), c.Straight) << what;
        EXPECT_EQ(o.SkipsIntro(), c.NoIntro) << what;
        EXPECT_EQ(o.QuitsAtMatchEnd(), c.Quits) << what;
        XalFree(options);
    }
    // Null options are accepted and give the defaults, here a watched run without exact turns.
    EXPECT_FALSE(ReadMatchRunOptions(nullptr, false).ExactTurns());
    // A script playing headless is the match's player: the end is offered to it, not the quit.
    TMatchRunOptions scripted = ReadMatchRunOptions(nullptr, true);
    // Scripted changes only the end of the match here, while the turns stay exact. Once the
    // computer plays all the camps, there is no player to offer the end to, and the run quits
    // again.
    scripted.Scripted = true;
    EXPECT_TRUE(scripted.ExactTurns());
    EXPECT_FALSE(scripted.QuitsAtMatchEnd());
    scripted.ComputerOnly = true;
    EXPECT_TRUE(scripted.QuitsAtMatchEnd());
}

using MatchRun = LaunchFixture;

// Covers the three kinds of camp at once: Rouge has no quadtrees, Bleu already has its own, and
// Neutre must stay without.
TEST_F(MatchRun, ComputerCampsGetTheirQuadtreesAndNoCampIsThePlayers) {
    auto* neutre = TCamp::CreateNamed<TCampNeutre>("Neutre", 0);
    auto* rouge = TCamp::CreateNamed("Rouge", 0xffff0000);
    auto* bleu = TCamp::CreateNamed("Bleu", 0xff0000ff);
    bleu->CreateQuadTrees(5, 5, 5, 5, 5);
    TQuadTreeHead* bleuVision = bleu->GetVisionQuadTree();
    // An unusual delay, so that trees created with default delays instead of the camp's own would
    // show.
    rouge->DelaiVisionQuadTree = 7;
    WorldContext().LocalCamp = rouge;

    // Both fighting camps are counted although only Rouge needed trees. The second call below
    // returns 2 again, so the number is that of the computer's camps and not of the trees made.
    EXPECT_EQ(PrepareComputerCamps(), 2);
    EXPECT_EQ(WorldContext().LocalCamp, nullptr);
    ASSERT_NE(rouge->GetVisionQuadTree(), nullptr);
    EXPECT_NE(rouge->GetEnnemyQuadTree(), nullptr);
    EXPECT_NE(rouge->GetCombatQuadTree(), nullptr);
    EXPECT_EQ(rouge->DelaiVisionQuadTree, 7) << "the camp's own delays";
    EXPECT_EQ(bleu->GetVisionQuadTree(), bleuVision) << "trees a camp has are kept";
    EXPECT_EQ(neutre->GetVisionQuadTree(), nullptr) << "the neutral camp fights nobody";
    // Again: nothing more to make.
    EXPECT_EQ(PrepareComputerCamps(), 2);
    EXPECT_EQ(bleu->GetVisionQuadTree(), bleuVision);
    XalFree(neutre);
    XalFree(rouge);
    XalFree(bleu);
}

// Four units are made to reach the different forms of a line: one with a camp and a floor, one
// whose type has a factory, one whose type has none, and one killed before the list is taken.
TEST_F(MatchRun, EachLiveUnitIsListedWithTypeFactoryCampFloorAndPlace) {
    // A plain TXALBString serves as the factory, because the list only prints the factory's name.
    Load("object TypeWarrior/Soldat : TTypeWarrior end\n"
         "object TypeWarrior/SansUsine : TTypeWarrior end\n"
         "object WarriorKreator/TWarriorKreatorEssai : TXALBString end\n");
    auto* soldat = Find<TTypeWarrior>("TypeWarrior/Soldat");
    soldat->WarriorKreator = Find<TSuperXalObject>("WarriorKreator/TWarriorKreatorEssai");
    auto* rouge = TCamp::CreateNamed("Rouge", 0xffff0000);

    // The fraction in 3400.4 shows that places are written as whole numbers: the line has 3400.
    TunitBalise* placed = NewUnit({1200, 3400.4f, 0}, rouge);
    TunitBalise* typed = TunitBalise::CreateFromType<TUnitBaliseMinimal3D>(soldat);
    TunitBalise* bare = TunitBalise::CreateFromType<TUnitBaliseMinimal3D>(Find<TTypeWarrior>("TypeWarrior/SansUsine"));
    TunitBalise* killed = NewUnit({10, 10, 0}, rouge);
    killed->Kill();

    const std::vector<std::string> lines = DescribeUnits();
    // Newest first; the killed unit is gone.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TUnitBaliseMinimal3D : type TypeWarrior/SansUsine, factory none, camp none, floor none, "
                        "at (0, 0, 0)");
    EXPECT_EQ(lines[1], "TUnitBaliseMinimal3D : type TypeWarrior/Soldat, factory WarriorKreator/TWarriorKreatorEssai, "
                        "camp none, floor none, at (0, 0, 0)");
    // rfind with position 0 tests for a prefix. The floor's name and the height are left open, as
    // they come from the fixture's world and not from this test.
    EXPECT_EQ(lines[2].rfind("TUnitBaliseMinimal3D_Orientation3D : type none, factory none, camp Rouge, floor ", 0), 0u)
        << lines[2];
    EXPECT_NE(lines[2].find(", at (1200, 3400, "), std::string::npos) << lines[2];

    // The link to the factory was set by hand, so it is undone by hand before the collection. The
    // units are killed and collected before Rouge is freed, because the placed unit belongs to
    // that camp.
    soldat->WarriorKreator = nullptr;
    for (TunitBalise* u : {placed, typed, bare}) u->Kill();
    Collect();
    XalFree(rouge);
}

}  // namespace
