/*
 * Turns the world's live units into records and records back into live units, for saved games, map
 * folders and a host's game state. On the way out, Prepare throws away the old records and takes a
 * snapshot, which SaveObjects then writes by group, or which SnapshotMapObjects cuts down and
 * orders for a joiner. On the way in, LoadObjects, RestoreAll and RestoreGameStateRecords end in
 * RestoreList, whose steps must keep their order: build, reorder, link, then put the tasks back.
 * The two sides meet in the record field of a unit, which tells the snapshot what is recorded
 * already and must be emptied before the records are freed. Saver and loader are single objects
 * held by UnitsContext.
 */
#include "units/records/SaveKardun.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "app/tasks/TaskPlacement.h"
#include "units/UnitsContext.h"
#include "units/decors/Vignette.h"
#include "units/records/MapRecords.h"
#include "units/records/MapRecords_Orders.h"
#include "units/records/MapRecords_Combat.h"
#include "units/records/MapRecords_Movement.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TSaveKardun)
XAL_IMPLEMENT_CLASS(TSaveKardun_Kardun)
XAL_IMPLEMENT_CLASS(TLoadObjets3D)

namespace {
// Answers a copy of the world's list, so that callers may kill or create units as they walk it.
// Dying units are in it, and a unit made after the call is not: callers test the first and call
// again for the second.
std::vector<TunitBalise*> RecordsLiveUnits() {
    std::vector<TunitBalise*> units;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext())
        units.push_back(static_cast<TunitBalise*>(n->GetData()));
    return units;
}

// Works on its own copy of the text: "maps/decors/" comes out as "maps\decors", and a path of
// slashes alone comes out empty. With no slash left at the end, callers can add "\\" themselves
// without doubling it.
std::string RecordsFolderPath(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The saver

void TSaveKardun::ReleaseResources() {
    XalFreeAndNil(FSnapshot);
    TSuperXalObject::ReleaseResources();
}

void TSaveKardun::Prepare() {
    // Must come before the snapshot: SnapshotUnits passes over any unit that still has a record,
    // so units recorded by an earlier call would be missing from the new list.
    TNWSaveKardunObject::KillAll();
    // Makes FSnapshot anew, so whatever is to be added to the list has to be added after this
    // call.
    SnapshotUnits();
    // A saved game keeps where the spreading layers stand (a map's own objects do not).
    if (IsSaving()) FSnapshot->Add(TNWSaveKardunTaskLayers::MakeForLiveLayers());
}

void TSaveKardun::SnapshotUnits() {
    XalFreeAndNil(FSnapshot);
    FSnapshot = XalNew<TNewList>();
    for (TunitBalise* u : RecordsLiveUnits()) {
        // The field is read at each turn of the loop, not beforehand, because MakeRecord on an
        // earlier unit may have given this one its record meanwhile.
        if (u->IsDying() || u->GetSaveRecordField()) continue;
        auto* type = dynamic_cast<TTypeWarrior*>(u->GetUnitType());
        // Nil in two cases, a unit whose type is no TTypeWarrior and a type whose saver lacks the
        // interface; both go on to the combat records.
        auto* saver = type ? dynamic_cast<IIUBSauvegardor*>(type->UBSauvegardor) : nullptr;
        if (!saver) {
            // What the fight has under way (a shot in flight) has no type, but a record.
            if (TSaveKardunObject* r = MakeCombatRecord(u)) {
                u->SetSaveRecordField(r);
                FSnapshot->Add(r);
            }
            continue;
        }
        // A marker's record may have made its members' already: they are listed once.
        if (TSaveKardunObject* r = saver->MakeRecord(u)) {
            u->SetSaveRecordField(r);
            FSnapshot->Add(r);
        }
    }
    // What names other units by their records (a carrier's passengers) is stored once every
    // unit has one, those made on the way (a floor's carrier) included.
    int32_t place = 0;
    // The list is read a second time to take in units that appeared during the first walk. Places
    // count records only: of three units whose second is dying, the others get 0 and 1.
    // PutUnitsInSavedOrder sorts by these numbers at load.
    for (TunitBalise* u : RecordsLiveUnits()) {
        TSaveKardunObject* r = u->IsDying() ? nullptr : u->GetSaveRecordField();
        if (!r) continue;
        if (auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r)) ub->UnitListOrder = place++;
        if (!r->IsAfterStore()) r->AfterStore();
    }
}

namespace {
// The sender's snapshot and the joiner's rebuilding share this test, so both ends agree on which
// records travel.
bool IsMapObjectRecord(const TSuperXalObject* o) {
    return dynamic_cast<const TNWSaveKardunDecors*>(o) || dynamic_cast<const TNWSaveKardunVignette*>(o);
}

// Keeps the items of `list` that `keep` accepts.
template <class F> void KeepItems(TNewList* list, F keep) {
    if (!list) return;
    // Goes from the end, since Delete shifts the items behind it: with three items, deleting item
    // 1 moves item 2 into its place, and item 2 has been tested by then.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (!keep(static_cast<TSuperXalObject*>(list->GetItem(i)))) list->Delete(i);
}

std::string UnitIdText(const TUnitID* id) {
    return id ? std::to_string(id->PlayerID) + ":" + std::to_string(id->UnitIndex) : std::string("none");
}
}  // namespace

std::vector<TSuperXalObject*> TSaveKardun::SnapshotMapObjects() {
    // The records answered stay the namespace's, so the pointers hold only until the next Prepare
    // or LoadObjects clears it. Several are changed below, which makes this snapshot unfit for a
    // full save.
    Prepare();
    std::vector<TNWSaveKardunUnitBalise*> records;
    std::unordered_set<const TSuperXalObject*> listed;
    for (TunitBalise* u : RecordsLiveUnits()) {
        if (u->IsDying() || u->IsXalDead()) continue;
        auto* r = dynamic_cast<TNWSaveKardunUnitBalise*>(u->GetSaveRecordField());
        // The set keeps a record from being listed twice, and serves below to tell which
        // references can be followed.
        if (r && IsMapObjectRecord(r) && listed.insert(r).second) records.push_back(r);
    }
    // This snapshot is the game state's own: what the joiner could not resolve goes.
    auto inList = [&listed](const TSuperXalObject* o) { return o && listed.count(o) != 0; };
    for (TNWSaveKardunUnitBalise* r : records) {
        // Pointer and name go together, so that the record does not go on naming a carrier the
        // list lacks.
        if (r->PorteurPlancher && !inList(r->PorteurPlancher)) {
            r->PorteurPlancher = nullptr;
            r->NomPlancher.clear();
        }
        if (r->Camp && !r->Camp->IsInQDLDatabase()) r->Camp = nullptr;
        if (auto* m = dynamic_cast<TNWSaveKardunVignette*>(r)) {
            KeepItems(m->List, inList);
            if (m->RealObjectList) m->RealObjectList->Clear();
        }
    }
    // Members first (the reader finds a list's items among the records already read); a member
    // reached again while its own members are placed (a cycle) leaves that list.
    std::vector<TSuperXalObject*> ordered;
    // `entered` holds the records begun, `placed` those finished. Say A lists B and B lists A:
    // placing A starts B, B finds A entered but not placed and drops it from its list, B is
    // placed, then A, which keeps B. The result is B, A.
    std::unordered_set<const TSuperXalObject*> placed, entered;
    std::function<void(TNWSaveKardunUnitBalise*)> place = [&](TNWSaveKardunUnitBalise* r) {
        if (placed.count(r) || !entered.insert(r).second) return;
        if (auto* m = dynamic_cast<TNWSaveKardunVignette*>(r)) {
            // Items can be cast straight to unit records because KeepItems has already left only
            // listed ones. A marker without a list has nothing to place first.
            for (int i = 0; m->List && i < m->List->GetCount(); ++i)
                place(static_cast<TNWSaveKardunUnitBalise*>(static_cast<TSuperXalObject*>(m->List->GetItem(i))));
            KeepItems(m->List, [&placed](const TSuperXalObject* o) { return placed.count(o) != 0; });
        }
        placed.insert(r);
        ordered.push_back(r);
    };
    for (TNWSaveKardunUnitBalise* r : records) place(r);
    return ordered;
}

std::vector<TSuperXalObject*> RestoreGameStateRecords(const std::vector<TSuperXalObject*>& records, bool isHost,
                                                      int64_t localPlayerID) {
    TUnitIdDatabase* ids = GetUnitIdDatabase();
    std::vector<TSuperXalObject*> toBuild;
    int already = 0;
    for (TSuperXalObject* o : records) {
        auto* r = dynamic_cast<TNWSaveKardunUnitBalise*>(o);
        if (!r || !IsMapObjectRecord(r)) continue;
        // The sender's flag says whose the object was there; here the identifier decides, and an
        // object without one is this machine's (a copy needs an identifier to be reached).
        r->IsMirror = r->UnitID && IsMirrorUnitID(r->UnitID, isHost, localPlayerID);
        TunitBalise* live = r->UnitID && ids ? ids->FindUnit(r->UnitID) : nullptr;
        if (live && !live->IsDying() && !live->IsXalDead()) {
            // The record takes the unit that is here and still joins the list to build, so that
            // other records can link to it and its own references are linked.
            r->TakeLiveUnit(live);
            ++already;
        }
        toBuild.push_back(r);
    }
    // Keeps the saver there is and makes one only where the program has none yet.
    CreateSaveKardun();
    GetSaveKardun()->RestoreList(toBuild);
    std::vector<TSuperXalObject*> built;
    for (TSuperXalObject* o : toBuild) {
        auto* r = static_cast<TSaveKardunObject*>(o);
        auto* unit = dynamic_cast<TunitBalise*>(r->GetLiveObject());
        if (!unit) continue;
        // The records are freed after this: no unit may keep pointing at one.
        if (unit->GetSaveRecordField() == r) unit->SetSaveRecordField(nullptr);
        if (auto* m = dynamic_cast<TVignette*>(unit)) m->SetHidden(true);
        built.push_back(unit);
    }
    // A copy taken over counts in both numbers once its record yields its unit: eight objects of
    // which three were here read as 8 and 3.
    SendDebugMessage("Map objects : " + std::to_string(built.size()) + " object(s) from the host's game state (" +
                     std::to_string(already) + " already here as copies)");
    for (TSuperXalObject* o : built) {
        auto* unit = static_cast<TunitBalise*>(o);
        auto* e = dynamic_cast<IIEditable*>(o);
        TD3DVector p{};
        unit->GetPosition(p);
        std::string type;
        if (e) e->GetEditTypeName(type);
        SendDebugMessage("Map object " + o->ClassName() + " [" + (e ? e->GetEditName() : std::string()) + "] type " +
                         type + " at " + VecToText(p) + " id " + UnitIdText(unit->GetUnitID()) +
                         (unit->GetIsReseau() ? " (copy)" : ""));
    }
    return built;
}

void TSaveKardun::SaveTo(const std::string& folder, TNewList* written) {
    // Tells Prepare to add the turn slots' loads. The flag is lowered on failure too; left up, it
    // would make a later SnapshotMapObjects add that record as well.
    SetSaving(true);
    try {
        SaveObjects(folder, written);
    } catch (...) {
        SetSaving(false);
        throw;
    }
    SetSaving(false);
}

std::string TSaveKardun_Kardun::GroupOf(TSuperXalObject* record) {
    auto* p = dynamic_cast<TNWSaveKardunPosition*>(record);
    if (p && p->TypeWarrior && !p->TypeWarrior->Categorie.empty()) return p->TypeWarrior->Categorie;
    return "Objets3D";
}

void TSaveKardun_Kardun::SaveObjects(const std::string& folder, TNewList* written) {
    Prepare();
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    if (!saver) saver = XalNew<TQDLDatabase_Save>();
    const std::string root = dm ? dm->GetRoot() : std::string();
    // The folder is taken from the data root: root "jeu\" and folder "saves/p1/" give
    // "jeu\saves\p1". Without a root it stays as given.
    std::string target = RecordsFolderPath(folder);
    if (!root.empty()) target = RecordsFolderPath(root) + "\\" + target;
    // Writes the whole namespace, not FSnapshot, so records that other records made on the way are
    // written too.
    saver->SaveNamespaceByFile(target, TNWSaveKardunObject::GetNameSpace(), written, "QDL",
                               [](TSuperXalObject* o, const std::string&) { return GroupOf(o); });
}

bool TSaveKardun_Kardun::LoadObjects(const std::string& mask, bool rebuild, std::vector<TSuperXalObject*>* objects) {
    // Clears first, so records of an earlier save or load do not mix with those read now. They are
    // gone even when there is no loader and the answer is false.
    TNWSaveKardunObject::ClearNameSpace();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) return false;
    std::vector<TSuperXalObject*> loaded;
    loader->LoadFilesCollect(mask, true, &loaded);
    // Without `rebuild` the records just stay in the namespace, where RestoreAll can build from
    // them later, and `objects` is left alone.
    if (!rebuild) return true;
    // The records, taken before the rebuilding: what they held only to be read (an order's saved
    // references) goes while they link.
    std::vector<TSaveKardunObject*> records;
    for (TSuperXalObject* o : loaded)
        if (auto* r = dynamic_cast<TSaveKardunObject*>(o)) records.push_back(r);
    RestoreList(loaded);
    if (objects)
        for (TSaveKardunObject* r : records)
            if (r->GetLiveObject()) objects->push_back(r->GetLiveObject());
    return true;
}

void TSaveKardun_Kardun::RestoreAll() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    TNewList* list = db->ListNamespace(TNWSaveKardunObject::GetNameSpace(), true);
    std::vector<TSuperXalObject*> records;
    for (int i = 0; i < list->GetCount(); ++i) records.push_back(static_cast<TSuperXalObject*>(list->GetItem(i)));
    // The list is freed here, once its items are copied; the records themselves are still needed.
    XalFree(list);
    RestoreList(records);
}

void TSaveKardun_Kardun::RestoreList(const std::vector<TSuperXalObject*>& list) {
    std::vector<TSaveKardunObject*> records;
    for (TSuperXalObject* o : list)
        if (auto* r = dynamic_cast<TSaveKardunObject*>(o)) records.push_back(r);
    // A save that says where each decider's decision waits puts them back itself: the units
    // it builds and the orders it gives back wake none (each wake would decide once more, draw
    // from the generator and time the next decision afresh).
    bool& hold = UnitsContext().HoldDeciderWakes;
    // Kept to be put back on both ways out, so a hold that a caller had set survives this call.
    // One record that says its task places is enough to hold the wakes for the whole list.
    const bool held = hold;
    for (TSaveKardunObject* r : records)
        if (auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r); ub && ub->SaysTaskPlaces()) hold = true;
    try {
        // Every live object must exist before the next two steps: the ordering moves units, and
        // linking may reach a record further on in the list. A record linked meanwhile by another
        // is not linked again.
        for (TSaveKardunObject* r : records) r->Resolve();
        PutUnitsInSavedOrder(records);
        for (TSaveKardunObject* r : records)
            if (!r->IsLinked()) r->LinkReferences();
    } catch (...) {
        hold = held;
        throw;
    }
    hold = held;
    TTaskPlacer placer;
    // Places are gathered from all records before any task is placed, so the placer settles them
    // together instead of record by record.
    for (TSaveKardunObject* r : records)
        if (auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r)) ub->GatherTaskPlaces(placer);
    placer.PlaceAll();
    // Comes after PlaceAll because the loads are counts over slots whose tasks must be back
    // already.
    for (TSaveKardunObject* r : records)
        if (auto* layers = dynamic_cast<TNWSaveKardunTaskLayers*>(r)) layers->PutLoadsBack();
    RestoreWalkSearches(records);
}

void PutUnitsInSavedOrder(const std::vector<TSaveKardunObject*>& records) {
    std::vector<std::pair<int32_t, TunitBalise*>> placed;
    for (TSaveKardunObject* r : records) {
        auto* ub = dynamic_cast<TNWSaveKardunUnitBalise*>(r);
        // A negative order marks a record that did not say its place; its unit is left out of the
        // sort.
        auto* unit = ub && ub->UnitListOrder >= 0 ? dynamic_cast<TunitBalise*>(ub->GetLiveObject()) : nullptr;
        if (unit && unit->GetUnitListNode()) placed.emplace_back(ub->UnitListOrder, unit);
    }
    if (placed.empty()) return;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // At the list's head, in their saved order: those the save does not hold come after them.
    TXalList* list = GetUnitXalList();
    // Say the list is X, B, A with A saved at 0 and B at 1, X unknown to the save. A goes to the
    // head (A, X, B), B goes after A (A, B, X), and X ends behind them.
    TXalListNode* previous = nullptr;
    for (const auto& [order, unit] : placed) {
        TXalListNode* node = unit->GetUnitListNode();
        if (previous) list->MoveAfter(node, previous);
        else list->AddFirst(node);
        previous = node;
    }
}

TSaveKardun* GetSaveKardun() { return static_cast<TSaveKardun*>(UnitsContext().SaveKardun); }
void CreateSaveKardun() {
    if (!UnitsContext().SaveKardun) UnitsContext().SaveKardun = XalNew<TSaveKardun_Kardun>();
}
void FreeSaveKardun() { XalFreeAndNil(UnitsContext().SaveKardun); }

// ---------------------------------------------------------------------------------------------
// The loader

void TLoadObjets3D::LoadDirectory(const std::string& folder, std::vector<TSuperXalObject*>* objects) {
    // Says that a load was asked for: it is raised before the folder is looked for, so a missing
    // folder sets it too.
    FLoaded = true;
    const std::string dir = RecordsFolderPath(folder);
    TDirectoryManager* dm = DirectoryManager();
    if (!dm || !dm->DirectoryExists(dir)) {
        platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "",
                             "Le répertoire : " + dir + " n'existe pas");
        return;
    }
    CreateSaveKardun();
    GetSaveKardun()->LoadObjects(dir + "\\*.qdl", true, objects);
}

// Reads the records alone, so no object has to be built. Records that are not decors are passed
// over; the list may be empty but is never nil, and it holds newly made objects.
TNewList* TLoadObjets3D::CollectObjet3DInfos(const std::vector<TSuperXalObject*>& records) {
    auto* infos = XalNew<TNewList>();
    for (TSuperXalObject* o : records) {
        auto* d = dynamic_cast<TNWSaveKardunDecors*>(o);
        if (!d) continue;
        auto* info = XalNew<TQDLObjet3DInfo>();
        info->ModelASE = d->GetModelName();
        info->Scale_X = d->Scale_X, info->Scale_Y = d->Scale_Y, info->Scale_Z = d->Scale_Z;
        infos->Add(info);
    }
    return infos;
}

void TLoadObjets3D::KillAllUnits() {
    // Death is tested at each turn, so a unit that went down with an earlier one is not killed a
    // second time.
    for (TunitBalise* u : RecordsLiveUnits())
        if (!u->IsDying() && !u->IsXalDead()) u->Kill();
}

void TLoadObjets3D::DisappearAll() {
    for (TunitBalise* u : RecordsLiveUnits()) {
        auto* m = dynamic_cast<TVignette*>(u);
        if (!m || m->IsDying()) continue;
        // The real objects are copied out before the first Kill, as a death may change the
        // marker's own list during the walk. Empty places are passed over.
        std::vector<TunitBalise*> reals;
        if (TFormationList* l = m->GetRealObjects())
            for (int i = 0; i < l->Count(); ++i)
                if (TunitBalise* r = l->GetUnitAt(i)) reals.push_back(r);
        for (TunitBalise* r : reals)
            if (!r->IsDying() && !r->IsXalDead()) r->Kill();
        // Undoes the hiding that RestoreGameStateRecords does.
        m->SetHidden(false);
    }
}

TLoadObjets3D* GetLoadObjets3D() {
    // A reference to the context's own slot, so the assignment below stores the loader there.
    // After FreeLoadObjets3D the slot is nil and the next call makes a fresh loader, with IsLoaded
    // false again.
    TSuperXalObject*& l = UnitsContext().LoadObjets3D;
    if (!l) l = XalNew<TLoadObjets3D>();
    return static_cast<TLoadObjets3D*>(l);
}
void FreeLoadObjets3D() { XalFreeAndNil(UnitsContext().LoadObjets3D); }

void LoadMapObjectsFolder(const std::string& folder, std::vector<TSuperXalObject*>& objects) {
    GetLoadObjets3D()->LoadDirectory(folder, &objects);
}
