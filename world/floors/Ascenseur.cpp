/*
 * Runs a lift or ladder between two floors: its connectors, its users and its teardown. A
 * connector owns a path cell of its own and links it with one ordinary cell on each floor, so that
 * paths can pass between them; when a floor cell is removed, the reference that held it asks the
 * connector to link again. Creation only sets the floors; the caller then runs BuildConnecteurs,
 * which needs both of them, and AttachToPlanchers. OnKill and ReleaseResources share teardown
 * steps, each written so that a second run finds nothing left to do.
 */
#include "world/floors/Ascenseur.h"

#include "foundation/containers/NewList.h"
#include "world/WorldContext.h"
#include "world/WorldImports.h"
#include "world/floors/AscenseurDevView.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUnitIDWithSubUnit)
void TUnitIDWithSubUnit::BindProperties(TPropertyBinder<TUnitIDWithSubUnit>& b) {
    b.prop("SubUnitIndex", &TUnitIDWithSubUnit::SubUnitIndex);
}
XAL_IMPLEMENT_CLASS(TKillableListForAscenseurConnecteur)
XAL_IMPLEMENT_CLASS(TAscenseurConnecteur)
XAL_IMPLEMENT_CLASS(TAscenseur)
XAL_MARK_INTERNAL(TKillableListForAscenseurConnecteur)
XAL_MARK_INTERNAL(TAscenseurConnecteur)

// ---- TUnitIDWithSubUnit ----
bool TUnitIDWithSubUnit::IsSameID(const TUnitID* other) const {
    // The sub-unit index counts only once the base ids match; an id of the plain kind is never the
    // same as this one.
    if (!TUnitID::IsSameID(other)) return false;
    auto* o = dynamic_cast<const TUnitIDWithSubUnit*>(other);
    return o && o->SubUnitIndex == SubUnitIndex;
}

// The suffix keeps the key apart from the builder's own: index 2 under a base key K gives K.2.
std::string TUnitIDWithSubUnit::GetKeyText() const { return TUnitID::GetKeyText() + "." + std::to_string(SubUnitIndex); }

// ---- TKillableListForAscenseurConnecteur ----
void TKillableListForAscenseurConnecteur::OnRemove(TKillableXalObject* member) {
    // The base class must deal with the removal first, because ConnectEnd skips a reference that
    // still holds a cell.
    inherited::OnRemove(member);
    if (Connecteur) Connecteur->Connect();
}

// ---- TAscenseurConnecteur ----
TAscenseurConnecteur* TAscenseurConnecteur::CreateConnecteur(TAscenseur* lift, TPlancher* bottom,
                                                             const TD3DVector& bottomPoint, TPlancher* top,
                                                             const TD3DVector& topPoint, bool ladder) {
    // The topologies must be registered before the lookup by name below.
    EnsurePathCaseTypes();
    auto* c = XalNew<TAscenseurConnecteur>();
    c->FBottom = bottom;
    c->FBottomPoint = bottomPoint;
    c->FTop = top;
    c->FTopPoint = topPoint;
    c->FCase = TPathControlerCaseAscenseur::CreateForAscenseur(
        FindPathCaseTopology(ladder ? "AscenseurEchelle" : "AscenseurDirect"), bottomPoint, topPoint, lift);
    c->FCase->SetEndFloors(bottom, top);
    c->FBottomRef = XalNew<TKillableListForAscenseurConnecteur>();
    c->FTopRef = XalNew<TKillableListForAscenseurConnecteur>();
    // The back pointers are set before Connect, so a cell lost at any time after linking already
    // triggers a new link.
    c->FBottomRef->Connecteur = c;
    c->FTopRef->Connecteur = c;
    c->Connect();
    return c;
}

void TAscenseurConnecteur::ConnectEnd(TKillableListForAscenseurConnecteur* ref, TPlancher* floor,
                                      const TD3DVector& point) {
    // Makes Connect repeatable: an end that is already linked is left alone, and one whose floor
    // is gone or dying stays open.
    if (!ref || ref->GetObject() || !floor || !FCase || floor->IsXalDead() || floor->IsBeingKilled()) return;
    TPathControlerCase* cell = floor->GetCaseAt(point);
    // After a removal the floor may still answer a dying cell here; the end then stays open until
    // a later Connect.
    if (!cell || cell->IsXalDead() || cell->IsBeingKilled()) return;
    // Linked from both sides, so that a path can enter the lift's cell from the floor and leave it
    // again.
    cell->AddVoisin(FCase);
    FCase->AddVoisin(cell);
    ref->SetObject(cell);
}

void TAscenseurConnecteur::Connect() {
    // Keeps a removal during release from linking the connector's cell back into a floor.
    if (FReleasing) return;
    ConnectEnd(FBottomRef, FBottom, FBottomPoint);
    ConnectEnd(FTopRef, FTop, FTopPoint);
}

TPathControlerCase* TAscenseurConnecteur::GetBottomCase() const {
    return FBottomRef ? static_cast<TPathControlerCase*>(FBottomRef->GetObject()) : nullptr;
}

TPathControlerCase* TAscenseurConnecteur::GetTopCase() const {
    return FTopRef ? static_cast<TPathControlerCase*>(FTopRef->GetObject()) : nullptr;
}

TPathControlerCase* TAscenseurConnecteur::GetOtherEnd(TPlancher* floor) const {
    // The caller must pass one of the two ends: an unrelated floor is treated like the bottom and
    // gets the top cell.
    return floor == FTop ? GetBottomCase() : GetTopCase();
}

void TAscenseurConnecteur::DetachPlancher(TPlancher* floor) {
    if (floor == FBottom) {
        // The floor is cleared before its reference, because emptying the reference can call
        // Connect through OnRemove, and that would link this end again.
        FBottom = nullptr;
        FBottomRef->SetObject(nullptr);
    }
    if (floor == FTop) {
        FTop = nullptr;
        FTopRef->SetObject(nullptr);
    }
    // The path cell has to forget the floor as well, or it would keep naming one that is going
    // away.
    if (FCase) FCase->SetEndFloors(FBottom, FTop);
}

void TAscenseurConnecteur::ReleaseResources() {
    FReleasing = true;
    for (TKillableListForAscenseurConnecteur* ref : {FBottomRef, FTopRef})
        if (ref) {
            // Cut before Kill, so that the dying reference cannot call back into this connector.
            ref->Connecteur = nullptr;
            ref->Kill();
        }
    FBottomRef = FTopRef = nullptr;
    // The cell may already be on its way out by another route, so it is killed only if still
    // alive.
    if (FCase && !FCase->IsXalDead() && !FCase->IsBeingKilled()) FCase->Kill();
    FCase = nullptr;
    inherited::ReleaseResources();
}

// ---- TAscenseur ----
TFormationList* GetAscenseurList() {
    TWorldContext& w = WorldContext();
    // Made on first use, normally by the first lift's AfterConstruction.
    if (!w.AscenseurList) w.AscenseurList = XalNew<TFormationList>();
    return w.AscenseurList;
}

TAscenseur* TAscenseur::CreateAscenseur(const TD3DVector& point, TCamp* camp, const TD3DVector& orientation,
                                        TPlancher* bottom, TPlancher* top) {
    auto* lift = TUnitBaliseMinimal3D::CreateOriented<TAscenseur>(point, camp, orientation);
    // The floors are set only here, so code that runs during creation must accept a lift with nil
    // floors.
    lift->FBas = bottom;
    lift->FHaut = top;
    if (TMobilePosition* p = lift->GetMobilePosition()) p->SetPlancher(bottom);
    return lift;
}

TAscenseur* TAscenseur::CreateForBuilder(TunitBalise* builder, const TD3DVector& place, TPlancher* bottom,
                                         TPlancher* top, int32_t subUnitIndex) {
    // Only the bottom is required. With a nil top the lift is still made, but BuildConnecteurs
    // then adds no connector.
    if (!builder || !bottom || !bottom->IsPointInside(place)) return nullptr;
    TUnitIDWithSubUnit* id = nullptr;
    // The lift takes the builder's player and unit numbers, and the sub-unit index tells its lifts
    // apart. A builder without an id gives a lift that is not registered.
    if (TUnitID* own = builder->GetUnitID()) {
        id = XalNew<TUnitIDWithSubUnit>();
        id->PlayerID = own->PlayerID;
        id->UnitIndex = own->UnitIndex;
        id->SubUnitIndex = subUnitIndex;
        // The same builder and index always give an equal id, so an earlier registration is
        // cleared before the new lift takes its place.
        if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->UnregisterAndFreeID(id);
    }
    TD3DVector p = place, heading;
    p.z = bottom->GetAltitude(place);
    builder->GetOrientation(heading);
    TAscenseur* lift = CreateAscenseur(p, builder->GetCamp(), heading, bottom, top);
    lift->SetIsReseau(builder->GetIsReseau());
    if (id) {
        lift->SetUnitID(id);
        if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->Register(id, lift);
    }
    if (auto factory = WorldImports().AscenseurMachineFactory) lift->SetAnimStateMachine(factory(lift));
    return lift;
}

void TAscenseur::AfterConstruction() {
    // Both lists must exist before the lift shows up in the global list, since methods such as
    // AddUser and GetUsersLoad use FUsers unchecked.
    FConnecteurs = XalNew<TNewList>();
    FUsers = XalNew<TFormationList>();
    inherited::AfterConstruction();
    GetAscenseurList()->Add(this);
}

void TAscenseur::BuildConnecteurs(const std::vector<TD3DVector>& entries, const std::vector<TD3DVector>& exits) {
    if (!FBas || !FHaut) return;
    // Entries and exits pair up by index and the surplus is ignored: 3 entries with 2 exits give
    // at most 2 connectors. A pair with a point outside its floor is skipped, so connector numbers
    // can differ from entry numbers.
    for (size_t i = 0; i < entries.size() && i < exits.size(); ++i) {
        if (!FBas->IsPointInside(entries[i]) || !FHaut->IsPointInside(exits[i])) continue;
        TD3DVector a = entries[i], b = exits[i];
        // The heights given by the caller are replaced by those of the floors.
        a.z = FBas->GetAltitude(a);
        b.z = FHaut->GetAltitude(b);
        FConnecteurs->Add(TAscenseurConnecteur::CreateConnecteur(this, FBas, a, FHaut, b, IsEchelleForPathControler));
    }
}

void TAscenseur::AttachToPlanchers() {
    if (FBas) FBas->AddPassage(this);
    // A lift with the same floor at both ends is added once, matching the single removal in
    // LeavePlanchers.
    if (FHaut && FHaut != FBas) FHaut->AddPassage(this);
}

int TAscenseur::GetNbConnecteurs() const { return FConnecteurs ? FConnecteurs->GetCount() : 0; }

TAscenseurConnecteur* TAscenseur::GetConnecteur(int i) const {
    // The index is not checked; callers stay below GetNbConnecteurs.
    return static_cast<TAscenseurConnecteur*>(FConnecteurs->GetItem(i));
}

void TAscenseur::SetPassage(TSuperXalObject* passage) {
    // The lift owns the passage object, so setting the same one again must not free it. Passage is
    // only a view of that object, nil when it lacks the interface, and StartPassage then moves the
    // unit directly.
    if (passage == FPassageObject) return;
    XalFree(FPassageObject);
    FPassageObject = passage;
    Passage = dynamic_cast<IIAscenseurPassage*>(passage);
}

TAscenseur_GraphicAspect* TAscenseur::GetGraphicAspect() {
    if (!FAspect) FAspect = XalNew<TAscenseur_GraphicAspect>(this);
    return FAspect;
}

void TAscenseur::AddUser(TunitBalise* unit) {
    if (!unit) return;
    // A network unit is listed once however often its passage starts, so it weighs once in
    // GetUsersLoad.
    if (unit->GetIsReseau()) FUsers->AddUnique(unit);
    else FUsers->Add(unit);
}

void TAscenseur::ReleaseUser(TunitBalise* unit) {
    if (unit && (!unit->GetIsReseau() || FUsers->Contains(unit))) FUsers->Remove(unit);
    // The machine hears of the release even when the unit was not in the list.
    if (auto* machine = dynamic_cast<IIAscenseurMachine*>(FMachine); machine && unit) machine->OnUserReleased(unit);
}

void TAscenseur::SetAnimStateMachine(TSuperXalObject* machine) {
    // The lift owns its machine; without this test, setting the same one again would free it and
    // keep a dead pointer.
    if (machine == FMachine) return;
    XalFree(FMachine);
    FMachine = machine;
}

bool TAscenseur::CanUtilise(TunitBalise* unit) const {
    if (!unit || !unit->GetMobilePosition()) return false;
    TPlancher* on = unit->GetMobilePosition()->GetPlancher();
    return on && (on == FBas || on == FHaut);
}

TD3DVector TAscenseur::GetUnitPosition(TunitBalise* unit) const {
    TD3DVector p{};
    if (GetNbConnecteurs() == 0) {
        GetPosition(p);
        return p;
    }
    TPlancher* on = unit && unit->GetMobilePosition() ? unit->GetMobilePosition()->GetPlancher() : nullptr;
    TAscenseurConnecteur* c = GetConnecteur(0);
    // The first connector stands for the whole lift. A unit on some other floor gets the top
    // point.
    return on == FBas ? c->GetBottomPoint() : c->GetTopPoint();
}

void TAscenseur::StartPassage(TunitBalise* unit, bool up) {
    if (!unit) return;
    AddUser(unit);
    // On this branch the unit is still a user when the call returns, so GetUsersLoad counts it and
    // OnKill can set it down if the lift goes first.
    if (Passage) {
        if (up) Passage->LaunchMontee(this, unit);
        else Passage->LaunchDescente(this, unit);
        return;
    }
    // Without passage effects: straight to the far end of the first connector.
    TPlancher* to = up ? FHaut : FBas;
    if (!to || GetNbConnecteurs() == 0 || !unit->GetMobilePosition()) return;
    TAscenseurConnecteur* c = GetConnecteur(0);
    unit->GetMobilePosition()->SetPlancher(to);
    unit->SetAltitude(0);
    unit->SetPosition(up ? c->GetTopPoint() : c->GetBottomPoint());
    ReleaseUser(unit);
}

int32_t TAscenseur::GetUsersLoad() {
    int32_t load = 0;
    // The walk uses the list's own cursor, so nothing called inside it may walk FUsers too.
    for (FUsers->First(); !FUsers->IsDone(); FUsers->Next())
        load += PlancherLoadOfEncombrement(PlancherOccupantEncombrement(FUsers->GetCurrent()));
    return load;
}

void TAscenseur::DetachPlancher(TPlancher* floor) {
    if (!floor) return;
    // The connectors lose this end but stay in the list, so their count and numbers hold.
    for (int i = 0; i < GetNbConnecteurs(); ++i) GetConnecteur(i)->DetachPlancher(floor);
    if (floor == FBas) FBas = nullptr;
    if (floor == FHaut) FHaut = nullptr;
}

void TAscenseur::CollectOtherEndMacros(TPlancher* floor, std::vector<TPathControlerCaseMacro*>& out) {
    // Connectors that end in the same macro block add it once each, so the caller may receive
    // duplicates.
    for (int i = 0; i < GetNbConnecteurs(); ++i)
        if (TPathControlerCase* c = GetConnecteur(i)->GetOtherEnd(floor))
            if (c->GetMacro()) out.push_back(c->GetMacro());
}

void TAscenseur::LeavePlanchers() {
    TPlancher* bas = FBas;
    TPlancher* haut = FHaut;
    // The fields are cleared before the floors are told, so a call back into the lift, or a second
    // teardown, finds no floor to leave.
    FBas = FHaut = nullptr;
    if (bas) bas->RemovePassage(this);
    if (haut && haut != bas) haut->RemovePassage(this);
}

void TAscenseur::FreeConnecteurs() {
    if (!FConnecteurs) return;
    for (int i = 0; i < FConnecteurs->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(FConnecteurs->GetItem(i)));
    FConnecteurs->Clear();
}

void TAscenseur::OnKill() {
    // The users mid-passage land on the world floor where they stand.
    std::vector<TunitBalise*> users;
    // Copied and emptied first, so the floor changes below cannot disturb the walk or meet a stale
    // user.
    for (FUsers->First(); !FUsers->IsDone(); FUsers->Next()) users.push_back(static_cast<TunitBalise*>(FUsers->GetCurrent()));
    FUsers->Clear();
    if (TPlancherGameWorld* world = WorldContext().WorldFloor)
        for (TunitBalise* u : users)
            if (!u->IsXalDead() && !u->IsBeingKilled() && u->GetMobilePosition()) {
                TD3DVector p;
                // Read before the floor changes, then set again afterwards, so the unit keeps its
                // place.
                u->GetPosition(p);
                u->GetMobilePosition()->SetPlancher(world);
                u->SetAltitude(0);
                u->SetPosition(p);
            }
    inherited::OnKill();
    XalFreeAndNil(FAspect);
    // The connectors are still there while the floors drop the passage, and are freed only
    // afterwards.
    LeavePlanchers();
    FreeConnecteurs();
    SetPassage(nullptr);
}

void TAscenseur::ReleaseResources() {
    // The machine first: its orders and requests name the lift.
    XalFreeAndNil(FMachine);
    // Covers a lift released without OnKill having run; otherwise these steps find nothing left.
    LeavePlanchers();
    FreeConnecteurs();
    XalFreeAndNil(FAspect);
    SetPassage(nullptr);
    // Freed only now, because FreeConnecteurs reads this list to free the connectors in it.
    XalFreeAndNil(FConnecteurs);
    XalFreeAndNil(FUsers);
    inherited::ReleaseResources();
}
