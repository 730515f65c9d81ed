/*
 * Keeps a tree of placed objects in step: a move, a visibility change or a kill at one mobile is
 * passed on to the sons below it. A move marks matrices stale, and they are rebuilt when next
 * asked for, a son pulling its father's matrix first. Visibility starts at a manager, which a
 * scene proxy can tell whether the mobile is in view, and goes from there to the mobile and its
 * sons. Mobiles that opt in also join a global list, through a separate node, for
 * UpdateVisibleMobiles to walk. The global lists live in the world context and are made on first
 * use.
 */
#include "world/mobiles/Mobile.h"

#include <cstring>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TMobile)
XAL_IMPLEMENT_CLASS(TMobileSon)
XAL_IMPLEMENT_CLASS(TVisibilityManager)
XAL_IMPLEMENT_CLASS(TVisibilityManager_UseVirtualVisibleMatrixDependent)
XAL_IMPLEMENT_CLASS(TVisibilityManagerXalList)

// ---------------------------------------------------------------------------------------------
// TMobile

void TMobile::InitMobile(TunitBalise* unit, TMobile* father, TMobilePosition* position) {
    FUnit = unit;
    FFather = father;
    FPosition = position;
    // The virtual is asked once and its answer kept; this works because InitMobile runs on a
    // finished object, not inside a constructor. The node carries the mobile as its data, which is
    // how UpdateVisibleMobiles gets back to it.
    FUsesVisibleList = UsesVisibleList();
    if (FUsesVisibleList) FVisibleNode = XalNew<TXalListNode>(this);
    // Row-vector layout: the translation sits in row 3, so the last column of an affine matrix is
    // the constant 0, 0, 0, 1.
    FMatrix.m[0][3] = 0;
    FMatrix.m[1][3] = 0;
    FMatrix.m[2][3] = 0;
    FMatrix.m[3][3] = 1;
}

TMobile* TMobile::CreateSon(TXalClassRef sonClass) {
    // The class check comes first because the static_cast below does not verify anything itself.
    if (!sonClass || !sonClass->InheritsFrom(TMobileSon::StaticClass()))
        throw EXalClassError("CreateSon needs a son class");
    auto* son = static_cast<TMobileSon*>(sonClass->Create());
    if (!son) throw EXalClassError("son class " + sonClass->ClassName() + " cannot be built");
    son->CreateUnder(this, false);
    return son;
}

TMobile* TMobile::CreateSonQuiet(TXalClassRef sonClass) {
    if (!sonClass || !sonClass->InheritsFrom(TMobileSon::StaticClass()))
        throw EXalClassError("CreateSonQuiet needs a son class");
    auto* son = static_cast<TMobileSon*>(sonClass->Create());
    if (!son) throw EXalClassError("son class " + sonClass->ClassName() + " cannot be built");
    // Quiet skips Invalidate and UpdateVisibility, so the son starts with FVisible false until the
    // caller updates it. Its matrix flag also starts false, so a first matrix request still
    // computes it.
    son->CreateUnder(this, true);
    return son;
}

void TMobile::GetPosition(TD3DVector& out) {
    EnsureMatrix();
    out = {FMatrix.m[3][0], FMatrix.m[3][1], FMatrix.m[3][2]};
}

TOrderCerveauSimultane* TMobile::CreateOrderCerveau() {
    return TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(FUnit);
}

void TMobile::OnVisibilityChanged() {
    // Runs after FVisible has its new value, so an order can read the state it is being told
    // about.
    if (FTimedOrders) {
        FTimedOrders->First();
        while (!FTimedOrders->IsDone()) {
            static_cast<TContainerOrder*>(FTimedOrders->GetCurrent())->OnMobileVisibilityChanged();
            FTimedOrders->Next();
        }
    }
    if (FUsesVisibleList) SetInVisibleList(FVisible);
}

namespace {
// Walks the sons with a bookmark: a son's hook may kill it or a sibling.
template <class F> void ForEachMobileSon(TXalList* sons, F&& f) {
    if (!sons) return;
    TXalListBookMark* mark = sons->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        f(static_cast<TMobile*>(mark->GetCurrent()));
        mark->Next();
    }
    XalFree(mark);
}
}  // namespace

void TMobile::OnUnitBaliseKilled() { NotifySonsUnitBaliseKilled(); }

// The default does no work of its own: it only descends, and a branch ends where a mobile has no
// sons. An override that wants its own sons told must call this one.
void TMobile::NotifySons() { ForEachMobileSon(FSons, [](TMobile* s) { s->NotifySons(); }); }

// Descends by mutual calls: the default OnUnitBaliseKilled of a son calls this method on that son.
// An override that does not call the base stops the news at its own level.
void TMobile::NotifySonsUnitBaliseKilled() { ForEachMobileSon(FSons, [](TMobile* s) { s->OnUnitBaliseKilled(); }); }

void TMobile::ForwardNotifySons() { NotifySons(); }

void TMobile::GetMeshLights(std::vector<IIMeshDeviceLight*>& lights) {
    TNewList* list = GetLightList();
    if (!list) return;
    // Lights are appended and what the vector already holds stays; entries of another type are
    // skipped.
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* l = dynamic_cast<IIMeshDeviceLight*>(list->GetItem(i))) lights.push_back(l);
}

TXalTypeFunctionalBounder* TMobile::GetFunctionalBounder() const { return FunctionalBounderGeneral(); }

void TMobile::CopyMatrix(float* buffer) {
    EnsureMatrix();
    std::memcpy(buffer, &FMatrix, sizeof(FMatrix));
}

void TMobile::Invalidate() {
    // The flag must drop before OnMoved: the hook may ask for the matrix at once, as a position
    // does when its visibility manager refreshes, and would otherwise get the old one.
    FMatrixUpToDate = false;
    OnMoved();
}

void TMobile::MultiplyMatrix(TD3DMatrix& out, const TD3DMatrix& local) {
    EnsureMatrix();
    AffineMatrixMultiply(FMatrix, local, out);  // local, then the world
}

void TMobile::LocalToWorld(TD3DVector& out, const TD3DVector& point) {
    EnsureMatrix();
    VecTransformPoint(point, FMatrix, out);
}

void TMobile::RotateVector(TD3DVector& out, const TD3DVector& v) {
    EnsureMatrix();
    VecTransformNormal(v, FMatrix, out);
}

void TMobile::SetHidden(bool hidden) {
    if (FHidden == hidden) return;
    // Only this mobile's own flag changes. Sons keep their FHidden and disappear because their
    // father is no longer visible.
    FHidden = hidden;
    NotifyHiddenChanged();
}

void TMobile::SetVisible(bool visible) {
    // Ends the descent early: a son that is hidden itself stays false when its father appears, so
    // nothing below it is visited.
    if (FVisible == visible) return;
    // Stored before the sons are updated, since TMobileSon::ComputeVisible reads the father's
    // FVisible.
    FVisible = visible;
    UpdateSonsVisibility();
    OnVisibilityChanged();
}

void TMobile::SetInVisibleList(bool in) {
    if (!FVisibleNode) return;
    if (in) {
        // A node that has an owner is already linked, so a repeated call does not insert it twice.
        if (FVisibleNode->GetOwner()) return;
        FVisibleNode->PrependTo(GetVisibleMobileList());
    } else {
        FVisibleNode->Unlink();
    }
}

bool TMobile::IsInVisibleList() const { return FVisibleNode && FVisibleNode->GetOwner(); }

void TMobile::FreeVisibleNode() { XalFreeAndNil(FVisibleNode); }

TOrderCerveauSimultane* TMobile::GetOrderCerveau() {
    if (!FOrderCerveau) FOrderCerveau = CreateOrderCerveau();
    return FOrderCerveau;
}

void TMobile::ReplaceOrderCerveau(TOrderCerveauSimultane* brain) {
    // Without this test, passing the current brain again would kill the very object that is to be
    // kept.
    if (FOrderCerveau == brain) return;
    if (FOrderCerveau) FOrderCerveau->Kill();
    FOrderCerveau = brain;
}

TKillableXalObjectWithData* TMobile::GetDataCompanion() {
    if (!FDataCompanion) FDataCompanion = XalNew<TKillableXalObjectWithData>();
    return FDataCompanion;
}

void TMobile::AttachTimedOrder(TContainerOrder* order) {
    if (!FTimedOrders) FTimedOrders = XalNew<TKillableList>();
    FTimedOrders->Add(order);
}

void TMobile::AddSon(TMobile* son) {
    if (!FSons) FSons = XalNew<TXalList>();
    // A son is itself the list node and can be in one list at a time, so it leaves any former list
    // first. FFather is not touched here; CreateUnder sets it through InitMobile beforehand.
    son->Unlink();
    son->PrependTo(FSons);
}

void TMobile::KillSons() {
    if (!FSons) return;
    // The head is read afresh each round because a kill may take siblings with it. The loop ends
    // because OnKill finishes with Unlink, so an override of OnKill has to reach the base.
    while (TXalListNode* n = FSons->Head()) {
        auto* son = static_cast<TMobile*>(n);
        // A son already dying has left; one that somehow stayed is taken out here.
        if (son->IsDying()) son->Unlink();
        else son->Kill();
    }
    XalFreeAndNil(FSons);
}

void TMobile::InvalidateSons() { ForEachMobileSon(FSons, [](TMobile* s) { s->Invalidate(); }); }

void TMobile::UpdateSonsVisibility() { ForEachMobileSon(FSons, [](TMobile* s) { s->UpdateVisibility(); }); }

void TMobile::NotifyPlancherChanged() {
    OnPlancherChanged();
    ForEachMobileSon(FSons, [](TMobile* s) { s->NotifyPlancherChanged(); });
}

void TMobile::NotifyHiddenChanged() {
    // The father settles first, so each son then computes its visibility from the father's new
    // state.
    OnHiddenChanged();
    ForEachMobileSon(FSons, [](TMobile* s) { s->NotifyHiddenChanged(); });
}

void TMobile::OnKill() {
    if (FTimedOrders) {
        FTimedOrders->Kill();
        FTimedOrders = nullptr;
    }
    if (FDataCompanion) {
        FDataCompanion->Kill();
        FDataCompanion = nullptr;
    }
    if (FOrderCerveau) {
        // The brain may already be on its way out when the mobile dies, so it is not killed a
        // second time.
        if (!FOrderCerveau->IsDying()) FOrderCerveau->Kill();
        FOrderCerveau = nullptr;
    }
    TKillableXalListNode::OnKill();
    // The node's data points at this mobile; once it is gone, UpdateVisibleMobiles can no longer
    // reach the dying object.
    FreeVisibleNode();
    KillSons();
    Unlink();
}

void TMobile::ReleaseResources() {
    // Released without a kill (a load that failed): its parts go with it.
    if (!IsXalDead()) {
        XalFreeAndNil(FTimedOrders);
        XalFreeAndNil(FDataCompanion);
        FreeVisibleNode();
        if (FSons) {
            // The sons are detached, not killed, before the list that links them is freed.
            FSons->UnlinkAll();
            XalFreeAndNil(FSons);
        }
    }
    TKillableXalListNode::ReleaseResources();
}

void TMobile::UpdateVisibleMobiles() {
    TXalList* list = GetVisibleMobileList();
    list->First();
    while (!list->IsDone()) {
        // The list holds separate nodes, so the mobile is the node's data, unlike a son list,
        // where the node is the mobile. The walk uses the list's own cursor, which another First
        // or Next on the same list would move.
        static_cast<TMobile*>(list->Cursor()->GetData())->UpdateWhenVisible();
        list->Next();
    }
}

// ---------------------------------------------------------------------------------------------
// TMobileSon

void TMobileSon::CreateUnder(TMobile* father, bool quiet) {
    TMobilePosition* root = father->GetMobilePosition();
    // The root position is handed down unchanged, so a son of a son shares it with its father. A
    // father without a root gives a son without a unit.
    InitMobile(root ? root->GetUnitBalise() : nullptr, father, root);
    father->AddSon(this);
    InitSon();
    // Follows InitSon so that sons hung there are invalidated too. Visibility comes last, once
    // AfterInitSon has run.
    if (!quiet) Invalidate();
    AfterInitSon();
    if (!quiet) UpdateVisibility();
}

bool TMobileSon::ComputeVisible() { return !FHidden && FFather && FFather->IsVisible(); }

void TMobileSon::ComputeMatrix(TD3DMatrix& out) {
    // Asking the father brings his matrix up to date first, so a request on a grandson climbs as
    // far as the ancestors are stale.
    FFather->GetMatrix(out);
    // EnsureMatrix does not set this flag itself; an override that forgets it is recomputed at
    // every request.
    FMatrixUpToDate = true;
}

void TMobileSon::OnMoved() {
    FCachedPositionValid = false;
    InvalidateSons();
}

TD3DVector TMobileSon::GetScale() const { return FFather ? FFather->GetScale() : kVecOne; }

void TMobileSon::GetPosition(TD3DVector& out) {
    // This cache has its own flag, cleared by OnMoved. ClearMatrixUpToDate alone leaves the old
    // position in place, so a move has to go through Invalidate.
    if (!FCachedPositionValid) {
        ReadTranslation(FCachedPosition);
        FCachedPositionValid = true;
    }
    out = FCachedPosition;
}

void TMobileSon::ReadTranslation(TD3DVector& out) {
    EnsureMatrix();
    out = {FMatrix.m[3][0], FMatrix.m[3][1], FMatrix.m[3][2]};
}

// ---------------------------------------------------------------------------------------------
// Visibility managers

void TVisibilityManager::CreateForMobile(TMobile* mobile) {
    // The data lets GetCurrentVisibilityManager find the manager from a list cursor.
    SetData(this);
    FMobile = mobile;
    if (mobile) mobile->SetVisibilityManager(this);
    FConstructed = true;
    Refresh();
}

void TVisibilityManager_UseVirtualVisibleMatrixDependent::CreateWithProxy(TMobile* mobile,
                                                                          TVirtualVisibleMatrixDependent* proxy) {
    // The proxy is set before CreateForMobile, whose Refresh already feeds it the mobile's matrix.
    FProxy = proxy;
    if (proxy) {
        proxy->SetListener(this);
        proxy->SetOwner(mobile);
    }
    CreateForMobile(mobile);
}

void TVisibilityManager_UseVirtualVisibleMatrixDependent::ComputeVisibility() {
    TVisibilityManager::ComputeVisibility();
    if (FProxy && FMobile) FProxy->UpdateFromMatrix(FMobile->GetMatrixRef());
}

void TVisibilityManager_UseVirtualVisibleMatrixDependent::SetVisible(bool visible) {
    if (FVisibleState == visible) return;
    // Stored before the mobile is told, because a position's UpdateVisibility reads it back
    // through GetVisibleState.
    FVisibleState = visible;
    if (visible) {
        if (!GetOwner()) PrependTo(GetVisibilityManagerList());
    } else {
        Unlink();
    }
    // Before construction is complete a report only changes the state and the list membership.
    if (FConstructed && FMobile) FMobile->UpdateVisibility();
}

void TVisibilityManager_UseVirtualVisibleMatrixDependent::ReleaseResources() {
    if (FProxy) {
        // The listener is cleared first, so the proxy cannot report to this manager while it is
        // being freed.
        FProxy->SetListener(nullptr);
        XalFreeAndNil(FProxy);
    }
    TVisibilityManager::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Global lists

namespace {
template <class L> TXalList*& MobileEnsureList(TXalList*& slot) {
    if (!slot) slot = XalNew<L>();
    return slot;
}
template <class L> void MobileResetList(TXalList*& slot) {
    // The nodes belong to their mobiles and managers: let them go, do not free them.
    if (slot) {
        // Only membership is lost; FVisible and FVisibleState in the released owners stay as they
        // were.
        slot->UnlinkAll();
        XalFreeAndNil(slot);
    }
    slot = XalNew<L>();
}
}  // namespace

TXalList* GetVisibleMobileList() { return MobileEnsureList<TXalList>(WorldContext().VisibleMobileList); }
TXalList* GetVisibilityManagerList() {
    return MobileEnsureList<TVisibilityManagerXalList>(WorldContext().VisibilityManagerList);
}
void ResetVisibleMobileList() { MobileResetList<TXalList>(WorldContext().VisibleMobileList); }
void ResetVisibilityManagerList() { MobileResetList<TVisibilityManagerXalList>(WorldContext().VisibilityManagerList); }

TVisibilityManager* GetCurrentVisibilityManager(TXalList* list) {
    // A null list, an empty cursor or data of another type all give nullptr, which the mobile and
    // unit lookups below pass on.
    TXalListNode* n = list ? list->Cursor() : nullptr;
    return n ? dynamic_cast<TVisibilityManager*>(n->GetData()) : nullptr;
}

TMobile* GetCurrentVisibilityMobile(TXalList* list) {
    TVisibilityManager* m = GetCurrentVisibilityManager(list);
    return m ? m->GetMobile() : nullptr;
}

TunitBalise* GetCurrentVisibilityUnit(TXalList* list) {
    TMobile* m = GetCurrentVisibilityMobile(list);
    return m ? m->GetUnitBalise() : nullptr;
}
