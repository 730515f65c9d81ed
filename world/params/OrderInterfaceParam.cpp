/*
 * Holds one player order as data: who carries it out, on which targets, at which point of which
 * floor, and of what kind. The factories fill the carriers and targets first and then call a kind
 * setter, which settles the point and the floor from them. The target list and the floor holder
 * call back into the block when a member goes, and the block then repairs itself by choosing a new
 * target or falling back to the first carrier's place. For saving and sending, the units and the
 * floor are turned into records or identifiers; after a load these wait in the published lists
 * until ResolveSavedReferences turns them back into units.
 */
#include "world/params/OrderInterfaceParam.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlancherInfo)
void TPlancherInfo::BindProperties(TPropertyBinder<TPlancherInfo>& b) {
    // This object owns the identifier and frees it in ReleaseResources, so it must be given a copy
    // and not a unit's own identifier.
    b.prop("PorteurId", &TPlancherInfo::PorteurId).owned();
    b.prop("NomPlancher", &TPlancherInfo::NomPlancher);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunPlancher)
void TNWSaveKardunPlancher::BindProperties(TPropertyBinder<TNWSaveKardunPlancher>& b) {
    b.prop("PorteurPlancher", &TNWSaveKardunPlancher::PorteurPlancher);
    b.prop("NomPlancher", &TNWSaveKardunPlancher::NomPlancher);
}
XAL_IMPLEMENT_CLASS(TFormationList_ForOrderInterfaceParam)
XAL_IMPLEMENT_CLASS(TKillableList_OneKillableXalObject_ForOrderInterfaceParam)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderInterfaceParam)
void TOrderInterfaceParam::BindProperties(TPropertyBinder<TOrderInterfaceParam>& b) {
    b.prop("_Published_UnitBalisePorteurFL", &TOrderInterfaceParam::GetPublishedCarriers,
           &TOrderInterfaceParam::SetPublishedCarriers);
    b.prop("_Published_UnitBaliseCibleFL", &TOrderInterfaceParam::GetPublishedTargets,
           &TOrderInterfaceParam::SetPublishedTargets);
    // Two forms of the same floor: the info form is answered only when no game is being saved, and
    // the NW form is filled only while one is.
    b.prop("_Published_PlancherPickedInfo", &TOrderInterfaceParam::GetPublishedPlancherInfo,
           &TOrderInterfaceParam::SetPublishedPlancherInfo);
    b.prop("_Published_PlancherPicked_NW", &TOrderInterfaceParam::GetPublishedPlancherNW,
           &TOrderInterfaceParam::SetPublishedPlancherNW);
    b.prop("_Published_AddAtEnd", &TOrderInterfaceParam::_Published_AddAtEnd);
    b.prop("_Published_ReconstruitLesCohortes", &TOrderInterfaceParam::_Published_ReconstruitLesCohortes);
    b.prop("_Published_TypeOrdre", &TOrderInterfaceParam::GetTypeOrdre, &TOrderInterfaceParam::SetTypeOrdre);
    b.prop("_Published_MouvementRelatif", &TOrderInterfaceParam::_Published_MouvementRelatif);
    b.prop("_Published_AnimAction", &TOrderInterfaceParam::_Published_AnimAction);
    b.prop("_Published_Formation", &TOrderInterfaceParam::_Published_Formation);
}

void TOrderInterfaceParam::RegisterQDLTypeInfo(TXalClassRef) {
    // The picked point has no entry in BindProperties; it is exposed here, as a vector field.
    TXalTypeInfoBuilder<TOrderInterfaceParam>().field("_Published_PointPicked", TXalExtraKind::Vector,
                                                      &TOrderInterfaceParam::FPoint);
}

IIOrderInterfaceParamServices& OrderInterfaceParamServices() {
    // Installed services win and are looked up on each call, so they may be installed late; until
    // then the defaults answer.
    if (IIOrderInterfaceParamServices* s = WorldImports().OrderParamServices) return *s;
    static IIOrderInterfaceParamServices defaults;  // stateless
    return defaults;
}

namespace {
// The side of a world case in world units; a fifth of it is 136.
constexpr float kSizeCase = 680.0f;

TPlancher* WorldFloor() { return WorldContext().WorldFloor; }

// Nil for a floor that no unit carries; the published forms then write the world floor's name.
TunitBalise* CarrierOfFloor(const TPlancher* f) { return f ? dynamic_cast<TunitBalise*>(f->Porteur) : nullptr; }

// Fast horizontal distance: the larger difference plus half the smaller.
float FastDistanceXY(const TD3DVector& a, const TD3DVector& b) {
    // With differences of 30 and 40 this gives 40 + 15 = 55, where the true distance is 50. The
    // result is never below the true distance and at most about 12 percent above it.
    const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

// A published list and the identifier copies the block made for it (save records belong to
// the save and may go before the block: only the block's own copies are freed).
void FreePublished(TNewList*& list, std::vector<TUnitID*>& made) {
    for (TUnitID* id : made) XalFree(id);
    made.clear();
    XalFreeAndNil(list);
}

// After a load: the identifiers the loader made for the list are the block's to free.
void FreeLoadedIDs(TNewList*& list, std::vector<TUnitID*>& made) {
    if (!list) return;
    // Identifiers are gathered for freeing; save records fail the cast and are left to their
    // owner.
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* id = dynamic_cast<TUnitID*>(list->GetItem(i))) made.push_back(id);
    FreePublished(list, made);
}

// The unit's save record. A warrior answers none of its own (its orders travel by identifier);
// while a game is saved, every unit holds the one the save made for it.
TSaveKardunObject* SavedRecordOf(TunitBalise* unit) {
    if (TSaveKardunObject* r = unit->GetSaveRecord()) return r;
    return OrderInterfaceParamServices().IsSavingGame() ? unit->GetSaveRecordField() : nullptr;
}

TUnitID* CopyOfID(const TUnitID* id) {
    // A nil identifier gives nil, which GetPublishedTargets uses to leave the unit out.
    if (!id) return nullptr;
    auto* c = XalNew<TUnitID>();
    c->PlayerID = id->PlayerID;
    c->UnitIndex = id->UnitIndex;
    return c;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Floor forms and the lists

void TPlancherInfo::ReleaseResources() {
    XalFreeAndNil(PorteurId);
    TSuperXalObject::ReleaseResources();
}

TPlancher* TNWSaveKardunPlancher::Resolve() const {
    // With a carrier record the floor is looked up by name on that unit. Without one, only the
    // reserved world floor name gives a floor, and any other name gives nil.
    if (PorteurPlancher) {
        auto* carrier = dynamic_cast<TUnitBaliseGeneric*>(PorteurPlancher->GetObject());
        return carrier ? carrier->FindPlancher(NomPlancher) : nullptr;
    }
    return NomPlancher == TOrderInterfaceParam::kGameWorldFloorName ? WorldFloor() : nullptr;
}

TFormationList_ForOrderInterfaceParam* TFormationList_ForOrderInterfaceParam::CreateForParam(TOrderInterfaceParam* owner) {
    auto* l = XalNew<TFormationList_ForOrderInterfaceParam>();
    // A plain back pointer: the block must clear it before it lets the list go, or the hook would
    // call a block that no longer exists.
    l->Owner = owner;
    return l;
}

void TFormationList_ForOrderInterfaceParam::OnRemove(TKillableXalObject* member) {
    TFormationList::OnRemove(member);
    // This call comes last, because OnTargetRemoved may put a new list in FTargets and kill this
    // one. A member that is not a unit arrives as nil, which the block accepts.
    if (Owner) Owner->OnTargetRemoved(dynamic_cast<TunitBalise*>(member));
}

TKillableList_OneKillableXalObject_ForOrderInterfaceParam*
TKillableList_OneKillableXalObject_ForOrderInterfaceParam::CreateForParam(TOrderInterfaceParam* owner) {
    auto* l = XalNew<TKillableList_OneKillableXalObject_ForOrderInterfaceParam>();
    l->Owner = owner;
    return l;
}

void TKillableList_OneKillableXalObject_ForOrderInterfaceParam::OnRemove(TKillableXalObject* member) {
    TKillableList_OneKillableXalObject::OnRemove(member);
    // Last here too: the block may answer by putting another floor into this same holder.
    if (Owner) Owner->OnPlancherPickedKilled();
}

// ---------------------------------------------------------------------------------------------
// Life

void TOrderInterfaceParam::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // The three lists exist from construction on, so the setters use them without a test; the
    // const getters test for nil because ReleaseResources clears them.
    FCarriers = XalNew<TFormationList>();
    FTargets = TFormationList_ForOrderInterfaceParam::CreateForParam(this);
    FPlancherPicked = TKillableList_OneKillableXalObject_ForOrderInterfaceParam::CreateForParam(this);
}

void TOrderInterfaceParam::ReleaseResources() {
    // The lists must not call back into a block that is going.
    if (FTargets) {
        FTargets->Owner = nullptr;
        FTargets->Kill();
        FTargets = nullptr;
    }
    if (FPlancherPicked) {
        FPlancherPicked->Owner = nullptr;
        FPlancherPicked->Kill();
        FPlancherPicked = nullptr;
    }
    // The carrier list has no way back to the block, so it needs no detaching before its kill.
    if (FCarriers) FCarriers->Kill();
    FCarriers = nullptr;
    FreePublished(FPublishedCarriers, FMadeCarrierIDs);
    FreePublished(FPublishedTargets, FMadeTargetIDs);
    XalFreeAndNil(FPlancherInfo);
    XalFreeAndNil(FPlancherNW);
    TSuperXalObject::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Constructors

TOrderInterfaceParam* TOrderInterfaceParam::NewWithCarriers(TFormationList* units, bool relatif, bool rebuild,
                                                             bool addAtEnd) {
    auto* p = XalNew<TOrderInterfaceParam>();
    p->_Published_MouvementRelatif = relatif;
    p->_Published_ReconstruitLesCohortes = rebuild;
    p->_Published_AddAtEnd = addAtEnd;
    // The carriers must be in before a kind setter runs: PlacePoint returns at once without a
    // first carrier and would leave the point as given.
    p->AddCarriers(units);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateMoveAndAttackForUnit(TunitBalise* unit, bool relatif, bool rebuild,
                                                                       bool addAtEnd, TPlancher* floor,
                                                                       const TD3DVector& point) {
    // The base factory gets no list, which AddCarriers ignores, and the single unit is added
    // before the kind is set.
    auto* p = NewWithCarriers(nullptr, relatif, rebuild, addAtEnd);
    p->AddCarrier(unit);
    p->SetMoveAndAttack(point, floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateMoveAndAttack(TFormationList* units, bool relatif, bool rebuild,
                                                                bool addAtEnd, TPlancher* floor,
                                                                const TD3DVector& point) {
    auto* p = NewWithCarriers(units, relatif, rebuild, addAtEnd);
    p->SetMoveAndAttack(point, floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateToPointForUnit(TunitBalise* unit, bool relatif, bool rebuild,
                                                                 bool addAtEnd, TPlancher* floor,
                                                                 const TD3DVector& point) {
    auto* p = NewWithCarriers(nullptr, relatif, rebuild, addAtEnd);
    p->AddCarrier(unit);
    p->SetMove(point, floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateToPoint(TFormationList* units, bool relatif, bool rebuild,
                                                          bool addAtEnd, TPlancher* floor, const TD3DVector& point) {
    auto* p = NewWithCarriers(units, relatif, rebuild, addAtEnd);
    p->SetMove(point, floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateUtilise(TFormationList* carriers, bool addAtEnd,
                                                          TFormationList* targets) {
    // Only the move kinds take the relative and rebuild flags from the caller; the others start
    // with both off.
    auto* p = NewWithCarriers(carriers, false, false, addAtEnd);
    // Targets first, because SetUtilise reads the point and floor from the first of them.
    p->AddTargets(targets);
    p->SetUtilise();
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateUtiliseAt(TFormationList* carriers, bool addAtEnd,
                                                            TFormationList* targets, TPlancher* floor,
                                                            const TD3DVector& point) {
    auto* p = CreateUtilise(carriers, addAtEnd, targets);
    // Replaces the place that CreateUtilise took from the first target; the point is kept exactly
    // as given, neither clamped nor centred.
    p->FPoint = point;
    p->SetPlancherPicked(floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateAttackUnit(TFormationList* carriers, bool addAtEnd,
                                                             TFormationList* targets) {
    auto* p = NewWithCarriers(carriers, false, false, addAtEnd);
    // As for the use order, the targets must be in before the kind setter looks for the first one.
    p->AddTargets(targets);
    p->SetAttackUnit();
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateAttackPosition(TFormationList* carriers, bool addAtEnd,
                                                                 TPlancher* floor, const TD3DVector& point) {
    auto* p = NewWithCarriers(carriers, false, false, addAtEnd);
    p->SetAttackPosition(point, floor);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateAction(TFormationList* carriers, bool addAtEnd,
                                                         TSuperXalObject* action) {
    auto* p = NewWithCarriers(carriers, false, false, addAtEnd);
    p->SetAction(action);
    return p;
}

TOrderInterfaceParam* TOrderInterfaceParam::CreateHoldPosition(TFormationList* carriers, bool addAtEnd) {
    auto* p = NewWithCarriers(carriers, false, false, addAtEnd);
    p->SetHoldPosition();
    return p;
}

// ---------------------------------------------------------------------------------------------
// Kinds

void TOrderInterfaceParam::SetMoveAndAttack(const TD3DVector& point, TPlancher* floor) {
    FTypeOrdre = MoveAndAttack;
    FPoint = point;
    SetPlancherPicked(floor);
    // Runs last because it reads both the floor and the point. With a nil floor it drops the given
    // point and takes the first carrier's own position and floor.
    PlacePoint();
}

void TOrderInterfaceParam::SetMove(const TD3DVector& point, TPlancher* floor) {
    FTypeOrdre = Move;
    FPoint = point;
    SetPlancherPicked(floor);
    PlacePoint();
}

void TOrderInterfaceParam::SetUtilise() {
    FTypeOrdre = Utilise;
    // The floor is cleared so that TakeFirstTargetPosition takes over the target's place; with a
    // floor still picked it would only clamp the old point. Without a target the floor stays nil
    // and the point unchanged.
    SetPlancherPicked(nullptr);
    TakeFirstTargetPosition();
}

void TOrderInterfaceParam::SetAttackUnit() {
    FTypeOrdre = AttackUnit;
    SetPlancherPicked(nullptr);
    TakeFirstTargetPosition();
}

void TOrderInterfaceParam::SetAttackPosition(const TD3DVector& point, TPlancher* floor) {
    FTypeOrdre = AttackPosition;
    FPoint = point;
    SetPlancherPicked(floor);
    // Only clamped, not centred on a cell, and a nil floor is not replaced by the carrier's: the
    // point then stays as given.
    ClampPointIntoFloor();
}

void TOrderInterfaceParam::SetAction(TSuperXalObject* action) {
    FTypeOrdre = Action;
    // With no floor picked, PlacePoint overwrites this zero with the first carrier's position; it
    // remains only when there is no carrier.
    FPoint = kVecZero;
    SetPlancherPicked(nullptr);
    _Published_AnimAction = action;
    PlacePoint();
}

void TOrderInterfaceParam::SetHoldPosition() {
    FTypeOrdre = HoldPosition;
    // As for an action, the zero point and nil floor make PlacePoint take the spot where the first
    // carrier stands.
    FPoint = kVecZero;
    SetPlancherPicked(nullptr);
    PlacePoint();
}

// ---------------------------------------------------------------------------------------------
// Points and floors

void TOrderInterfaceParam::UnitPlace(TunitBalise* unit, TD3DVector& point, TPlancher*& floor) {
    unit->GetPosition(point);
    TMobilePosition* p = unit->GetMobilePosition();
    floor = p ? p->GetPlancher() : nullptr;
    // A unit without a position object or floor counts as standing on the world floor, so the
    // answer is nil only when there is no world floor either.
    if (!floor) floor = WorldFloor();
}

void TOrderInterfaceParam::ClampPointIntoFloor() {
    if (TPlancher* f = GetPlancherPicked()) FPoint = f->ClampInside(FPoint);
}

void TOrderInterfaceParam::PlacePoint() {
    TunitBalise* first = GetFirstCarrier();
    if (!first) return;
    // Without a floor the point means nothing, so point and floor are both taken from the first
    // carrier.
    if (!GetPlancherPicked()) {
        TPlancher* floor = nullptr;
        UnitPlace(first, FPoint, floor);
        SetPlancherPicked(floor);
    }
    TPlancher* floor = GetPlancherPicked();
    if (!floor) return;
    FPoint = floor->ClampInside(FPoint);
    // On the world's cases a one-cell footprint stands in the middle of its fifth of a case,
    // a larger one in the middle of the case; other floors keep the point.
    if (!dynamic_cast<TPlancherGameWorld*>(floor)) return;
    // With cells of 136, x = 500 lies in cell 3 and becomes 3.5 * 136 = 476; with whole cases of
    // 680 it lies in case 0 and becomes 340. Rounding down, not towards zero, keeps negative
    // values in their own cell: -10 becomes -68. The height is not touched.
    const float cell = OrderInterfaceParamServices().GetEncombrementEnFormation(first) <= 1 ? kSizeCase / 5 : kSizeCase;
    FPoint.x = (std::floor(FPoint.x / cell) + 0.5f) * cell;
    FPoint.y = (std::floor(FPoint.y / cell) + 0.5f) * cell;
}

void TOrderInterfaceParam::SetPlancherPicked(TPlancher* floor) { FPlancherPicked->SetObject(floor); }

TPlancher* TOrderInterfaceParam::GetPlancherPicked() const {
    return FPlancherPicked ? dynamic_cast<TPlancher*>(FPlancherPicked->GetObject()) : nullptr;
}

void TOrderInterfaceParam::SetPointPicked(const TD3DVector& point) {
    TPlancher* f = GetPlancherPicked();
    // A point makes sense only on a floor, so without one the call changes nothing.
    if (f) FPoint = f->ClampInside(point);
}

void TOrderInterfaceParam::TakeCurrentFormation() {
    // Without a controller the formation stored earlier is kept.
    if (TFormationControler* formations = TFormationControler::Global())
        _Published_Formation = formations->GetCurrentFormation();
}

// Replaces point and floor whatever was picked before, unlike TakeFirstTargetPosition, which
// respects a floor already picked.
void TOrderInterfaceParam::TakeFirstCarrierPosition() {
    TunitBalise* first = GetFirstCarrier();
    if (!first) return;
    TPlancher* floor = nullptr;
    UnitPlace(first, FPoint, floor);
    SetPlancherPicked(floor);
    ClampPointIntoFloor();
}

void TOrderInterfaceParam::TakeFirstTargetPosition() {
    TunitBalise* target = GetFirstTarget();
    if (!target) return;
    // A floor picked earlier wins: the target's position is then not read, and the present point
    // is only clamped.
    if (!GetPlancherPicked()) {
        TPlancher* floor = nullptr;
        UnitPlace(target, FPoint, floor);
        SetPlancherPicked(floor);
    }
    ClampPointIntoFloor();
}

// ---------------------------------------------------------------------------------------------
// Queries

TunitBalise* TOrderInterfaceParam::GetFirstCarrier() const { return FCarriers ? FCarriers->GetUnitAt(0) : nullptr; }
TunitBalise* TOrderInterfaceParam::GetFirstTarget() const { return FTargets ? FTargets->GetUnitAt(0) : nullptr; }

int32_t TOrderInterfaceParam::GetCarrierFootprint() const {
    TunitBalise* first = GetFirstCarrier();
    // Without a carrier the smallest footprint, 1, is assumed.
    return first ? OrderInterfaceParamServices().GetEncombrementEnFormation(first) : 1;
}

bool TOrderInterfaceParam::IsSameOrder(const TOrderInterfaceParam* other) const {
    if (!other || other->FTypeOrdre != FTypeOrdre) return false;
    // Two actions are the same only when they share the very same action object; place is not
    // looked at.
    if (IsAction()) return other->_Published_AnimAction == _Published_AnimAction;
    // The limit is 68 units on the horizontal plane. Differences of 40 and 30 give 55 and count as
    // the same order, 60 and 40 give 80 and do not. Carriers, targets and flags are not compared.
    return other->GetPlancherPicked() == GetPlancherPicked() && FastDistanceXY(FPoint, other->FPoint) < 0.1f * kSizeCase;
}

std::string TOrderInterfaceParam::DescribeDistance() const {
    // A distance only makes sense for a single carrier; past this test the first carrier is known
    // to exist.
    if (FCarriers->Count() != 1) return "(Pas de porteur unique)";
    TunitBalise* u = GetFirstCarrier();
    TD3DVector p;
    TPlancher* floor = nullptr;
    UnitPlace(u, p, floor);
    TMobilePosition* mp = u->GetMobilePosition();
    // Compares the unit's own floor, without the world floor fallback of UnitPlace: a unit that
    // has no floor is reported as being on another one even when the world floor is picked.
    if ((mp ? mp->GetPlancher() : nullptr) != GetPlancherPicked()) return "(Autre plancher)";
    if (p.x == FPoint.x && p.y == FPoint.y) return "(Sur place)";
    // A true distance in double precision, not the fast estimate, since it is shown with two
    // decimals.
    const double d = std::sqrt(double(p.x - FPoint.x) * (p.x - FPoint.x) + double(p.y - FPoint.y) * (p.y - FPoint.y));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", d);
    return std::string("(Distance = ") + text + ")";
}

std::string TOrderInterfaceParam::GetDescription() const {
    switch (FTypeOrdre) {
        case MoveAndAttack: return "MoveAndAttack " + DescribeDistance();
        case Move: return "Move " + DescribeDistance();
        case Utilise: return "Utilise " + DescribeDistance();
        case AttackUnit: return "Attack Unit " + DescribeDistance();
        case AttackPosition: return "Attack Position " + DescribeDistance();
        case Action: return "Action";
        case HoldPosition: return "Hold Position";
        default: return "";
    }
}

std::string TOrderInterfaceParam::GetDebugText() const {
    std::string text = GetDescription() + ", " + std::to_string(FCarriers->Count()) + " porteur(s)";
    if (TunitBalise* target = GetFirstTarget()) text += ", cible " + GetQDLName(target);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TOrderInterfaceParam::AddCarrier(TunitBalise* unit) {
    // Nil is ignored here and in the two methods below, so the factories can pass on whatever they
    // were given.
    if (unit) FCarriers->Add(unit);
}

void TOrderInterfaceParam::AddCarriers(TFormationList* units) {
    if (units) FCarriers->AddAll(units);
}

void TOrderInterfaceParam::AddTargets(TFormationList* units) {
    if (units) FTargets->AddAll(units);
}

void TOrderInterfaceParam::ReplaceCarriers(TFormationList* units) {
    FCarriers->Clear();
    AddCarriers(units);
    // The new first carrier may have another footprint, so the point is centred again: 476, good
    // for a one-cell unit, becomes 340 for a larger one. If no floor was picked, the new carrier's
    // place is taken.
    PlacePoint();
}

void TOrderInterfaceParam::ConvertToMoveAndAttack() {
    // An action's point dates from the moment it was set, so the place where the first carrier
    // stands now is taken instead.
    if (IsAction()) TakeFirstCarrierPosition();
    SetMoveAndAttack(FPoint, GetPlancherPicked());
}

// Undoes use orders that run both ways: when these carriers stop using a target, that target stops
// using them. If A uses B while B uses A, and A gets an order that no longer uses B, then A is
// taken out of the targets of B's current order. A target that the next order goes on using is
// left as it is.
void TOrderInterfaceParam::DetachTargetsFromCarriers(TOrderInterfaceParam* next) {
    if (!IsUtilise()) return;
    IIOrderInterfaceParamServices& services = OrderInterfaceParamServices();
    // Both lists are copied before the loops, because a removal sets off the other block's repair,
    // which can change lists while they would be walked.
    TNewList* targets = FTargets->ToNewList();
    TNewList* carriers = FCarriers->ToNewList();
    for (int t = 0; t < targets->GetCount(); ++t) {
        auto* target = static_cast<TunitBalise*>(targets->GetItem(t));
        TOrderInterfaceParam* theirs = services.GetCurrentOrderParam(target);
        if (!theirs || !theirs->IsUtilise()) continue;
        if (next && next->IsUtilise() && next->FTargets->Contains(target)) continue;
        for (int c = 0; c < carriers->GetCount(); ++c) {
            auto* carrier = static_cast<TunitBalise*>(carriers->GetItem(c));
            if (theirs->FTargets && theirs->FTargets->Contains(carrier)) theirs->FTargets->Remove(carrier);
        }
    }
    XalFree(targets);
    XalFree(carriers);
}

// ---------------------------------------------------------------------------------------------
// Copies

TSuperXalObject* TOrderInterfaceParam::Clone(TXalClassRef cls) const {
    (void)cls;
    // The class argument is ignored: the copy is a TOrderInterfaceParam with the same carriers.
    return CloneForUnit(nullptr);
}

TOrderInterfaceParam* TOrderInterfaceParam::CloneForUnit(TunitBalise* unit) const {
    TFormationList* carriers = FCarriers;
    TFormationList* single = nullptr;
    if (unit) {
        // A temporary list, so that one unit goes through the same factories as the full carrier
        // list.
        single = XalNew<TFormationList>();
        single->Add(unit);
        carriers = single;
    }
    TPlancher* floor = GetPlancherPicked();
    const bool rel = _Published_MouvementRelatif, rebuild = _Published_ReconstruitLesCohortes;
    TOrderInterfaceParam* c = nullptr;
    switch (FTypeOrdre) {
        case Move: c = CreateToPoint(carriers, rel, rebuild, _Published_AddAtEnd, floor, FPoint); break;
        case Utilise:
            c = CreateUtilise(carriers, _Published_AddAtEnd, FTargets);
            // The source's place, not the first target's.
            c->SetPlancherPicked(floor);
            c->FPoint = floor ? floor->ClampInside(FPoint) : FPoint;
            break;
        // Unlike the use order above, this copy takes its place from the first target as it stands
        // now, not from the source.
        case AttackUnit: c = CreateAttackUnit(carriers, _Published_AddAtEnd, FTargets); break;
        case AttackPosition: c = CreateAttackPosition(carriers, _Published_AddAtEnd, floor, FPoint); break;
        case Action: c = CreateAction(carriers, _Published_AddAtEnd, _Published_AnimAction); break;
        case HoldPosition: c = CreateHoldPosition(carriers, _Published_AddAtEnd); break;
        default: c = CreateMoveAndAttack(carriers, rel, rebuild, _Published_AddAtEnd, floor, FPoint); break;
    }
    // Set again because the default branch builds a move-and-attack for a kind not listed, and the
    // copy must still report the source's kind.
    c->FTypeOrdre = FTypeOrdre;
    // Most factories above start with both flags off, so the source's values are written back
    // here.
    c->_Published_MouvementRelatif = rel;
    c->_Published_ReconstruitLesCohortes = rebuild;
    c->_Published_AnimAction = _Published_AnimAction;
    // Only the use and attack-unit factories take targets; for the other kinds they are added
    // here, after the place is settled, so they do not alter it.
    if (!c->FTargets->Count()) c->AddTargets(FTargets);
    c->_Published_Formation = _Published_Formation;
    // Killed only now: the factory has read the unit out of it, and the copy keeps its own carrier
    // list.
    if (single) single->Kill();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Self-repair

void TOrderInterfaceParam::OnPlancherPickedKilled() {
    // Without a carrier there is no place to fall back on, so the block stays as it is.
    if (!GetFirstCarrier()) return;
    // These kinds aim at a spot on the floor that has gone. They turn into a move-and-attack to
    // the first carrier's own place, so a plain move changes kind here as well.
    if (IsMoveAndAttack() || IsMove() || IsAttackPosition()) {
        TakeFirstCarrierPosition();
        SetMoveAndAttack(FPoint, GetPlancherPicked());
    } else if (GetFirstTarget()) {
        TakeFirstTargetPosition();
    }
}

void TOrderInterfaceParam::OnTargetRemoved(TunitBalise* unit) {
    if (!GetFirstCarrier()) return;
    if (IsAttackUnit() && unit) {
        // The removed unit's position and camp are still read here, to look for the unit that
        // takes its place.
        TD3DVector p;
        unit->GetPosition(p);
        if (TunitBalise* successor = FindSuccessorTarget(p, unit->GetCamp())) {
            // The successor first, then the remaining targets; the old list goes.
            TFormationList_ForOrderInterfaceParam* old = FTargets;
            FTargets = TFormationList_ForOrderInterfaceParam::CreateForParam(this);
            TNewList* rest = old->ToNewList();
            for (int i = rest->GetCount() - 1; i >= 0; --i) FTargets->Add(static_cast<TunitBalise*>(rest->GetItem(i)));
            FTargets->Add(successor);
            XalFree(rest);
            // Detached before the kill, so that the members leaving the old list do not bring the
            // block back into this method.
            old->Owner = nullptr;
            old->Kill();
        }
    }
    // With no target left, an order of whatever kind becomes a move-and-attack to where the first
    // carrier stands.
    if (!GetFirstTarget()) {
        TakeFirstCarrierPosition();
        SetMoveAndAttack(FPoint, GetPlancherPicked());
    } else {
        TakeFirstTargetPosition();
    }
}

TunitBalise* TOrderInterfaceParam::FindSuccessorTarget(const TD3DVector& point, TCamp* camp) const {
    // The units of the camp within a hundredth of a case, standing exactly on the point.
    TunitBalise* found = nullptr;
    IIOrderInterfaceParamServices& services = OrderInterfaceParamServices();
    TUnitXalList* units = GetUnitXalList();
    for (TXalListNode* n = units ? units->Head() : nullptr; n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        // Dead and dying units are passed over, which also leaves out the removed target itself
        // when it was killed.
        if (!u || u->IsXalDead() || u->IsDying() || u->GetCamp() != camp) continue;
        TD3DVector p;
        u->GetPosition(p);
        // Height is not compared. The walk goes on after a match, so of several units on the spot
        // the last in the list is chosen.
        if (p.x == point.x && p.y == point.y && services.CanSucceedTarget(u)) found = u;
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Save and network forms

TNewList* TOrderInterfaceParam::GetPublishedCarriers() const {
    // Lists read by a load are answered untouched until they are resolved; a rebuild from the
    // carriers, still missing at that point, would free them and lose what was read.
    if (FSavedFormsPending) return FPublishedCarriers;
    FreePublished(FPublishedCarriers, FMadeCarrierIDs);
    FPublishedCarriers = XalNew<TNewList>();
    TNewList* units = FCarriers->ToNewList();
    // A unit without a record is left out, so the list can be shorter than the number of carriers.
    for (int i = 0; i < units->GetCount(); ++i)
        if (TSaveKardunObject* r = SavedRecordOf(static_cast<TunitBalise*>(units->GetItem(i))))
            FPublishedCarriers->Add(r);
    XalFree(units);
    return FPublishedCarriers;
}

void TOrderInterfaceParam::SetPublishedCarriers(TNewList* list) {
    // The same list handed back must be left alone, because the next line would free it.
    if (list == FPublishedCarriers) return;
    FreePublished(FPublishedCarriers, FMadeCarrierIDs);
    FPublishedCarriers = list;
    // From here on the getters answer the lists as read, and ResolveSavedReferences knows it has
    // units to find.
    if (list) FSavedFormsPending = true;
}

TNewList* TOrderInterfaceParam::GetPublishedTargets() const {
    if (FSavedFormsPending) return FPublishedTargets;
    FreePublished(FPublishedTargets, FMadeTargetIDs);
    FPublishedTargets = XalNew<TNewList>();
    const bool saving = OrderInterfaceParamServices().IsSavingGame();
    TNewList* units = FTargets->ToNewList();
    for (int i = 0; i < units->GetCount(); ++i) {
        auto* u = static_cast<TunitBalise*>(units->GetItem(i));
        // While saving, targets go out as records that belong to the save; otherwise as copied
        // identifiers, which are noted so that the next rebuild or the release frees them.
        if (saving) {
            if (TSaveKardunObject* r = SavedRecordOf(u)) FPublishedTargets->Add(r);
        } else if (TUnitID* id = CopyOfID(u->GetUnitID())) {
            FMadeTargetIDs.push_back(id);
            FPublishedTargets->Add(id);
        }
    }
    XalFree(units);
    return FPublishedTargets;
}

void TOrderInterfaceParam::SetPublishedTargets(TNewList* list) {
    // As for the carriers, a list handed back to its own block is neither freed nor marked as
    // read.
    if (list == FPublishedTargets) return;
    FreePublished(FPublishedTargets, FMadeTargetIDs);
    FPublishedTargets = list;
    if (list) FSavedFormsPending = true;
}

TPlancherInfo* TOrderInterfaceParam::GetPublishedPlancherInfo() const {
    TPlancher* floor = GetPlancherPicked();
    if (OrderInterfaceParamServices().IsSavingGame() || !floor) return nullptr;
    if (!FPlancherInfo) FPlancherInfo = XalNew<TPlancherInfo>();
    // The object is used again for each read, so the identifier from the last read is freed before
    // the new floor is described.
    XalFreeAndNil(FPlancherInfo->PorteurId);
    if (TunitBalise* carrier = CarrierOfFloor(floor)) {
        FPlancherInfo->PorteurId = CopyOfID(carrier->GetUnitID());
        FPlancherInfo->NomPlancher = floor->Nom;
    } else {
        FPlancherInfo->NomPlancher = kGameWorldFloorName;
    }
    return FPlancherInfo;
}

void TOrderInterfaceParam::SetPublishedPlancherInfo(TPlancherInfo* info) {
    if (!info) return;
    if (info != FPlancherInfo) {
        // The block takes over the object it is given and frees the one it held.
        XalFree(FPlancherInfo);
        FPlancherInfo = info;
    }
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TunitBalise* carrier = (info->PorteurId && db) ? db->FindUnit(info->PorteurId) : nullptr;
    // No identifier, no database or an unknown unit all lead to the world floor.
    if (!carrier) {
        SetPlancherPicked(WorldFloor());
        return;
    }
    auto* generic = dynamic_cast<TUnitBaliseGeneric*>(carrier);
    // When the carrier is known but has no floor of that name, the floor picked before stays.
    if (TPlancher* f = generic ? generic->FindPlancher(info->NomPlancher) : nullptr) SetPlancherPicked(f);
}

TNWSaveKardunPlancher* TOrderInterfaceParam::GetPublishedPlancherNW() const {
    TPlancher* floor = GetPlancherPicked();
    // Outside a save the record held is answered as it is, so one just read by a load is not
    // overwritten before it is resolved.
    if (!OrderInterfaceParamServices().IsSavingGame() || !floor) return FPlancherNW;
    if (!FPlancherNW) FPlancherNW = XalNew<TNWSaveKardunPlancher>();
    TunitBalise* carrier = CarrierOfFloor(floor);
    FPlancherNW->PorteurPlancher = carrier ? SavedRecordOf(carrier) : nullptr;
    FPlancherNW->NomPlancher = carrier ? floor->Nom : kGameWorldFloorName;
    return FPlancherNW;
}

void TOrderInterfaceParam::SetPublishedPlancherNW(TNWSaveKardunPlancher* record) {
    if (record == FPlancherNW) return;
    // Ownership passes to the block: the old record is freed, and the new one is kept for
    // ResolvePlancherPicked.
    XalFree(FPlancherNW);
    FPlancherNW = record;
}

TunitBalise* TOrderInterfaceParam::ResolveUnit(TSuperXalObject* item) {
    // Accepts both published forms, identifier and save record. Anything else, or a unit that
    // cannot be found, gives nil, and the callers leave it out.
    if (auto* id = dynamic_cast<TUnitID*>(item)) {
        TUnitIdDatabase* db = GetUnitIdDatabase();
        return db ? db->FindUnit(id) : nullptr;
    }
    if (auto* r = dynamic_cast<TSaveKardunObject*>(item)) return dynamic_cast<TunitBalise*>(r->GetObject());
    return nullptr;
}

void TOrderInterfaceParam::ResolveCarriers() {
    if (!FPublishedCarriers) return;
    // Appending keeps the saved order, which matters because the first carrier decides the place
    // and the footprint.
    for (int i = 0; i < FPublishedCarriers->GetCount(); ++i)
        if (TunitBalise* u = ResolveUnit(FPublishedCarriers->GetItem(i))) FCarriers->AddLast(u);
}

void TOrderInterfaceParam::ResolveTargets() {
    if (!FPublishedTargets) return;
    // Order is kept here too: the first target is the one the order aims at.
    for (int i = 0; i < FPublishedTargets->GetCount(); ++i)
        if (TunitBalise* u = ResolveUnit(FPublishedTargets->GetItem(i))) FTargets->AddLast(u);
}

void TOrderInterfaceParam::ResolvePlancherPicked() {
    // A record whose floor cannot be found clears the picked floor, while no record at all leaves
    // it alone.
    if (FPlancherNW) SetPlancherPicked(FPlancherNW->Resolve());
}

void TOrderInterfaceParam::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // A saved game's records are read before any of their units is built: the block waits for
    // them (a record resolved here would build its unit in the middle of the file's reading).
    auto unbuilt1 = [](TSuperXalObject* item) {
        // True only for a save record whose unit does not exist yet; identifiers fail the cast and
        // never hold the block back.
        auto* r = dynamic_cast<TSaveKardunObject*>(item);
        return r && !r->IsResolved() && !r->GetLiveObject();
    };
    auto unbuilt = [&unbuilt1](TNewList* list) {
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (unbuilt1(static_cast<TSuperXalObject*>(list->GetItem(i)))) return true;
        return false;
    };
    const bool floorUnbuilt = FPlancherNW && FPlancherNW->PorteurPlancher && unbuilt1(FPlancherNW->PorteurPlancher);
    // One missing unit postpones everything. The pending flag stays set, so the getters go on
    // answering the lists as read until ResolveSavedReferences is called.
    if (unbuilt(FPublishedCarriers) || unbuilt(FPublishedTargets) || floorUnbuilt) return;
    ResolveSavedReferences();
}

void TOrderInterfaceParam::ResolveSavedReferences() {
    // Lists the block made for a write of its own are not read ones: its units are its already.
    const bool read = FSavedFormsPending;
    // Cleared before the units are looked up, and from then on the getters build their lists from
    // the live units again.
    FSavedFormsPending = false;
    if (read) {
        ResolveCarriers();
        ResolveTargets();
    }
    // Done even when no list was read, since the floor record arrives on its own.
    ResolvePlancherPicked();
    // Resolved: the saved forms would only go stale (their records may be freed before us).
    FreeLoadedIDs(FPublishedCarriers, FMadeCarrierIDs);
    FreeLoadedIDs(FPublishedTargets, FMadeTargetIDs);
}
