/*
 * Implements the root of a mobile tree, which holds the actual point and orientation, and the
 * services that follow it. Storing a new point or orientation invalidates the root, which
 * refreshes its services, then its sons, then its visibility manager. The position owns the
 * services and the manager and drops them on a kill, or on release if no kill came before. The
 * last class turns the stored point and orientation into the world matrix that the sons inherit.
 */
#include "world/mobiles/MobilePosition.h"

#include "foundation/containers/NewList.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TMobilePosition)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TServiceGrid)
void TServiceGrid::BindProperties(TPropertyBinder<TServiceGrid>& b) {
    b.readonly("X", &TServiceGrid::GetX);
    b.readonly("Y", &TServiceGrid::GetY);
    b.readonly("Z", &TServiceGrid::GetZ);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMobilePosition3DIndependant)
void TMobilePosition3DIndependant::BindProperties(TPropertyBinder<TMobilePosition3DIndependant>& b) {
    using C = TMobilePosition3DIndependant;
    b.prop("DebugX", &C::GetDebugX, &C::SetDebugX);
    b.prop("DebugY", &C::GetDebugY, &C::SetDebugY);
    b.prop("DebugZ", &C::GetDebugZ, &C::SetDebugZ);
}

// ---------------------------------------------------------------------------------------------
// TMobilePosition

TMobilePosition* TMobilePosition::CreateAt(TXalClassRef cls, TunitBalise* unit, const TD3DVector& point) {
    if (!cls || !cls->InheritsFrom(TMobilePosition::StaticClass()))
        throw EXalClassError("CreateAt needs a position class");
    auto* p = static_cast<TMobilePosition*>(cls->Create());
    if (!p) throw EXalClassError("position class " + cls->ClassName() + " cannot be built");
    // Being its own model makes UpdateVisibility skip the model branch, so without a manager the
    // position falls back to the last case.
    p->FModelMobile = p;
    p->MakePlancherHolder();
    if (unit) p->AttachToUnitBalise(unit);
    // A root has no father and is its own root position, which its sons then take over.
    p->InitMobile(unit, nullptr, p);
    // The fields are written directly, without Invalidate, so no move hooks run on a half-built
    // position; the matrix flag is still false and the first request computes it. The point is in
    // place before TakeInitialPlancher, which can then read it.
    p->FPos = point;
    p->FOrientation = {1, 0, 0};
    p->TakeInitialPlancher();
    p->AfterCreate();
    return p;
}

void TMobilePosition::SetPosition(const TD3DVector& p) {
    FPos = p;
    Invalidate();
}

void TMobilePosition::SetOrientation(const TD3DVector& v) {
    FOrientation = v;
    Invalidate();
}

void TMobilePosition::SetPositionAndOrientation(const TD3DVector& p, const TD3DVector& v) {
    FPos = p;
    FOrientation = v;
    // One invalidation serves both values; calling the two single setters would refresh services,
    // sons and manager twice.
    Invalidate();
}

void TMobilePosition::OnMoved() {
    if (FServiceGrids) {
        // A service's refiling never adds or removes services.
        for (int i = 0; i < FServiceGrids->GetCount(); ++i)
            static_cast<TServiceGrid*>(FServiceGrids->GetItem(i))->Refresh();
    }
    InvalidateSons();
    // Comes last: a proxy manager asks for the new matrix here and may change visibility, and by
    // then the sons are already marked stale.
    if (FVisibilityDependent) FVisibilityDependent->Refresh();
}

void TMobilePosition::UpdateVisibility() {
    bool visible;
    if (FVisibilityDependent) {
        visible = IsVisibleFromManager(FVisibilityDependent->GetVisibleState());
    } else if (FModelMobile && FModelMobile != this) {
        FModelMobile->UpdateVisibility();
        visible = IsVisibleFromManager(FModelMobile->IsVisible());
    } else {
        visible = IsVisibleFromManager(false);
    }
    SetVisible(visible);
}

void TMobilePosition::FreeVisibilityDependent() { XalFreeAndNil(FVisibilityDependent); }

void TMobilePosition::SetVisibilityDependent(TVisibilityManager* dependent) {
    // Setting the same manager again must not free it. Otherwise the old one is freed, since the
    // position owns it.
    if (dependent == FVisibilityDependent) return;
    XalFree(FVisibilityDependent);
    FVisibilityDependent = dependent;
}

void TMobilePosition::AddServiceGrid(TServiceGrid* service) {
    if (!FServiceGrids) FServiceGrids = XalNew<TNewList>();
    FServiceGrids->Add(service);
}

TServiceGrid* TMobilePosition::GetServiceGrid(int i) const {
    return (FServiceGrids && i >= 0 && i < FServiceGrids->GetCount())
               ? static_cast<TServiceGrid*>(FServiceGrids->GetItem(i))
               : nullptr;
}

int TMobilePosition::CountServiceGrids() const { return FServiceGrids ? FServiceGrids->GetCount() : 0; }

void TMobilePosition::FreeServiceGrids() {
    if (!FServiceGrids) return;
    TNewList* l = FServiceGrids;
    // The field is cleared before anything is freed, so code reached from a service's release
    // finds no list instead of one with freed entries.
    FServiceGrids = nullptr;
    for (int i = 0; i < l->GetCount(); ++i) XalFree(l->GetItem(i));
    XalFree(l);
}

void TMobilePosition::ReleaseParts() {
    if (FOrderCerveau) {
        // The brain goes first, while the manager, services and sons still exist.
        if (!FOrderCerveau->IsDying()) FOrderCerveau->Kill();
        FOrderCerveau = nullptr;
    }
    FreeVisibilityDependent();
    FreeServiceGrids();
    KillSons();
    FreeVisibleNode();
}

void TMobilePosition::OnKill() {
    // Pointers are nulled as parts go, so TMobile::OnKill finds these already gone and deals with
    // the rest.
    ReleaseParts();
    TMobile::OnKill();
}

void TMobilePosition::ReleaseResources() {
    if (!IsXalDead()) {
        FreeVisibilityDependent();
        FreeServiceGrids();
    }
    // Freed with or without a kill, because OnKill leaves the holder in place until this point.
    FreePlancherHolder();
    TMobile::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// TServiceGrid

void TServiceGrid::Register() {
    // Registering hands ownership over: FreeServiceGrids later frees the service. With no position
    // it stays unregistered.
    if (FPosition) FPosition->AddServiceGrid(this);
}

void TServiceGrid::StorePosition() {
    if (!FPosition) return;
    FLast = FPosition->Position();
    // The ground point is the same spot at height 0: a position of (12, 7, 3) gives (12, 7, 0).
    FGround = {FLast.x, FLast.y, 0};
}

void TServiceGrid::CreateForPosition(TMobilePosition* position) {
    // Set first, because both Register and StorePosition do nothing without it.
    FPosition = position;
    Register();
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// TMobilePosition3DIndependant

void TMobilePosition3DIndependant::ComputeMatrix(TD3DMatrix& out) {
    // The vertical part is dropped so the mobile turns only about the vertical axis. An
    // orientation of (3, 4, 5) has length 5 in the plane and gives (0.6, 0.8, 0).
    TD3DVector d{FOrientation.x, FOrientation.y, 0};
    const float len = VecLengthXY(d);
    // A purely vertical or zero orientation has no heading; kVecX stands in and the division by
    // zero is avoided.
    d = len > 0 ? TD3DVector{d.x / len, d.y / len, 0} : kVecX;
    out = MatrixFromDirectionXY(d);
    // Written after the rotation, since the assignment above replaces the whole matrix, its
    // translation row included.
    out.m[3][0] = FPos.x;
    out.m[3][1] = FPos.y;
    out.m[3][2] = FPos.z;
    FMatrixUpToDate = true;
}
