#include "game/saves/SavedGames.h"

#include <algorithm>
#include <cstdio>

#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "game/match/MatchFolders.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "session/SessionContext.h"
#include "session/net/GameNetMessageTask.h"
#include "session/saves/SauvegardeManager.h"
#include "session/saves/SavedGameMetadata.h"
#include "ui/keys/KeyCommandHooks.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/movement/WayPathUnit.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {
// The index's entry as the loop takes it: the map's folder name and the pack's file name
// (empty for a plain save), each a single name. A save with a damaged file is refused whole,
// said to the player, before the match it would replace is left.
bool LookUpSave(const std::string& name, TXalCluster_InAndOutGame::TSaveEntry& entry) {
    TSauvegardeManager_Vargant* saves = TSauvegardeManager_Vargant::Global();
    const TSavedGameAllInfo* save = saves ? saves->FindSave(name) : nullptr;
    if (!save || !save->SavedGameMetaData) return false;
    if (const std::string damaged = saves->CheckSave(name); !damaged.empty()) {
        const std::string text = "Saved game \"" + name + "\" cannot be loaded: " + damaged;
        SendDebugMessage(text);
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
        return false;
    }
    const TSavedGameMetadata* meta = save->SavedGameMetaData;
    entry.MapName = meta->NomCarteDev;
    entry.MatchTurn = meta->HasMatchState() ? meta->MatchTurn : -1;
    entry.MatchSeconds = meta->MatchSeconds;
    entry.RandomState = uint32_t(meta->RandomState);
    entry.VisualRandomState = uint32_t(meta->VisualRandomState);
    entry.ClockTurnNumber = meta->HasMatchState() && meta->HasClocks() ? meta->ClockTurnNumber : -1;
    entry.ClockGameTime = meta->ClockGameTime;
    entry.ClockNonPausableTime = meta->ClockNonPausableTime;
    entry.Folder = entry.MapName;
    entry.PackName.clear();
    if (!save->IsPlainSave()) {
        const std::string& pack = save->ShortDataPackerSAVEFile;
        entry.PackName = pack.substr(pack.find_last_of("\\/") + 1);
    }
    return true;
}

bool LoadSaveFromKey(const std::string& name) {
    TSauvegardeManager_Vargant* saves = TSauvegardeManager_Vargant::GlobalOrCreate();
    saves->RefreshSaveList();
    TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global();
    return game && game->LoadSavedGame(name);
}

std::string DigestNumber(double x, int decimals) {
    std::string s = FormatFloatFixedDot(x, decimals);
    // "-0.0" and "0.0" are one value.
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

std::string DigestName(const TSuperXalObject* o) {
    if (!o) return "none";
    const std::string name = GetQDLName(o);
    return name.empty() ? o->ClassName() : name;
}
}  // namespace

bool IsInstalledMapName(const std::string& map) { return !InstalledMapName(map).empty(); }

bool MatchClockToSave(int32_t& turn, double& seconds) {
    const TXalCluster_InAndOutGame* game = TXalCluster_InAndOutGame::Global();
    return game && game->GetMatchClock(turn, seconds);
}

void InstallSavedGameHooks() {
    TXalCluster_InAndOutGame::SaveIndex() = &LookUpSave;
    KeyCommandHooks().LoadSavedGame = &LoadSaveFromKey;
}

void UninstallSavedGameHooks() {
    TXalCluster_InAndOutGame::SaveIndex() = nullptr;
    KeyCommandHooks().LoadSavedGame = nullptr;
}

namespace {
// Units without a type carry the map scripts' effects: the scripts' own, not the map's.
bool IsDigested(const TunitBalise* unit) { return unit && !unit->IsDying() && unit->GetUnitType(); }

// The unit's current hit points (its type's full count when it has no fight rules), and, for a
// network game's owner, whether the copies have yet to hear of the latest count.
std::string DigestHitPoints(TunitBalise* unit, bool network) {
    if (TFightRulesPlugIn* rules = FightRulesOf(unit)) {
        std::string text = DigestNumber(rules->GetPV(), 1);
        auto* warrior = dynamic_cast<TFightRulesPlugInWarrior*>(rules);
        const TAdditionalPropertySingle* pv = warrior ? warrior->GetPVProperty() : nullptr;
        if (network && pv && pv->IsMirrorPending()) text += " unsent";
        return text;
    }
    const TSoldatCarac* carac = SoldatCaracOf(unit);
    return carac ? DigestNumber(carac->PV, 1) : std::string("-");
}

// A copy still on its way along the track its owner sent (it replays it half a second behind):
// its place is of an earlier moment than the owner's, so not yet one to compare.
bool IsCopyReplaying(TunitBalise* unit) {
    if (!unit->GetIsReseau()) return false;
    TAnimStateRequestor* requestor = AnimStateRequestorOf(unit);
    auto* machine = requestor ? dynamic_cast<TAnimStateMachineWithMouvement*>(requestor->GetFirstMachine()) : nullptr;
    if (!machine) return false;
    const TPositionAccumulator* track = machine->GetAccumulator();
    return machine->HasTimer() ||
           (track && track->HasData() &&
            !track->IsIdle(TAnimStateMachineWithMouvement::kMirrorDelay, WayPathUnit::Now()));
}

// An owner's unit whose latest place or heading waits to go to its copies (they hear it with
// the next batch of positions, not with the guaranteed messages this digest is written at).
bool IsPlaceUnsent(TunitBalise* unit) {
    IISubmitPositionFacet* facet = UnitsContext().SubmitPositionFacet;
    const TUnitID* id = unit->GetUnitID();
    return facet && id && !unit->GetIsReseau() && facet->FindForUnit(id);
}

// A network game's unit: the place and heading its owner last sent (on the owner) or its copy
// last took (elsewhere), with where that stood among the owner's messages ("at N" for the
// guaranteed message N, "at N+" for a position sent after it without guarantee). Two machines
// naming the same one hold the same place, moving or not.
std::string DigestSentPlace(TunitBalise* unit) {
    uint64_t stamp = 0;
    TD3DVector p{}, o{};
    bool known = false;
    if (unit->GetIsReseau()) {
        if (TAnimStateRequestor* r = AnimStateRequestorOf(unit)) known = r->GetReceivedPosition(stamp, p, o);
    } else if (TGameNetMessageTask* task = SessionContext().MessageTask) {
        known = task->LastSentPosition(unit->GetUnitID(), stamp, p, o);
    }
    if (!known) return " | sent -";
    return " | sent " + DigestNumber(p.x, 1) + " " + DigestNumber(p.y, 1) + " " + DigestNumber(p.z, 1) + " heading " +
           DigestNumber(o.x, 3) + " " + DigestNumber(o.y, 3) + " " + DigestNumber(o.z, 3) + " at " +
           std::to_string(stamp / 2) + (stamp % 2 ? "+" : "");
}

// A passenger inside its carrier's or container's warp.
std::string DigestAboard(TunitBalise* unit) {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return warrior && warrior->IsInWarp() ? " | aboard" : "";
}

std::string DigestUnit(TunitBalise* unit, bool network) {
    const TUnitID* id = unit->GetUnitID();
    const TCamp* camp = unit->GetCamp();
    TD3DVector p{}, o{};
    if (unit->GetMobilePosition()) {
        unit->GetPosition(p);
        unit->GetOrientation(o);
    }
    // The name the unit is filed under, which every machine gives its copy (a map object's
    // developer name is made afresh on each machine and by each load).
    const std::string name = GetQDLName(unit);
    const char* replaying = !network ? "" : IsCopyReplaying(unit) ? " replaying" : IsPlaceUnsent(unit) ? " unsent" : "";
    return "id " + (id ? id->GetKeyText() : std::string("-")) + " | type " + DigestName(unit->GetUnitType()) +
           " | camp " + (camp ? (camp->Nom.empty() ? std::to_string(camp->GetNumero()) : camp->Nom) : "none") +
           " | at " + DigestNumber(p.x, 1) + " " + DigestNumber(p.y, 1) + " " + DigestNumber(p.z, 1) + replaying +
           " | heading " + DigestNumber(o.x, 3) + " " + DigestNumber(o.y, 3) + " " + DigestNumber(o.z, 3) + " | pv " +
           DigestHitPoints(unit, network) + " | names " + (name.empty() ? "-" : name) + DigestAboard(unit) +
           (network ? DigestSentPlace(unit) : std::string());
}

template <class Keep> std::vector<std::string> DigestWhere(bool network, Keep keep) {
    std::vector<std::string> lines;
    const TUnitXalList* list = WorldContext().UnitList;
    if (!list) return lines;
    for (const TXalListNode* n = list->Head(); n; n = n->GetNext()) {
        auto* unit = dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(n->GetData()));
        if (IsDigested(unit) && keep(unit)) lines.push_back(DigestUnit(unit, network));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The digest file's text: one line a unit.
std::string DigestText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}
}  // namespace

std::vector<std::string> DigestUnits() {
    return DigestWhere(false, [](const TunitBalise*) { return true; });
}

std::vector<std::string> DigestOwnerUnits(int64_t owner, uint32_t index) {
    std::vector<std::string> lines = DigestWhere(true, [owner](const TunitBalise* u) {
        const TUnitID* id = u->GetUnitID();
        return id && id->PlayerID == owner;
    });
    const std::string head = "owner " + std::to_string(owner) + " | index " + std::to_string(index) + " | ";
    for (std::string& l : lines) l = head + l;
    return lines;
}

bool AppendOwnerDigest(const std::string& file, int64_t owner, uint32_t index) {
    const std::string text = DigestText(DigestOwnerUnits(owner, index));
    if (text.empty()) {
        // Said, not written: another machine's lines for it then show what this one lacks.
        SendDebugMessage("Digest : no unit of owner " + std::to_string(owner) + " at its index " + std::to_string(index));
        return true;
    }
    std::FILE* f = std::fopen(file.c_str(), "ab");
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) SendDebugMessage("Digest : " + file + " not written");
    return written;
}

bool WriteUnitDigest(const std::string& file) {
    const std::vector<std::string> lines = DigestUnits();
    if (!platform::WriteWholeFile(file, DigestText(lines))) {
        SendDebugMessage("Digest : " + file + " not written");
        return false;
    }
    SendDebugMessage("Digest : " + std::to_string(lines.size()) + " unit(s) written to " + file);
    return true;
}

bool AppendTurnDigest(const std::string& file, int32_t turn) {
    const std::string text = "turn " + std::to_string(turn) + "\n" + DigestText(DigestUnits());
    std::FILE* f = std::fopen(file.c_str(), "ab");
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) SendDebugMessage("Digest : " + file + " not written");
    return written;
}
