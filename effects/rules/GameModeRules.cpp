/*
 * Decides when a frag or duel match is over and who leads it, and gives scripts those answers
 * together with text, nationality and map statistics helpers. The script routines turn loosely
 * typed parameters into numbers or text, call a rule and pass one field of its result back. Both
 * rules fill the same player list held by the effects context, read each player's figures from
 * properties on the camp's marker unit, and test the host's clock after the figures. Each then
 * returns through a reporter that logs the answer without changing it.
 */
#include "effects/rules/GameModeRules.h"

#include <cmath>
#include <cstdio>

#include "effects/EffectsContext.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/rules/ScriptFonction.h"
#include "effects/stats/GameStatistique.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

// Asked anew on each use and may be null, so callers test it or rely on an earlier call that did.
IIGameModeServices* RulesGameMode() { return EffectsImports().GameMode; }

// Null stands for a missing service, a missing camp or a camp without a marker alike; the rules
// skip such a player instead of counting a zero for them.
TunitBalise* RulesMarkerOf(TCamp* camp) {
    IIGameModeServices* s = RulesGameMode();
    return s && camp ? s->GetCampMarkerUnit(camp) : nullptr;
}

// The figure's value on the unit; 0 when the unit lacks it.
long double RulesFigureOf(TunitBalise* unit, const char* suffix) {
    // A missing name, property or value each falls through to 0, so a caller that must tell "no
    // unit" from "zero" has to test the marker first. The value object is released here, which is
    // why the number is taken out of it beforehand.
    const TXALBString* name = FigureName(suffix);
    TAdditionalProperty* p = name ? FindAdditionalProperty(unit, name) : nullptr;
    TXALBBase* v = p ? p->GetValue() : nullptr;
    const long double value = v ? ValueAsFloat(v) : 0;
    XalFree(v);
    return value;
}

// A number parameter: a value accessor's or a QDL value's; 0 for anything else.
long double RulesNumberOf(TSuperXalObject* o) {
    // A null parameter fails both casts and so gives 0 as well.
    if (auto* a = dynamic_cast<TXalValueAccesseur*>(o)) return a->GetExtended(nullptr);
    if (auto* v = dynamic_cast<TXALBBase*>(o)) return ValueAsFloat(v);
    return 0;
}
int32_t RulesIntegerOf(TSuperXalObject* o) {
    const long double v = RulesNumberOf(o);
    // The range is tested before the cast because converting an out-of-range or non-finite number
    // to an integer is undefined. The cast drops the fraction: 12.9 gives 12, while 3e9 gives 0.
    return std::isfinite(double(v)) && std::fabs(double(v)) < 2e9 ? int32_t(v) : 0;
}
// The string case comes before the general value so that a string gives its own characters and not
// a converted form. Null or any other kind of object gives an empty text.
std::string RulesTextOf(TSuperXalObject* o) {
    if (auto* a = dynamic_cast<TXalValueAccesseur*>(o)) return a->GetString(nullptr);
    if (auto* s = dynamic_cast<TXALBString*>(o)) return s->FValue;
    if (auto* v = dynamic_cast<TXALBBase*>(o)) return v->GetAsString();
    return {};
}

// False means either no service or no game parameters. After true the service is known to exist,
// which the clock reading below relies on.
bool RulesGetPlayers(std::vector<TGameModePlayer>& players) {
    IIGameModeServices* s = RulesGameMode();
    return s && s->GetPlayers(players);
}

// The host's clock: its seconds, or a negative number when its camp unit has none.
double RulesHostClockSeconds(const std::vector<TGameModePlayer>& players) {
    // The service is used without a test here: call this only with players obtained from a
    // successful RulesGetPlayers.
    const int32_t host = RulesGameMode()->GetHostPlayerID();
    const TXALBString* name = FigureName("Horloge");
    for (const TGameModePlayer& p : players) {
        if (p.PlayerID != host) continue;
        TunitBalise* marker = RulesMarkerOf(p.Camp);
        auto* clock = marker && name ? dynamic_cast<TAdditionalPropertyHorloge*>(FindAdditionalProperty(marker, name))
                                     : nullptr;
        // Only the host's entry gets this far, so the clocks of other players never count, even
        // when the host has none.
        if (clock) return clock->GetElapsed();
    }
    return -1;
}

// The time test of both modes: the host's clock only.
bool RulesHostClockOver(const std::vector<TGameModePlayer>& players, int32_t timeLimitSeconds) {
    // With a limit of 600, a clock at 600.0 ends the match. A missing clock reads -1, so it cannot
    // end a match whose limit is zero or more.
    return RulesHostClockSeconds(players) >= timeLimitSeconds;
}

// ---- the registered routines ----
void Get_Volonte(TSuperXalObject* campParam, TXalVariant& result) {
    TunitBalise* marker = RulesMarkerOf(dynamic_cast<TCamp*>(campParam));
    if (!marker) {
        result = TXalVariant::FromString("");
        return;
    }
    // The fraction is cut, not rounded, and the text starts with a space: 7.9 gives " 7". A camp
    // without a marker gives an empty text instead, so the two cases stay distinct.
    const long double v = std::trunc(RulesFigureOf(marker, "Volonte"));
    result = TXalVariant::FromString(" " + std::to_string(std::isfinite(double(v)) ? int64_t(v) : 0));
}

// Limits that are not usable numbers arrive as 0, and a limit of 0 is already met by a player with
// no frags.
void CheckFinDePartieModeSkullRing(TSuperXalObject* frags, TSuperXalObject* seconds, TXalVariant& result) {
    const TGameModeResult r = CheckFinDePartieSkullRing(RulesIntegerOf(frags), RulesIntegerOf(seconds));
    result = TXalVariant::FromBool(r.Over);
}
// Runs the whole rule again instead of reusing the end test's answer. The name is that of the
// present leader even while the match goes on, and empty without one.
void GetWinnerPlayerNameModeSkullRing_IFP(TSuperXalObject* frags, TSuperXalObject* seconds, TXalVariant& result) {
    const TGameModeResult r = CheckFinDePartieSkullRing(RulesIntegerOf(frags), RulesIntegerOf(seconds));
    result = TXalVariant::FromString(r.LeaderName);
}
// Only the Over field is passed on; the name comes from the separate routine below, which
// evaluates the rule afresh.
void CheckFinDePartieModeDuel(TSuperXalObject* score, TSuperXalObject* seconds, TXalVariant& result) {
    const TGameModeResult r = CheckFinDePartieDuel(RulesIntegerOf(score), RulesIntegerOf(seconds));
    result = TXalVariant::FromBool(r.Over);
}
void GetWinnerPlayerNameModeDuel_IFP(TSuperXalObject* score, TSuperXalObject* seconds, TXalVariant& result) {
    const TGameModeResult r = CheckFinDePartieDuel(RulesIntegerOf(score), RulesIntegerOf(seconds));
    result = TXalVariant::FromString(r.LeaderName);
}

void SendStringMessageToAll(TSuperXalObject* params, TSuperXalObject* text, TXalVariant& result) {
    result = TXalVariant();
    // The parameters are put into the text here, before the broadcast, so what is sent is the
    // finished caption. Without a service the message is dropped silently.
    const std::string formatted = FormatWithParameters(RulesTextOf(text), dynamic_cast<TNewList*>(params), nullptr);
    if (IIGameModeServices* s = RulesGameMode()) s->SendEffetQDLToAll(MessageToAllQDLText(formatted));
}

// The nationality is compared by object identity, not by name or content.
void TestIfNationaliteNotActive(TSuperXalObject* campParam, TSuperXalObject* nationalite, TXalVariant& result) {
    auto* camp = dynamic_cast<TCamp*>(campParam);
    // Without a camp there is no nationality to compare: the nationality is not active.
    result = TXalVariant::FromBool(!camp || camp->GetNationalite() != nationalite);
}

// The items are joined in list order with no separator. An item without text adds nothing, and a
// parameter that is not a list gives an empty text.
void GetConcatedString(TSuperXalObject* listParam, TXalVariant& result) {
    std::string text;
    if (auto* list = dynamic_cast<TNewList*>(listParam))
        for (int32_t i = 0; i < list->GetCount(); ++i) text += RulesTextOf(list->GetItem(i));
    result = TXalVariant::FromString(text);
}

// A map without statistics answers 0.
void Get_MapBestTime(TSuperXalObject* name, TXalVariant& result) {
    TMapStatistique* m = FindMapStatistique(RulesTextOf(name));
    result = TXalVariant::FromFloat(m ? double(m->BestTimeEnSecondes) : 0.0);
}
void Get_MapBestScore(TSuperXalObject* name, TXalVariant& result) {
    TMapStatistique* m = FindMapStatistique(RulesTextOf(name));
    // Rounded to the nearest whole number, so 1249.6 shows as "1250". The bound of 9e18 keeps the
    // conversion inside the 64-bit range; a score beyond it shows as "0", while an unknown map
    // gives an empty text.
    const double score = m && std::isfinite(m->BestScore) ? std::round(double(m->BestScore)) : 0.0;
    result = TXalVariant::FromString(m ? std::to_string(int64_t(std::fabs(score) < 9e18 ? score : 0)) : std::string());
}
void Get_MapIsDone(TSuperXalObject* name, TXalVariant& result) {
    TMapStatistique* m = FindMapStatistique(RulesTextOf(name));
    result = TXalVariant::FromBool(m && m->MapDone);
}

}  // namespace

// The suffix "NbFrag" looks up "DefaultConst/ObjectStringNbFrag". The string object found there
// serves as the property name, and callers do not free it.
const TXALBString* FigureName(const char* suffix) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return nullptr;
    // Asked every turn: the name is made without a string.
    char name[128];
    const int n = std::snprintf(name, sizeof name, "DefaultConst/ObjectString%s", suffix);
    // snprintf returns the length it wanted to write, so a result of 128 or more means the name
    // was cut; it is refused rather than looked up in shortened form.
    if (n <= 0 || size_t(n) >= sizeof name) return nullptr;
    return dynamic_cast<TXALBString*>(db->FindObject(std::string_view(name, size_t(n))));
}

namespace {
// "Rouge 3, Bleu 1": each player's figure, as the rules read it ("-" without a camp unit).
std::string RulesFiguresText(const std::vector<TGameModePlayer>& players, const char* suffix) {
    std::string text;
    for (const TGameModePlayer& p : players) {
        TunitBalise* marker = RulesMarkerOf(p.Camp);
        char value[32];
        // Rounds for display only: a figure of 2.6 prints as 3, while the rules compare 2.6.
        std::snprintf(value, sizeof value, "%.0f", marker ? double(RulesFigureOf(marker, suffix)) : 0.0);
        text += (text.empty() ? "" : ", ") + p.PlayerName + " " + (marker ? value : "-");
    }
    return text;
}

std::string RulesClockText(const std::vector<TGameModePlayer>& players) {
    const double clock = RulesHostClockSeconds(players);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", clock);
    // A negative reading is the sign of a missing clock, so it is shown as a word and not as a
    // time.
    return clock < 0 ? std::string("none") : std::string(seconds);
}

std::string RulesAnswerText(const TGameModeResult& r) {
    return std::string(r.Over ? "over" : "not over") + ", " +
           (r.HasLeader ? "leader " + r.LeaderName : std::string("no leader"));
}

// The rule's answer in the developer log, so a match shows that its end rule ran and on what.
TGameModeResult ReportFragRule(const TGameModeResult& r, const std::vector<TGameModePlayer>& players) {
    // The message reads the clock and every figure again, so the log is tested before any of it is
    // built.
    if (!DebugMessagesOn()) return r;
    SendDebugMessage("Game mode : frag end rule, " + std::to_string(players.size()) + " player(s): " +
                     RulesAnswerText(r) + ", host's clock " + RulesClockText(players) + ", frags " +
                     RulesFiguresText(players, "NbFrag") + ", deaths " + RulesFiguresText(players, "NbDeath"));
    return r;
}
}  // namespace

// With a limit of 10, a player on 3 frags and 2 deaths leads until one on 3 frags and 1 death
// follows in the list. On equal frags and deaths the earlier player stays in front.
TGameModeResult CheckFinDePartieSkullRing(int32_t fragLimit, int32_t timeLimitSeconds) {
    TGameModeResult r;
    // The players, in a list kept for the run: the rule runs every turn.
    std::vector<TGameModePlayer>& players = EffectsContext().RulePlayers;
    if (!RulesGetPlayers(players)) return r;
    // Starting below zero lets a player with no frags become leader.
    long double bestFrags = -1, bestDeaths = -1;
    for (const TGameModePlayer& p : players) {
        TunitBalise* marker = RulesMarkerOf(p.Camp);
        if (!marker) continue;
        const long double frags = RulesFigureOf(marker, "NbFrag"), deaths = RulesFigureOf(marker, "NbDeath");
        if (frags > bestFrags || (frags == bestFrags && deaths < bestDeaths)) {
            r.HasLeader = true;
            r.LeaderName = p.PlayerName;
            bestFrags = frags;
            bestDeaths = deaths;
        }
        // The first player in list order to reach the limit ends the search. Those before were all
        // under it, so for a limit of zero or more this player has just become the leader: with
        // limit 10 and frags 4, 10, 12, the second wins and the third is not read.
        if (frags >= fragLimit) {
            r.Over = true;
            break;
        }
    }
    // Tested after the loop, so a match ended by time keeps the leader found from the figures.
    if (RulesHostClockOver(players, timeLimitSeconds)) r.Over = true;
    return ReportFragRule(r, players);
}

std::vector<std::string> FragScoreTexts(int32_t fragLimit, int32_t timeLimitSeconds) {
    std::vector<std::string> texts;
    // A list of its own, because the rule called below refills the shared one.
    std::vector<TGameModePlayer> players;
    if (!RulesGetPlayers(players)) return texts;
    for (const TGameModePlayer& p : players) {
        TunitBalise* marker = RulesMarkerOf(p.Camp);
        if (!marker) continue;
        const long double frags = RulesFigureOf(marker, "NbFrag");
        const long double deaths = RulesFigureOf(marker, "NbDeath");
        texts.push_back("FRAG = " + std::to_string(int64_t(frags)) + " DEATH = " + std::to_string(int64_t(deaths)));
    }
    // Called after the players' lines so that the winner's text comes last.
    const TGameModeResult r = CheckFinDePartieSkullRing(fragLimit, timeLimitSeconds);
    if (r.Over) texts.push_back("La partie est finie, le gagnant est " + r.LeaderName);
    return texts;
}

namespace {
// The rule's answer in the developer log, so a match shows that its end rule ran.
TGameModeResult ReportDuelRule(const TGameModeResult& r, const std::vector<TGameModePlayer>& players, int champions) {
    // Told every turn: nothing is made for a log that is off.
    if (!DebugMessagesOn()) return r;
    SendDebugMessage("Game mode : duel end rule, " + std::to_string(players.size()) + " player(s), " +
                     std::to_string(champions) + " camp(s) with a champion: " + RulesAnswerText(r) +
                     ", host's clock " + RulesClockText(players) + ", scores " + RulesFiguresText(players, "Score"));
    return r;
}
}  // namespace

TGameModeResult CheckFinDePartieDuel(int32_t scoreLimit, int32_t timeLimitSeconds) {
    TGameModeResult r;
    // The players, in a list kept for the run: the rule runs every turn.
    std::vector<TGameModePlayer>& players = EffectsContext().RulePlayers;
    if (!RulesGetPlayers(players)) {
        SendDebugMessage("Game mode : duel end rule, no game parameters");
        return r;
    }
    int champions = 0;
    // Needs two players, otherwise someone playing alone with a champion would win at once.
    if (players.size() >= 2) {
        const TGameModePlayer* withChampion = nullptr;
        int count = 0;
        for (const TGameModePlayer& p : players)
            if (p.Camp && CampHasChampion(p.Camp)) {
                withChampion = &p;
                ++count;
            }
        champions = count;
        // Exactly one player with a champion wins whatever the scores and the clock say. With
        // none, or with two or more, the match is decided by the scores below.
        if (count == 1) {
            r.Over = r.HasLeader = true;
            r.LeaderName = withChampion->PlayerName;
            return ReportDuelRule(r, players, champions);
        }
    }
    long double best = -1;
    for (const TGameModePlayer& p : players) {
        TunitBalise* marker = RulesMarkerOf(p.Camp);
        if (!marker) continue;
        const long double score = RulesFigureOf(marker, "Score");
        // Strictly greater, so on equal scores the player earlier in the list stays leader: 5 and
        // 5 gives the first.
        if (score > best) {
            r.HasLeader = true;
            r.LeaderName = p.PlayerName;
            best = score;
        }
        // As in the frag rule, the first player at the limit ends the search and later scores are
        // not compared.
        if (score >= scoreLimit) {
            r.Over = true;
            break;
        }
    }
    if (RulesHostClockOver(players, timeLimitSeconds)) r.Over = true;
    return ReportDuelRule(r, players, champions);
}

bool CampHasChampion(const TCamp* camp) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!camp || !db) return false;
    TSuperXalObject* types[3];
    // Looked up once per call, before the walk over the units. A name the database lacks leaves a
    // null entry, which the comparison below skips.
    for (int i = 0; i < 3; ++i) types[i] = db->FindObject(kChampionTypeNames[i]);
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        // Dying units are left out as well as dead ones, so a champion stops counting as soon as
        // its death begins. The null test has to stay first, since the others use the unit.
        if (!u || u->IsXalDead() || u->IsDying() || u->GetCamp() != camp || !u->GetUnitType()) continue;
        for (TSuperXalObject* t : types)
            if (t && t == u->GetUnitType()) return true;
    }
    return false;
}

std::string MessageToAllQDLText(const std::string& formatted) {
    // A quote inside the caption is doubled, as QDL writes one inside a quoted text.
    std::string caption;
    // "l'or" becomes "l''or"; a single quote left as it is would close the caption early and the
    // rest would be read as QDL.
    for (char c : formatted) caption += c == '\'' ? std::string("''") : std::string(1, c);
    // The caption is the only variable part. The first "end" closes the inner template object, the
    // second the broadcast effect around it.
    return "object : TEffetSendEffetToAll\r       Effet = object : Template(Template_MessageIndicatif)\r"
           "                      CAPTION = '" +
           caption + "'" + "\r" + "               end" + "\r" + "end";
}

// Scripts know the routines by these strings, so a C++ function can be renamed freely but its
// string must keep matching the scripts.
void RegisterGameModeScriptFonctions() {
    RegisterScriptFonction("Get_Volonte", &Get_Volonte);
    RegisterScriptFonction("CheckFinDePartieModeSkullRing", &CheckFinDePartieModeSkullRing);
    RegisterScriptFonction("GetWinnerPlayerNameModeSkullRing_IFP", &GetWinnerPlayerNameModeSkullRing_IFP);
    RegisterScriptFonction("SendStringMessageToAll", &SendStringMessageToAll);
    RegisterScriptFonction("TestIfNationaliteNotActive", &TestIfNationaliteNotActive);
    RegisterScriptFonction("CheckFinDePartieModeDuel", &CheckFinDePartieModeDuel);
    RegisterScriptFonction("GetWinnerPlayerNameModeDuel_IFP", &GetWinnerPlayerNameModeDuel_IFP);
    RegisterScriptFonction("GetConcatedString", &GetConcatedString);
    RegisterScriptFonction("Get_MapBestTime", &Get_MapBestTime);
    RegisterScriptFonction("Get_MapBestScore", &Get_MapBestScore);
    RegisterScriptFonction("Get_MapIsDone", &Get_MapIsDone);
}
