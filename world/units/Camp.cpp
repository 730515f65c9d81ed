/*
 * Keeps the camps of the world context: a camp takes its number from its place in one shared list,
 * owns six quadtrees, and looks up friendship and alliance in tables indexed by camp numbers. A
 * camp made in play joins the list at construction; one made by a load waits for XalLoaded, which
 * also builds its trees from the delays read as properties. Releasing a camp blanks its slot and
 * offers its colour back to the colour manager, which moves colour items between a free list and a
 * used list. The formation lists pick or average units by walking their member nodes.
 */
#include "world/units/Camp.h"

#include "foundation/containers/NewList.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/model/XALBObjects.h"
#include "world/WorldContext.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNationalite)
void TNationalite::BindProperties(TPropertyBinder<TNationalite>& b) { b.prop("Nom", &TNationalite::Nom); }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCamp)
void TCamp::BindProperties(TPropertyBinder<TCamp>& b) {
    using C = TCamp;
    // A number read from data does not last: JoinCampList overwrites it with the list index once
    // the load is done.
    b.prop("Numero", &C::GetNumero, &C::SetNumero);
    b.prop("Nom", &C::Nom);
    b.readonly("Color", &C::GetColor);
    // The data's name for the colour, written back too: Color cannot be read back, and the binary
    // form of the camps' file lost their colours.
    b.prop("MiniMapColor", &C::GetColor, &C::SetColor);
    // Bound without an ownership mark, and neither the setter nor ReleaseResources frees it: the
    // camp only refers to its nationality.
    b.prop("Nationalite", &C::GetNationalite, &C::SetNationalite);
    b.prop("TeamNumber", &C::GetTeamNumber, &C::SetTeamNumber);
    b.prop("Camp2", &C::GetCamp2, &C::SetCamp2).owned(TXalOwnership::OwnsBySetter);
    b.prop("DelaiEnnemyQuadTree", &C::DelaiEnnemyQuadTree);
    b.prop("DelaiEnnemyZoneQuadTree", &C::DelaiEnnemyZoneQuadTree);
    b.prop("DelaiVisionQuadTree", &C::DelaiVisionQuadTree);
    b.prop("DelaiAlarmQuadTree", &C::DelaiAlarmQuadTree);
    b.prop("DelaiCombatQuadTree", &C::DelaiCombatQuadTree);
    b.prop("VisionQuadTree_QuadTreeEventHandler", &C::GetVisionHandler, &C::SetVisionHandler)
        .owned(TXalOwnership::OwnsBySetter);
}

XAL_IMPLEMENT_CLASS(TCampNeutre)
XAL_IMPLEMENT_CLASS(TFormationList)
XAL_IMPLEMENT_CLASS(TFormationList_OneUnitBalise)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TColorManager)
void TColorManager::BindProperties(TPropertyBinder<TColorManager>& b) {
    b.prop("ColorList", &TColorManager::GetColorList, &TColorManager::SetColorList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionIA)
void TOptionIA::BindProperties(TPropertyBinder<TOptionIA>& b) {
    b.prop("ArretDeJeu", &TOptionIA::ArretDeJeu);
    b.prop("ModeAllFriend", &TOptionIA::ModeAllFriend);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextItem)
void TTextItem::BindProperties(TPropertyBinder<TTextItem>& b) { b.prop("Text", &TTextItem::Text); }

namespace {
// Creates the list on first use, so a camp can join even when InitCamps has not run yet.
TNewList* CampListOfContext() {
    TWorldContext& w = WorldContext();
    if (!w.CampList) w.CampList = XalNew<TNewList>();
    return w.CampList;
}
// Guards the table indexes: 0 and 50 pass, 51 and the -1 of a camp not yet numbered do not. The
// camp list itself has no such limit.
bool ValidCampNumero(int n) { return n >= 0 && n < kMaxCamps; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// TCamp

void TCamp::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FDataCompanion = XalNew<TKillableXalObjectWithData>();
    // A loaded camp has not received its properties yet; joining now would let the Numero read
    // from data replace the list index.
    if (IsCreatingForLoad()) FLoaded = true;
    else JoinCampList();
}

// The number is the index Add returns. Blanked slots still count: with three slots, the middle one
// empty, the next camp gets 3, not 1. A camp already in the list keeps its number.
void TCamp::JoinCampList() {
    TNewList* list = CampListOfContext();
    if (list->IndexOf(this) >= 0) return;
    FNumero = list->Add(this);
}

void TCamp::XalLoaded() {
    TSuperXalObject::XalLoaded();
    JoinCampList();
    // Runs only now because the delays are properties, filled in after construction. The arguments
    // follow the parameter order, which is not that of the property list; all are ints, so a swap
    // would compile unnoticed.
    CreateQuadTrees(DelaiEnnemyQuadTree, DelaiEnnemyZoneQuadTree, DelaiCombatQuadTree, DelaiAlarmQuadTree,
                    DelaiVisionQuadTree);
    // The handler was read before any vision tree existed, so it stayed with the camp; from here
    // the tree holds it and frees it.
    if (FVisionHandler && FVision) FVision->SetEventHandler(FVisionHandler);
}

// Replaces the camp's handler only. The tree keeps its old one until SetEventHandler is called,
// which is what InstallVisionHandler adds.
void TCamp::SetVisionHandler(TQuadTreeEventHandler* h) {
    if (h == FVisionHandler) return;
    // One the vision tree took is the tree's to free.
    if (!FVision || FVision->GetEventHandler() != FVisionHandler) XalFree(FVisionHandler);
    FVisionHandler = h;
}

void TCamp::InstallVisionHandler(TQuadTreeEventHandler* h) {
    SetVisionHandler(h);
    if (FVision) FVision->SetEventHandler(h);
}

void TCamp::FreeQuadTrees() {
    // Must come before the trees are freed: the vision tree takes its handler with it, and a
    // pointer left here would be freed a second time by ReleaseResources. A handler the tree never
    // took stays with the camp.
    if (FVisionHandler && FVision && FVision->GetEventHandler() == FVisionHandler) FVisionHandler = nullptr;
    for (TQuadTreeHead** t : {&FShots, &FEnnemy, &FEnnemyZone, &FVision, &FAlarm, &FCombat}) XalFreeAndNil(*t);
}

// Empties the trees but keeps the tree objects, unlike FreeQuadTrees. A camp whose trees were
// never built is passed over.
void TCamp::ClearQuadTrees() {
    for (TQuadTreeHead* t : {FShots, FEnnemy, FEnnemyZone, FVision, FAlarm, FCombat})
        if (t) t->Clear();
}

void TCamp::ReleaseResources() {
    if (FDataCompanion) {
        FDataCompanion->Kill();
        FDataCompanion = nullptr;
    }
    XalFreeAndNil(FCamp2);
    FreeQuadTrees();
    // After FreeQuadTrees this pointer is set only when the vision tree did not hold the handler,
    // so the two calls must keep this order.
    XalFreeAndNil(FVisionHandler);
    // The slot stays, empty: the numbers of the other camps are indexes in this list, and a
    // later camp must not take a number still in use.
    if (TNewList* list = WorldContext().CampList) {
        const int i = list->IndexOf(this);
        if (i >= 0) list->Put(i, nullptr);
    }
    // 0 means no colour, the same value TakeRandomColor answers when the pool is empty, so there
    // is nothing to give back.
    if (FColor != 0)
        if (TColorManager* m = GetColorManager()) m->ReleaseColor(FColor);
    TSuperXalObject::ReleaseResources();
}

void TCamp::CreateQuadTrees(int enemies, int enemyZones, int combat, int alarm, int vision) {
    DelaiEnnemyQuadTree = enemies;
    DelaiEnnemyZoneQuadTree = enemyZones;
    DelaiCombatQuadTree = combat;
    DelaiAlarmQuadTree = alarm;
    DelaiVisionQuadTree = vision;
    // The shots delay is neither a parameter nor a property: each call sets it back to 10.
    FShotsDelay = 10;
    // On a second call this also drops a handler the old vision tree held, so the new tree starts
    // without one until InstallVisionHandler is called.
    FreeQuadTrees();
    FShots = TQuadTreeHead::CreateTimed(256, 3, FShotsDelay, 2);
    FEnnemy = TQuadTreeHead::CreateTimed(256, 3, enemies, 2);
    FEnnemyZone = TQuadTreeHead::CreateTimedScaled(32, 10, enemyZones, 2, 256);
    FVision = TQuadTreeHead::CreateTimed(256, 3, vision, 2);
    FAlarm = TQuadTreeHead::CreateTimedScaled(64, 10, alarm, 2, 256);
    FCombat = TQuadTreeHead::CreateTimedScaled(16, 10, combat, 1, 256);
}

// The order of the tests matters: the option overrides everything, and the nil tests must precede
// the reads of the numbers. The table comes last because its diagonal is false for a camp without
// a team, which a == b has already answered.
bool TCamp::AreFriends(const TCamp* a, const TCamp* b) {
    if (TOptionIA* o = GetOptionIA(); o && o->ModeAllFriend) return true;
    if (!a || !b) return true;
    if (IsXalInstanceOf(a, TCampNeutre::StaticClass()) || IsXalInstanceOf(b, TCampNeutre::StaticClass())) return true;
    if (a == b) return true;
    if (!ValidCampNumero(a->FNumero) || !ValidCampNumero(b->FNumero)) return false;
    return WorldContext().CampFriends[a->FNumero][b->FNumero];
}

// Unlike AreFriends, nil here means not allied, and neither the AI option nor the neutral camp has
// any effect.
bool TCamp::AreAllied(const TCamp* a, const TCamp* b) {
    if (!a || !b) return false;
    if (!ValidCampNumero(a->FNumero) || !ValidCampNumero(b->FNumero)) return false;
    return WorldContext().CampAllies[a->FNumero][b->FNumero];
}

// Writes one direction only: after SetAllied(a, b, true), AreAllied(b, a) still gives its former
// answer. A mutual alliance takes two calls.
void TCamp::SetAllied(const TCamp* a, const TCamp* b, bool allied) {
    if (!a || !b || !ValidCampNumero(a->FNumero) || !ValidCampNumero(b->FNumero)) return;
    WorldContext().CampAllies[a->FNumero][b->FNumero] = allied;
}

void TCamp::SetTeamNumber(int n) {
    FTeamNumber = n;
    RebuildFriendTable();
}

void TCamp::SetCamp2(TSuperXalObject* o) {
    if (o == FCamp2) return;
    XalFree(FCamp2);
    FCamp2 = o;
}

// Recomputes every pair from the team numbers, so nothing written to the table by other means
// survives. With camps 0 and 1 in team 2 and camp 2 in team 0, only the pairs among 0 and 1 become
// true; [2][2] is false.
void TCamp::RebuildFriendTable() {
    TWorldContext& w = WorldContext();
    TCamp* camps[kMaxCamps];
    // Looked up once per number, since each lookup scans the list and the loops below visit 51 x
    // 51 pairs.
    for (int i = 0; i < kMaxCamps; ++i) camps[i] = GetCampByNumero(i);
    for (int i = 0; i < kMaxCamps; ++i)
        for (int j = 0; j < kMaxCamps; ++j)
            w.CampFriends[i][j] = camps[i] && camps[j] && camps[i]->FTeamNumber != 0 &&
                                  camps[i]->FTeamNumber == camps[j]->FTeamNumber;
}

// Compares the stored number rather than using n as an index, because SetNumero can make the two
// differ. Blanked slots are skipped, and the first match wins.
TCamp* TCamp::GetCampByNumero(int n) {
    TNewList* list = WorldContext().CampList;
    if (!list) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* c = static_cast<TCamp*>(list->GetItem(i));
        if (c && c->FNumero == n) return c;
    }
    return nullptr;
}

// Numbering starts again at 0 with the new list. Only the list object is freed explicitly here,
// not the camps one by one.
void TCamp::InitCamps() {
    TWorldContext& w = WorldContext();
    XalFreeAndNil(w.CampList);
    w.CampList = XalNew<TNewList>();
    for (int i = 0; i < kMaxCamps; ++i)
        for (int j = 0; j < kMaxCamps; ++j) w.CampFriends[i][j] = w.CampAllies[i][j] = (i == j);
}

void TCamp::ClearAllCampQuadTrees() {
    TNewList* list = WorldContext().CampList;
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* c = static_cast<TCamp*>(list->GetItem(i))) c->ClearQuadTrees();
}

// ---------------------------------------------------------------------------------------------
// Formation lists

TXalClassRef TFormationList::MemberClass() const { return TunitBalise::StaticClass(); }

TunitBalise* TFormationList::GetCurrentUnit() const { return static_cast<TunitBalise*>(GetCurrent()); }

// Walks from the head, so the cost grows with i; a negative index or one past the end gives nil.
TunitBalise* TFormationList::GetUnitAt(int i) {
    int k = 0;
    for (TXalListNode* n = Nodes() ? Nodes()->Head() : nullptr; n; n = n->GetNext(), ++k)
        if (k == i) return static_cast<TunitBalise*>(static_cast<TXalObjectItem*>(n)->GetMember());
    return nullptr;
}

TunitBalise* TFormationList::GetRandomUnit() {
    const int n = Count();
    if (n == 0) return nullptr;
    return GetUnitAt(XalRandom(n));
}

TunitBalise* TFormationList::GetNearestUnit(const TD3DVector& point) {
    TunitBalise* best = nullptr;
    float bestDistance = 0;
    for (TXalListNode* n = Nodes() ? Nodes()->Head() : nullptr; n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(static_cast<TXalObjectItem*>(n)->GetMember());
        TD3DVector p;
        u->GetPosition(p);
        const float d = VecDistanceXYFast(p, point);
        // The first member is taken whatever its distance, so the initial 0 in bestDistance is
        // never compared.
        if (!best || d < bestDistance) {
            best = u;
            bestDistance = d;
        }
    }
    return best;
}

// Sums the positions, then divides by the count: (0,0,0) and (4,2,0) give (2,1,0). The early
// return for an empty list avoids a division by zero.
void TFormationList::GetBarycentre(TD3DVector& out) {
    out = kVecZero;
    const int n = Count();
    if (n == 0) return;
    for (TXalListNode* node = Nodes()->Head(); node; node = node->GetNext()) {
        TD3DVector p;
        static_cast<TunitBalise*>(static_cast<TXalObjectItem*>(node)->GetMember())->GetPosition(p);
        VecIncrement(out, p);
    }
    VecScale(out, 1.0f / float(n));
}

TunitBalise* TFormationList_OneUnitBalise::GetUnitBalise() const {
    // A dying unit may still be in FUnit until OnRemove runs, so it is hidden from callers here.
    if (!FUnit || FUnit->IsDying() || FUnit->IsXalDead()) return nullptr;
    return FUnit;
}

void TFormationList_OneUnitBalise::SetUnitBalise(TunitBalise* unit) {
    // Setting the same unit again is skipped only while it is still a member; otherwise it is
    // added anew.
    if (unit == FUnit && (!unit || Contains(unit))) return;
    Clear();
    FUnit = nullptr;
    if (!unit) return;
    AddMember(unit, false);
    // A unit already dying takes no membership and is not held.
    if (Contains(unit)) FUnit = unit;
}

// Drops the direct pointer together with the membership, so GetUnitBalise cannot read a unit that
// has left the list.
void TFormationList_OneUnitBalise::OnRemove(TKillableXalObject* member) {
    if (member == FUnit) FUnit = nullptr;
    TFormationList::OnRemove(member);
}

void TFormationList_OneUnitBalise::OnKill() {
    FUnit = nullptr;
    TFormationList::OnKill();
}

// ---------------------------------------------------------------------------------------------
// TColorManager

void TColorManager::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FUsedList = XalNew<TNewList>();
    // In a load the list arrives through SetColorList; AddFreeColor and ReleaseColor create it if
    // none came.
    if (!IsCreatingForLoad()) FColorList = XalNew<TNewList>();
}

void TColorManager::ReleaseResources() {
    // Clears the global pointer only if it still names this manager, so releasing an old one does
    // not unset its successor. Camps released later then find no manager and skip giving back
    // their colour.
    if (GetColorManager() == this) SetColorManager(nullptr);
    if (FColorList) {
        FColorList->ClearAndFree();
        XalFreeAndNil(FColorList);
    }
    if (FUsedList) {
        FUsedList->ClearAndFree();
        XalFreeAndNil(FUsedList);
    }
    TSuperXalObject::ReleaseResources();
}

void TColorManager::SetColorList(TNewList* list) {
    if (list == FColorList) return;
    if (FColorList) {
        FColorList->ClearAndFree();
        XalFree(FColorList);
    }
    FColorList = list;
}

namespace {
// Undoes the cast made in AddFreeColor: 0xFF0000FF is stored as -16776961 and comes back
// unchanged. An item of another class reads as 0.
uint32_t ColorOfPoolItem(TSuperXalObject* item) {
    auto* v = dynamic_cast<TXALBBase*>(item);
    return v ? uint32_t(v->GetAsInteger()) : 0;
}
}  // namespace

void TColorManager::AddFreeColor(uint32_t color) {
    if (!FColorList) FColorList = XalNew<TNewList>();
    FColorList->Add(TXALBInteger::CreateValue(int32_t(color)));
}

int TColorManager::CountFree() const { return FColorList ? FColorList->GetCount() : 0; }
int TColorManager::CountUsed() const { return FUsedList ? FUsedList->GetCount() : 0; }

// Moves the item itself from the free list to the used list, so each item sits in one list and
// ReleaseResources can free the contents of both. A zero count also covers a missing free list.
uint32_t TColorManager::TakeRandomColor() {
    if (CountFree() == 0) return 0;
    const int i = XalRandom(FColorList->GetCount());
    TSuperXalObject* item = FColorList->GetItem(i);
    FColorList->Delete(i);
    FUsedList->Add(item);
    return ColorOfPoolItem(item);
}

// Frees one item per call, so two camps sharing a value each return their own. A colour that was
// never drawn from the pool matches nothing and is ignored. Returning right after the move keeps
// the loop off the shifted indexes.
void TColorManager::ReleaseColor(uint32_t color) {
    if (!FUsedList) return;
    for (int i = 0; i < FUsedList->GetCount(); ++i) {
        TSuperXalObject* item = FUsedList->GetItem(i);
        if (ColorOfPoolItem(item) != color) continue;
        FUsedList->Delete(i);
        if (!FColorList) FColorList = XalNew<TNewList>();
        FColorList->Add(item);
        return;
    }
}

TColorManager* LoadColorManager(const std::string& file) {
    TQDLDatabase_Load::Global()->LoadFileInNamespace("Color", file);
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* m = db ? dynamic_cast<TColorManager*>(db->FindObject("Color/ColorManager")) : nullptr;
    // Set even when nothing was found, so a failed lookup also unsets the previous manager.
    SetColorManager(m);
    return m;
}

TColorManager* GetColorManager() { return WorldContext().ColorManager; }
void SetColorManager(TColorManager* manager) { WorldContext().ColorManager = manager; }

// ---------------------------------------------------------------------------------------------
// TOptionIA, TTextItem

void TOptionIA::RegisterVarGlobal() {
    WorldContext().OptionIA = this;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("System/Options/OptionIA", this);
}

void TOptionIA::ReleaseResources() {
    // Another instance may have registered since; its registration must stay.
    if (WorldContext().OptionIA == this) WorldContext().OptionIA = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

TOptionIA* GetOptionIA() { return WorldContext().OptionIA; }

// Cuts at the first colon without trimming: "a:b:c" has the name "a" and the value "b:c". Without
// a colon both getters answer an error text, not an empty string, so callers cannot test for
// empty.
std::string TTextItem::GetPropertyName() const {
    const size_t i = Text.find(':');
    return i == std::string::npos ? "### Erreur: nom de propriete non trouvé ! ###" : Text.substr(0, i);
}

std::string TTextItem::GetPropertyValue() const {
    const size_t i = Text.find(':');
    return i == std::string::npos ? "### Erreur: valeur de propriete non trouvé ! ###" : Text.substr(i + 1);
}
