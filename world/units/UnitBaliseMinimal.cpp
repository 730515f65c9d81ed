/*
 * Gives unit markers their selection, their owned parts and floor list, and a position in the
 * world. Creation runs from InitOriented, which clamps the point, enters the camp, then turns the
 * marker and refreshes its visibility. Positions come from CreateMobilePosition, which the
 * subclasses extend: the oriented kinds take theirs from the virtual CreatePositionMinimal, and
 * the effect carriers then hang an effect son on it. Teardown has two stages, OnKill and then
 * ReleaseResources, which share the owned fields and set them to nil as they free them.
 */
#include "world/units/UnitBaliseMinimal.h"

#include "foundation/containers/FormationListBase.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/TextCase.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/mobiles/VisibleSons.h"
#include "world/orders/AutoKillBrain.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"

XAL_IMPLEMENT_CLASS(TUnitBaliseSIM)
XAL_IMPLEMENT_CLASS(TUnitBaliseGeneric)
XAL_IMPLEMENT_CLASS(TUnitBaliseMinimal3D)
XAL_IMPLEMENT_CLASS(TUnitBaliseMinimal3D_Orientation3D)
XAL_IMPLEMENT_CLASS(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet)
XAL_IMPLEMENT_CLASS(TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet)
XAL_IMPLEMENT_CLASS(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain)

// ---------------------------------------------------------------------------------------------
// TUnitBaliseSIM

void TUnitBaliseSIM::AfterConstruction() {
    TunitBalise::AfterConstruction();
    EnsureSelectionNode();
}

// An existing selection object is kept, so a repeated call changes nothing and the node's state
// survives.
void TUnitBaliseSIM::EnsureSelectionNode() {
    if (!GetSelection()) SetSelection(TSelectionForUnit::CreateFor(this));
}

TSelectionForUnit* TUnitBaliseSIM::GetSelectionNode() const { return dynamic_cast<TSelectionForUnit*>(GetSelection()); }

// The boolean runs opposite to what its name suggests: kSelected gives false, and IsSelected in
// the header negates that. A marker without a node gives true, so it counts as not selected.
bool TUnitBaliseSIM::GetSelectionState() const {
    TSelectionForUnit* node = GetSelectionNode();
    return !node || node->GetState() != TSelectionForUnit::kSelected;
}

void TUnitBaliseSIM::SetSelectionState(bool v) {
    // A dying unit takes no new selection; its node goes with it.
    if (IsDying() || IsXalDead()) return;
    // SetSelectionState(false) stores kSelected, after which GetSelectionState gives false and
    // IsSelected true. Without a node the call has no effect.
    if (TSelectionForUnit* node = GetSelectionNode())
        node->SetState(v ? TSelectionForUnit::kNotSelected : TSelectionForUnit::kSelected);
}

// ---------------------------------------------------------------------------------------------
// TUnitBaliseGeneric

void TUnitBaliseGeneric::OnKill() {
    // The field becomes nil as well as freed, because ReleaseResources frees the same field again
    // later.
    XalFreeAndNil(FFightRules);
    // The mark belongs to the shown mobile as its son, so the pointer is dropped here, not freed.
    FHighlightMark = nullptr;
    TUnitBaliseSIM::OnKill();
    // The decider is only switched off; the object stays allocated until ReleaseResources. A nil
    // decider, or one without IIUnitBehaviourPart, fails the cast and is skipped.
    if (auto* decider = dynamic_cast<IIUnitBehaviourPart*>(FDecider)) decider->SetBehaviourActive(false);
}

// The owned parts go before the base release. The soldier characteristics, the movement descriptor
// and the marks are not owned, so they are left alone.
void TUnitBaliseGeneric::ReleaseResources() {
    XalFreeAndNil(FFightRules);
    XalFreeAndNil(FDecider);
    XalFreeAndNil(FSortilegeHandler);
    XalFreeAndNil(FPlanchers);
    TUnitBaliseSIM::ReleaseResources();
}

void TUnitBaliseGeneric::SetFightRules(TSuperXalObject* rules) {
    // Setting the same object again must stop here: going on would free it and then store the
    // dangling pointer. The two setters below keep the same rule.
    if (rules == FFightRules) return;
    XalFree(FFightRules);
    FFightRules = rules;
}

void TUnitBaliseGeneric::SetDecider(TSuperXalObject* decider) {
    if (decider == FDecider) return;
    XalFree(FDecider);
    FDecider = decider;
}

void TUnitBaliseGeneric::SetSortilegeHandler(TSuperXalObject* handler) {
    if (handler == FSortilegeHandler) return;
    XalFree(FSortilegeHandler);
    FSortilegeHandler = handler;
}

TMobile* TUnitBaliseGeneric::GetShownMobile() const {
    return FMobilePosition ? FMobilePosition->GetModelMobile() : nullptr;
}

int TUnitBaliseGeneric::CountPlanchers() const { return FPlanchers ? FPlanchers->Count() : 0; }

TPlancher* TUnitBaliseGeneric::FindPlancher(const std::string& name) const {
    // The list is made by the first AddPlancher, so nil here simply means no floors. The walk uses
    // the list's own cursor, so although the method is const, calling it inside another First/Next
    // walk of FPlanchers would disturb that walk.
    if (!FPlanchers) return nullptr;
    // Floors join at the head: the first match is the last one added.
    for (FPlanchers->First(); !FPlanchers->IsDone(); FPlanchers->Next()) {
        auto* f = static_cast<TPlancher*>(FPlanchers->GetCurrent());
        if (f && XalSameTextAZ(f->Nom, name)) return f;
    }
    return nullptr;
}

void TUnitBaliseGeneric::AddPlancher(TPlancher* floor) {
    if (!floor) return;
    if (!FPlanchers) FPlanchers = XalNew<TKillableList>();
    FPlanchers->Add(floor);
}

// ---------------------------------------------------------------------------------------------
// TUnitBaliseMinimal3D

void TUnitBaliseMinimal3D::GiveSceneVisibilityManager(TMobilePosition* p) {
    // A factory set in the world context takes over entirely. Otherwise the position gets a fixed
    // box from -500 to 500, 1000 units long on each axis.
    if (auto factory = WorldContext().SceneVisibilityManagerFactory) factory(p);
    else CreateSceneVisibilityManager(p, TOrientedBoundingBox::Create({-500, -500, -500}, {500, 500, 500}));
}

TMobilePosition* TUnitBaliseMinimal3D::CreateMobilePosition(const TD3DVector& point) {
    auto* p = TMobilePosition::CreateAt<TMobilePositionMinimal>(this, point);
    GiveSceneVisibilityManager(p);
    return p;
}

void TUnitBaliseMinimal3D::InitOriented(const TD3DVector& point, TCamp* camp, const TD3DVector& orientation) {
    TD3DVector p = point;
    // The clamp works on a copy, so the caller's point is unchanged; without a current world the
    // point is used as given.
    if (TGameWorld* w = CurrentGameWorld()) w->ClampToWorld(p);
    InitInCamp(p, camp);
    if (FMobilePosition) {
        // The heading is set before the visibility update, so that the update works with the final
        // orientation.
        FMobilePosition->SetOrientation(orientation);
        FMobilePosition->UpdateVisibility();
    }
}

bool TUnitBaliseMinimal3D::IsShown() const {
    TCamp* local = WorldContext().LocalCamp;
    const TCFFlags* flags = CFFlags();
    // True only when the flags exist, which is why flags can be read without another check in the
    // branch below.
    const bool fog = flags && flags->FUseFogOfWar && flags->FFogOfWarOption;
    if (FCamp && local && FCamp != local && !TCamp::AreFriends(FCamp, local) && fog) {
        TQuadTreeHead* vision = local->GetVisionQuadTree();
        auto* p = dynamic_cast<TMobilePositionGW*>(FMobilePosition);
        // Under fog, a missing vision tree or a position of another kind hides the enemy rather
        // than showing it.
        if (!vision || !p) return false;
        // With a game time of 125, the marker's cell must have been marked since 115. Own,
        // friendly and campless markers skip this test and use the base rule.
        return vision->IsMarkedSince(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p),
                                     flags->FGameTime - 10.0);
    }
    return TUnitBaliseGeneric::IsShown();
}

// ---------------------------------------------------------------------------------------------
// Orientation 3D and the effect carriers

TMobilePosition* TUnitBaliseMinimal3D_Orientation3D::CreateMobilePosition(const TD3DVector& point) {
    // This virtual call lets a subclass change the kind of position while keeping the visibility
    // set-up that follows it.
    TMobilePositionMinimal* p = CreatePositionMinimal(point);
    GiveSceneVisibilityManager(p);
    return p;
}

TMobilePositionMinimal* TUnitBaliseMinimal3D_Orientation3D::CreatePositionMinimal(const TD3DVector& point) {
    return TMobilePosition::CreateAt<TMobilePositionMinimal3D_Orientation3D>(this, point);
}

void TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::AfterConstruction() {
    TUnitBaliseMinimal3D_Orientation3D::AfterConstruction();
    // Outside a load, construction ends here, and CreateOriented does the placing with the
    // caller's point and camp.
    if (!IsCreatingForLoad()) return;
    // A loaded carrier is a whole one: listed, placed, with its effect son.
    RegisterUnit();
    InitOriented({1, 1, 0}, nullptr, {1, 0, 0});
}

TMobilePosition* TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::CreateMobilePosition(
    const TD3DVector& point) {
    TMobilePosition* p = TUnitBaliseMinimal3D_Orientation3D::CreateMobilePosition(point);
    CreateEffetSon(p);
    return p;
}

void TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::CreateEffetSon(TMobilePosition* p) {
    if (!p) return;
    FEffetSon = p->CreateSon<TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise>();
    // As the model mobile, the son is also what GetShownMobile returns.
    p->SetModelMobile(FEffetSon);
}

TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise*
TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::GetEffetSon() const {
    // Alive while its position lists it (a killed son leaves the list at once); the pointer is
    // only compared, as a son released since must not be read.
    TXalList* sons = FMobilePosition ? FMobilePosition->GetSons() : nullptr;
    // FEffetSon is read only after a listed node has matched it, so IsDying is asked of a son
    // still in the list.
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (n == FEffetSon) return FEffetSon->IsDying() ? nullptr : FEffetSon;
    return nullptr;
}

TOrderCerveauSimultane* TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::GetOrderCerveau() {
    auto* son = GetEffetSon();
    return son ? son->GetOrderCerveau() : nullptr;
}

TMobilePositionMinimal* TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet::CreatePositionMinimal(
    const TD3DVector& point) {
    return TMobilePosition::CreateAt<TMobilePositionMinimal3D_Matrix3D>(this, point);
}

void TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet::SetMatrix(const TD3DMatrix& m) {
    // A missing position, or one that is not the matrix kind, ignores the matrix silently.
    if (auto* p = dynamic_cast<TMobilePositionMinimal3D_Matrix3D*>(FMobilePosition)) p->SetMatrix(m);
}
