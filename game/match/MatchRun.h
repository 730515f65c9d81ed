#pragma once
// A match played without a player at the keyboard: the computer plays every camp
// ("-IAContreIA=1"), every step is one exact turn when nobody watches (computer-only or
// headless), and "-MatchTurns=N" ends the program after N turns of the match with the list of
// the units left on the map.

#include <cstdint>
#include <string>
#include <vector>

class TCamp;
class TXalLigneCommande;
class TunitBalise;

struct TMatchRunOptions {
    bool ComputerOnly = false;  // -IAContreIA=1
    int32_t MatchTurns = 0;     // turns of the run's matches before the quit; 0: none
    bool EndAtOnce = false;     // -MatchTurns=0: the match ends before its first turn (a loaded save's digest)
    bool Headless = false;      // no display to watch the match on
    bool MapGiven = false;      // -map on the command line
    std::string TaskTest;       // -TaskTest: the test tasks to start, "Plancher+Combat+..."
    int32_t ExtraSoldiers = 0;  // -ExtraSoldiers=N: N more foot soldiers a side at the match's start
    bool Scripted = false;      // -InputScript: a script plays, menus and loading screens included

    // Nobody watches, or a script plays: each step counts as one nominal turn and never sleeps,
    // so that the same input plays the same game on any machine.
    bool ExactTurns() const { return ComputerOnly || Headless || Scripted; }
    // A match nobody chooses: the computer plays it, or its turns are counted.
    bool NobodyChooses() const { return ComputerOnly || MatchTurns > 0 || EndAtOnce; }
    // The command line's map is played at once: nobody chooses it in the menus, or nobody could.
    bool StraightToMatch() const { return MapGiven && (NobodyChooses() || Headless); }
    // Nobody to show the intro to either.
    bool SkipsIntro() const { return ExactTurns() && (NobodyChooses() || MapGiven); }
    // A match whose end ends the run: nobody is there to play it again (a script that plays
    // headless is a player: it chooses at the end, or quits).
    bool QuitsAtMatchEnd() const { return ComputerOnly || (Headless && !Scripted); }
    // What asks for a match nobody chooses, for a message; empty when nothing does.
    std::string NobodyChoosesOption() const;
};

// Whether the program's arguments (the first is the program) hold "-MatchTurns=0".
bool GivesMatchTurnsZero(const std::vector<std::string>& args);
// Whether they hold "-map=NAME", the name's case aside.
bool GivesMap(const std::vector<std::string>& args);
// The options of the command line (nil: none given); a negative turn count is none.
TMatchRunOptions ReadMatchRunOptions(const TXalLigneCommande* options, bool headless);

// The camps of a computer-only match: every camp of the camp list but the neutral one gets
// its perception quadtrees, with its own forget delays, when it has none yet, and no camp is
// the local player's (so the fog of war hides nothing from the spectator). Answers the number
// of camps the computer plays.
int PrepareComputerCamps();
// A big fight: each camp with foot soldiers on the map gets `perSide` more of their type, in
// ranks behind its own, facing the other camps' soldiers. Answers how many were built.
int AddSoldierRanks(int perSide);
// A solo match with a player: his camp is the solo parameters' (the player information's camp),
// the one he selects and commands. Answers it (nil: none, every camp is the computer's).
TCamp* PreparePlayerCamp();

// One unit as the end of a match lists it: its class, type, the type's factory, camp, floor
// and position.
std::string DescribeUnit(const TunitBalise* unit);
// Every live unit of the world's unit list, newest first, one line each.
std::vector<std::string> DescribeUnits();
// The live units in view of the camera now (the rules that time units by the view act on them).
int CountUnitsInView();
