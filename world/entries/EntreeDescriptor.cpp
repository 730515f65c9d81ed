/*
 * Computes where units enter a building, starting from helper mesh names. The base class gives
 * neutral answers, the middle class takes a name to a matrix, then to a model-frame point and on
 * to the world, and the two last classes build a single point or a segment on that. The
 * descriptors store only names: each query looks the helpers up again and applies the building's
 * transform, so answers follow a building that moves. IsAtEntree is shared and relies on the
 * subclass's GetNearestPoint.
 */
#include "world/entries/EntreeDescriptor.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/LineEquation3D.h"
#include "foundation/math/NewD3DVectorList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/loading/XalRessource.h"
#include "world/HelperMesh.h"
#include "world/floors/Plancher.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TEntreeDescriptor)
XAL_IMPLEMENT_CLASS(TEntreeDescriptorKardun)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEntreeDescriptorPonctuelle)
void TEntreeDescriptorPonctuelle::BindProperties(TPropertyBinder<TEntreeDescriptorPonctuelle>& b) {
    b.prop("ASEPoint", &TEntreeDescriptorPonctuelle::ASEPoint);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEntreeDescriptorLigne)
void TEntreeDescriptorLigne::BindProperties(TPropertyBinder<TEntreeDescriptorLigne>& b) {
    b.prop("ASEPoint1", &TEntreeDescriptorLigne::ASEPoint1);
    b.prop("ASEPoint2", &TEntreeDescriptorLigne::ASEPoint2);
}

namespace {
// Only reports: after the dialog, XalLoaded carries on and the descriptor keeps its missing name.
void EntreeLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// Gives the line's spacing and its crossing limit a scale even when no world is current.
float EntreeSizeCase() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetSizeCase() : TGameWorld::kSizeCase;
}

// A nil unit counts as standing at the origin, so the callers need no check of their own.
TD3DVector EntreeUnitPosition(TunitBalise* unit) {
    TD3DVector p{};
    if (unit) unit->GetPosition(p);
    return p;
}
}  // namespace

// ---- base: neutral answers ----
void TEntreeDescriptor::GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor,
                                             TD3DVector& out) {
    (void)unit, (void)building, (void)floor;
    out = {};
}
bool TEntreeDescriptor::IsAtEntree(TunitBalise* unit, TunitBalise* building) {
    (void)unit, (void)building;
    return false;
}
void TEntreeDescriptor::GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out) {
    (void)point, (void)building;
    out = {};
}
void TEntreeDescriptor::GetCrossingPoint(const TD3DVector& from, const TD3DVector& to, const TD3DVector& reference,
                                         TunitBalise* building, TD3DVector& out) {
    (void)from, (void)to, (void)reference, (void)building;
    out = {};
}
void TEntreeDescriptor::GetPosition(TunitBalise* building, TD3DVector& out) {
    (void)building;
    out = {};
}
TNewD3DVectorList* TEntreeDescriptor::GetPoints(TunitBalise* building) {
    (void)building;
    return nullptr;
}
bool TEntreeDescriptor::IsFacing(const TSegment3D& segment, TunitBalise* building, bool reversed) {
    (void)segment, (void)building, (void)reversed;
    return false;
}

// ---- helper points ----
bool TEntreeDescriptorKardun::GetASEMatrix(const std::string& name, TD3DMatrix& out) {
    return FindHelperMeshMatrix(name, out);
}

void TEntreeDescriptorKardun::GetASEPoint(const std::string& name, TD3DVector& out) {
    TD3DMatrix m;
    out = GetASEMatrix(name, m) ? TD3DVector{m.m[3][0], m.m[3][1], m.m[3][2]} : TD3DVector{};
}

void TEntreeDescriptorKardun::GetASEDirection(const std::string& name, TD3DVector& out) {
    TD3DMatrix m;
    // The row is copied without normalising, so a scaled helper gives a longer vector. IsFacing
    // uses only the sign of its result, but a longer axis weighs more in its mean.
    out = GetASEMatrix(name, m) ? TD3DVector{m.m[0][0], m.m[0][1], m.m[0][2]} : kVecX;
}

void TEntreeDescriptorKardun::ToWorld(TunitBalise* building, const TD3DVector& local, TD3DVector& out) {
    TMobilePosition* pos = building ? building->GetMobilePosition() : nullptr;
    TMobile* model = pos ? pos->GetModelMobile() : nullptr;
    if (model)
        model->LocalToWorld(out, local);
    else
        out = local;
}

// Kept apart from ToWorld because a direction must turn with the building without taking on its
// translation.
void TEntreeDescriptorKardun::RotateToWorld(TunitBalise* building, const TD3DVector& local, TD3DVector& out) {
    TMobilePosition* pos = building ? building->GetMobilePosition() : nullptr;
    TMobile* model = pos ? pos->GetModelMobile() : nullptr;
    if (model)
        model->RotateVector(out, local);
    else
        out = local;
}

void TEntreeDescriptorKardun::WorldASEPoint(const std::string& name, TunitBalise* building, TD3DVector& out) {
    TD3DVector local;
    GetASEPoint(name, local);
    ToWorld(building, local, out);
}

bool TEntreeDescriptorKardun::IsAtEntree(TunitBalise* unit, TunitBalise* building) {
    const TD3DVector p = EntreeUnitPosition(unit);
    TD3DVector nearest;
    GetNearestPoint(p, building, nearest);
    // Height is left out because the line's nearest point has z 0, whatever the entry's real
    // height. The bound is strict: an offset of (3, 4) is exactly 5 away and does not count as at
    // the entry.
    return std::hypot(p.x - nearest.x, p.y - nearest.y) < 5;
}

// ---- one point ----
void TEntreeDescriptorPonctuelle::XalLoaded() {
    inherited::XalLoaded();
    if (ASEPoint.empty()) EntreeLoadError("Il faut definir ASEPoint dans " + ClassName());
}

void TEntreeDescriptorPonctuelle::GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor,
                                                       TD3DVector& out) {
    (void)unit;
    WorldASEPoint(ASEPoint, building, out);
    // Clamping can move the answer off the helper point; without a floor the raw point is given.
    if (floor) out = floor->ClampInside(out);
}

void TEntreeDescriptorPonctuelle::GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out) {
    (void)point;
    WorldASEPoint(ASEPoint, building, out);
}

void TEntreeDescriptorPonctuelle::GetCrossingPoint(const TD3DVector& from, const TD3DVector& to,
                                                   const TD3DVector& reference, TunitBalise* building,
                                                   TD3DVector& out) {
    (void)from, (void)to, (void)reference;
    // With one point there is nothing to choose, so the path and the reference play no part.
    WorldASEPoint(ASEPoint, building, out);
}

void TEntreeDescriptorPonctuelle::GetPosition(TunitBalise* building, TD3DVector& out) {
    WorldASEPoint(ASEPoint, building, out);
}

TNewD3DVectorList* TEntreeDescriptorPonctuelle::GetPoints(TunitBalise* building) {
    TD3DVector p;
    WorldASEPoint(ASEPoint, building, p);
    auto* list = XalNew<TNewD3DVectorList>();
    list->Add(p);
    return list;
}

void TEntreeDescriptorPonctuelle::EnumerateRessources(TNewList* list) {
    // The mesh resources live with the models' code above this library: found by name.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    // A list of another kind, or a class that is not registered, adds nothing and raises no error.
    if (TXalClassRef cls = FindRegisteredClass("TXalRessourceXFile"); cls && resources)
        TXalRessource::AddToList(cls, resources, ASEPoint);
}

// ---- a line ----
void TEntreeDescriptorLigne::XalLoaded() {
    inherited::XalLoaded();
    if (ASEPoint1.empty()) EntreeLoadError("Il faut definir ASEPoint1 dans " + ClassName());
    if (ASEPoint2.empty()) EntreeLoadError("Il faut definir ASEPoint2 dans " + ClassName());
}

// Each end goes to the world separately, giving the segment that the nearest point, the crossing
// and the cut points all start from.
void TEntreeDescriptorLigne::WorldEnds(TunitBalise* building, TD3DVector& p1, TD3DVector& p2) {
    WorldASEPoint(ASEPoint1, building, p1);
    WorldASEPoint(ASEPoint2, building, p2);
}

void TEntreeDescriptorLigne::GetNearestPoint(const TD3DVector& point, TunitBalise* building, TD3DVector& out) {
    TD3DVector p1, p2;
    WorldEnds(building, p1, p2);
    TSegment2D s;
    s.CreateFromPoints(p1, p2);
    // The search is flat: the height of the point is dropped, and the answer carries z 0 rather
    // than the height of the line.
    out = s.ClosestPoint({point.x, point.y, 0});
    out.z = 0;
}

void TEntreeDescriptorLigne::GetEntreePositionFor(TunitBalise* unit, TunitBalise* building, TPlancher* floor,
                                                  TD3DVector& out) {
    GetNearestPoint(EntreeUnitPosition(unit), building, out);
    if (floor) out = floor->ClampInside(out);
}

void TEntreeDescriptorLigne::GetCrossingPoint(const TD3DVector& from, const TD3DVector& to,
                                              const TD3DVector& reference, TunitBalise* building, TD3DVector& out) {
    // A path of no length has no direction to intersect with, so its own point is the candidate.
    // It still goes through the limit below.
    if (from.x == to.x && from.y == to.y && from.z == to.z) {
        out = from;
    } else {
        TD3DVector p1, p2;
        WorldEnds(building, p1, p2);
        TSegment2D entry, path;
        entry.CreateFromPoints(p1, p2);
        path.CreateFromPoints(from, to);
        // The crossing is tested on the plan, heights aside. A path that misses the entry falls
        // back to the middle of the line.
        if (entry.Intersects(path))
            out = entry.IntersectionPoint(path);
        else
            GetPosition(building, out);
    }
    // Keeps the answer within a tenth of a cell of the reference. With a cell of 100 the limit is
    // 10: a candidate 40 away gives k = 0.25 and ends 10 away in the same direction. The caller
    // must not pass the same variable as out and reference, because out is already written here
    // and the distance would come to 0.
    const float limit = EntreeSizeCase() / 10;
    const TD3DVector d{out.x - reference.x, out.y - reference.y, out.z - reference.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > limit) {
        const float k = limit / len;
        out = {reference.x + d.x * k, reference.y + d.y * k, reference.z + d.z * k};
    }
}

void TEntreeDescriptorLigne::GetPosition(TunitBalise* building, TD3DVector& out) {
    TD3DVector a, b;
    GetASEPoint(ASEPoint1, a);
    GetASEPoint(ASEPoint2, b);
    // The middle is taken in the model frame, so one transform is enough.
    ToWorld(building, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, out);
}

TNewD3DVectorList* TEntreeDescriptorLigne::GetPoints(TunitBalise* building) {
    TD3DVector p1, p2;
    WorldEnds(building, p1, p2);
    const float dx = std::fabs(p2.x - p1.x), dy = std::fabs(p2.y - p1.y);
    // A cheap length estimate that is never below the true horizontal length, so the pieces come
    // out no longer than asked on the plan. For dx 30 and dy 40 it gives 40 + 15 = 55 against a
    // true 50. With a cell of 100, 55 / 20 + 1 = 3.75 becomes 3 pieces and 4 points, about 16.7
    // apart. Height does not enter the estimate, so a steep line has wider gaps in 3D.
    const float d = std::max(dx, dy) + std::min(dx, dy) / 2;
    const double steps = std::floor(double(d) / (double(EntreeSizeCase()) / 5) + 1);
    // A line far beyond any building's size is data gone wrong: it still ends.
    const int n = int(std::clamp(steps, 1.0, 100000.0));
    auto* list = XalNew<TNewD3DVectorList>();
    list->SetCapacity(n + 1);
    for (int i = 0; i <= n; ++i) {
        // n is at least 1, so the division holds and t runs from exactly 0 to exactly 1. A line of
        // no length gives the same point twice.
        const float t = float(i) / float(n);
        list->Add({p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), p1.z + t * (p2.z - p1.z)});
    }
    return list;
}

bool TEntreeDescriptorLigne::IsFacing(const TSegment3D& segment, TunitBalise* building, bool reversed) {
    TD3DVector a, b, world;
    GetASEDirection(ASEPoint1, a);
    GetASEDirection(ASEPoint2, b);
    RotateToWorld(building, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, world);
    if (reversed) world = {-world.x, -world.y, -world.z};
    const TD3DVector v{segment.GetEnd().x - segment.GetStart().x, segment.GetEnd().y - segment.GetStart().y,
                       segment.GetEnd().z - segment.GetStart().z};
    // The test is strict, so a segment at right angles to the axis faces neither way, reversed or
    // not. With the axis (1, 0, 0) and a segment going (3, 4, 0) the product is 3 and the answer
    // true; reversed it is -3 and false. Helpers with exactly opposite axes average to zero and
    // face nothing.
    return world.x * v.x + world.y * v.y + world.z * v.z > 0;
}

void AppendEntreeDescriptorClasses(std::vector<TXalClassRef>& list) {
    // Each class comes after the one it derives from.
    for (TXalClassRef c : {TEntreeDescriptor::StaticClass(), TEntreeDescriptorKardun::StaticClass(),
                           TEntreeDescriptorPonctuelle::StaticClass(), TEntreeDescriptorLigne::StaticClass()})
        list.push_back(c);
}
