// What a warrior's record keeps of its movement, its decider and the tasks that time them: a
// loaded match's units take their next steps and decisions on the turns, and in the order, the
// saved match's would have.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/tasks/TaskPlacement.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "foundation/services/MicroTimer.h"
#include "units/ai/Decideur.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords_Movement.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "world/WorldContext.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/PathSearchOrders.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathHandler.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {
// Nil covers a unit that is no warrior, a decider of another class and a timer that is missing or
// dead. Storing and gathering both come through here, so a dead timer is neither recorded nor
// placed.
TMicroTimer* DeciderTimerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    auto* decider = w ? dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()) : nullptr;
    TMicroTimer* timer = decider ? decider->GetTimer() : nullptr;
    return timer && !timer->IsTaskDead() ? timer : nullptr;
}

// Nil for a unit that is no warrior, so callers test the handler before they use it.
TWayPathHandler* HandlerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetWayPathHandlerObject() : nullptr;
}

// A missing task and a dead one both come out nil, so callers test once before asking its place or
// giving it to the placer.
TTask* LiveTask(TTask* task) { return task && !task->IsTaskDead() ? task : nullptr; }

// The camp's timed maps, whose purge timers draw from the match's generator, in a fixed order.
std::vector<TQuadTreeHead*> CampMapsOf(TCamp* camp) {
    // This order is also the format of CampTaskPlaces: StoreTaskPlaces writes one entry a map in
    // it, and GatherTaskPlaces reads the entries back by position alone. Moving, adding or
    // removing a map would give the entries of existing saves to the wrong timers. An item may be
    // nil, which both callers test.
    if (!camp) return {};
    return {camp->GetShotsQuadTree(), camp->GetEnnemyQuadTree(), camp->GetEnnemyZoneQuadTree(),
            camp->GetVisionQuadTree(), camp->GetAlarmQuadTree(), camp->GetCombatQuadTree()};
}

// Names the world's floor, which is saved without a carrier. WalkTakeFloor compares with it before
// looking at any carrier, so no carried floor may bear this name, and changing the text loses the
// world's floor in existing saves.
constexpr const char* kWalkWorldFloor = "_GameWorld_";

// Works only once the unit has been given its save record. A dying or dead unit gives nil even if
// it still holds one, so nothing in the save refers to a unit on its way out.
TNWSaveKardunPosition* WalkRecordOf(TunitBalise* unit) {
    if (!unit || unit->IsDying() || unit->IsXalDead()) return nullptr;
    return dynamic_cast<TNWSaveKardunPosition*>(unit->GetSaveRecordField());
}

// A floor as its carrier's record and its name; false for a floor whose carrier has no record.
bool WalkPutFloor(TPlancher* floor, TNWSaveKardunPosition*& carrier, std::string& name) {
    // Both outputs are cleared first, so a false answer leaves no carrier and no name behind. No
    // floor at all is a valid answer: true with an empty name. A caller that must have a floor
    // tests for it separately, as WalkPutCell does.
    carrier = nullptr;
    name.clear();
    if (!floor) return true;
    if (floor == WorldContext().WorldFloor) {
        name = kWalkWorldFloor;
        return true;
    }
    carrier = WalkRecordOf(dynamic_cast<TunitBalise*>(floor->Porteur));
    if (!carrier) return false;
    name = floor->Nom;
    return true;
}

// Nil for no name, and for a floor no longer found.
TPlancher* WalkTakeFloor(TNWSaveKardunPosition* carrier, const std::string& name) {
    // The world's name is tested first because WalkPutFloor leaves the carrier nil for it.
    if (name == kWalkWorldFloor) return WorldContext().WorldFloor;
    // Goes from the carrier's record to the unit rebuilt from it, so this may run only once the
    // units are built.
    auto* unit = carrier ? dynamic_cast<TUnitBaliseGeneric*>(carrier->GetObject()) : nullptr;
    return unit && !name.empty() ? unit->FindPlancher(name) : nullptr;
}

// The blocks' names, blank-separated; false when one has none (a block a lift made).
bool WalkPutRoute(const TPathControlerWayPath* route, std::string& out) {
    // A nil route and one without blocks both write an empty text and succeed; WalkTakeRoute reads
    // that text back as nil.
    out.clear();
    for (int i = 0; route && i < route->Count(); ++i) {
        const std::string name = GetQDLName(route->Get(i));
        // The blank separates the names, so a name holding one would read back as two blocks. On
        // false the names gathered so far stay in the output: the caller clears them or, for a
        // search, leaves HasSearch false so they are not read.
        if (name.empty() || name.find(' ') != std::string::npos) return false;
        out += (i ? " " : "") + name;
    }
    return true;
}

// An object of that name but of another class counts as not found.
TPathControlerCaseMacro* WalkFindMacro(const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db && !name.empty() ? dynamic_cast<TPathControlerCaseMacro*>(db->FindObject(name)) : nullptr;
}

// Nil for no block, and when one block is not found any more (the handler then has no route).
TPathControlerWayPath* WalkTakeRoute(const std::string& names) {
    if (names.empty()) return nullptr;
    auto* route = XalNew<TPathControlerWayPathKardun>();
    std::istringstream text(names);
    std::string name;
    while (text >> name) {
        TPathControlerCaseMacro* block = WalkFindMacro(name);
        if (!block) {
            SendDebugMessage("Saved game : macro block " + name + " not found, a walker's route is dropped");
            // The route comes back whole or not at all, so the blocks already added are given up
            // with it.
            XalFree(route);
            return nullptr;
        }
        route->Add(block);
    }
    return route;
}

// Returns a new record that the caller owns, or nil for a cell the load could not find again. The
// order of the tests matters: a simulated point has a floor too and would be taken for a cell of
// the floor's grid if the floor were tested first.
TNWSaveKardunPathCell* WalkPutCell(TPathControlerCase* cell) {
    if (!cell) return nullptr;
    auto* r = XalNew<TNWSaveKardunPathCell>();
    r->X = cell->GetCentreX();
    r->Y = cell->GetCentreY();
    bool known = false;
    if (dynamic_cast<TPathControlerCaseSimulee*>(cell)) {
        r->Kind = "Point";
        r->Macro = cell->GetMacro() ? GetQDLName(cell->GetMacro()) : std::string();
        // WalkPutFloor also succeeds for no floor, hence the separate test: a point must have one
        // to be added again. Having no block is fine, but a block without a name would be lost, so
        // the point is then refused.
        known = WalkPutFloor(cell->GetPlancher(), r->PorteurPlancher, r->NomPlancher) && cell->GetPlancher() &&
                (!cell->GetMacro() || !r->Macro.empty());
    } else if (auto* liftCell = dynamic_cast<TPathControlerCaseAscenseur*>(cell)) {
        r->Kind = "Ascenseur";
        TAscenseur* lift = liftCell->GetAscenseur();
        for (int i = 0; lift && i < lift->GetNbConnecteurs(); ++i)
            if (lift->GetConnecteur(i)->GetCaseAscenseur() == liftCell) {
                // A lift's cell is found again by the index of its connector and the lift's upper
                // floor, since WalkTakeCell picks the lift by that floor. Without an upper floor
                // the cell stays unknown and is not saved.
                r->Connecteur = i;
                known = lift->GetPlancherHaut() &&
                        WalkPutFloor(lift->GetPlancherHaut(), r->PorteurPlancher, r->NomPlancher);
            }
    } else if (TPlancher* floor = cell->GetPlancher()) {
        r->Kind = "Case";
        // The load has only the centre to look by, so the same lookup is tried now: if the centre
        // does not lead back to this very cell, the cell is refused.
        known = floor->GetCaseAt(TD3DVector{r->X, r->Y, 0}) == cell &&
                WalkPutFloor(floor, r->PorteurPlancher, r->NomPlancher);
    }
    // Only a record that can be found again leaves this method; any other is freed here, so the
    // caller has nothing to clean up after nil.
    if (known) return r;
    XalFree(r);
    return nullptr;
}

// The cell appended to the path; false when it is not found any more.
bool WalkTakeCell(const TNWSaveKardunPathCell* r, TPathControlerWayPath* path) {
    // Every kind of cell needs its floor, so a missing carrier or an unknown floor name already
    // ends the search here.
    TPlancher* floor = WalkTakeFloor(r->PorteurPlancher, r->NomPlancher);
    if (!floor) return false;
    const TD3DVector centre{r->X, r->Y, 0};
    if (r->Kind == "Point") {
        TPathControlerCaseMacro* block = r->Macro.empty() ? nullptr : WalkFindMacro(r->Macro);
        if (!r->Macro.empty() && !block) return false;
        path->AddPointLast(centre, floor);
        // AddPointLast puts the point at the end of the path, so the block is set on the last
        // cell, after the point is added.
        if (block) path->Get(path->Count() - 1)->SetMacro(block);
        return true;
    }
    if (r->Kind == "Case") {
        TPathControlerCase* cell = floor->GetCaseAt(centre);
        // The centres are compared exactly: a cell found at that point but centred elsewhere is
        // not the one the path went through. X and Y must therefore be saved without rounding.
        if (!cell || cell->GetCentreX() != r->X || cell->GetCentreY() != r->Y) return false;
        path->Add(cell);
        return true;
    }
    if (r->Kind == "Ascenseur") {
        TFormationList* lifts = GetAscenseurList();
        // Looks for a lift with the saved upper floor and a connector of the saved index. A lift
        // that has the floor but not the connector, or whose connector has no cell, does not end
        // the search; the next lift is tried.
        for (int i = 0; lifts && i < lifts->Count(); ++i) {
            auto* lift = dynamic_cast<TAscenseur*>(lifts->GetUnitAt(i));
            if (!lift || lift->GetPlancherHaut() != floor || r->Connecteur < 0 ||
                r->Connecteur >= lift->GetNbConnecteurs())
                continue;
            if (TPathControlerCase* cell = lift->GetConnecteur(r->Connecteur)->GetCaseAscenseur()) {
                path->Add(cell);
                return true;
            }
        }
    }
    return false;
}

// Nil when a cell is not found any more: the walker then stands, as an older save's did.
TPathControlerWayPath* WalkTakePath(const TNWSaveKardunWalk* walk) {
    if (!walk->Path) return nullptr;
    auto* path = XalNew<TPathControlerWayPathKardun>();
    for (int i = 0; i < walk->Path->GetCount(); ++i) {
        // A nil item or one of another class drops the whole path, just like a cell that is not
        // found: a path with a gap is not given to the walker.
        auto* r = dynamic_cast<TNWSaveKardunPathCell*>(static_cast<TSuperXalObject*>(walk->Path->GetItem(i)));
        if (!r || !WalkTakeCell(r, path)) {
            SendDebugMessage("Saved game : a walker's path cell is not found, its path is dropped");
            XalFree(path);
            return nullptr;
        }
    }
    // A path saved as invalid keeps its cells and is only marked again, so the handler gets it in
    // the condition it was saved in.
    if (!walk->PathValid) path->Invalidate();
    return path;
}

// The mirror of StoreUnitWalk: it fills the handler's state and the follower's, then hands both
// over in one call. A field added to either state needs a line there, a line here and a property
// in BindProperties, or it is lost on the way.
void RestoreUnitWalk(const TNWSaveKardunWalk* walk, TWayPathHandler* handler) {
    TWayPathHandler::TSavedState state;
    state.Requested = TD3DVector{walk->Requested_X, walk->Requested_Y, walk->Requested_Z};
    state.Goal = TD3DVector{walk->Goal_X, walk->Goal_Y, walk->Goal_Z};
    state.HoldsFloor = walk->HoldsFloor;
    state.HeldFloor = WalkTakeFloor(walk->PorteurPlancher, walk->NomPlancher);
    state.PathStart = walk->PathStart;
    state.StopTime = walk->StopTime;
    state.RefusalTime = walk->RefusalTime;
    // The search is asked again once every walker has its way back (RestoreWalkSearches).
    state.Searching = walk->Searching && walk->HasSearch;
    state.Staged = walk->Staged;
    state.Append = walk->Append;
    state.Pipeline = walk->Pipeline;
    state.RepathRequested = walk->RepathRequested;
    state.OccupationCounts = walk->OccupationCounts;
    state.Blocked = walk->Blocked;
    state.BlockCount = walk->BlockCount;
    state.Stepping = walk->Stepping;
    TWayPathFollower::TSavedState follower;
    follower.LastStep = walk->LastStep;
    follower.Waiting = walk->Waiting;
    follower.WaitEnd = walk->WaitEnd;
    follower.LastPlacement = walk->LastPlacement;
    follower.ArrivalTime = walk->ArrivalTime;
    // The saved number is brought into the range 0 to kArrete before it is narrowed to a byte.
    // Narrowed first, a damaged 256 would become 0 and pass for a valid state; clamped first, it
    // becomes kArrete.
    follower.State = uint8_t(std::clamp<int32_t>(walk->State, 0, TWayPathFollower::kArrete));
    follower.Reason = walk->Reason;
    follower.GroundMemory = walk->GroundMemory;
    follower.GroundMemoryTime = walk->GroundMemoryTime;
    // The route and the path are new objects, either of which may be nil, and they are not freed
    // here, unlike the route RestoreWalkSearches gives to RestoreSearch.
    handler->RestoreSavedState(state, WalkTakeRoute(walk->Route), WalkTakePath(walk), follower);
}

// A saved decision names the unit it holds by the unit's record.
TDecisionUnitNames RecordUnitNames() {
    // Name and Find must stay each other's inverse: saving turns a unit into the name of its
    // record, and loading turns that name into the unit rebuilt from the record.
    TDecisionUnitNames names;
    names.Name = [](TunitBalise* unit) {
        const std::string name = GetQDLName(WalkRecordOf(unit));
        // A name holding a blank is given as empty, the same answer as for a unit that has no
        // usable name.
        return name.find(' ') == std::string::npos ? name : std::string();
    };
    names.Find = [](const std::string& name) -> TunitBalise* {
        TQDLDatabase* db = TQDLDatabase::Global();
        // Finds the record by its name, then the live unit through it. A missing database, an
        // unknown name, or a record whose object is not such a unit gives nil.
        auto* r = db ? dynamic_cast<TSaveKardunObject*>(db->FindObject(name)) : nullptr;
        return r ? dynamic_cast<TunitBalise*>(r->GetObject()) : nullptr;
    };
    return names;
}

TFacadeEnnemyScanner* ScannerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetFacadeEnnemyScanner() : nullptr;
}

// The scanner's lists are saved as one flat list of records and a text with the length of each. If
// the first three lists hold 2, 0 and 1 units, ScanUnits starts with three records and ScanCounts
// with "2 0 1 ". Old values are cleared first, so a unit without a scanner leaves the counts
// empty, which GatherTaskPlaces takes as no scan to restore.
void StoreUnitScan(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    XalFreeAndNil(record->ScanUnits);
    record->ScanCounts.clear();
    TFacadeEnnemyScanner* scanner = unit && !unit->GetIsReseau() ? ScannerOf(unit) : nullptr;
    if (!scanner) return;
    record->ScanUnits = XalNew<TNewList>();
    std::ostringstream counts;
    for (int i = 0; i < TFacadeEnnemyScanner::kListCount; ++i) {
        TFormationList* list = scanner->GetList(TFacadeEnnemyScanner::TListe(i));
        int32_t n = 0;
        for (TXalListNode* node = list->Nodes()->Head(); node; node = node->GetNext()) {
            auto* member = dynamic_cast<TunitBalise*>(static_cast<TXalObjectItem*>(node)->GetMember());
            // A unit no save rebuilds drops out of the list, as its death would take it out.
            if (TNWSaveKardunPosition* r = WalkRecordOf(member)) {
                record->ScanUnits->Add(r);
                // Counts only the units really written. Counting the ones left out as well would
                // shift the start of all the lists after this one.
                ++n;
            }
        }
        counts << n << ' ';
    }
    // Even when all the lists are empty the text holds zeros, so an empty text can only mean that
    // no scan was saved.
    record->ScanCounts = counts.str();
    record->ScanHasEnnemies = scanner->HasEnnemies();
    record->ScanNearest = scanner->GetNearestDistance();
}

void RestoreUnitScan(const TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    TFacadeEnnemyScanner* scanner = ScannerOf(unit);
    if (!scanner) return;
    std::vector<TunitBalise*> lists[TFacadeEnnemyScanner::kListCount];
    std::istringstream counts(record->ScanCounts);
    // Runs on through the flat list across all the lists. With counts "2 0 1", the first list
    // takes items 0 and 1, the second none and the third item 2. With three items in all and two
    // taken, a count of 2 is refused, as only one is left.
    int next = 0;
    const int total = record->ScanUnits ? record->ScanUnits->GetCount() : 0;
    for (auto& list : lists) {
        int32_t n = 0;
        // A damaged entry gives what it said so far: the next scan files the lists afresh.
        if (!(counts >> n) || n < 0 || n > total - next) break;
        for (int k = 0; k < n; ++k, ++next) {
            auto* r = dynamic_cast<TSaveKardunObject*>(static_cast<TSuperXalObject*>(record->ScanUnits->GetItem(next)));
            auto* member = r ? dynamic_cast<TunitBalise*>(r->GetObject()) : nullptr;
            // A unit that was not rebuilt is left out, but its item has still been stepped over,
            // so the lists after it keep their own members.
            if (member) list.push_back(member);
        }
    }
    scanner->RestoreScanLists(lists, record->ScanHasEnnemies, record->ScanNearest);
}

// Writes one "list:x:y:last use" entry a cell, 'c' for the first list and 'n' for the next one,
// each in its own order. An empty text means there was no reducer to ask, while "none" means there
// was one and both its lists were empty; RestoreExpandedCells treats the two differently.
std::string StoreExpandedCells() {
    TTaskReducePathControlerCaseExpanded* reducer = TTaskReducePathControlerCaseExpanded::Global();
    if (!reducer) return {};
    std::string text;
    char entry[96];
    for (const bool next : {false, true})
        for (TPathControlerCaseGameWorldExpanded* c : reducer->GetCells(next)) {
            // Seventeen significant digits bring a double back to exactly the same value. The
            // longest entry, with two 11-character integers and a 24-character time, takes 51
            // characters, well within the buffer.
            std::snprintf(entry, sizeof entry, "%c:%d:%d:%.17g ", next ? 'n' : 'c', int(c->GetCaseX()), int(c->GetCaseY()),
                          c->LastUse);
            text += entry;
        }
    return text.empty() ? std::string("none") : text;
}

void RestoreExpandedCells(const std::string& text) {
    TTaskReducePathControlerCaseExpanded* reducer = TTaskReducePathControlerCaseExpanded::Global();
    TPlancher* floor = WorldContext().WorldFloor;
    // An empty text says nothing about the cells, so the reducer's lists stay as the load left
    // them. "none" goes on with no entries and gives the reducer two empty lists.
    if (!reducer || !floor || text.empty()) return;
    std::vector<TPathControlerCaseGameWorldExpanded*> lists[2];
    std::istringstream entries(text == "none" ? std::string() : text);
    std::string entry;
    while (entries >> entry) {
        char which = 0;
        int x = 0, y = 0;
        double lastUse = 0;
        // Receives how many characters the scan consumed, so that an entry with something after
        // its last number is refused. "c:12:7:3.5x" yields its four values but uses 10 of its 11
        // characters, and is skipped.
        int used = 0;
        // A damaged entry splits nothing.
        if (std::sscanf(entry.c_str(), "%c:%d:%d:%lf%n", &which, &x, &y, &lastUse, &used) != 4 ||
            size_t(used) != entry.size() || (which != 'c' && which != 'n') || !std::isfinite(lastUse))
            continue;
        // The coordinates come from the save's text, so the checked lookup is used, and its result
        // is tested before use.
        TPathControlerCase* cell = floor->GetCaseChecked(x, y);
        if (cell && cell->IsSimpleCase()) {
            cell->Expand();
            // The place is asked for again because another object may stand there after the split.
            // Only what is found now is put in the lists, and only if it really is an expanded
            // cell.
            cell = floor->GetCaseChecked(x, y);
        }
        if (auto* expanded = dynamic_cast<TPathControlerCaseGameWorldExpanded*>(cell)) {
            // The time is set on cells that were already split as well as on those split just now,
            // so both carry their saved last use.
            expanded->LastUse = lastUse;
            lists[which == 'n' ? 1 : 0].push_back(expanded);
        }
    }
    reducer->RestoreLists(lists[0], lists[1]);
}

TTaskPlace PlaceOf(int32_t turnsAhead, int32_t slotRank, int32_t timedRank) {
    TTaskPlace place;
    place.TurnsAhead = turnsAhead;
    place.SlotRank = slotRank;
    place.TimedRank = timedRank;
    return place;
}
}  // namespace

// The quoted names are what the values are saved under, so renaming one loses it from existing
// saves. The -1 defaults match what StoreTaskPlaces starts from and mean that no place is known.
void BindMovementProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("DeciderTurnsAhead", &TNWSaveKardunUnitBalise::DeciderTurnsAhead).def(-1);
    b.prop("DeciderSlotRank", &TNWSaveKardunUnitBalise::DeciderSlotRank).def(-1);
    b.prop("DeciderTimedRank", &TNWSaveKardunUnitBalise::DeciderTimedRank).def(-1);
    b.prop("HasDetector", &TNWSaveKardunUnitBalise::HasDetector);
    b.prop("DetectorCreated", &TNWSaveKardunUnitBalise::DetectorCreated);
    b.prop("DetectorChecks", &TNWSaveKardunUnitBalise::DetectorChecks);
    b.prop("DetectorDueTime", &TNWSaveKardunUnitBalise::DetectorDueTime);
    b.prop("DetectorTurnsAhead", &TNWSaveKardunUnitBalise::DetectorTurnsAhead).def(-1);
    b.prop("DetectorSlotRank", &TNWSaveKardunUnitBalise::DetectorSlotRank).def(-1);
    b.prop("DetectorTimedRank", &TNWSaveKardunUnitBalise::DetectorTimedRank).def(-1);
    b.prop("StepTurnsAhead", &TNWSaveKardunUnitBalise::StepTurnsAhead).def(-1);
    b.prop("StepSlotRank", &TNWSaveKardunUnitBalise::StepSlotRank).def(-1);
    b.prop("CampTaskPlaces", &TNWSaveKardunUnitBalise::CampTaskPlaces);
    b.prop("PathBudget", &TNWSaveKardunUnitBalise::PathBudget).def(-1);
    b.prop("ExpandedCells", &TNWSaveKardunUnitBalise::ExpandedCells);
    b.prop("Walk", &TNWSaveKardunUnitBalise::Walk).owned();
    // The record owns the list but not its items, which are the records of other units. Making the
    // items owned would free those records a second time.
    b.prop("ScanUnits", &TNWSaveKardunUnitBalise::ScanUnits).owned().items(TXalItemOwnership::Refers);
    b.prop("ScanCounts", &TNWSaveKardunUnitBalise::ScanCounts);
    b.prop("ScanHasEnnemies", &TNWSaveKardunUnitBalise::ScanHasEnnemies);
    b.prop("ScanNearest", &TNWSaveKardunUnitBalise::ScanNearest).def(10000);
    b.prop("DecisionStates", &TNWSaveKardunUnitBalise::DecisionStates);
}

// True when the decider has a place, either at least one turn ahead or a rank among the timed
// tasks, or when the record speaks for a camp. A mirror says nothing. On false, GatherTaskPlaces
// places no task and leaves the collision detector alone.
bool TNWSaveKardunUnitBalise::SaysTaskPlaces() const {
    return !IsMirror && (DeciderTurnsAhead >= 1 || DeciderTimedRank >= 0 || !CampTaskPlaces.empty());
}

void TNWSaveKardunUnitBalise::StoreTaskPlaces(TunitBalise* unit) {
    // Cleared before the first return, so a record stored again does not keep the decider's or the
    // camp's places from the time before.
    DeciderTurnsAhead = DeciderSlotRank = DeciderTimedRank = -1;
    CampTaskPlaces.clear();
    PathBudget = -1;
    ExpandedCells.clear();
    if (!unit || unit->GetIsReseau()) return;
    // The camp's own unit speaks for its camp: "turns,rank" a map, blank-separated.
    if (dynamic_cast<TNWSaveKardunUnitBaliseCamp*>(this)) {
        std::ostringstream text;
        for (TQuadTreeHead* map : CampMapsOf(unit->GetCamp())) {
            TTask* timer = map ? LiveTask(map->GetTimer()) : nullptr;
            // A map without a live timer still writes an entry, with the values of a fresh
            // TTaskPlace. Leaving it out would give each later map the entry of the one after it.
            const TTaskPlace place = timer ? FindTaskPlace(timer) : TTaskPlace{};
            text << place.TurnsAhead << ',' << place.SlotRank << ' ';
        }
        CampTaskPlaces = text.str();
        TPathControler* paths = TPathControler::Global();
        // The budget and the split cells belong to the whole match, not to one camp. Each camp's
        // own unit writes them, and RestoreWalkSearches takes them from the first record that has
        // them.
        PathBudget = paths ? paths->GetBudget() : -1;
        ExpandedCells = StoreExpandedCells();
    }
    if (TMicroTimer* timer = DeciderTimerOf(unit)) {
        const TTaskPlace place = FindTaskPlace(timer);
        DeciderTurnsAhead = place.TurnsAhead;
        DeciderSlotRank = place.SlotRank;
        DeciderTimedRank = place.TimedRank;
        // A timed decision keeps its due time (DeciderDueTime) whatever its timer's kind says.
        if (place.TimedRank >= 0) {
            DeciderTimes = true;
            DeciderDueTime = timer->GetDueTime();
        }
    }
    HasDetector = false;
    // HasDetector and these places are reset before the handler is looked up, so a unit that has
    // no handler records no detector and no step.
    DetectorTurnsAhead = DetectorSlotRank = DetectorTimedRank = StepTurnsAhead = StepSlotRank = -1;
    TWayPathHandler* handler = HandlerOf(unit);
    if (!handler) return;
    if (TCollisionDetector* detector = handler->GetCollisionDetector(); detector && !detector->IsDying())
        if (TTask* timer = LiveTask(detector->GetTimer())) {
            const TTaskPlace place = FindTaskPlace(timer);
            // Set only when the detector has a live timer. A detector without one is saved as
            // none, and the load then frees whatever detector it made itself.
            HasDetector = true;
            DetectorCreated = detector->GetCreated();
            DetectorChecks = detector->GetChecks();
            DetectorDueTime = timer->GetDueTime();
            DetectorTurnsAhead = place.TurnsAhead;
            DetectorSlotRank = place.SlotRank;
            DetectorTimedRank = place.TimedRank;
        }
    // Only the turn and the rank in the slot are kept for this timer. GatherTaskPlaces gives -1 as
    // its timed rank, so a due time is not restored for it.
    if (TTask* timer = LiveTask(handler->GetWaitTimer())) {
        const TTaskPlace place = FindTaskPlace(timer);
        StepTurnsAhead = place.TurnsAhead;
        StepSlotRank = place.SlotRank;
    }
}

// Puts back the way, then the scan, then the decisions, and gives the placer each live timer with
// its saved place. The way comes before the places because the detector and the wait timer placed
// at the end belong to the handler it restores.
void TNWSaveKardunUnitBalise::GatherTaskPlaces(TTaskPlacer& placer) {
    auto* unit = dynamic_cast<TunitBalise*>(GetLiveObject());
    // Every unit is built and linked by now: the way's floors and lifts are found.
    if (unit && !unit->GetIsReseau() && Walk)
        if (TWayPathHandler* handler = HandlerOf(unit)) RestoreUnitWalk(Walk, handler);
    if (unit && !unit->GetIsReseau() && !ScanCounts.empty()) RestoreUnitScan(this, unit);
    // The way and the scan are restored above this test on purpose: a record without task places
    // may still hold both.
    if (!unit || unit->GetIsReseau() || !SaysTaskPlaces()) return;
    if (!CampTaskPlaces.empty()) {
        // Reads the entries in the order of CampMapsOf. From "3,1 5,0 " the first map gets 3 turns
        // ahead and slot rank 1, the second 5 and 0.
        std::istringstream text(CampTaskPlaces);
        for (TQuadTreeHead* map : CampMapsOf(unit->GetCamp())) {
            TTaskPlace place;
            char comma = 0;
            // A damaged entry places nothing: the map's timer keeps the load's turn.
            if (!(text >> place.TurnsAhead >> comma >> place.SlotRank) || comma != ',') break;
            // The entry has been read by now even if this map has no live timer, so the following
            // maps still get their own.
            if (TTask* timer = map ? LiveTask(map->GetTimer()) : nullptr) placer.Add(timer, place);
        }
    }
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && !DecisionStates.empty())
        if (auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()))
            decider->RestoreDecisionStates(DecisionStates, RecordUnitNames());
    // Asked for only after the decisions are restored, so the timer placed is the one the decider
    // has from then on.
    if (TMicroTimer* timer = DeciderTimerOf(unit)) {
        TTaskPlace place;
        place.TurnsAhead = DeciderTurnsAhead;
        place.SlotRank = DeciderSlotRank;
        place.TimedRank = DeciderTimedRank;
        // The due time is put back before the placer gets the timer, and only for a timed place;
        // otherwise the time the load gave it stands.
        if (place.TimedRank >= 0) timer->SetDueTime(DeciderDueTime);
        placer.Add(timer, place);
    }
    TWayPathHandler* handler = HandlerOf(unit);
    if (!handler) return;
    // The saved unit's detector, and none where it had none: the load's own orders may have
    // made one for a unit standing at its goal.
    if (HasDetector) {
        TCollisionDetector* detector = handler->RestoreCollisionDetector(DetectorCreated, DetectorChecks);
        if (TTask* timer = LiveTask(detector->GetTimer())) {
            const TTaskPlace place = PlaceOf(DetectorTurnsAhead, DetectorSlotRank, DetectorTimedRank);
            if (place.TimedRank >= 0) timer->SetDueTime(DetectorDueTime);
            placer.Add(timer, place);
        }
    } else {
        handler->FreeCollisionDetector();
    }
    if (TTask* timer = LiveTask(handler->GetWaitTimer()))
        placer.Add(timer, PlaceOf(StepTurnsAhead, StepSlotRank, -1));
}

// ---------------------------------------------------------------------------------------------
// The walker's way

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunPathCell)
void TNWSaveKardunPathCell::BindProperties(TPropertyBinder<TNWSaveKardunPathCell>& b) {
    // Which fields count depends on Kind. All three kinds use the floor; "Point" and "Case" are
    // found by X and Y, "Point" may also have a Macro, and "Ascenseur" uses Connecteur. The centre
    // is written for a lift's cell too, but the load does not read it.
    b.prop("Kind", &TNWSaveKardunPathCell::Kind);
    b.prop("X", &TNWSaveKardunPathCell::X);
    b.prop("Y", &TNWSaveKardunPathCell::Y);
    b.prop("PorteurPlancher", &TNWSaveKardunPathCell::PorteurPlancher);
    b.prop("NomPlancher", &TNWSaveKardunPathCell::NomPlancher);
    b.prop("Macro", &TNWSaveKardunPathCell::Macro);
    b.prop("Connecteur", &TNWSaveKardunPathCell::Connecteur);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunWalk)
void TNWSaveKardunWalk::BindProperties(TPropertyBinder<TNWSaveKardunWalk>& b) {
    b.prop("Requested_X", &TNWSaveKardunWalk::Requested_X);
    b.prop("Requested_Y", &TNWSaveKardunWalk::Requested_Y);
    b.prop("Requested_Z", &TNWSaveKardunWalk::Requested_Z);
    b.prop("Goal_X", &TNWSaveKardunWalk::Goal_X).def(-10000.0);
    b.prop("Goal_Y", &TNWSaveKardunWalk::Goal_Y).def(-10000.0);
    b.prop("Goal_Z", &TNWSaveKardunWalk::Goal_Z);
    b.prop("HoldsFloor", &TNWSaveKardunWalk::HoldsFloor);
    b.prop("PorteurPlancher", &TNWSaveKardunWalk::PorteurPlancher);
    b.prop("NomPlancher", &TNWSaveKardunWalk::NomPlancher);
    b.prop("PathStart", &TNWSaveKardunWalk::PathStart);
    b.prop("StopTime", &TNWSaveKardunWalk::StopTime);
    b.prop("RefusalTime", &TNWSaveKardunWalk::RefusalTime).def(-1000.0);
    b.prop("Searching", &TNWSaveKardunWalk::Searching);
    b.prop("Staged", &TNWSaveKardunWalk::Staged);
    b.prop("Append", &TNWSaveKardunWalk::Append);
    b.prop("Pipeline", &TNWSaveKardunWalk::Pipeline);
    b.prop("RepathRequested", &TNWSaveKardunWalk::RepathRequested);
    b.prop("OccupationCounts", &TNWSaveKardunWalk::OccupationCounts).def(true);
    b.prop("Blocked", &TNWSaveKardunWalk::Blocked);
    b.prop("BlockCount", &TNWSaveKardunWalk::BlockCount);
    b.prop("Stepping", &TNWSaveKardunWalk::Stepping);
    b.prop("Route", &TNWSaveKardunWalk::Route);
    // Here the items are owned along with the list, unlike those of ScanUnits: each cell record is
    // made for this one path and nothing else refers to it.
    b.prop("Path", &TNWSaveKardunWalk::Path).owned().items(TXalItemOwnership::Owns);
    b.prop("PathValid", &TNWSaveKardunWalk::PathValid).def(true);
    b.prop("LastStep", &TNWSaveKardunWalk::LastStep);
    b.prop("Waiting", &TNWSaveKardunWalk::Waiting);
    b.prop("WaitEnd", &TNWSaveKardunWalk::WaitEnd);
    b.prop("LastPlacement", &TNWSaveKardunWalk::LastPlacement);
    b.prop("ArrivalTime", &TNWSaveKardunWalk::ArrivalTime);
    b.prop("State", &TNWSaveKardunWalk::State).def(3);
    b.prop("Reason", &TNWSaveKardunWalk::Reason);
    b.prop("GroundMemory", &TNWSaveKardunWalk::GroundMemory);
    b.prop("GroundMemoryTime", &TNWSaveKardunWalk::GroundMemoryTime).def(-1000.0);
    b.prop("HasSearch", &TNWSaveKardunWalk::HasSearch);
    b.prop("SearchStart_X", &TNWSaveKardunWalk::SearchStart_X);
    b.prop("SearchStart_Y", &TNWSaveKardunWalk::SearchStart_Y);
    b.prop("SearchStart_Z", &TNWSaveKardunWalk::SearchStart_Z);
    b.prop("SearchStartPorteur", &TNWSaveKardunWalk::SearchStartPorteur);
    b.prop("SearchStartPlancher", &TNWSaveKardunWalk::SearchStartPlancher);
    b.prop("SearchGoal_X", &TNWSaveKardunWalk::SearchGoal_X);
    b.prop("SearchGoal_Y", &TNWSaveKardunWalk::SearchGoal_Y);
    b.prop("SearchGoal_Z", &TNWSaveKardunWalk::SearchGoal_Z);
    b.prop("SearchGoalPorteur", &TNWSaveKardunWalk::SearchGoalPorteur);
    b.prop("SearchGoalPlancher", &TNWSaveKardunWalk::SearchGoalPlancher);
    b.prop("SearchRoute", &TNWSaveKardunWalk::SearchRoute);
    // Here -1 is a real value when HasSearch is set: the search being worked on. The waiting ones
    // count up from 0.
    b.prop("SearchQueue", &TNWSaveKardunWalk::SearchQueue).def(-1);
}

void TNWSaveKardunWalk::ReleaseResources() {
    // Frees what BindProperties declares owned, here the path and its cells, while the carriers'
    // records are only referred to and stay. It runs before the base class releases its own part.
    // A new owned field has to be declared there to be freed.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

namespace {
// Replaces any walk the record already has. Without a handler or a follower it leaves none, and
// GatherTaskPlaces then restores no way.
void StoreUnitWalk(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    XalFreeAndNil(record->Walk);
    TWayPathHandler* handler = unit && !unit->GetIsReseau() ? HandlerOf(unit) : nullptr;
    TWayPathFollower* follower = handler ? handler->GetFollower() : nullptr;
    if (!follower) return;
    auto* walk = XalNew<TNWSaveKardunWalk>();
    const TWayPathHandler::TSavedState state = handler->GetSavedState();
    walk->Requested_X = state.Requested.x, walk->Requested_Y = state.Requested.y, walk->Requested_Z = state.Requested.z;
    walk->Goal_X = state.Goal.x, walk->Goal_Y = state.Goal.y, walk->Goal_Z = state.Goal.z;
    walk->HoldsFloor = state.HoldsFloor;
    WalkPutFloor(state.HeldFloor, walk->PorteurPlancher, walk->NomPlancher);
    walk->PathStart = state.PathStart;
    walk->StopTime = state.StopTime;
    walk->RefusalTime = state.RefusalTime;
    walk->Searching = state.Searching;
    walk->Staged = state.Staged;
    walk->Append = state.Append;
    walk->Pipeline = state.Pipeline;
    walk->RepathRequested = state.RepathRequested;
    walk->OccupationCounts = state.OccupationCounts;
    walk->Blocked = state.Blocked;
    walk->BlockCount = state.BlockCount;
    walk->Stepping = state.Stepping;
    // WalkPutRoute leaves the blocks before the failing one in the text. They are cleared, since
    // the load would take them for the whole route.
    if (!WalkPutRoute(handler->GetMacroRoute(), walk->Route)) walk->Route.clear();
    const TWayPathFollower::TSavedState step = follower->GetSavedState();
    walk->LastStep = step.LastStep;
    walk->Waiting = step.Waiting;
    walk->WaitEnd = step.WaitEnd;
    walk->LastPlacement = step.LastPlacement;
    walk->ArrivalTime = step.ArrivalTime;
    walk->State = step.State;
    walk->Reason = step.Reason;
    walk->GroundMemory = step.GroundMemory;
    walk->GroundMemoryTime = step.GroundMemoryTime;
    if (TPathControlerWayPath* path = follower->GetPath()) {
        // Made even for a path without cells, so that the load gives back an empty path there and
        // nil only where the walker had none or it could not be saved.
        walk->Path = XalNew<TNewList>();
        walk->PathValid = path->IsValid();
        for (int i = 0; i < path->Count(); ++i) {
            TNWSaveKardunPathCell* cell = WalkPutCell(path->Get(i));
            if (!cell) {
                // A cell a save cannot name: the loaded walker stands, as an older save's did.
                SendDebugMessage("Saved game : a walker's path holds a cell no save names, its path is left out");
                // The cells written so far go with the list: kept, they would be restored as if
                // the path ended there.
                XalFreeOwnedItems(walk->Path);
                XalFreeAndNil(walk->Path);
                break;
            }
            walk->Path->Add(cell);
            // Makes the list the owner of the record just added, as the Path property declares.
            walk->Path->AdoptItem(cell);
        }
    }
    TOrderSearchPath* search = handler->GetWaitingSearch();
    TPathControlerTicket* ticket = search ? search->GetTicket() : nullptr;
    TPathControler* paths = TPathControler::Global();
    if (ticket && paths) {
        // The macro route belongs to the order above the search. A search under another kind of
        // order has no route, which is saved as an empty text and does not prevent the search from
        // being saved.
        auto* parent = dynamic_cast<TOrderSearchAndCleanPath*>(search->GetPere());
        // Gives -1 for the search being worked on and the index in the queue for a waiting one, so
        // sorting by this number gives the order in which to ask them again.
        walk->SearchQueue = paths->GetCurrent() == ticket ? -1 : paths->WaitingIndexOf(ticket);
        // A ticket that is neither current nor waiting, or a floor or block that cannot be named,
        // leaves this false. The load then skips the search and also clears Searching, so the
        // walker does not wait for an answer that nobody is working on.
        walk->HasSearch = (walk->SearchQueue >= 0 || paths->GetCurrent() == ticket) &&
                          WalkPutFloor(search->StartFloor, walk->SearchStartPorteur, walk->SearchStartPlancher) &&
                          WalkPutFloor(search->GoalFloor, walk->SearchGoalPorteur, walk->SearchGoalPlancher) &&
                          WalkPutRoute(parent ? parent->Route : nullptr, walk->SearchRoute);
        walk->SearchStart_X = search->StartPoint.x, walk->SearchStart_Y = search->StartPoint.y;
        walk->SearchStart_Z = search->StartPoint.z;
        walk->SearchGoal_X = search->GoalPoint.x, walk->SearchGoal_Y = search->GoalPoint.y;
        walk->SearchGoal_Z = search->GoalPoint.z;
    }
    // Attached last; from here on the record owns the walk.
    record->Walk = walk;
}

}  // namespace

// May run only once every unit has its record, because floors, scanned units and decisions are all
// written as references to records or as their names.
void StoreUnitMovement(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    StoreUnitWalk(record, unit);
    StoreUnitScan(record, unit);
    // The decisions name the units they hold by their records, all made by now.
    record->DecisionStates.clear();
    auto* w = unit && !unit->GetIsReseau() ? dynamic_cast<TUnitBaliseWarrior*>(unit) : nullptr;
    if (auto* decider = w ? dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()) : nullptr)
        record->DecisionStates = decider->SaveDecisionStates(RecordUnitNames());
}

// Runs after every walker has its way back. The split cells come first, then the budget, then the
// searches, so that each search is asked again on the saved cells and with the saved budget.
void RestoreWalkSearches(const std::vector<TSaveKardunObject*>& records) {
    for (TSaveKardunObject* r : records)
        if (auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r); ub && !ub->ExpandedCells.empty()) {
            // The text describes the cells of the whole world's floor, so the first record that
            // has one is enough.
            RestoreExpandedCells(ub->ExpandedCells);
            break;
        }
    // Without a path controler there is nothing to search with; the split cells have been restored
    // all the same.
    TPathControler* paths = TPathControler::Global();
    if (!paths) return;
    for (TSaveKardunObject* r : records)
        if (auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r); ub && ub->PathBudget >= 0) {
            paths->SetBudget(ub->PathBudget);
            break;
        }
    std::vector<std::pair<TNWSaveKardunUnitBalise*, TWayPathHandler*>> searches;
    for (TSaveKardunObject* r : records) {
        auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r);
        // Both flags are needed: HasSearch says the search could be written down, Searching that
        // the walker was waiting for it.
        if (!ub || !ub->Walk || !ub->Walk->HasSearch || !ub->Walk->Searching) continue;
        auto* unit = dynamic_cast<TunitBalise*>(ub->GetLiveObject());
        if (TWayPathHandler* handler = unit && !unit->GetIsReseau() ? HandlerOf(unit) : nullptr)
            searches.emplace_back(ub, handler);
    }
    // The one being worked on (-1) first, then the waiting ones in their saved order.
    std::stable_sort(searches.begin(), searches.end(), [](const auto& a, const auto& b) {
        // Saved numbers 1, -1 and 0 are asked again as -1, 0 and 1. Equal numbers keep the order
        // of the records, so the result is the same on each load.
        return a.first->Walk->SearchQueue < b.first->Walk->SearchQueue;
    });
    for (const auto& [record, handler] : searches) {
        const TNWSaveKardunWalk* walk = record->Walk;
        TPlancher* startFloor = WalkTakeFloor(walk->SearchStartPorteur, walk->SearchStartPlancher);
        TPlancher* goalFloor = WalkTakeFloor(walk->SearchGoalPorteur, walk->SearchGoalPlancher);
        // May be nil, either because the search had no route or because one of its blocks is gone;
        // the search is asked again even so.
        TPathControlerWayPath* route = WalkTakeRoute(walk->SearchRoute);
        handler->RestoreSearch(route, {walk->SearchStart_X, walk->SearchStart_Y, walk->SearchStart_Z}, startFloor,
                               {walk->SearchGoal_X, walk->SearchGoal_Y, walk->SearchGoal_Z}, goalFloor);
        // The route is only lent to RestoreSearch, which must not keep the pointer.
        XalFree(route);
    }
}
