/*
 * Turns live map objects (units, markers and decors) into save records and rebuilds them from
 * those records. Storing runs in two steps: StoreFrom copies an object's own values, then
 * AfterStore adds the requests, spells, movement and machine context read from the live object.
 * Loading mirrors it: CreateObject builds the object through BuildUnit, and LinkReferences then
 * joins records to one another, which needs the other units to be built already. Records own
 * clones of what they keep, live objects get clones back, and links between objects are held as
 * references to other records. The savers at the end are registered by class name in the database.
 */
#include "units/records/MapRecords.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/MicroTimer.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/binary/DevNameManager.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "units/ai/Decideur.h"
#include "units/anim/AnimStateMachine.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords_Combat.h"
#include "units/records/MapRecords_Orders.h"
#include "units/records/MapRecords_Movement.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/WorldContext.h"
#include "qdl/model/XALBObjects.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TNWSaveKardunObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunPosition)
void TNWSaveKardunPosition::BindProperties(TPropertyBinder<TNWSaveKardunPosition>& b) {
    b.prop("TypeWarrior", &TNWSaveKardunPosition::TypeWarrior);
    b.prop("X", &TNWSaveKardunPosition::X);
    b.prop("Y", &TNWSaveKardunPosition::Y);
    b.prop("Z", &TNWSaveKardunPosition::Z);
    b.prop("AltitudeSurPlancher", &TNWSaveKardunPosition::AltitudeSurPlancher);
    // The carrier is held as a record, not as a unit, so that it can be followed again after
    // loading. NomPlancher then picks the floor among those of that carrier.
    b.prop("PorteurPlancher", &TNWSaveKardunPosition::PorteurPlancher);
    b.prop("NomPlancher", &TNWSaveKardunPosition::NomPlancher);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunUnitBalise)
void TNWSaveKardunUnitBalise::BindProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("Orientation_X", &TNWSaveKardunUnitBalise::Orientation_X);
    b.prop("Orientation_Y", &TNWSaveKardunUnitBalise::Orientation_Y);
    b.prop("Orientation_Z", &TNWSaveKardunUnitBalise::Orientation_Z);
    b.prop("Camp", &TNWSaveKardunUnitBalise::Camp);
    // The list and its items both belong to the record: StoreFrom fills it with clones, which
    // nobody else frees.
    b.prop("AdditionalPropertyList", &TNWSaveKardunUnitBalise::AdditionalPropertyList)
        .owned()
        .items(TXalItemOwnership::Owns);
    b.prop("UnitID", &TNWSaveKardunUnitBalise::UnitID).owned();
    b.prop("IsMirror", &TNWSaveKardunUnitBalise::IsMirror);
    b.prop("ModeReactivite", &TNWSaveKardunUnitBalise::ModeReactivite).enums(XalEnumInfo<TModeReactivite>());
    b.prop("AnimStateMachineContext", &TNWSaveKardunUnitBalise::AnimStateMachineContext).owned();
    b.prop("OrderInterfaceParam", &TNWSaveKardunUnitBalise::OrderInterfaceParam).owned();
    // Here -1 stands for no value, because 0 is a usable number. OrderTurn, DeciderWaitTurn and
    // DeciderLast follow the same convention.
    b.prop("UnitListOrder", &TNWSaveKardunUnitBalise::UnitListOrder).def(-1);
    b.prop("FightTimes", &TNWSaveKardunUnitBalise::FightTimes);
    b.prop("LastDamageTime", &TNWSaveKardunUnitBalise::LastDamageTime);
    b.prop("LastRecoveryTime", &TNWSaveKardunUnitBalise::LastRecoveryTime);
    b.prop("RecoveryDueTime", &TNWSaveKardunUnitBalise::RecoveryDueTime);
    b.prop("PathSpeedFactor", &TNWSaveKardunUnitBalise::PathSpeedFactor).def(1.0);
    b.prop("ScannerTimes", &TNWSaveKardunUnitBalise::ScannerTimes);
    b.prop("LastScanTime", &TNWSaveKardunUnitBalise::LastScanTime);
    b.prop("LastVisionTime", &TNWSaveKardunUnitBalise::LastVisionTime);
    b.prop("ScanPosition_X", &TNWSaveKardunUnitBalise::ScanPosition_X);
    b.prop("ScanPosition_Y", &TNWSaveKardunUnitBalise::ScanPosition_Y);
    b.prop("ScanPosition_Z", &TNWSaveKardunUnitBalise::ScanPosition_Z);
    b.prop("DeciderTimes", &TNWSaveKardunUnitBalise::DeciderTimes);
    b.prop("DeciderDueTime", &TNWSaveKardunUnitBalise::DeciderDueTime);
    b.prop("DeciderWait", &TNWSaveKardunUnitBalise::DeciderWait).def(1.0);
    b.prop("DeciderWaitTurn", &TNWSaveKardunUnitBalise::DeciderWaitTurn).def(-1);
    b.prop("OrderTurn", &TNWSaveKardunUnitBalise::OrderTurn).def(-1);
    b.prop("OrderTime", &TNWSaveKardunUnitBalise::OrderTime);
    // Together with the zero defaults of Y and Z this makes (1, 0, 0), a direction of length 1 and
    // not a null vector.
    b.prop("OrderDirection_X", &TNWSaveKardunUnitBalise::OrderDirection_X).def(1.0);
    b.prop("OrderDirection_Y", &TNWSaveKardunUnitBalise::OrderDirection_Y);
    b.prop("OrderDirection_Z", &TNWSaveKardunUnitBalise::OrderDirection_Z);
    b.prop("DeciderLast", &TNWSaveKardunUnitBalise::DeciderLast).def(-1);
    BindMovementProperties(b);
    BindOrderProperties(b);
    b.prop("Requests", &TNWSaveKardunUnitBalise::Requests).owned().items(TXalItemOwnership::Owns);
    b.prop("Spells", &TNWSaveKardunUnitBalise::Spells).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunVignette)
void TNWSaveKardunVignette::BindProperties(TPropertyBinder<TNWSaveKardunVignette>& b) {
    // The record owns the list but not what is in it: the items are other records, which KillAll
    // frees through the database. Owned here as well, they would be freed twice. RealObjectList
    // works the same way.
    b.prop("List", &TNWSaveKardunVignette::List).owned().items(TXalItemOwnership::Refers);
    b.prop("TypeWarriorToCreate", &TNWSaveKardunVignette::TypeWarriorToCreate);
    b.prop("Altitude", &TNWSaveKardunVignette::Altitude);
    b.prop("ObjetParametre", &TNWSaveKardunVignette::ObjetParametre).owned();
    b.prop("EditName", &TNWSaveKardunVignette::EditName);
    b.prop("RealObjectList", &TNWSaveKardunVignette::RealObjectList).owned().items(TXalItemOwnership::Refers);
    b.prop("EditionCalque", &TNWSaveKardunVignette::EditionCalque);
    b.prop("DevName", &TNWSaveKardunVignette::DevName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunVignetteCreationUnit)
void TNWSaveKardunVignetteCreationUnit::BindProperties(TPropertyBinder<TNWSaveKardunVignetteCreationUnit>& b) {
    b.prop("WarriorMode", &TNWSaveKardunVignetteCreationUnit::WarriorMode).enums(XalEnumInfo<TModeReactivite>());
    b.prop("AutoStart", &TNWSaveKardunVignetteCreationUnit::AutoStart).def(true);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunVignetteEffet)
void TNWSaveKardunVignetteEffet::BindProperties(TPropertyBinder<TNWSaveKardunVignetteEffet>& b) {
    b.prop("Effet", &TNWSaveKardunVignetteEffet::Effet).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunVignetteIncludeQDL)
void TNWSaveKardunVignetteIncludeQDL::BindProperties(TPropertyBinder<TNWSaveKardunVignetteIncludeQDL>& b) {
    b.prop("Objets3DDirectory", &TNWSaveKardunVignetteIncludeQDL::Objets3DDirectory);
    b.prop("UseAbsolutePosition", &TNWSaveKardunVignetteIncludeQDL::UseAbsolutePosition);
    b.prop("UseAbsoluteOrientation", &TNWSaveKardunVignetteIncludeQDL::UseAbsoluteOrientation);
    b.prop("EffetMapDirectory", &TNWSaveKardunVignetteIncludeQDL::EffetMapDirectory);
}
XAL_IMPLEMENT_CLASS(TNWSaveKardunUnitBaliseCamp)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunDecors)
void TNWSaveKardunDecors::BindProperties(TPropertyBinder<TNWSaveKardunDecors>& b) {
    b.prop("Scale_X", &TNWSaveKardunDecors::Scale_X).def(1.0);
    b.prop("Scale_Y", &TNWSaveKardunDecors::Scale_Y).def(1.0);
    b.prop("Scale_Z", &TNWSaveKardunDecors::Scale_Z).def(1.0);
    b.prop("Altitude", &TNWSaveKardunDecors::Altitude);
    b.prop("EditName", &TNWSaveKardunDecors::EditName);
    b.prop("EditionCalque", &TNWSaveKardunDecors::EditionCalque);
    b.prop("DevName", &TNWSaveKardunDecors::DevName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TQDLObjet3DInfo)
void TQDLObjet3DInfo::BindProperties(TPropertyBinder<TQDLObjet3DInfo>& b) {
    b.prop("ModelASE", &TQDLObjet3DInfo::ModelASE);
    b.prop("Scale_X", &TQDLObjet3DInfo::Scale_X).def(1.0);
    b.prop("Scale_Y", &TQDLObjet3DInfo::Scale_Y).def(1.0);
    b.prop("Scale_Z", &TQDLObjet3DInfo::Scale_Z).def(1.0);
}
XAL_IMPLEMENT_CLASS(TUBSauvegardor)
XAL_IMPLEMENT_CLASS(TUBSauvegardorDecors)
XAL_IMPLEMENT_CLASS(TUBSauvegardorVignette)
XAL_IMPLEMENT_CLASS(TUBSauvegardorVignetteCreationUnit)
XAL_IMPLEMENT_CLASS(TUBSauvegardorUnitBalise)
XAL_IMPLEMENT_CLASS(TUBSauvegardorVignetteEffet)
XAL_IMPLEMENT_CLASS(TUBSauvegardorVignetteIncludeQDL)
XAL_IMPLEMENT_CLASS(TUBSauvegardorUnitBaliseCamp)

namespace {
// The floor of last resort for a record that names no carrier. It can be nil, so callers test it.
TPlancher* RecordsWorldFloor() { return WorldContext().WorldFloor; }

// Shows the text followed by the record's database name, which is how the user finds the object
// concerned. Without a database the text stands alone.
void WarnRecordTypeMissing(const char* text, TSuperXalObject* record) {
    TQDLDatabase* db = TQDLDatabase::Global();
    platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "",
                         std::string(text) + (db ? db->GetObjectName(record) : std::string()));
}

// Nil comes back for a missing list and for an empty one alike, so a record with nothing to keep
// holds no list and RestoreAdditionalProperties leaves the unit as built. Nil entries are skipped,
// so the copy may be shorter than its source.
TNewList* CloneRecordList(const TNewList* from) {
    if (!from || from->GetCount() == 0) return nullptr;
    auto* l = XalNew<TNewList>();
    for (int i = 0; i < from->GetCount(); ++i)
        if (auto* o = static_cast<TSuperXalObject*>(from->GetItem(i))) {
            // The record's copies: released with its list.
            TSuperXalObject* copy = o->Clone();
            l->Add(copy);
            l->AdoptItem(copy);
        }
    return l;
}

// Gives an empty name to an object that is no additional property or that has no PropertyName. Two
// such objects of one class therefore count as the same property in RestoreAdditionalProperties.
std::string RecordPropertyName(const TSuperXalObject* o) {
    auto* p = dynamic_cast<const TAdditionalProperty*>(o);
    return p && p->PropertyName ? p->PropertyName->GetAsRawText() : std::string();
}

// "-ResetDecorsProperty": loaded decors keep their type's values.
bool ResetDecorsPropertyAsked() {
    // An option that was not declared reads as false; its value is asked for after that check.
    const TXalLigneCommande* options = XalLigneCommande();
    return options && options->IsDeclared("-ResetDecorsProperty") && options->GetBool("-ResetDecorsProperty");
}

// The two output values are ignored here, the return value alone tells whether a session runs.
// With no service installed the game counts as a local one.
bool RecordsInNetworkGame() {
    const auto& session = UnitsImports().NetworkSessionInfo;
    bool host = false;
    int64_t local = 0;
    return session && session(host, local);
}

// Nil for a unit that is no warrior, and for a warrior whose machine is of another class. Callers
// use it as the test for having something to save or restore.
TAnimStateMachine* RecordsMachineOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? dynamic_cast<TAnimStateMachine*>(w->GetAnimStateMachine()) : nullptr;
}

// Nil for a unit that walks no paths.
TWayPathFollower* RecordsFollowerOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    TWayPathHandler* handler = w ? w->GetWayPathHandlerObject() : nullptr;
    return handler ? handler->GetFollower() : nullptr;
}

std::string RecordTypeName(TTypeWarrior* type) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db && type ? db->GetObjectName(type) : std::string();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Records

void TNWSaveKardunObject::StoreFrom(TSuperXalObject* o) {
    RegisterName(o);
    TSaveKardunObject::StoreFrom(o);
}

// Puts the record in the database under its namespace, with the edit name where the object has one
// that is free and a serial number otherwise. The former name is removed first: a record stored
// twice would else find itself under its own name and fall back to a number.
void TNWSaveKardunObject::RegisterName(TSuperXalObject* o) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    const std::string former = db->GetObjectName(this);
    if (!former.empty()) db->RemoveName(former);
    const std::string ns = GetNameSpace() + "/";
    std::string name;
    if (auto* e = dynamic_cast<IIEditable*>(o)) name = e->GetEditName();
    // An edit name another record holds (a decor and a marker of the same name) takes a number.
    if (name.empty() || db->FindObject(ns + name))
        name = std::to_string(NextInterfaceSerial());
    XalRegisterInQDLDatabase(this, ns + name);
}

// Takes the names out of the database. The records themselves are freed by KillAll, which lists
// them before calling this.
void TNWSaveKardunObject::ClearNameSpace() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->RemoveNamespace(GetNameSpace());
}

// Frees the records of the namespace in three steps: list them, remove their names, then free
// them. In that order the database holds no name of a record already freed. The listing has to
// come first, since nothing could be found once the names are gone.
void TNWSaveKardunObject::KillAll() {
    ClearUnitSaveRecords();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    TNewList* records = db->ListNamespace(GetNameSpace(), true);
    std::vector<TSuperXalObject*> owned;
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* o = static_cast<TSuperXalObject*>(records->GetItem(i));
        // An object listed twice is kept once, because the loop below would free it a second time.
        if (o && std::find(owned.begin(), owned.end(), o) == owned.end()) owned.push_back(o);
    }
    // The listing itself is ours to free; the records in it have been copied to the vector.
    XalFree(records);
    ClearNameSpace();
    for (TSuperXalObject* o : owned) XalFree(o);
}

// Stores type, point, altitude and floor. The floor is written as a carrier's record plus a floor
// name when another unit carries it; in the remaining cases both stay empty, and loading puts the
// object on the world floor.
void TNWSaveKardunPosition::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunObject::StoreFrom(o);
    auto* unit = dynamic_cast<TunitBalise*>(o);
    if (!unit) return;
    TypeWarrior = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
    TD3DVector p{};
    unit->GetPosition(p);
    X = p.x, Y = p.y, Z = p.z;
    AltitudeSurPlancher = unit->GetAltitude();
    // Cleared first, so that a record stored again after its unit has left a carrier does not keep
    // the former one.
    PorteurPlancher = nullptr;
    NomPlancher.clear();
    TMobilePosition* mp = unit->GetMobilePosition();
    TPlancher* floor = mp ? mp->GetPlancher() : nullptr;
    auto* carrier = floor ? dynamic_cast<TunitBalise*>(floor->Porteur) : nullptr;
    // A unit whose floor is one it carries itself must not become its own carrier: the record
    // would need its own object in order to build it.
    if (carrier && carrier != unit) {
        PorteurPlancher = dynamic_cast<TNWSaveKardunPosition*>(MapObjectSaveRecord(carrier));
        // The name is kept with a carrier's record and not without one, since it means nothing
        // except among that carrier's floors.
        if (PorteurPlancher) NomPlancher = floor->Nom;
    }
}

// Finds the saved floor through the carrier's object. Nil when there is no carrier, when the
// record names itself, or when the carrier's object is missing or is of a class without floors to
// search.
TPlancher* TNWSaveKardunPosition::FindPlancher() {
    if (!PorteurPlancher || PorteurPlancher == this) return nullptr;
    auto* carrier = dynamic_cast<TUnitBaliseGeneric*>(PorteurPlancher->GetObject());
    return carrier ? carrier->FindPlancher(NomPlancher) : nullptr;
}

// A carrier that was not rebuilt, or that no longer has the named floor, sends the object to the
// world floor. The result is nil when there is no world floor either.
TPlancher* TNWSaveKardunPosition::FloorOrWorld() {
    TPlancher* f = FindPlancher();
    return f ? f : RecordsWorldFloor();
}

// ---- units ----

void TNWSaveKardunUnitBalise::ReleaseResources() {
    // The properties bound as owned at this class's level go first, then the base releases its
    // own. The subclasses with owned properties do the same with their own StaticClass.
    XalReleaseOwnedProperties(this, StaticClass());
    TNWSaveKardunPosition::ReleaseResources();
}

// Tells whether a unit is run by another machine. PlayerID 0 belongs to the host: it is a mirror
// for a client and the host's own unit otherwise. Another number is a mirror unless it is the
// local player's: with local player 1, a unit of player 2 is a mirror and a unit of player 1 is
// not.
bool IsMirrorUnitID(const TUnitID* id, bool isHost, int64_t localPlayerID) {
    if (!id) return false;
    if (!isHost && id->PlayerID == 0) return true;
    return id->PlayerID != 0 && id->PlayerID != localPlayerID;
}

// Works the mirror flag out again for the machine that loads, because the saved one was true for
// the machine that stored. A unit of player 1 saved by player 1 has to come back as a mirror at
// player 2.
void TNWSaveKardunUnitBalise::XalLoaded() {
    TNWSaveKardunPosition::XalLoaded();
    const auto& session = UnitsImports().NetworkSessionInfo;
    bool host = false;
    int64_t local = 0;
    // Without an identifier or a running session there is nothing to judge by, and the flag stays
    // as it was saved.
    if (!UnitID || !session || !session(host, local)) return;
    IsMirror = IsMirrorUnitID(UnitID, host, local);
}

// Returns a heading of length 1. A saved (3, 4, 0) has length 5 and comes back as (0.6, 0.8, 0); a
// null one comes back as (1, 0, 0). The first test is written as a negation so that a NaN length,
// for which each comparison is false, is caught too.
TD3DVector TNWSaveKardunUnitBalise::GetOrientation() const {
    const float len = std::sqrt(Orientation_X * Orientation_X + Orientation_Y * Orientation_Y +
                                Orientation_Z * Orientation_Z);
    // A zero (or broken) heading would normalise into NaN and spread through the unit's matrix.
    if (!(len > 1e-6f) || !std::isfinite(len)) return TD3DVector{1, 0, 0};
    // A unit's own heading comes back to the bit: dividing by a length that rounds off 1 would
    // turn it by a hair, and a walker's next steps with it.
    if (std::fabs(len - 1) <= 1e-5f) return TD3DVector{Orientation_X, Orientation_Y, Orientation_Z};
    return TD3DVector{Orientation_X / len, Orientation_Y / len, Orientation_Z / len};
}

void TNWSaveKardunUnitBalise::SetOrientationFields(const TD3DVector& v) {
    Orientation_X = v.x, Orientation_Y = v.y, Orientation_Z = v.z;
}

// Copies the unit's state into the record, which may have been stored before: owned objects are
// freed before new clones take their place, and flags and counters go back to their defaults
// first. The parts that need other records or the animation machine wait for AfterStore.
void TNWSaveKardunUnitBalise::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunPosition::StoreFrom(o);
    auto* unit = dynamic_cast<TunitBalise*>(o);
    if (!unit) return;
    Camp = unit->GetCamp();
    TD3DVector v{};
    unit->GetOrientation(v);
    SetOrientationFields(v);
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) {
        // The items are freed while the list can still name them, then the list itself.
        XalFreeOwnedItems(AdditionalPropertyList);
        XalFreeAndNil(AdditionalPropertyList);
        AdditionalPropertyList = CloneRecordList(w->GetAdditionalPropertyList());
        // Two modes are saved: a reaction other than mrSentinelle is written as mrAgressif, and
        // CreateObject reads them back by the same rule.
        ModeReactivite = w->GetModeReactivite() == TWarriorReaction::mrSentinelle ? TModeReactivite::mrSentinelle
                                                                                 : TModeReactivite::mrAgressif;
        // Freed before the test, so that a unit which has lost its order, or a save made in a
        // network game, leaves no former block in the record.
        XalFreeAndNil(OrderInterfaceParam);
        // A network game's orders are the players' messages, not the save's.
        if (TOrderInterfaceParam* block = w->GetOrderInterfaceParam(); block && !RecordsInNetworkGame())
            OrderInterfaceParam = static_cast<TOrderInterfaceParam*>(block->Clone());
    }
    XalFreeAndNil(UnitID);
    if (TUnitID* id = unit->GetUnitID()) UnitID = static_cast<TUnitID*>(id->Clone());
    // Has to be set before the blocks below, which test it: fight, scanner and decider times are
    // stored for units run on this machine and not for mirrors.
    IsMirror = unit->GetIsReseau();
    // The flag says whether the three times mean anything. When it stays false they may hold
    // values of an earlier store, and CreateObject does not read them. ScannerTimes works the same
    // way.
    FightTimes = false;
    if (auto* fighter = dynamic_cast<IIFightRulesUnit*>(unit); fighter && !IsMirror)
        if (const TFightRulesPlugIn* rules = fighter->GetFightRulesPlugIn()) {
            FightTimes = true;
            LastDamageTime = rules->GetLastDamageTime();
            LastRecoveryTime = rules->GetLastRecoveryTime();
            RecoveryDueTime = rules->GetRecoveryDueTime();
        }
    // A unit without a follower is saved with the neutral factor, not with the one of an earlier
    // store.
    PathSpeedFactor = 1.0f;
    if (const TWayPathFollower* follower = RecordsFollowerOf(unit)) PathSpeedFactor = follower->GetSpeedFactor();
    ScannerTimes = false;
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && !IsMirror)
        if (const TFacadeEnnemyScanner* scanner = w->GetFacadeEnnemyScanner()) {
            ScannerTimes = true;
            LastScanTime = scanner->GetLastScanTime();
            LastVisionTime = scanner->GetLastVisionTime();
            const TD3DVector& p = scanner->GetScanPosition();
            ScanPosition_X = p.x, ScanPosition_Y = p.y, ScanPosition_Z = p.z;
        }
    // Back to "nothing saved" before the casts: a unit that is no warrior, or is a mirror, must
    // not keep the decision and order turn of an earlier store. LinkReferences takes a negative
    // OrderTurn as no order time known.
    DeciderTimes = false;
    DeciderLast = -1;
    OrderTurn = -1;
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && !IsMirror) {
        OrderTurn = w->GetOrderTurn();
        OrderTime = w->GetOrderTime();
        const TD3DVector& d = w->GetOrderDirection();
        OrderDirection_X = d.x, OrderDirection_Y = d.y, OrderDirection_Z = d.z;
        if (auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()))
            DeciderLast = decider->GetLastDecisionIndex();
        // The wait and the timer belong to this kind of decider alone, whereas the last decision
        // above is read from the more general class.
        if (auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideurVariable*>(w->GetDecider())) {
            TMicroTimer* timer = decider->GetTimer();
            // A timer still on its first turn has no due time of its own yet.
            DeciderTimes = timer && !timer->IsTaskDead() && timer->UsesSeconds();
            // This is a moment in game time, not a delay; LinkReferences turns it into one against
            // the clock at loading.
            DeciderDueTime = DeciderTimes ? timer->GetDueTime() : 0;
            DeciderWait = decider->GetCurrentWait();
            DeciderWaitTurn = decider->GetWaitTurn();
        }
    }
    StoreTaskPlaces(unit);
}

// The common path of units, markers and decors: checks the type, settles the floor and the point,
// builds the unit, then ties it to the record. Nil means that nothing was built, and the callers
// stop there. What is particular to each kind is set by the caller afterwards.
TunitBalise* TNWSaveKardunUnitBalise::BuildUnit(TCamp* camp) {
    if (!TypeWarrior) {
        // A type removed from the data since the save: said, and the record rebuilds nothing.
        WarnRecordTypeMissing("Vignette introuvable , le type warrior a peut être été supprimé :", this);
        return nullptr;
    }
    TPlancher* floor = FloorOrWorld();
    TD3DVector at = GetPoint();
    // A point outside its floor, say because the floor has shrunk since the save, is brought to
    // the inside and the object is built anyway.
    if (floor && !floor->IsPointInside(at)) at = floor->ClampInside(at);
    TunitBalise* unit = (IsMirror && UnitID) ? TypeWarrior->CreateReseauUnit(at, floor, UnitID, camp)
                                             : TypeWarrior->CreateUnit(at, floor, UnitID, camp);
    if (!unit) {
        SendDebugMessage("Map objects : " + RecordTypeName(TypeWarrior) + " built nothing");
        return nullptr;
    }
    // The link goes both ways: the unit knows its record, and the record finds its unit again
    // through GetLiveObject in LinkReferences and AfterStore.
    unit->SetSaveRecordField(this);
    SetLiveObject(unit);
    unit->SetOrientation(GetOrientation());
    // The creation does not receive the factor, so it is set on the follower the unit now has. A
    // unit that walks no paths has none.
    if (TWayPathFollower* follower = RecordsFollowerOf(unit)) follower->SetSpeedFactor(PathSpeedFactor);
    return unit;
}

// Builds the unit and gives it back the state that depends on no other record. Orders, requests,
// spells and the machine wait for LinkReferences.
void TNWSaveKardunUnitBalise::CreateObject() {
    TunitBalise* unit = BuildUnit(Camp);
    if (!unit) return;
    unit->SetAltitude(AltitudeSurPlancher);
    // The saved property values go in before the fight rules are called below, so that these work
    // on the saved unit and not on its type's values.
    RestoreAdditionalProperties(unit, AdditionalPropertyList);
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit))
        w->SetModeReactivite(ModeReactivite == TModeReactivite::mrSentinelle ? TWarriorReaction::mrSentinelle
                                                                            : TWarriorReaction::mrAgressif);
    // The hit points come back as a change of nothing: a wounded unit's recovery starts again, and
    // one saved without any dies.
    if (!unit->GetIsReseau())
        if (auto* fighter = dynamic_cast<IIFightRulesUnit*>(unit))
            if (TFightRulesPlugIn* rules = fighter->GetFightRulesPlugIn()) {
                rules->ChangePV(nullptr, 0);
                // Has to follow ChangePV, which starts the recovery again: called before it, the
                // saved times would be replaced by those of the restart.
                if (FightTimes) rules->RestoreFightTimes(LastDamageTime, LastRecoveryTime, RecoveryDueTime);
            }
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit); w && ScannerTimes && !unit->GetIsReseau())
        if (TFacadeEnnemyScanner* scanner = w->GetFacadeEnnemyScanner())
            scanner->RestoreScanTimes(LastScanTime, LastVisionTime, {ScanPosition_X, ScanPosition_Y, ScanPosition_Z});
}

// The second storing step works from the live object, not from an argument. The former context is
// freed before the test on the machine, so a unit without one ends up with no context.
void TNWSaveKardunUnitBalise::AfterStore() {
    TNWSaveKardunPosition::AfterStore();
    XalFreeAndNil(AnimStateMachineContext);
    StoreUnitRequests(this, dynamic_cast<TunitBalise*>(GetLiveObject()));
    StoreUnitSpells(this, dynamic_cast<TunitBalise*>(GetLiveObject()));
    StoreUnitMovement(this, dynamic_cast<TunitBalise*>(GetLiveObject()));
    TAnimStateMachine* machine = RecordsMachineOf(dynamic_cast<TunitBalise*>(GetLiveObject()));
    if (!machine) return;
    // A stopped machine keeps what it had when it stopped.
    StoreAnimStateProgress(this, machine);
    // A running machine is asked for a context of its present state. A stopped one still owns the
    // context it kept, so the record takes a clone of it.
    if (machine->IsRunning()) AnimStateMachineContext = machine->SaveContext();
    else if (TAnimStateMachineContext* kept = machine->GetSavedContext())
        AnimStateMachineContext = static_cast<TAnimStateMachineContext*>(kept->Clone());
}

// Second loading step, for warriors: spells, animation machine, requests, order block, then the
// times of orders and decisions. The order matters, since restoring a machine or an order can set
// off actions of its own; the saved times come last and settle what the earlier steps may have
// changed.
void TNWSaveKardunUnitBalise::LinkReferences() {
    TNWSaveKardunPosition::LinkReferences();
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(GetObject());
    if (!w) return;
    RestoreUnitSpells(this, w);
    if (TAnimStateMachine* machine = RecordsMachineOf(w); machine && AnimStateMachineContext) {
        // A drop zone's rally order names units too: found before the machine copies it.
        if (auto* c = dynamic_cast<TAnimStateMachineContextUnitListAndOrderInterfaceParam*>(AnimStateMachineContext);
            c && c->OrderInterfaceParam)
            c->OrderInterfaceParam->ResolveSavedReferences();
        // The context first: it brings back the state, and the next call sets how far that state
        // had got.
        machine->RestoreContext(AnimStateMachineContext);
        RestoreAnimStateProgress(this, machine);
    }
    // The requests last: a state the context brought the machine back to asks at its start
    // what it is to do, and a shot still requested would be fired there and then, not when the
    // saved match fired it; the queue given back wakes no machine.
    RestoreUnitRequests(this, w);
    // A mirror's orders are not restored from the save. The warrior gets a clone, and the record
    // keeps its own block for another use.
    if (OrderInterfaceParam && !w->GetIsReseau()) {
        // Every unit is built by now: the block's carriers and targets find theirs.
        OrderInterfaceParam->ResolveSavedReferences();
        // A block whose units are all gone orders nobody: the factory's stays.
        auto* block = OrderInterfaceParam->GetFirstCarrier()
                          ? static_cast<TOrderInterfaceParam*>(OrderInterfaceParam->Clone())
                          : nullptr;
        // Given back as the saved match had it: waking the decider here would decide once more
        // than the saved match did. An older save knows nothing of the order's time: a new order.
        if (block && OrderTurn >= 0)
            w->RestoreOrderInterfaceParam(block, OrderTurn, OrderTime,
                                          {OrderDirection_X, OrderDirection_Y, OrderDirection_Z});
        else if (block)
            w->SetOrderInterfaceParam(block);
    }
    // The rest concerns decisions, which a mirror does not take here; nothing was stored for it
    // either.
    if (w->GetIsReseau()) return;
    // Done with or without a block: a unit whose block was not saved, or whose targets are gone,
    // still gets the moment of its last order back.
    if (OrderTurn >= 0) w->RestoreOrderTime(OrderTurn, OrderTime);
    if (auto* any = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(w->GetDecider()))
        any->RestoreLastDecision(DeciderLast);
    auto* decider = dynamic_cast<TUnitBaliseIntelligenceDecideurVariable*>(w->GetDecider());
    if (!decider || !DeciderTimes) return;
    // The length and turn of the wait are restored even when the due time below has passed and the
    // timer is left as it is.
    decider->RestoreWait(DeciderWait, DeciderWaitTurn);
    TMicroTimer* timer = decider->GetTimer();
    const TCFFlags* flags = CFFlags();
    const double now = flags ? flags->FGameTime : 0;
    // ScheduleAt takes a delay: with a due time of 125 and a clock at 120, the timer is set 5
    // seconds ahead. SetDueTime then puts back the saved moment itself and not one rebuilt from
    // the difference. A moment that is past or equal to now is not scheduled.
    if (timer && !timer->IsTaskDead() && DeciderDueTime > now) {
        timer->ScheduleAt(DeciderDueTime - now);
        timer->SetDueTime(DeciderDueTime);
    }
}

// Brings saved properties back to a unit that its type has already given some. Each saved value
// goes to the first property of the same class and name not yet used, and one without a match is
// added as a copy. With two alike on the unit and three saved, the first two are overwritten in
// order and the third is added.
void RestoreAdditionalProperties(TunitBalise* unit, const TNewList* saved) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    if (!w || !saved || saved->GetCount() == 0) return;
    TNewList* own = w->EnsureAdditionalPropertyList();
    // Sized before the loop adds anything, so the search below covers the unit's original
    // properties and a copy just added is not taken for a match.
    std::vector<bool> taken(size_t(own->GetCount()), false);
    for (int i = 0; i < saved->GetCount(); ++i) {
        auto* value = static_cast<TSuperXalObject*>(saved->GetItem(i));
        if (!value) continue;
        const std::string name = RecordPropertyName(value);
        int match = -1;
        for (int j = 0; j < int(taken.size()) && match < 0; ++j) {
            auto* mine = static_cast<TSuperXalObject*>(own->GetItem(j));
            // Same class only: copying published properties across classes would mix fields.
            if (!taken[size_t(j)] && mine && mine->GetClassType() == value->GetClassType() &&
                RecordPropertyName(mine) == name)
                match = j;
        }
        if (match >= 0) {
            taken[size_t(match)] = true;
            // The source comes first, the destination second: the unit keeps its own object and
            // takes over the values.
            AssignPublished(value, static_cast<TSuperXalObject*>(own->GetItem(match)));
            continue;
        }
        TSuperXalObject* copy = value->Clone();
        // The clone comes from the record, so it has to be told which unit it now belongs to.
        if (auto* p = dynamic_cast<TAdditionalProperty*>(copy)) p->SetOwner(unit);
        own->Add(copy);
    }
}

// ---- markers ----

void TNWSaveKardunVignette::AfterConstruction() {
    TNWSaveKardunUnitBalise::AfterConstruction();
    List = XalNew<TNewList>();
    RealObjectList = XalNew<TNewList>();
}

void TNWSaveKardunVignette::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TNWSaveKardunUnitBalise::ReleaseResources();
}

// Calls the position's StoreFrom and skips the unit's, so camp, heading, identifier and mirror
// flag are copied here by hand. Fight, scanner and order values keep their defaults, and nothing
// is restored from them.
void TNWSaveKardunVignette::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunPosition::StoreFrom(o);
    auto* m = dynamic_cast<TVignette*>(o);
    if (!m) return;
    Camp = m->GetCamp();
    TD3DVector v{};
    m->GetOrientation(v);
    SetOrientationFields(v);
    EditName = m->GetEditName();
    Altitude = m->Altitude;
    EditionCalque = m->EditionCalque;
    XalFreeAndNil(UnitID);
    // A marker's identifier is kept for network games. Elsewhere the record has none, and
    // BuildUnit passes nil to the creation.
    const TEffectsImports& imports = EffectsImports();
    if (m->GetUnitID() && imports.IsNetworkGame && imports.IsNetworkGame())
        UnitID = static_cast<TUnitID*>(m->GetUnitID()->Clone());
    IsMirror = m->GetIsReseau();
    XalFreeAndNil(ObjetParametre);
    if (m->Parametre) ObjetParametre = m->Parametre->Clone();
    // The members are written as their records. A unit without a record is left out and will not
    // be in the formation after loading.
    List->Clear();
    if (TFormationList* members = m->FormationList)
        for (int i = 0; i < members->Count(); ++i)
            if (TunitBalise* u = members->GetUnitAt(i))
                if (TSaveKardunObject* r = MapObjectSaveRecord(u)) List->Add(r);
    TypeWarriorToCreate = m->TypeWarriorToCreate;
    RealObjectList->Clear();
    if (TFormationList* reals = m->GetRealObjects())
        for (int i = 0; i < reals->Count(); ++i)
            if (TunitBalise* u = reals->GetUnitAt(i))
                if (TSaveKardunObject* r = MapObjectSaveRecord(u)) RealObjectList->Add(r);
    DevName = m->GetEditDevName();
}

// Warns about a point outside its floor, then builds the marker and sets its editor values.
// BuildUnit moves the point inside, so the check has to come before it. A missing type is passed
// over here, as BuildUnit reports it.
void TNWSaveKardunVignette::CreateObject() {
    if (TypeWarrior && FloorOrWorld()) {
        TPlancher* floor = FloorOrWorld();
        if (!floor->IsPointInside(GetPoint())) {
            TQDLDatabase* db = TQDLDatabase::Global();
            platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                                 "L'objet sauvegardé sous le nom [" + (db ? db->GetObjectName(this) : std::string()) +
                                     "] est en dehors de son plancher [" + NomPlancher + "]. \n" +
                                     "L'objet sera déplacé à l'interieur du plancher.");
        }
    }
    auto* m = dynamic_cast<TVignette*>(BuildUnit(Camp));
    if (!m) return;
    if (!EditName.empty()) m->SetEditName(EditName);
    m->TypeWarriorToCreate = TypeWarriorToCreate;
    m->Altitude = Altitude;
    // The same class is required because the values are copied property by property. If the type's
    // parameter object has changed class since the save, the marker keeps the one it was built
    // with.
    if (ObjetParametre && m->Parametre && m->Parametre->GetClassType() == ObjetParametre->GetClassType())
        AssignPublished(ObjetParametre, m->Parametre);
    m->EditionCalque = EditionCalqueInRange(EditionCalque);
    if (!DevName.empty()) {
        // The new marker may already hold a name of its own. It goes back to the manager before
        // the saved one replaces it, or it would stay reserved with nobody using it.
        const std::string fresh = m->GetEditDevName();
        if (!fresh.empty()) TDevNameManager::Global()->GiveBackName(fresh);
        m->SetEditDevName(DevName);
    }
}

// Tested before the base is called: a record that built no marker links nothing. The saved records
// are then followed to their units, and those that yield no unit are skipped.
void TNWSaveKardunVignette::LinkReferences() {
    auto* m = dynamic_cast<TVignette*>(GetLiveObject());
    if (!m) return;
    TNWSaveKardunUnitBalise::LinkReferences();
    for (int i = 0; List && i < List->GetCount(); ++i)
        if (auto* r = dynamic_cast<TSaveKardunObject*>(static_cast<TSuperXalObject*>(List->GetItem(i))))
            if (auto* u = dynamic_cast<TunitBalise*>(r->GetObject())) m->AddToFormation(u);
    for (int i = 0; RealObjectList && i < RealObjectList->GetCount(); ++i)
        if (auto* r = dynamic_cast<TSaveKardunObject*>(static_cast<TSuperXalObject*>(RealObjectList->GetItem(i))))
            if (auto* u = dynamic_cast<TunitBalise*>(r->GetObject())) m->AddRealObject(u);
}

namespace {
// A pasted record's identifier is a fresh one (kept when none can be drawn).
void RenewRecordUnitID(TUnitID*& id) {
    // A record without an identifier, such as a marker saved outside a network game, is not given
    // one.
    if (!id) return;
    TUnitIdDatabase* ids = GetUnitIdDatabase();
    // Drawn before the old one is freed, so that a failure leaves the record with a usable
    // identifier.
    TUnitID* fresh = ids ? ids->NewUnitID() : nullptr;
    if (!fresh) return;
    XalFree(id);
    id = fresh;
}
}  // namespace

void TNWSaveKardunVignette::RenewUnitID() { RenewRecordUnitID(UnitID); }

void TNWSaveKardunVignette::RenewDevName() { DevName = TDevNameManager::Global()->NewUniqueName(); }

// The object is fetched before Reset and handed to the caller. Nil when the record has built
// nothing, or when what it built cannot be edited.
IIEditable* TNWSaveKardunVignette::GetEditable() {
    auto* e = dynamic_cast<IIEditable*>(GetLiveObject());
    Reset();
    return e;
}

void TNWSaveKardunVignetteCreationUnit::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunVignette::StoreFrom(o);
    if (auto* m = dynamic_cast<TVignetteCreationUnit*>(o)) {
        WarriorMode = m->WarriorMode;
        AutoStart = m->AutoStart;
    }
}

// The base may have built nothing; the cast of a nil live object is then nil too, and the values
// are not set. The two other marker kinds below rely on the same test.
void TNWSaveKardunVignetteCreationUnit::CreateObject() {
    TNWSaveKardunVignette::CreateObject();
    if (auto* m = dynamic_cast<TVignetteCreationUnit*>(GetLiveObject())) {
        m->WarriorMode = WarriorMode;
        m->AutoStart = AutoStart;
    }
}

void TNWSaveKardunVignetteEffet::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TNWSaveKardunVignette::ReleaseResources();
}

void TNWSaveKardunVignetteEffet::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunVignette::StoreFrom(o);
    auto* m = dynamic_cast<TVignetteEffet*>(o);
    // Freed whatever the object is, so that a marker which has lost its effect leaves none in the
    // record.
    XalFreeAndNil(Effet);
    if (m && m->Effet) Effet = static_cast<TEffetDescriptor*>(m->Effet->Clone());
}

void TNWSaveKardunVignetteEffet::CreateObject() {
    TNWSaveKardunVignette::CreateObject();
    auto* m = dynamic_cast<TVignetteEffet*>(GetLiveObject());
    // A record without an effect leaves the marker the one it was built with, if it has one.
    if (!m || !Effet) return;
    // The marker owns its effect: it gets a copy and the record keeps its own.
    XalFreeAndNil(m->Effet);
    m->Effet = static_cast<TEffetDescriptor*>(Effet->Clone());
}

void TNWSaveKardunVignetteIncludeQDL::StoreFrom(TSuperXalObject* o) {
    TNWSaveKardunVignette::StoreFrom(o);
    if (auto* m = dynamic_cast<TVignetteIncludeQDL*>(o)) {
        Objets3DDirectory = m->Objets3DDirectory;
        UseAbsolutePosition = m->UseAbsolutePosition;
        UseAbsoluteOrientation = m->UseAbsoluteOrientation;
        EffetMapDirectory = m->EffetMapDirectory;
    }
}

// The directories and flags are handed to the marker after it is built, so its creation cannot
// depend on them.
void TNWSaveKardunVignetteIncludeQDL::CreateObject() {
    TNWSaveKardunVignette::CreateObject();
    if (auto* m = dynamic_cast<TVignetteIncludeQDL*>(GetLiveObject())) {
        m->Objets3DDirectory = Objets3DDirectory;
        m->UseAbsolutePosition = UseAbsolutePosition;
        m->UseAbsoluteOrientation = UseAbsoluteOrientation;
        m->EffetMapDirectory = EffetMapDirectory;
    }
}

// ---- decors ----

void TNWSaveKardunDecors::StoreFrom(TSuperXalObject* o) {
    // The whole unit is stored first, and what differs for a decor is then overwritten: camp,
    // heading and identifier. The additional properties stay as the unit's store left them.
    TNWSaveKardunUnitBalise::StoreFrom(o);
    auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(o);
    if (!d) return;
    Camp = nullptr;
    Altitude = d->GetAltitudeField();
    TD3DVector v{};
    // The heading and scale shown in the editor are saved, in place of the heading the base has
    // just read. One vector serves for both, so each is copied out before the next call fills it.
    d->GetEditOrientation(v);
    SetOrientationFields(v);
    d->GetEditScale(v);
    SetSavedScale(v);
    EditName = d->GetEditName();
    EditionCalque = d->EditionCalque;
    const TEffectsImports& imports = EffectsImports();
    // The base has stored an identifier in any case; outside a network game it is dropped again.
    if (!(imports.IsNetworkGame && imports.IsNetworkGame())) XalFreeAndNil(UnitID);
    DevName = d->GetEditDevName();
}

// Does not go through the unit's CreateObject: reaction mode, fight rules and scanner times are
// not restored for a decor. The type is tested here, ahead of the same test in BuildUnit, so that
// the message speaks of a decor.
void TNWSaveKardunDecors::CreateObject() {
    if (!TypeWarrior) {
        WarnRecordTypeMissing("Decors introuvable , le type warrior a peut être été supprimé :", this);
        return;
    }
    // Built without a camp, as StoreFrom saved none.
    auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(BuildUnit(nullptr));
    if (!d) return;
    d->SetAltitudeField(Altitude);
    d->SetEditScale(TD3DVector{Scale_X, Scale_Y, Scale_Z});
    if (!EditName.empty()) d->SetEditName(EditName);
    d->EditionCalque = EditionCalqueInRange(EditionCalque);
    if (!DevName.empty()) {
        // Same exchange as for markers: the name the new decor came with is given back before the
        // saved one is set.
        const std::string fresh = d->GetEditDevName();
        if (!fresh.empty()) TDevNameManager::Global()->GiveBackName(fresh);
        d->SetDevName(DevName);
    }
    // Last, and skipped on request: with the option the decor keeps the values its type gave it,
    // while position, scale and names still come from the save.
    if (!ResetDecorsPropertyAsked()) RestoreAdditionalProperties(d, AdditionalPropertyList);
}

void TNWSaveKardunDecors::RenewUnitID() { RenewRecordUnitID(UnitID); }

void TNWSaveKardunDecors::RenewDevName() { DevName = TDevNameManager::Global()->NewUniqueName(); }

IIEditable* TNWSaveKardunDecors::GetEditable() {
    auto* e = dynamic_cast<IIEditable*>(GetLiveObject());
    Reset();
    return e;
}

std::string TNWSaveKardunDecors::GetModelName() {
    // The mesh name is the graphic description's published "ModelASE" when it has one.
    TSuperXalObject* g = TypeWarrior ? TypeWarrior->GraphicDescriptor : nullptr;
    // The property is looked up before it is read, since a graphic description need not publish
    // one. No type, no description or no such property each give an empty name.
    if (!g || !XalGetPropInfo(g, "ModelASE")) return {};
    return GetPropValue(g, "ModelASE").AsString();
}

// ---------------------------------------------------------------------------------------------
// Savers

void TUBSauvegardor::RegisterInDatabase() {
    // The leading T of the class name is cut off: TUBSauvegardorDecors is registered as
    // "UBSauvegardor/UBSauvegardorDecors". One saver of each class can hold its name.
    const std::string cls = ClassName();
    XalRegisterInQDLDatabase(this, "UBSauvegardor/" + cls.substr(1));
}

// The database lets go of the saver before the base releases it, so no name is left that leads to
// a freed object.
void TUBSauvegardor::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    TSuperXalObject::ReleaseResources();
}

// Makes one saver of each kind and keeps them in the units context, which FreeMapObjectSavers
// empties.
void CreateMapObjectSavers() {
    std::vector<TSuperXalObject*>& savers = UnitsContext().MapObjectSavers;
    // A second call does nothing: new savers would register under names already taken.
    if (!savers.empty()) return;
    for (TUBSauvegardor* s : std::initializer_list<TUBSauvegardor*>{
             XalNew<TUBSauvegardorDecors>(), XalNew<TUBSauvegardorVignette>(),
             XalNew<TUBSauvegardorVignetteCreationUnit>(), XalNew<TUBSauvegardorUnitBalise>(),
             XalNew<TUBSauvegardorVignetteEffet>(), XalNew<TUBSauvegardorVignetteIncludeQDL>(),
             XalNew<TUBSauvegardorUnitBaliseCamp>()}) {
        s->RegisterInDatabase();
        savers.push_back(s);
    }
}

// The list is emptied after the savers are freed. It then holds no dead pointers, and
// CreateMapObjectSavers, which tests for an empty list, can make new ones.
void FreeMapObjectSavers() {
    std::vector<TSuperXalObject*>& savers = UnitsContext().MapObjectSavers;
    for (TSuperXalObject* s : savers) XalFree(s);
    savers.clear();
}
