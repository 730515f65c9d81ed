/*
 * Gathers the units that stand in a circle or in a single case of the world grid into a result
 * list that each selector keeps and reuses. A selection empties the list, walks the services filed
 * in the cases it covers, resolves each to its unit, drops what is dying, dead or hidden, and lets
 * the selector's Accept decide the rest. Callers then read the list by index. One selector per
 * role is shared through the world context, so a new selection replaces the result of the previous
 * one for that role. The firing range helper registers itself in the same context.
 */
#include "world/movement/GameWorldIterators.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/XalCast.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TIterator_SelectCommon)
XAL_IMPLEMENT_CLASS(TIterator_SelectWithServices)
XAL_IMPLEMENT_CLASS(TIterator_SelectInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectAllInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorVisibleEtDetectableInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorEnnemyInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorFriendInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorSameCampInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorFriendAndNotNeutreInCircle)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorEnnemyInCase)
XAL_IMPLEMENT_CLASS(TIterator_SelectWarriorEnnemyNotInvisibleInCase)
XAL_IMPLEMENT_CLASS(TIterator_SelectAllInCase)
XAL_IMPLEMENT_CLASS(THelperPorteeDeTir)
XAL_MARK_INTERNAL(TIterator_SelectCommon)
XAL_MARK_INTERNAL(TIterator_SelectWithServices)
XAL_MARK_INTERNAL(TIterator_SelectInCircle)
XAL_MARK_INTERNAL(TIterator_SelectAllInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorVisibleEtDetectableInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorEnnemyInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorFriendInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorSameCampInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorFriendAndNotNeutreInCircle)
XAL_MARK_INTERNAL(TIterator_SelectWarriorEnnemyInCase)
XAL_MARK_INTERNAL(TIterator_SelectWarriorEnnemyNotInvisibleInCase)
XAL_MARK_INTERNAL(TIterator_SelectAllInCase)
XAL_MARK_INTERNAL(THelperPorteeDeTir)

namespace {
// Null when the unit does not have the interface, which is how the Accept tests below tell
// fighting units from the others.
IIWarriorUnit* IteratorWarriorOf(TunitBalise* unit) { return XalCast<IIWarriorUnit>(unit); }
}  // namespace

// ---- common ----

TIterator_SelectCommon::TIterator_SelectCommon() { FResult = XalNew<TNewList>(300); }

void TIterator_SelectCommon::ReleaseResources() {
    // Count and Get use the list without testing it, so neither may be called after this.
    XalFreeAndNil(FResult);
    inherited::ReleaseResources();
}

int TIterator_SelectCommon::Count() const { return FResult->GetCount(); }

TunitBalise* TIterator_SelectCommon::Get(int i) const { return static_cast<TunitBalise*>(FResult->GetItem(i)); }

// ---- with services ----

TunitBalise* TIterator_SelectWithServices::UnitOfNode(TXalListNode* node) {
    // Any link of the chain may be absent: no node, data that is not a service grid, a service
    // without a position, a position without a unit. All of them end in null.
    auto* service = node ? XalCast<TServiceGrid>(node->GetData()) : nullptr;
    TMobilePosition* p = service ? service->GetPosition() : nullptr;
    return p ? p->GetUnitBalise() : nullptr;
}

// The same chain, with the cast made through the caller's memo. Both versions must find the same
// unit for a node, so change them together.
TunitBalise* TIterator_SelectWithServices::UnitOfNode(TXalListNode* node, TXalCastMemo<TServiceGrid>& asService) {
    auto* service = node ? asService(node->GetData()) : nullptr;
    TMobilePosition* p = service ? service->GetPosition() : nullptr;
    return p ? p->GetUnitBalise() : nullptr;
}

namespace {
// A fighting unit that is not Visualisable is filed in its case twice, for the fog of war and
// as such: it is counted through its plain grid only.
bool IsSecondFiling(TXalListNode* node) {
    // With a fog and a plain grid on one position, the fog node answers true and is skipped, while
    // the plain node fails this cast, runs no loop and is counted. A unit that has only the fog
    // grid is counted through it.
    auto* fog = XalCast<TServiceGridGWforVisibility>(node->GetData());
    TMobilePosition* p = fog ? fog->GetPosition() : nullptr;
    for (int i = 0, n = p ? p->CountServiceGrids() : 0; i < n; ++i) {
        TServiceGrid* g = p->GetServiceGrid(i);
        // The second cast keeps a fog grid from passing as a plain one; otherwise a unit filed
        // only for the fog would find its own filing and never be selected.
        if (XalCast<TServiceGridGW>(g) && !XalCast<TServiceGridGWforVisibility>(g)) return true;
    }
    return false;
}
}  // namespace

// The qualified IsShown call reads the base class's answer and bypasses any override.
void TIterator_SelectWithServices::Visit(TXalListNode* node) {
    if (!node || IsSecondFiling(node)) return;
    TunitBalise* u = UnitOfNode(node);
    // The unit's own hidden mark (inside a warp or a container), not what the local player's fog
    // of war shows: weapons, selectors and the AI reach what stands there, whoever watches.
    if (!u || u->IsDying() || u->IsXalDead() || !XalCast<TUnitBaliseGeneric>(u) || !u->TunitBalise::IsShown())
        return;
    if (Accept(u)) FResult->Add(u);
}

// Adds to the result without emptying it, so that a circle can accumulate several cases; the
// caller resets the list first. A null case adds nothing.
void TIterator_SelectWithServices::VisitCase(TGameWorldCaseBalise* cell) {
    TXalList* l = cell ? cell->GetServices() : nullptr;
    if (!l) return;
    // The next node is read after the visit, so Accept must not take units out of the case.
    for (TXalListNode* n = l->Head(); n; n = n->GetNext()) Visit(n);
}

void TIterator_SelectWithServices::SelectInCircle(const TD3DVector& centre, float radius) {
    // No camp is given, so this suits selectors whose Accept does not compare camps.
    SelectInCircleForCamp(centre, nullptr, radius);
}

// ---- in a circle ----

void TIterator_SelectInCircle::SetCircle(const TD3DVector& centre, TCamp* camp, float radius) {
    Camp = camp;
    Radius = radius;
    Centre = centre;
    TGameWorld* w = CurrentGameWorld();
    if (!w) {
        // Without a world the bounds run from 0 to -1, an empty range for the loops.
        FirstRow = FirstColumn = 0;
        LastRow = LastColumn = -1;
        return;
    }
    // Corners of the square around the circle: centre (1000, 2000) with radius 500 gives (500,
    // 1500) and (1500, 2500). x chooses the rows and y the columns.
    TD3DVector lo{centre.x - radius, centre.y - radius, 0}, hi{centre.x + radius, centre.y + radius, 0};
    // Clamp before converting to indices, or a circle across the edge would ask for cases outside
    // the world.
    w->ClampToWorld(lo);
    w->ClampToWorld(hi);
    FirstRow = int16_t(w->CaseIndexOf(lo.x));
    LastRow = int16_t(w->CaseIndexOf(hi.x));
    FirstColumn = int16_t(w->CaseIndexOf(lo.y));
    LastColumn = int16_t(w->CaseIndexOf(hi.y));
}

void TIterator_SelectInCircle::SelectInCircleForCamp(const TD3DVector& centre, TCamp* camp, float radius) {
    // Emptied before the world test, so that a call without a world leaves no units from the
    // previous selection.
    FResult->ResetCount();
    SetCircle(centre, camp, radius);
    TGameWorld* w = CurrentGameWorld();
    if (!w) return;
    // Both bounds are inclusive. The square's corners reach beyond the circle; Visit drops those
    // units by distance.
    for (int r = FirstRow; r <= LastRow; ++r)
        for (int c = FirstColumn; c <= LastColumn; ++c) VisitCase(w->GetCase(r, c));
}

void TIterator_SelectInCircle::Visit(TXalListNode* node) {
    TunitBalise* u = UnitOfNode(node);
    if (!u) return;
    TD3DVector p;
    u->GetPosition(p);
    // Height is ignored, and a unit exactly at the radius is kept.
    if (VecDistanceXYFast(p, Centre) > Radius) return;
    TIterator_SelectWithServices::Visit(node);
}

bool TIterator_SelectWarriorInCircle::Accept(TunitBalise* unit) { return IteratorWarriorOf(unit) != nullptr; }

bool TIterator_SelectWarriorVisibleEtDetectableInCircle::Accept(TunitBalise* unit) {
    IIWarriorUnit* w = IteratorWarriorOf(unit);
    return w && unit->IsVisible() && w->IsDetectable();
}

bool TIterator_SelectWarriorEnnemyInCircle::Accept(TunitBalise* unit) {
    // Enemy means not friend: whatever camp AreFriends refuses is accepted, without a separate
    // test for neutrals.
    return IteratorWarriorOf(unit) && !TCamp::AreFriends(unit->GetCamp(), Camp);
}

bool TIterator_SelectWarriorFriendInCircle::Accept(TunitBalise* unit) {
    return IteratorWarriorOf(unit) && TCamp::AreFriends(unit->GetCamp(), Camp);
}

bool TIterator_SelectWarriorSameCampInCircle::Accept(TunitBalise* unit) {
    // Compares the camp itself, so an allied camp's units are refused.
    return IteratorWarriorOf(unit) && unit->GetCamp() == Camp;
}

bool TIterator_SelectWarriorFriendAndNotNeutreInCircle::Accept(TunitBalise* unit) {
    TCamp* c = unit->GetCamp();
    return IteratorWarriorOf(unit) && c && TCamp::AreFriends(c, Camp) && !XalCast<TCampNeutre>(c);
}

// ---- in a case ----

void TIterator_SelectWarriorEnnemyInCase::SelectInCase(TGameWorldCaseBalise* cell) {
    // Camp is not a parameter here: Accept reads the value already set on the selector, so set it
    // before the call.
    FResult->ResetCount();
    VisitCase(cell);
}

bool TIterator_SelectWarriorEnnemyInCase::Accept(TunitBalise* unit) {
    return IteratorWarriorOf(unit) && !TCamp::AreFriends(unit->GetCamp(), Camp);
}

bool TIterator_SelectWarriorEnnemyNotInvisibleInCase::Accept(TunitBalise* unit) {
    // The base test comes first because it proves the cast is not null before it is dereferenced.
    // ViewerValue, like Camp, must be set beforehand.
    return TIterator_SelectWarriorEnnemyInCase::Accept(unit) && !IteratorWarriorOf(unit)->IsInvisibleFor(ViewerValue);
}

// ---- the globals ----

void CreateGameWorldIterators() {
    // Frees the previous set, so calling this again does not leak it.
    ReleaseGameWorldIterators();
    TIterator_SelectCommon** slots = WorldContext().Movement.Iterators;
    slots[int(TGameWorldIteratorRole::AllInCircle)] = XalNew<TIterator_SelectAllInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorInCircle)] = XalNew<TIterator_SelectWarriorInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorVisibleEtDetectableInCircle)] =
        XalNew<TIterator_SelectWarriorVisibleEtDetectableInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorEnnemyInCircle)] = XalNew<TIterator_SelectWarriorEnnemyInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorFriendInCircle)] = XalNew<TIterator_SelectWarriorFriendInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorSameCampInCircle)] = XalNew<TIterator_SelectWarriorSameCampInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorFriendAndNotNeutreInCircle)] =
        XalNew<TIterator_SelectWarriorFriendAndNotNeutreInCircle>();
    slots[int(TGameWorldIteratorRole::WarriorEnnemyInCase)] = XalNew<TIterator_SelectWarriorEnnemyInCase>();
    slots[int(TGameWorldIteratorRole::WarriorEnnemyNotInvisibleInCase)] =
        XalNew<TIterator_SelectWarriorEnnemyNotInvisibleInCase>();
    slots[int(TGameWorldIteratorRole::AllInCase)] = XalNew<TIterator_SelectAllInCase>();
}

void ReleaseGameWorldIterators() {
    // Taken by reference so that the slot itself becomes null, not a copy.
    for (TIterator_SelectCommon*& i : WorldContext().Movement.Iterators) XalFreeAndNil(i);
}

TIterator_SelectCommon* GameWorldIterator(TGameWorldIteratorRole role) {
    // Null before creation and after release. Finish reading a result before selecting again with
    // the same role.
    return WorldContext().Movement.Iterators[int(role)];
}

// ---- firing range ----

void THelperPorteeDeTir::AfterConstruction() {
    inherited::AfterConstruction();
    // The latest helper constructed becomes the global one.
    WorldContext().Movement.PorteeDeTir = this;
}

void THelperPorteeDeTir::ReleaseResources() {
    // Only the registered helper clears the slot, so releasing an older one leaves its successor
    // in place.
    if (WorldContext().Movement.PorteeDeTir == this) WorldContext().Movement.PorteeDeTir = nullptr;
    inherited::ReleaseResources();
}

THelperPorteeDeTir* THelperPorteeDeTir::Global() { return WorldContext().Movement.PorteeDeTir; }

bool THelperPorteeDeTir::IsInRange(const TD3DVector& a, const TD3DVector& b, float range) const {
    // Without a world, the class's default case size stands in.
    return InRange(a, b, range, CurrentGameWorld() ? CurrentGameWorld()->GetSizeCase() : TGameWorld::kSizeCase);
}
