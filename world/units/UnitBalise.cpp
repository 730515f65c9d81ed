/*
 * Runs a unit marker's life from entering the global unit list to leaving it, and keeps the table
 * that finds units by identifier. Creation puts the unit's node at the head of the list held by
 * the world context, and the walks over all units start there. A kill frees the node, the
 * selection and the identifier; the release then drops the position, and does the kill's freeing
 * itself if none came before. Save records tie an object to its record and rebuild it on the first
 * request.
 */
#include "world/units/UnitBalise.h"

#include "foundation/services/CFFlags.h"
#include "world/WorldContext.h"
#include "world/WorldImports.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"

XAL_IMPLEMENT_CLASS(TUnitList)
XAL_IMPLEMENT_CLASS(TUnitXalList)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TunitBalise)
void TunitBalise::BindProperties(TPropertyBinder<TunitBalise>& b) {
    b.prop("Camp", &TunitBalise::GetCamp, &TunitBalise::SetCamp);
    b.readonly("IsReseau", &TunitBalise::GetIsReseau);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUnitID)
void TUnitID::BindProperties(TPropertyBinder<TUnitID>& b) {
    b.prop("PlayerID", &TUnitID::PlayerID);
    b.prop("UnitIndex", &TUnitID::UnitIndex);
}

XAL_IMPLEMENT_CLASS(TUnitIdDatabase)
XAL_IMPLEMENT_CLASS(TUnitIdDatabaseKardun)
XAL_MARK_INTERNAL(TUnitIdDatabaseKardun)
XAL_IMPLEMENT_CLASS(TSaveKardunObject)

// ---------------------------------------------------------------------------------------------
// The global unit list and counters

TUnitXalList* GetUnitXalList() {
    TWorldContext& w = WorldContext();
    // Made on first use, so callers get a list even before the start-up reset has run.
    if (!w.UnitList) w.UnitList = XalNew<TUnitXalList>();
    return w.UnitList;
}

std::string UnitLogName(const TunitBalise* unit) {
    if (!unit) return "?";
    std::string name = GetQDLName(unit);
    if (name.empty() && unit->GetUnitType()) name = GetQDLName(unit->GetUnitType());
    return name.empty() ? unit->ClassName() : name;
}

std::vector<TunitBalise*> LiveUnitsSnapshot() {
    std::vector<TunitBalise*> units;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        if (u && !u->IsDying() && !u->IsXalDead()) units.push_back(u);
    }
    return units;
}

void ResetUnitXalList() {
    TWorldContext& w = WorldContext();
    if (w.UnitList) {
        // The nodes are the units' own: they leave, the units free them.
        w.UnitList->UnlinkAll();
        XalFree(w.UnitList);
    }
    // Units that were in the old list keep their unlinked node, so RegisterUnit takes them as
    // listed and does not enter them here.
    w.UnitList = XalNew<TUnitXalList>();
}

TunitBalise* TUnitXalList::GetCurrent() const {
    return Cursor() ? static_cast<TunitBalise*>(Cursor()->GetData()) : nullptr;
}

void KillMapUnits() {
    TUnitXalList* list = GetUnitXalList();
    // A bookmark: a unit's death may kill others (its passengers, its effect carriers).
    TXalListBookMark* mark = list->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        auto* u = static_cast<TunitBalise*>(mark->GetCurrentData());
        if (u && !u->GetKeep()) u->Kill();
        mark->Next();
    }
    XalFree(mark);
}

void ClearUnitSaveRecords() {
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext())
        static_cast<TunitBalise*>(n->GetData())->SetSaveRecordField(nullptr);
}

int32_t NextInterfaceSerial() {
    int32_t& c = WorldContext().InterfaceSerial;
    // Answers the value before the step: 5 is returned and 6 stored. At 200,000,000 that value is
    // still returned and -200,000,000 is stored, which keeps the counter far from integer
    // overflow.
    const int32_t r = c;
    c = (c >= 200000000) ? -200000000 : c + 1;
    return r;
}

void SetInterfaceSerial(int32_t v) { WorldContext().InterfaceSerial = v; }

void ClearString(std::string& s) { s.clear(); }

// ---------------------------------------------------------------------------------------------
// TunitBalise

namespace {
int32_t UnitCurrentTurn() { return CFFlags() ? CFFlags()->FTurnNumber : 0; }
}  // namespace

TunitBalise* TunitBalise::CreateFromTypeClass(TXalClassRef cls, TSuperXalObject* type) {
    // Tested before anything is made, because the cast below is unchecked. A null class throws as
    // well.
    if (!cls || !cls->InheritsFrom(TunitBalise::StaticClass()))
        throw EXalClassError("CreateFromTypeClass needs a unit marker class");
    auto* u = static_cast<TunitBalise*>(cls->Create());
    u->InitFromType(type);
    return u;
}

void TunitBalise::InitFromType(TSuperXalObject* type) {
    FUnitType = type;
    FCreationTurn = UnitCurrentTurn();
    // Named with its class so that no subclass override runs. If the construction already listed
    // the unit, the node test in RegisterUnit makes this call do nothing.
    TunitBalise::RegisterUnit();
}

void TunitBalise::InitInCamp(const TD3DVector& point, TCamp* camp) {
    BeforeCreate();
    FCreationTurn = UnitCurrentTurn();
    // The unit takes the counter's value and the counter moves on: 7 gives serial 7 and leaves 8.
    FSerial = WorldContext().UnitSerialCounter++;
    // Written directly, so no camp-change hook runs, and before the position is made, so that an
    // overriding CreateMobilePosition can already read the camp.
    FCamp = camp;
    if (TMobilePosition* p = CreateMobilePosition(point)) FMobilePosition = p;
}

void TunitBalise::RegisterUnit() {
    // One node per unit: a second registration would lose the first node and list the unit twice.
    if (FUnitListNode) return;
    FUnitListNode = XalNew<TXalListNode>(this);
    FUnitListNode->PrependTo(GetUnitXalList());
}

double TunitBalise::GetTimeDetected() const { return CFFlags() ? CFFlags()->FGameTime : 0.0; }

TEffetContextParam* TunitBalise::CreateEffetContextParam() {
    // The imported factory decides the context's class when there is one; the base context
    // otherwise made answers empty targets.
    if (auto factory = WorldImports().EffetContextParamFactory) return factory(this);
    return XalNew<TEffetContextParam>();
}

void TunitBalise::Disappear() {
    if (FBehaviour) FBehaviour->SetBehaviourActive(false);
    Kill();
}

void TunitBalise::GetPosition(TD3DVector& out) const {
    if (FMobilePosition) out = FMobilePosition->Position();
    else out = kVecZero;
}

void TunitBalise::GetOrientation(TD3DVector& out) const {
    if (FMobilePosition) FMobilePosition->GetOrientation(out);
    else out = kVecX;
}

bool TunitBalise::IsVisible() const {
    // A unit without a position, or whose position has no model, counts as not visible.
    TMobile* model = FMobilePosition ? FMobilePosition->GetModelMobile() : nullptr;
    return model && model->IsVisible();
}

void TunitBalise::SetOrientation(const TD3DVector& v) {
    if (FMobilePosition) FMobilePosition->SetOrientation(v);
}

void TunitBalise::SetCamp(TCamp* camp) {
    if (camp == FCamp) return;
    // The field changes before the notifications, so whatever they call reads the new camp.
    // SetCampHeard keeps the same order but leaves out the broadcast, or a change heard from a
    // peer would be sent back.
    FCamp = camp;
    BroadcastCamp(camp);
    OnCampChanged();
}

void TunitBalise::SetCampHeard(TCamp* camp) {
    if (camp == FCamp) return;
    FCamp = camp;
    OnCampChanged();
}

void TunitBalise::SetHighlighted(bool v) {
    if (v == FHighlighted) return;
    FHighlighted = v;
    // Cleared first, as UpdateHighlight is what sets it again; an override that cannot update yet
    // may leave it false.
    FHighlightUpToDate = false;
    UpdateHighlight();
}

void TunitBalise::SetSelection(TSuperXalObject* selection) {
    // Without this test, setting the same object again would free it and then keep the dead
    // pointer.
    if (selection == FSelection) return;
    XalFree(FSelection);
    FSelection = selection;
}

void TunitBalise::Die() {
    // OnDie runs while IsDiedByEffet is still false; the flag is up before the kill, so code run
    // by the kill can tell this death from a plain one.
    OnDie();
    FDiedByEffet = true;
    Kill();
}

void TunitBalise::FreeIdentifier() {
    if (!FUnitID) return;
    // The entry goes before the identifier does, because its key is built from the identifier's
    // fields.
    if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->Remove(FUnitID);
    XalFreeAndNil(FUnitID);
}

void TunitBalise::OnKill() {
    // The order matters: the position hears of the kill while the unit still has its parts, and
    // the death is broadcast before the identifier is freed, so a network override can still name
    // the unit. The position object itself stays until the release.
    if (FMobilePosition) FMobilePosition->OnUnitBaliseKilled();
    XalFreeAndNil(FUnitListNode);
    XalFreeAndNil(FSelection);
    if (FMobilePosition) FMobilePosition->ReleaseParts();
    BroadcastDeath();
    FreeIdentifier();
    TUnit::OnKill();
}

void TunitBalise::ReleaseResources() {
    // After a kill these parts are already gone, and only the position is left to deal with.
    if (!IsXalDead()) {
        XalFreeAndNil(FUnitListNode);
        XalFreeAndNil(FSelection);
        FreeIdentifier();
    }
    if (FMobilePosition) {
        if (!FMobilePosition->IsDying()) FMobilePosition->Kill();
        FMobilePosition = nullptr;
    }
    TUnit::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// TUnitID, TUnitIdDatabase

namespace {
// "player.index": the key of the identifier database.
std::string UnitKeyText(int64_t player, int32_t index) { return std::to_string(player) + "." + std::to_string(index); }

// The network session's local player (0 without one): the owner of the identifiers given here.
uint32_t LocalPlayerId() {
    const TWorldImports& w = WorldImports();
    return w.LocalPlayerId ? w.LocalPlayerId() : 0;
}
}  // namespace

std::string TUnitID::GetKeyText() const { return UnitKeyText(PlayerID, UnitIndex); }

void TUnitIdDatabase::AfterConstruction() {
    FDico = XalNew<TXalDico>(1024);
    TSuperXalObjectSingleton::AfterConstruction();
    // Virtual, so a subclass picks the start. With -1 the first step of NextUnitIndex reaches 0.
    FCounter = GetFirstIndex();
}

void TUnitIdDatabase::RegisterVarGlobal() { WorldContext().UnitIdDatabase = this; }

void TUnitIdDatabase::ReleaseResources() {
    // Cleared only if this database is still the global one, and before the dictionary goes, so
    // that no lookup through the global finds it half released.
    if (WorldContext().UnitIdDatabase == this) WorldContext().UnitIdDatabase = nullptr;
    XalFreeAndNil(FDico);
    TSuperXalObjectSingleton::ReleaseResources();
}

TUnitIdDatabase* GetUnitIdDatabase() { return WorldContext().UnitIdDatabase; }

void TUnitIdDatabase::Register(const TUnitID* id, TunitBalise* unit) {
    if (!id) return;
    // Validity is tested on lookup and not here: an entry filed for a player IsValidID refuses
    // stays hidden from FindUnit until it accepts him.
    FDico->Store(id->GetKeyText(), unit);
}

TunitBalise* TUnitIdDatabase::FindUnit(const TUnitID* id) {
    if (!id || !IsValidID(id)) return nullptr;
    return static_cast<TunitBalise*>(FDico->Find(id->GetKeyText()));
}

bool TUnitIdDatabase::Remove(const TUnitID* id) {
    // The key is set to null, which FindUnit and NextUnitIndex read as no unit. The answer is true
    // even when nothing was cleared.
    if (id && IsValidID(id)) FDico->Store(id->GetKeyText(), nullptr);
    return true;
}

int32_t TUnitIdDatabaseKardun::NextUnitIndex() {
    // For player 0 with the counter at 4 and units filed under "0.5" and "0.6", the answer is 7.
    const uint32_t player = LocalPlayerId();
    // A loaded unit of this player may hold the next index already.
    do ++FCounter;
    while (FDico->Find(UnitKeyText(player, FCounter)));
    return FCounter;
}

TUnitID* TUnitIdDatabaseKardun::NewUnitID() {
    auto* id = XalNew<TUnitID>();
    id->PlayerID = LocalPlayerId();
    id->UnitIndex = NextUnitIndex();
    return id;
}

bool TUnitIdDatabaseKardun::IsValidID(const TUnitID* id) {
    if (!id) return false;
    if (id->PlayerID == 0) return true;
    const TWorldImports& w = WorldImports();
    // Without the session import, identifiers of players other than 0 are refused.
    return w.IsSessionPlayer && w.IsSessionPlayer(id->PlayerID);
}

void TUnitIdDatabase::UnregisterAndFreeID(const TUnitID* id) {
    if (!id) return;
    const std::string key = id->GetKeyText();
    auto* unit = static_cast<TunitBalise*>(FDico->Find(key));
    if (!unit) return;
    FDico->Store(key, nullptr);
    // `id` may be the unit's own identifier: it is not read past this point.
    TUnitID* own = unit->GetUnitID();
    // The unit forgets its identifier before it is freed, so a later kill finds none and does not
    // free it twice.
    unit->SetUnitID(nullptr);
    XalFree(own);
}

// ---------------------------------------------------------------------------------------------
// TSaveKardunObject

void TSaveKardunObject::Resolve() {
    if (FResolved) return;
    // Set before the object is made: if the rebuilding leads back to this record, GetObject
    // answers what is there instead of starting over.
    FResolved = true;
    CreateObject();
}

void TSaveKardunObject::Reset() {
    FObject = nullptr;
    FResolved = FLinked = FAfterLink = FStored = FAfterStore = false;
}

void TSaveKardunObject::CreateForObject(TSuperXalObject* o) {
    // An object that is not a unit marker is recorded too, but gets no link back. The record is
    // not marked resolved: GetLiveObject answers the object at once, while GetObject still runs
    // Resolve first.
    if (auto* u = dynamic_cast<TunitBalise*>(o)) u->SetSaveRecordField(this);
    FObject = o;
}
