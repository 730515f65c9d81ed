/*
 * Gives floors their shared bookkeeping and surface geometry, and finds the floor at a point. A
 * floor joins the global list at construction and leaves it at its kill or its release, whichever
 * comes first. Normals and local frames come from three altitudes sampled around the point.
 * GetPlancherAt starts from the world floor and lets the floors filed in the point's quadtree cell
 * replace it, while TPlancherOptimContainer remembers a floor and keeps the world floor as a mere
 * flag.
 */
#include "world/floors/Plancher.h"

#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/XalList.h"
#include "world/WorldContext.h"
#include "world/floors/CaseXY.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/XalArraySingle.h"
#include "world/quadtree/QuadTree.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlancher)
void TPlancher::BindProperties(TPropertyBinder<TPlancher>& b) {
    b.prop("Nom", &TPlancher::Nom);
    b.prop("Porteur", &TPlancher::Porteur);
}
XAL_IMPLEMENT_CLASS(TPlancherKardun)
XAL_IMPLEMENT_CLASS(TPlancherWithHighField)
XAL_IMPLEMENT_CLASS(TPlancherOptimContainer)
XAL_MARK_INTERNAL(TPlancherOptimContainer)

// ---- TPlancher ----
void TPlancher::AfterConstruction() {
    TKillableXalObject::AfterConstruction();
    for (int i = 0; i < 4; ++i) FMatrix.m[i][i] = 1;
    FGraphicCaseAspect = CreateGraphicCaseAspect();
    FListNode = TXalListNode::CreateFor(this);
    GetPlancherList()->AddFirst(FListNode);
}

TXalList* TPlancher::GetPlancherList() {
    TWorldContext& w = WorldContext();
    if (!w.PlancherList) w.PlancherList = XalNew<TXalList>();
    return w.PlancherList;
}

void TPlancher::SetGraphicCaseAspect(TSuperXalObject* aspect) {
    // The aspect is owned. Without this test, setting the same one again would free it and then
    // keep the dangling pointer.
    if (aspect == FGraphicCaseAspect) return;
    XalFree(FGraphicCaseAspect);
    FGraphicCaseAspect = aspect;
}

TD3DVector TPlancher::ClampInside(const TD3DVector& point) const {
    TD3DVector p = point;
    p.z = GetAltitudeXY(p.x, p.y);
    return p;
}

float TPlancher::GetAltitudeOnFloor(float x, float y) const {
    if (IsInside(x, y)) return GetAltitudeXY(x, y);
    // Outside the floor the height is the one at the clamped point, so samples taken past an edge
    // still get a usable altitude.
    const TD3DVector p = ClampInside(Vec3Set(x, y, 0));
    return GetAltitudeXY(p.x, p.y);
}

void TPlancher::NormalSamples(const TD3DVector& p, TD3DVector& p1, TD3DVector& p2, TD3DVector& p3) const {
    // The samples form a nearly equilateral triangle about 100 units around the point: one at +y,
    // two at -y, 86 being close to 100 times the cosine of 30 degrees.
    p1 = Vec3Set(p.x, p.y + 100, 0);
    p2 = Vec3Set(p.x - 86, p.y - 50, 0);
    p3 = Vec3Set(p.x + 86, p.y - 50, 0);
    for (TD3DVector* s : {&p1, &p2, &p3}) s->z = GetAltitudeOnFloor(s->x, s->y);
}

TD3DVector TPlancher::GetNormal(const TD3DVector& point) const {
    TD3DVector p1, p2, p3, m, a, b, n;
    NormalSamples(point, p1, p2, p3);
    VecMidpoint(p2, p3, m);
    VecSub(p3, p2, a);
    VecSub(p1, m, b);
    // Side p2 to p3 crossed with the line from its middle to p1 points up. On a flat floor, (172,
    // 0, 0) and (0, 150, 0) give (0, 0, 25800), normalized to (0, 0, 1). On a slope where z equals
    // x, the result is about (-0.71, 0, 0.71).
    VecCross(a, b, n);
    VecNormalize(n);
    return n;
}

void TPlancher::GetLocalRepere(const TD3DVector& point, TD3DMatrix& out) const {
    TD3DVector p1, p2, p3, m, ax, ay, az;
    NormalSamples(point, p1, p2, p3);
    VecMidpoint(p2, p3, m);
    VecSub(p3, p2, ax);
    VecNormalize(ax);
    VecSub(p1, m, ay);
    VecNormalize(ay);
    VecCross(ax, ay, az);
    VecNormalize(az);
    // On a floor that slopes along both x and y, the first ay is not perpendicular to ax. It
    // served only to find the normal, and is worked out again here so that the three axes are at
    // right angles.
    VecCross(az, ax, ay);
    VecNormalize(ay);
    const TD3DVector rows[4] = {ax, ay, az, point};
    // Rows 0 to 2 are the axes and row 3 the point. The fourth column is not written and keeps
    // what the caller had there.
    for (int r = 0; r < 4; ++r) {
        out.m[r][0] = rows[r].x;
        out.m[r][1] = rows[r].y;
        out.m[r][2] = rows[r].z;
    }
}

void TPlancher::LeaveFloorList() {
    if (!FListNode) return;
    TXalListNode* n = FListNode;
    // Cleared first, so that the release following a kill finds no node and does not free it
    // twice.
    FListNode = nullptr;
    if (n->GetOwner()) n->GetOwner()->Remove(n);
    XalFree(n);
}

void TPlancher::OnKill() {
    TKillableXalObject::OnKill();
    XalFreeAndNil(FGraphicCaseAspect);
    LeaveFloorList();
}

void TPlancher::ReleaseResources() {
    // Released without a kill: the list must not keep a dangling node.
    XalFreeAndNil(FGraphicCaseAspect);
    LeaveFloorList();
    TKillableXalObject::ReleaseResources();
}

// ---- TPlancherKardun ----
TPlancher* TPlancherKardun::GetPlancherAt(const TD3DVector& point) {
    TWorldContext& w = WorldContext();
    TPlancher* result = w.WorldFloor;
    if (!w.PlancherQuadTree) return result;
    // Cases are 680 units wide: x = 1500 gives case 2. Rounding down puts x = -10 in case -1,
    // where a plain conversion to integer would give case 0.
    const float cx = std::floor(point.x / 680.0f), cy = std::floor(point.y / 680.0f);
    // Points far outside the tree have no cell (and must not overflow the conversion).
    if (!(std::fabs(cx) < 1e9f && std::fabs(cy) < 1e9f)) return result;
    auto* cell = static_cast<TCaseXYForPlancherQuadTree*>(w.PlancherQuadTree->GetCellObject(int32_t(cx), int32_t(cy)));
    if (!cell || !cell->GetList()) return result;
    float best = -10000000.0f;
    TKillableList* list = cell->GetList();
    for (list->First(); !list->IsDone(); list->Next()) {
        auto* f = static_cast<TPlancher*>(list->GetCurrent());
        if (!f->IsPointInside(point)) continue;
        const float alt = f->GetAltitude(point);
        // The strict comparison keeps the first listed floor when altitudes are equal. The world
        // floor's own altitude is not compared, so a listed floor that contains the point replaces
        // it even when it lies lower.
        if (alt > best) {
            result = f;
            best = alt;
        }
    }
    return result;
}

// ---- TPlancherWithHighField ----
void TPlancherWithHighField::CreateWithHighField(TXalArraySingle* highField, float scale) {
    FHighField = highField;
    FScale = scale;
}

bool TPlancherWithHighField::IsInside(float x, float y) const {
    if (!FHighField) return false;
    // The last column and row are left out, so interpolation has a next sample to read. With a
    // width of 101 and a scale of 0.1, x must stay below 1000.
    return x >= 0 && y >= 0 && x * FScale < float(FHighField->GetWidth() - 1) &&
           y * FScale < float(FHighField->GetHeight() - 1);
}

float TPlancherWithHighField::GetAltitudeXY(float x, float y) const {
    return FHighField ? FHighField->GetInterpolated(x * FScale, y * FScale) : 0.0f;
}

// ---- TPlancherOptimContainer ----
void TPlancherOptimContainer::SetPlancher(TPlancher* floor) {
    // The world floor is not referenced but looked up again at each GetPlancher, so the container
    // follows the context if that floor is replaced. A nil floor must not match a context that has
    // no world floor yet, hence the first test.
    if (floor && floor == static_cast<TPlancher*>(WorldContext().WorldFloor)) {
        FIsWorldFloor = true;
        if (FRef) FRef->SetObject(nullptr);
        return;
    }
    FIsWorldFloor = false;
    if (!floor) {
        if (FRef) FRef->SetObject(nullptr);
        return;
    }
    // The reference object is made on the first ordinary floor and then reused; containers that
    // only ever hold the world floor or nil do without it.
    if (!FRef) FRef = XalNew<TKillableList_OneKillableXalObject>();
    FRef->SetObject(floor);
}

TPlancher* TPlancherOptimContainer::GetPlancher() const {
    if (FIsWorldFloor) return static_cast<TPlancher*>(WorldContext().WorldFloor);
    return FRef ? static_cast<TPlancher*>(FRef->GetObject()) : nullptr;
}

void TPlancherOptimContainer::Clear() {
    if (FRef) FRef->SetObject(nullptr);
}

void TPlancherOptimContainer::ReleaseResources() {
    XalFreeAndNil(FRef);
    TSuperXalObject::ReleaseResources();
}
