/*
 * Prepares a match from the command line's options and describes its units as text. The option
 * readers touch no game state; the other functions work on the camps, units and floor of the
 * shared world context. PrepareComputerCamps and PreparePlayerCamp both write the local camp, so
 * the last one called decides it. AddSoldierRanks copies the soldiers already on the map, so it
 * has to run once the map's units exist.
 */
#include "game/match/MatchRun.h"

#include <algorithm>
#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/XalUtils.h"
#include "session/params/ParamJeu.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// The search starts at 1 because the first argument is the program itself.
bool GivesMatchTurnsZero(const std::vector<std::string>& args) {
    // The option's table gives 0 when it is absent: only the argument itself tells.
    for (size_t k = 1; k < args.size(); ++k)
        if (SameTextCI(args[k], "-MatchTurns=0")) return true;
    return false;
}

// Tells only that the option was given: "-map=" with nothing after it counts too, and the map's
// name is not checked.
bool GivesMap(const std::vector<std::string>& args) {
    for (size_t k = 1; k < args.size(); ++k)
        if (args[k].size() >= 5 && SameTextCI(args[k].substr(0, 5), "-map=")) return true;
    return false;
}

// The first match wins: with computer camps and 300 turns both asked, the answer is
// "-IAContreIA=1". An empty text means that none of the three applies.
std::string TMatchRunOptions::NobodyChoosesOption() const {
    if (ComputerOnly) return "-IAContreIA=1";
    if (MatchTurns > 0) return "-MatchTurns=" + std::to_string(MatchTurns);
    if (EndAtOnce) return "-MatchTurns=0";
    return {};
}

// EndAtOnce is left at its default, since a turn count of 0 looks the same whether given or
// absent; GivesMatchTurnsZero can tell them apart.
TMatchRunOptions ReadMatchRunOptions(const TXalLigneCommande* options, bool headless) {
    TMatchRunOptions o;
    o.Headless = headless;
    if (!options) return o;
    o.ComputerOnly = options->IsDeclared("-IAContreIA") && options->GetBool("-IAContreIA");
    if (options->IsDeclared("-MatchTurns")) {
        const int32_t turns = options->GetInt("-MatchTurns");
        // A negative count becomes 0, which NobodyChoosesOption takes as no turn limit.
        o.MatchTurns = turns > 0 ? turns : 0;
    }
    options->GetValue("-TaskTest", o.TaskTest);
    if (options->IsDeclared("-ExtraSoldiers")) o.ExtraSoldiers = std::max<int32_t>(0, options->GetInt("-ExtraSoldiers"));
    return o;
}

int PrepareComputerCamps() {
    TWorldContext& w = WorldContext();
    // Cleared before the test of the camp list, so no camp is local even when the answer is 0.
    w.LocalCamp = nullptr;
    int camps = 0;
    if (!w.CampList) return 0;
    for (int i = 0; i < w.CampList->GetCount(); ++i) {
        auto* camp = dynamic_cast<TCamp*>(w.CampList->GetItem(i));
        // A released camp leaves an empty slot; the neutral camp fights nobody.
        if (!camp || dynamic_cast<TCampNeutre*>(camp)) continue;
        // The vision tree stands for the whole set: a camp that has it keeps its trees, so a
        // second call builds nothing twice but still counts the camp.
        if (!camp->GetVisionQuadTree())
            camp->CreateQuadTrees(camp->DelaiEnnemyQuadTree, camp->DelaiEnnemyZoneQuadTree, camp->DelaiCombatQuadTree,
                                  camp->DelaiAlarmQuadTree, camp->DelaiVisionQuadTree);
        ++camps;
    }
    return camps;
}

namespace {
constexpr const char* kFootSoldierType = "TypeWarrior/Fantassin";
constexpr int kFilesPerRank = 50;
// Used both between ranks and between neighbours in a rank: a full rank of 50 is 49 * 80 = 3920
// wide.
constexpr float kRankSpacing = 80;

// Sum is the running total of Points, so the two must be updated together. Centre divides by the
// number of points and needs at least one; AddSoldierRanks adds a point as soon as it makes an
// entry. Type is that of the camp's first soldier found.
struct TCampSoldiers {
    TCamp* Camp = nullptr;
    TTypeWarrior* Type = nullptr;
    TD3DVector Sum{};
    std::vector<TD3DVector> Points;
    TD3DVector Centre() const {
        const float n = float(Points.size());
        return {Sum.x / n, Sum.y / n, Sum.z / n};
    }
};
}  // namespace

// `perSide` is the number asked for each camp, not the total. The answer counts the units really
// made, so it can be lower.
int AddSoldierRanks(int perSide) {
    TWorldContext& w = WorldContext();
    TPlancher* floor = w.WorldFloor;
    if (perSide <= 0 || !w.UnitList || !floor) return 0;
    // The map's own foot soldiers, camp by camp, in the list's order (the same for a seed).
    std::vector<TCampSoldiers> camps;
    // All positions are gathered before any unit is created, so the new soldiers cannot shift the
    // centres or be counted as the map's own.
    for (const TXalListNode* n = w.UnitList->Head(); n; n = n->GetNext()) {
        auto* unit = dynamic_cast<TunitBalise*>(n->GetData());
        if (!unit || !unit->IsAlive() || !unit->GetCamp() || !unit->GetMobilePosition()) continue;
        auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
        if (!type || GetQDLName(type) != kFootSoldierType) continue;
        auto it = std::find_if(camps.begin(), camps.end(), [&](const TCampSoldiers& c) { return c.Camp == unit->GetCamp(); });
        if (it == camps.end()) {
            camps.push_back({unit->GetCamp(), type, {}, {}});
            // push_back may move the vector's storage, which makes the old iterator invalid.
            it = camps.end() - 1;
        }
        TD3DVector p{};
        unit->GetPosition(p);
        it->Points.push_back(p);
        it->Sum = {it->Sum.x + p.x, it->Sum.y + p.y, it->Sum.z + p.z};
    }
    // A lone camp has nobody to face; from here on each camp has at least one other, so the
    // division by otherCount holds.
    if (camps.size() < 2) return 0;
    int built = 0;
    for (const TCampSoldiers& camp : camps) {
        // Facing the other camps' soldiers; the new ranks start a rank behind the rearmost.
        TD3DVector others{};
        int otherCount = 0;
        for (const TCampSoldiers& o : camps)
            if (&o != &camp) {
                const TD3DVector c = o.Centre();
                // Centres are averaged, not soldiers, so a large camp weighs no more than a small
                // one. Height is left out: the facing is flat.
                others = {others.x + c.x, others.y + c.y, 0};
                ++otherCount;
            }
        const TD3DVector centre = camp.Centre();
        float fx = others.x / float(otherCount) - centre.x, fy = others.y / float(otherCount) - centre.y;
        const float length = std::sqrt(fx * fx + fy * fy);
        // Centres that coincide give no direction, and the next line would divide by zero; that
        // camp gets no ranks.
        if (length <= 0) continue;
        fx /= length, fy /= length;
        float rear = 0;
        // The distance of each soldier along the facing, negative behind the centre: for soldiers
        // at -100 and +100, rear is -100.
        for (const TD3DVector& p : camp.Points) rear = std::min(rear, (p.x - centre.x) * fx + (p.y - centre.y) * fy);
        const int files = std::min(perSide, kFilesPerRank);
        for (int k = 0; k < perSide; ++k) {
            // With rear at -100 and 120 soldiers, the ranks stand at -180, -260 and -340. Files
            // run from -1960 to +1960 around the centre line; the last rank holds 20 and fills
            // from the negative side, up to -440, without being centred.
            const float back = rear - kRankSpacing * float(1 + k / files);
            const float across = kRankSpacing * (float(k % files) - float(files - 1) / 2);
            // (-fy, fx) is the facing turned a quarter turn, so `across` runs along the rank and
            // `back` along the facing.
            const TD3DVector point{centre.x + fx * back - fy * across, centre.y + fy * back + fx * across, 0};
            if (camp.Type->CreateUnit(floor->ClampInside(point), floor, nullptr, camp.Camp)) ++built;
        }
    }
    return built;
}

// The player's information is initialised before the camp is asked for. Without game parameters
// the local camp is set to null, replacing an earlier one.
TCamp* PreparePlayerCamp() {
    TParamJeuSolo* params = TParamJeuSolo::Global();
    if (params) params->InitPlayerInfo();
    TCamp* camp = params ? params->GetPlayerCamp() : nullptr;
    WorldContext().LocalCamp = camp;
    return camp;
}

namespace {
// An object without a registered name is shown by its class, so "none" stands for a null pointer.
std::string NameOf(const TSuperXalObject* o) {
    if (!o) return "none";
    const std::string name = GetQDLName(o);
    return name.empty() ? o->ClassName() : name;
}

std::string FloorName(const TPlancher* floor) {
    if (!floor) return "none";
    if (!floor->Nom.empty()) return floor->Nom;
    return floor == static_cast<const TPlancher*>(WorldContext().WorldFloor) ? "world" : floor->ClassName();
}
}  // namespace

// Accepts incomplete units: without a position the floor reads "none" and the point stays (0, 0,
// 0), and a camp without a name is shown by its number.
std::string DescribeUnit(const TunitBalise* unit) {
    if (!unit) return "none";
    const TSuperXalObject* type = unit->GetUnitType();
    const auto* warriorType = dynamic_cast<const TTypeWarrior*>(type);
    // The factory is the type's; a factory is a registered object, so its name says which.
    const TSuperXalObject* factory = warriorType ? warriorType->WarriorKreator : nullptr;
    const TCamp* camp = unit->GetCamp();
    const TMobilePosition* position = unit->GetMobilePosition();
    TD3DVector p{};
    if (position) unit->GetPosition(p);
    return unit->ClassName() + " : type " + NameOf(type) + ", factory " + NameOf(factory) + ", camp " +
           (camp ? (camp->Nom.empty() ? std::to_string(camp->GetNumero()) : camp->Nom) : std::string("none")) +
           ", floor " + FloorName(position ? position->GetPlancher() : nullptr) + ", at (" +
           FormatFloatFixedDot(p.x, 0) + ", " + FormatFloatFixedDot(p.y, 0) + ", " + FormatFloatFixedDot(p.z, 0) + ")";
}

// Entries that are not units of this type fail the cast and are skipped, as are dead ones. A
// missing list counts as 0.
int CountUnitsInView() {
    int n = 0;
    const TUnitXalList* list = WorldContext().UnitList;
    if (!list) return 0;
    for (const TXalListNode* node = list->Head(); node; node = node->GetNext()) {
        const auto* unit = dynamic_cast<const TunitBalise*>(node->GetData());
        if (unit && unit->IsAlive() && unit->IsVisible()) ++n;
    }
    return n;
}

// One line per living unit, in the list's order; empty when there is no list.
std::vector<std::string> DescribeUnits() {
    std::vector<std::string> lines;
    const TUnitXalList* list = WorldContext().UnitList;
    if (!list) return lines;
    for (const TXalListNode* n = list->Head(); n; n = n->GetNext()) {
        const auto* unit = dynamic_cast<const TunitBalise*>(n->GetData());
        if (unit && unit->IsAlive()) lines.push_back(DescribeUnit(unit));
    }
    return lines;
}
