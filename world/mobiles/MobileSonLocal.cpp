/*
 * Computes the world matrix of sons placed by a local transform, and lets a son take its
 * visibility from a manager of its own. A setter of TMobileSonGeometric2D passes its value to the
 * calculator, which marks its local matrix and the son's matrix out of date. The next
 * ComputeMatrix asks the calculator for the world matrix; it rebuilds the local one if needed and
 * composes it with the father's. The son owns its calculator and manager, while the calculator
 * points back to the son.
 */
#include "world/mobiles/MobileSonLocal.h"

#include "foundation/containers/NewList.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/AutoKillBrain.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TLocalMatrixCalculator)
XAL_IMPLEMENT_CLASS(TLocalMatrixCalculatorWorksWithMobileSon)
XAL_IMPLEMENT_CLASS(TRotateZLocalMatrixCalculator)
XAL_IMPLEMENT_CLASS(TUseAbsoluteMatrixCalculator)
XAL_IMPLEMENT_CLASS(TMobileSonWithVisibilityManager)
XAL_IMPLEMENT_CLASS(TMobileSonWithLocalRepereMatrix)
XAL_IMPLEMENT_CLASS(TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise)
XAL_IMPLEMENT_CLASS(TMobileSon_WithOrderCerveauAutoKillUnitBalise)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMobileSonGeometric2D)
void TMobileSonGeometric2D::BindProperties(TPropertyBinder<TMobileSonGeometric2D>& b) {
    using C = TMobileSonGeometric2D;
    // The accessors work on one axis, and a write goes through the same path as SetScale or
    // SetLocalTranslation, so the matrix goes out of date as for any other change.
    b.prop("Published_ScaleX", &C::GetScaleX, &C::SetScaleX);
    b.prop("Published_ScaleY", &C::GetScaleY, &C::SetScaleY);
    b.prop("Published_ScaleZ", &C::GetScaleZ, &C::SetScaleZ);
    b.prop("Published_TranslateX", &C::GetTranslateX, &C::SetTranslateX);
    b.prop("Published_TranslateY", &C::GetTranslateY, &C::SetTranslateY);
    b.prop("Published_TranslateZ", &C::GetTranslateZ, &C::SetTranslateZ);
}

// ---------------------------------------------------------------------------------------------
// Calculators

void TLocalMatrixCalculator::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    InitLocal(FLocal);
}

void TLocalMatrixCalculator::GetWorldMatrix(TD3DMatrix& out) {
    // Only the local matrix is cached. The composition is redone at each call, so a move of the
    // father does not require the local part to be rebuilt.
    if (!FUpToDate) {
        ComputeLocalMatrix(FLocal);
        FUpToDate = true;
    }
    ComposeWorld(out, FLocal);
}

void TLocalMatrixCalculatorWorksWithMobileSon::SetUpToDate(bool v) {
    TLocalMatrixCalculator::SetUpToDate(v);
    // The son caches the world matrix made from this local one, so it has to go out of date as
    // well.
    if (!v && FSon) FSon->ClearMatrixUpToDate();
}

void TLocalMatrixCalculatorWorksWithMobileSon::ComposeWorld(TD3DMatrix& out, const TD3DMatrix& local) {
    TMobile* father = FSon ? FSon->GetFather() : nullptr;
    if (father) father->MultiplyMatrix(out, local);
    else out = local;
}

void TRotateZLocalMatrixCalculator::ComputeLocalMatrix(TD3DMatrix& out) {
    // The direction's X and Y serve as the cosine and sine of the rotation about Z, so a vector
    // that is not of unit length would also scale. Points are scaled, then turned, then moved:
    // direction (0, 1) with scale (2, 3, 1) gives the rows (0, 2, 0) and (-3, 0, 0), so the point
    // (1, 0, 0) lands on (0, 2, 0).
    const float dx = FDirection.x, dy = FDirection.y;
    const float sx = FScale.x, sy = FScale.y, sz = FScale.z;
    out = kIdentityMatrix;
    out.m[0][0] = dx * sx;
    out.m[0][1] = dy * sx;
    out.m[0][2] = 0;
    out.m[1][0] = -dy * sy;
    out.m[1][1] = dx * sy;
    out.m[1][2] = 0;
    out.m[2][2] = sz;
    if (FPivotSet) {
        const float px = FPivot.x, py = FPivot.y, pz = FPivot.z;
        // The pivot goes through the same scale and rotation before the translation is added, as
        // if it were added to each point beforehand. With direction (0, 1), scale (2, 3, 1), pivot
        // (1, 0, 0) and translation (10, 0, 0), the last row is (10, 2, 0).
        out.m[3][0] = px * dx * sx - py * dy * sy + FTranslation.x;
        out.m[3][1] = px * dy * sx + py * dx * sy + FTranslation.y;
        out.m[3][2] = pz * sz + FTranslation.z;
    } else {
        out.m[3][0] = FTranslation.x;
        out.m[3][1] = FTranslation.y;
        out.m[3][2] = FTranslation.z;
    }
}

void TRotateZLocalMatrixCalculator::SetScale(float x, float y, float z) {
    FScale = {x, y, z};
    SetUpToDate(false);
}

void TRotateZLocalMatrixCalculator::SetDirection(const TD3DVector& d) {
    FDirection = d;
    SetUpToDate(false);
}

void TRotateZLocalMatrixCalculator::SetTranslation(const TD3DVector& t) {
    FTranslation = t;
    SetUpToDate(false);
}

void TRotateZLocalMatrixCalculator::SetPivot(const TD3DVector& p) {
    FPivot = p;
    // A null pivot adds nothing to the last row, so the flag selects the shorter branch.
    FPivotSet = !VecIsZero(p);
    SetUpToDate(false);
}

void TUseAbsoluteMatrixCalculator::ComposeWorld(TD3DMatrix& out, const TD3DMatrix& local) {
    // When relative, the father's whole matrix applies, as for the other calculators that work
    // with a son.
    if (FRelative) {
        TLocalMatrixCalculatorWorksWithMobileSon::ComposeWorld(out, local);
        return;
    }
    out = local;
    TMobile* father = FSon ? FSon->GetFather() : nullptr;
    if (!father) return;
    const TD3DMatrix& fw = father->GetMatrixRef();
    // Otherwise the father gives its translation alone, and its rotation and scale are ignored: a
    // father at (5, 0, 0) and a local translation of (1, 2, 0) give (6, 2, 0).
    out.m[3][0] = fw.m[3][0] + local.m[3][0];
    out.m[3][1] = fw.m[3][1] + local.m[3][1];
    out.m[3][2] = fw.m[3][2] + local.m[3][2];
}

void TUseAbsoluteMatrixCalculator::SetMatrix(const TD3DMatrix& m) {
    FStored = m;
    SetUpToDate(false);
}

void TUseAbsoluteMatrixCalculator::SetRelative(bool v) {
    FRelative = v;
    SetUpToDate(false);
}

// ---------------------------------------------------------------------------------------------
// TMobileSonWithVisibilityManager

void TMobileSonWithVisibilityManager::SetVisibilityManager(TVisibilityManager* manager) {
    // Without this test, setting the current manager again would free it and then keep the dead
    // pointer.
    if (manager == FManager) return;
    XalFree(FManager);
    FManager = manager;
    // The position's visibility is recomputed only when this son is its model mobile.
    if (FPosition && FPosition->GetModelMobile() == this) FPosition->UpdateVisibility();
    // A manager still under construction is not refreshed here.
    if (FManager && FManager->IsConstructed()) FManager->Refresh();
}

void TMobileSonWithVisibilityManager::OnMoved() {
    TMobileSon::OnMoved();
    if (FManager) FManager->Refresh();
}

bool TMobileSonWithVisibilityManager::ComputeVisible() {
    // Without a manager the base rule applies. With one, a hidden son is never visible, and
    // otherwise the position has the last word on the manager's answer; a son without a position
    // is not visible.
    if (!FManager) return TMobileSon::ComputeVisible();
    if (FHidden) return false;
    return FPosition && FPosition->IsVisibleFromManager(FManager->GetVisibleState());
}

TNewList* TMobileSonWithVisibilityManager::GetLightList() {
    auto* m = dynamic_cast<TVisibilityManager_UseVirtualVisibleMatrixDependent*>(FManager);
    auto* proxy = m ? dynamic_cast<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*>(m->GetProxy()) : nullptr;
    // Nil means that the manager has no volume suitable for a light search; an empty list means
    // that no light was found or that there is no finder.
    if (!proxy) return nullptr;
    if (!FLightList) FLightList = XalNew<TNewList>();
    // The same list is reused and stays owned by the son, so a caller must not free it, and its
    // contents last only until the next call.
    FLightList->Clear();
    if (TLightingFinder* finder = TLightingFinder::Global()) finder->FindLights(proxy, FLightList);
    return FLightList;
}

void TMobileSonWithVisibilityManager::OnKill() {
    XalFreeAndNil(FManager);
    XalFreeAndNil(FLightList);
    TMobileSon::OnKill();
}

void TMobileSonWithVisibilityManager::ReleaseResources() {
    XalFreeAndNil(FManager);
    XalFreeAndNil(FLightList);
    TMobileSon::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// TMobileSonWithLocalRepereMatrix

void TMobileSonWithLocalRepereMatrix::InitSon() {
    TMobileSonWithVisibilityManager::InitSon();
    // A setter may already have created the calculator; replacing it would lose the values it was
    // given.
    if (!FCalculator) FCalculator = CreateCalculator();
}

void TMobileSonWithLocalRepereMatrix::ComputeMatrix(TD3DMatrix& out) {
    if (!FCalculator) {
        // Without a calculator the son follows the base class, and with no father either it stands
        // at the origin.
        if (FFather) TMobileSon::ComputeMatrix(out);
        else out = kIdentityMatrix;
        FMatrixUpToDate = true;
        return;
    }
    FCalculator->GetWorldMatrix(out);
    FMatrixUpToDate = true;
}

void TMobileSonWithLocalRepereMatrix::OnVisibilityChanged() {
    TMobileSonWithVisibilityManager::OnVisibilityChanged();
    if (auto* c = dynamic_cast<TLocalMatrixCalculatorWorksWithMobileSon*>(FCalculator)) c->OnSonVisibilityChanged();
}

void TMobileSonWithLocalRepereMatrix::OnKill() {
    // The calculator points back to this son, so it must not outlive it.
    XalFreeAndNil(FCalculator);
    TMobileSonWithVisibilityManager::OnKill();
}

void TMobileSonWithLocalRepereMatrix::ReleaseResources() {
    XalFreeAndNil(FCalculator);
    TMobileSonWithVisibilityManager::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// TMobileSonGeometric2D

TLocalMatrixCalculator* TMobileSonGeometric2D::CreateCalculator() {
    return TLocalMatrixCalculatorWorksWithMobileSon::CreateForSon<TRotateZLocalMatrixCalculator>(this);
}

namespace {
TRotateZLocalMatrixCalculator* EnsureRotateCalculator(TMobileSonGeometric2D* son, TLocalMatrixCalculator*& slot) {
    // Created on demand, so that direction, scale, translation and pivot can be set before
    // InitSon.
    if (!slot) slot = son->CreateCalculator();
    // The cast is unchecked: an override of CreateCalculator has to return a
    // TRotateZLocalMatrixCalculator or a class derived from it.
    return static_cast<TRotateZLocalMatrixCalculator*>(slot);
}
}  // namespace

void TMobileSonGeometric2D::Moved() {
    ClearMatrixUpToDate();
    // The cached position comes from the former placement and must be dropped along with the
    // matrix.
    FCachedPositionValid = false;
    if (FFather) Invalidate();
}

void TMobileSonGeometric2D::SetDirection(const TD3DVector& d) {
    EnsureRotateCalculator(this, FCalculator)->SetDirection(d);
    Moved();
}

void TMobileSonGeometric2D::SetLocalTranslation(const TD3DVector& t) {
    EnsureRotateCalculator(this, FCalculator)->SetTranslation(t);
    Moved();
}

void TMobileSonGeometric2D::SetPivot(const TD3DVector& p) {
    EnsureRotateCalculator(this, FCalculator)->SetPivot(p);
    Moved();
}

void TMobileSonGeometric2D::SetScale(const TD3DVector& s) {
    EnsureRotateCalculator(this, FCalculator)->SetScale(s.x, s.y, s.z);
    if (FFather) Invalidate();
}

// While there is no calculator, these getters answer neutral values: the X axis, no translation,
// no pivot and a scale of one.
TD3DVector TMobileSonGeometric2D::GetDirection() const { return Calc() ? Calc()->GetDirection() : kVecX; }
TD3DVector TMobileSonGeometric2D::GetLocalTranslation() const { return Calc() ? Calc()->GetTranslation() : kVecZero; }
TD3DVector TMobileSonGeometric2D::GetPivot() const { return Calc() ? Calc()->GetPivot() : kVecZero; }
TD3DVector TMobileSonGeometric2D::GetScaleVector() const { return Calc() ? Calc()->GetScale() : kVecOne; }

TD3DVector TMobileSonGeometric2D::GetScale() const {
    TD3DVector f = FFather ? FFather->GetScale() : kVecOne;
    TD3DVector s = GetScaleVector();
    // Multiplies up the chain of fathers, axis by axis: a father at (2, 2, 1) and an own scale of
    // (3, 1, 1) give (6, 2, 1). GetScaleVector gives the son's own part alone.
    return {f.x * s.x, f.y * s.y, f.z * s.z};
}

void TMobileSonGeometric2D::SetScaleX(float v) {
    // The one-axis setters read the whole vector back first, so that the other two axes keep their
    // values.
    TD3DVector s = GetScaleVector();
    s.x = v;
    SetScale(s);
}
void TMobileSonGeometric2D::SetScaleY(float v) {
    TD3DVector s = GetScaleVector();
    s.y = v;
    SetScale(s);
}
void TMobileSonGeometric2D::SetScaleZ(float v) {
    TD3DVector s = GetScaleVector();
    s.z = v;
    SetScale(s);
}
void TMobileSonGeometric2D::SetTranslateX(float v) {
    TD3DVector t = GetLocalTranslation();
    t.x = v;
    SetLocalTranslation(t);
}
void TMobileSonGeometric2D::SetTranslateY(float v) {
    TD3DVector t = GetLocalTranslation();
    t.y = v;
    SetLocalTranslation(t);
}
void TMobileSonGeometric2D::SetTranslateZ(float v) {
    TD3DVector t = GetLocalTranslation();
    t.z = v;
    SetLocalTranslation(t);
}

TOrderCerveauSimultane* TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise::CreateOrderCerveau() {
    // The brain is made for the unit the son has at the time of the call, so FUnit should be set
    // before the brain is created.
    return TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane_AutoKillUnitBalise>(FUnit);
}

TOrderCerveauSimultane* TMobileSon_WithOrderCerveauAutoKillUnitBalise::CreateOrderCerveau() {
    return TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane_AutoKillUnitBalise>(FUnit);
}
