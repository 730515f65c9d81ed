#include "game/match/MatchRun.h"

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

bool GivesMatchTurnsZero(const std::vector<std::string>& args) {
    // The option's table gives 0 when it is absent: only the argument itself tells.
    for (size_t k = 1; k < args.size(); ++k)
        if (SameTextCI(args[k], "-MatchTurns=0")) return true;
    return false;
}

bool GivesMap(const std::vector<std::string>& args) {
    for (size_t k = 1; k < args.size(); ++k)
        if (args[k].size() >= 5 && SameTextCI(args[k].substr(0, 5), "-map=")) return true;
    return false;
}

std::string TMatchRunOptions::NobodyChoosesOption() const {
    if (ComputerOnly) return "-IAContreIA=1";
    if (MatchTurns > 0) return "-MatchTurns=" + std::to_string(MatchTurns);
    if (EndAtOnce) return "-MatchTurns=0";
    return {};
}

TMatchRunOptions ReadMatchRunOptions(const TXalLigneCommande* options, bool headless) {
    TMatchRunOptions o;
    o.Headless = headless;
    if (!options) return o;
    o.ComputerOnly = options->IsDeclared("-IAContreIA") && options->GetBool("-IAContreIA");
    if (options->IsDeclared("-MatchTurns")) {
        const int32_t turns = options->GetInt("-MatchTurns");
        o.MatchTurns = turns > 0 ? turns : 0;
    }
    options->GetValue("-TaskTest", o.TaskTest);
    return o;
}

int PrepareComputerCamps() {
    TWorldContext& w = WorldContext();
    w.LocalCamp = nullptr;
    int camps = 0;
    if (!w.CampList) return 0;
    for (int i = 0; i < w.CampList->GetCount(); ++i) {
        auto* camp = dynamic_cast<TCamp*>(w.CampList->GetItem(i));
        // A released camp leaves an empty slot; the neutral camp fights nobody.
        if (!camp || dynamic_cast<TCampNeutre*>(camp)) continue;
        if (!camp->GetVisionQuadTree())
            camp->CreateQuadTrees(camp->DelaiEnnemyQuadTree, camp->DelaiEnnemyZoneQuadTree, camp->DelaiCombatQuadTree,
                                  camp->DelaiAlarmQuadTree, camp->DelaiVisionQuadTree);
        ++camps;
    }
    return camps;
}

TCamp* PreparePlayerCamp() {
    TParamJeuSolo* params = TParamJeuSolo::Global();
    if (params) params->InitPlayerInfo();
    TCamp* camp = params ? params->GetPlayerCamp() : nullptr;
    WorldContext().LocalCamp = camp;
    return camp;
}

namespace {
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
