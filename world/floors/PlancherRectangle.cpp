/*
 * Builds flat rectangular floors with their own grid of path cells, and settles what happens to
 * everything on them when they die. TPlancherDestructible holds the objects that die with the
 * floor, its passages and its macro cell; TPlancherPlat adds the units standing on it;
 * TPlancherRectangle adds the geometry, the cells, their occupation marks and the pick shape.
 * CreateRectangle stores the corners and matrix, then Build makes the rest in a fixed order. A
 * passage added or removed goes through UpdateCaseMacro, which may change the macro cell that the
 * path cells point to. Kill and release drop the rectangle's own parts before the base classes
 * act.
 */
#include "world/floors/PlancherRectangle.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/scene/visibility/Ray.h"
#include "world/WorldContext.h"
#include "world/floors/CaseXY.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherServices.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/trajectory/RasterSegment.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS(TPlancherDestructible)
XAL_IMPLEMENT_CLASS(TPlancherPlat)
XAL_IMPLEMENT_CLASS(TPlancherRectangle)
XAL_IMPLEMENT_CLASS(TBoxTreePickable_Rectangle)
XAL_MARK_INTERNAL(TBoxTreePickable_Rectangle)

int32_t PlancherOccupantEncombrement(TSuperXalObject* unit) {
    // An object without the occupant interface, or a null one, counts for 1.
    auto* o = dynamic_cast<IIPlancherOccupant*>(unit);
    return o ? o->GetEncombrementSurPlancher() : 1;
}

bool PlancherOccupantNeedsPlancher(TSuperXalObject* unit) {
    // Occupants that do not say otherwise need their floor, so TPlancherPlat::OnKill kills them
    // with it.
    auto* o = dynamic_cast<IIPlancherOccupant*>(unit);
    return o ? o->NeedsPlancher() : true;
}

namespace {
bool RectFloorMacroGraphBuilt() {
    TPathControler* c = TPathControler::Global();
    return c && c->HasMacroGraph();
}
}  // namespace

// ---- TBoxTreePickable_Rectangle ----
TBoxTreePickable_Rectangle::TBoxTreePickable_Rectangle(TBoxTreeNode* node, TSuperXalObject* owner,
                                                       const TD3DVector corners[4])
    : TBoxTreePickableObject(node, owner) {
    for (int i = 0; i < 4; ++i) FCorners[i] = corners[i];
}

// The rectangle is tested as two triangles sharing the diagonal from corner 2 to corner 0, and the
// nearer hit is kept. The incoming distance is not a limit, since it is read only after a first
// hit; on a miss both outputs stay untouched.
bool TBoxTreePickable_Rectangle::PickRay(const TRay& ray, TD3DVector& point, float& distance) {
    TMachineTriangle tri;
    bool found = false;
    const TD3DVector* triangles[2][3] = {{&FCorners[2], &FCorners[1], &FCorners[0]},
                                         {&FCorners[2], &FCorners[0], &FCorners[3]}};
    for (auto& t : triangles) {
        if (!tri.SetTriangleChecked(*t[0], *t[1], *t[2])) continue;
        TD3DVector p;
        if (!tri.IntersectRay(ray, p)) continue;
        const float d = VecDistance(ray.Origin, p);
        if (!found || d < distance) {
            found = true;
            distance = d;
            point = p;
        }
    }
    return found;
}

// ---- TPlancherDestructible ----
void TPlancherDestructible::AfterConstruction() {
    // Both lists are made before the base step, which files the floor in the global list: a floor
    // found there already has them.
    FKillables = XalNew<TKillableList>();
    FPassages = XalNew<TNewList>();
    inherited::AfterConstruction();
    // Without a macro graph the floor has no macro cell yet; UpdateCaseMacro supplies one when it
    // runs with the graph built.
    if (RectFloorMacroGraphBuilt()) MakeOwnCaseMacro();
}

// Overwrites FCaseMacro without freeing it, so the floor must not have a macro cell of its own at
// this point.
void TPlancherDestructible::MakeOwnCaseMacro() {
    EnsurePathCaseTypes();
    auto* m = XalNew<TPathControlerCaseMacro>();
    TPathControlerCase::SetTopology(m, FindPathCaseTopology("Plaine"));
    m->SetPlancher(this);
    FCaseMacro = m;
    FOwnsCaseMacro = true;
}

// Only an owned macro cell is unlinked and killed. A shared one belongs elsewhere and is merely
// forgotten.
void TPlancherDestructible::DropOwnCaseMacro() {
    if (FCaseMacro && FOwnsCaseMacro) {
        FCaseMacro->UnlinkVoisins();
        FCaseMacro->Kill();
    }
    FCaseMacro = nullptr;
    FOwnsCaseMacro = false;
}

// A floor whose passages lead to exactly one macro cell shares that cell; with none or several it
// has its own, linked both ways with each one reached. Example: a first lift to block A makes the
// floor share A; a second one to block B gives it its own cell linked with A and B; when that lift
// goes, the own cell is dropped and A is shared again.
void TPlancherDestructible::UpdateCaseMacro() {
    if (!RectFloorMacroGraphBuilt()) return;
    std::vector<TPathControlerCaseMacro*> reached;
    for (int i = 0; i < FPassages->GetCount(); ++i) {
        auto* p = dynamic_cast<IIPlancherPassage*>(static_cast<TSuperXalObject*>(FPassages->GetItem(i)));
        if (!p) continue;
        std::vector<TPathControlerCaseMacro*> ends;
        p->CollectOtherEndMacros(this, ends);
        for (TPathControlerCaseMacro* m : ends)
            // A lift within the floor's own block reaches nothing new; the block it shares does count.
            if (m && !(FOwnsCaseMacro && m == FCaseMacro) && std::find(reached.begin(), reached.end(), m) == reached.end())
                reached.push_back(m);
    }
    const int32_t n = int32_t(reached.size());
    // Either the floor stops sharing, or it has had no macro cell so far because the graph was not
    // built.
    if (n != 1 && (FNbMacroReached == 1 || !FCaseMacro)) {
        if (!FOwnsCaseMacro) FCaseMacro = nullptr;
        MakeOwnCaseMacro();
        for (TPathControlerCaseMacro* m : reached) {
            TPathControlerCaseMacro::AddVoisinUnique(FCaseMacro, m);
            TPathControlerCaseMacro::AddVoisinUnique(m, FCaseMacro);
        }
    } else if (n == 1 && FNbMacroReached != 1) {
        DropOwnCaseMacro();
        FCaseMacro = reached[0];
    } else if (n != FNbMacroReached && FOwnsCaseMacro) {
        // The own cell is kept and its links are rebuilt from scratch, so a neighbour that is no
        // longer reached disappears.
        FCaseMacro->UnlinkVoisins();
        for (TPathControlerCaseMacro* m : reached) {
            TPathControlerCaseMacro::AddVoisinUnique(FCaseMacro, m);
            TPathControlerCaseMacro::AddVoisinUnique(m, FCaseMacro);
        }
    }
    // Kept for the next call, where 1 means that the floor is sharing another's macro cell.
    FNbMacroReached = n;
}

void TPlancherDestructible::AddKillableObject(TKillableXalObject* object) {
    if (object && FKillables) FKillables->Add(object);
}

void TPlancherDestructible::AddPassage(TSuperXalObject* passage) {
    if (!passage || FPassages->IndexOf(passage) >= 0) return;
    // In the list before the update, which reads the list to find the macro cells reached.
    FPassages->Add(passage);
    UpdateCaseMacro();
    inherited::AddPassage(passage);
}

void TPlancherDestructible::RemovePassage(TSuperXalObject* passage) {
    const int i = FPassages ? FPassages->IndexOf(passage) : -1;
    // Also the way out during OnKill, which empties the list first: a lift that removes itself
    // while being killed does not set off a macro update.
    if (i < 0) return;
    FPassages->Delete(i);
    UpdateCaseMacro();
    inherited::RemovePassage(passage);
}

// The carrier is told first, then the passages go, then the floor's objects, and the own macro
// cell last, once the objects that may refer to it have been killed.
void TPlancherDestructible::OnKill() {
    inherited::OnKill();
    if (auto* p = dynamic_cast<IIPlancherPorteur*>(Porteur)) p->OnPlancherDetruit(this);
    // The lifts are killed from a copy: their kill takes them out of the passages.
    std::vector<TSuperXalObject*> lifts;
    for (int i = 0; i < FPassages->GetCount(); ++i) lifts.push_back(static_cast<TSuperXalObject*>(FPassages->GetItem(i)));
    FPassages->Clear();
    for (TSuperXalObject* o : lifts) {
        // Detached before its kill, so the passage has let go of this floor by the time its own
        // cleanup runs.
        if (auto* p = dynamic_cast<IIPlancherPassage*>(o)) p->DetachPlancher(this);
        if (auto* k = dynamic_cast<TKillableXalObject*>(o); k && !k->IsXalDead() && !k->IsBeingKilled()) k->Kill();
    }
    std::vector<TKillableXalObject*> objects;
    for (FKillables->First(); !FKillables->IsDone(); FKillables->Next()) objects.push_back(FKillables->GetCurrent());
    FKillables->Clear();
    // Checked just before each kill, because an earlier one in this loop may have taken the object
    // along.
    for (TKillableXalObject* o : objects)
        if (!o->IsXalDead() && !o->IsBeingKilled()) o->Kill();
    DropOwnCaseMacro();
}

void TPlancherDestructible::ReleaseResources() {
    if (FKillables) {
        // Released without a kill: the cells and objects still go with the floor.
        std::vector<TKillableXalObject*> objects;
        for (FKillables->First(); !FKillables->IsDone(); FKillables->Next()) objects.push_back(FKillables->GetCurrent());
        // Already empty after a normal kill, in which case the loop below has nothing to do.
        FKillables->Clear();
        for (TKillableXalObject* o : objects)
            if (!o->IsXalDead() && !o->IsBeingKilled()) o->Kill();
    }
    XalFreeAndNil(FKillables);
    XalFreeAndNil(FPassages);
    DropOwnCaseMacro();
    inherited::ReleaseResources();
}

// ---- TPlancherPlat ----
void TPlancherPlat::AfterConstruction() {
    // Made before the base step for the same reason as the lists of TPlancherDestructible.
    FUnits = XalNew<TFormationList>();
    inherited::AfterConstruction();
}

void TPlancherPlat::AddUnitBalise(TUnit* unit) {
    if (unit && FUnits) FUnits->AddUnique(unit);
}

void TPlancherPlat::RemoveUnitBalise(TUnit* unit) {
    if (unit && FUnits) FUnits->Remove(unit);
}

// Works on a copy of the units, since killing or moving one may change the list. A unit that needs
// a floor dies with this one; another is put on the world floor at the same place. Units that are
// dead, being killed or flagged by GetIsReseau only lose their link to the floor.
void TPlancherPlat::OnKill() {
    inherited::OnKill();
    std::vector<TunitBalise*> units;
    for (FUnits->First(); !FUnits->IsDone(); FUnits->Next()) units.push_back(static_cast<TunitBalise*>(FUnits->GetCurrent()));
    FUnits->Clear();
    TPlancherGameWorld* world = WorldContext().WorldFloor;
    for (TunitBalise* u : units) {
        TMobilePosition* pos = u->GetMobilePosition();
        // Comes before the tests that skip a unit, so that even a skipped one no longer points to
        // the dying floor.
        if (pos && pos->GetPlancher() == this) pos->SetPlancher(nullptr);
        if (u->GetIsReseau() || u->IsXalDead() || u->IsBeingKilled()) continue;
        if (PlancherOccupantNeedsPlancher(u)) {
            u->Kill();
            continue;
        }
        if (!pos || !world) continue;
        TD3DVector p;
        u->GetPosition(p);
        pos->SetPlancher(world);
        // The altitude is the height above the new floor: a unit at Z 300 over ground at 120 gets
        // 180. The position was read before the floor changed and is put back after it.
        u->SetAltitude(p.z - world->GetAltitudeOnFloor(p.x, p.y));
        u->SetPosition(p);
    }
}

void TPlancherPlat::ReleaseResources() {
    XalFreeAndNil(FUnits);
    inherited::ReleaseResources();
}

// ---- TPlancherRectangle ----
TPlancherRectangle* TPlancherRectangle::CreateRectangle(const TD3DVector& corner1, int32_t initialOccupation,
                                                         const TD3DMatrix& matrix, const TD3DVector& corner2) {
    auto* f = XalNew<TPlancherRectangle>();
    // Build reads these fields, so they are all set before it runs.
    f->FCorner1 = corner1;
    f->FCorner2 = corner2;
    f->FBuildingMatrix = matrix;
    f->FInitialOccupation = initialOccupation;
    f->SetMatrix(matrix);
    f->Build();
    return f;
}

namespace {
// Halves away from zero, as the grid sizes want them.
int32_t RectFloorRoundCount(float v) { return std::max(1, int32_t(std::floor(v + 0.5f))); }
}  // namespace

TSuperXalObject* TPlancherRectangle::CreateGraphicCaseAspect() {
    // Looked up by name, so the floor works without the drawing class and then has no aspect. An
    // object lacking the rectangle interface is freed, as Build could not give it its corners.
    TXalClassRef cls = FindRegisteredClass("TPlancher_GraphicCaseAspect_Rectangle");
    TSuperXalObject* aspect = cls ? cls->Create() : nullptr;
    if (aspect && !dynamic_cast<IIPlancherRectangleAspect*>(aspect)) XalFreeAndNil(aspect);
    return aspect;
}

void TPlancherRectangle::Build() {
    // The corners go round the rectangle: 0 to 1 is the i direction, 0 to 3 the j direction, and 2
    // faces 0. All the geometry below relies on this order. All four take the height of the first
    // corner.
    const TD3DVector local[4] = {FCorner1, Vec3Set(FCorner2.x, FCorner1.y, FCorner1.z), Vec3Set(FCorner2.x, FCorner2.y, FCorner1.z),
                                 Vec3Set(FCorner1.x, FCorner2.y, FCorner1.z)};
    for (int i = 0; i < 4; ++i) VecTransformPoint(local[i], FBuildingMatrix, FP[i]);
    Altitude = FP[0].z + 10;
    if (auto* aspect = dynamic_cast<IIPlancherRectangleAspect*>(GetGraphicCaseAspect()))
        aspect->SetRectangle(FBuildingMatrix, FCorner1, FCorner2);
    // Without a terrain tree the floor is simply not pickable and FPickable stays null.
    if (auto root = WorldImports().CurrentTerrainBoxTree)
        if (TBoxTreeNode* node = root()) {
            FPickable = XalNew<TBoxTreePickable_Rectangle>(node, this, FP);
            // The box is taken over the transformed corners, so it also encloses a floor turned by
            // its building.
            TD3DVector mn = FP[0], mx = FP[0];
            for (const TD3DVector& c : FP) {
                mn = Vec3Set(std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z));
                mx = Vec3Set(std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z));
            }
            FPickable->SetBoundingBox(mn, mx);
        }
    FileInPlancherQuadTree();

    EnsurePathCaseTypes();
    const float size = GetPathCaseSize() > 0 ? GetPathCaseSize() : 680.0f;
    // At least one case each way, which keeps the divisions below valid. The cases stretch or
    // shrink to fill the edge: 1700 units at size 680 is 2.5, rounded to 3 cases of about 567.
    FNx = RectFloorRoundCount(VecDistanceFast(FP[0], FP[1]) / size);
    FNy = RectFloorRoundCount(VecDistanceFast(FP[0], FP[3]) / size);
    // FU and FV are the steps of one case along i and j. Being vectors, they follow the building's
    // rotation.
    VecSub(FP[1], FP[0], FU);
    VecScale(FU, 1.0f / float(FNx));
    VecSub(FP[3], FP[0], FV);
    VecScale(FV, 1.0f / float(FNy));
    TPathControlerCaseTopology* topology = FindPathCaseTopology("Plancher");
    FCases.assign(size_t(FNx) * size_t(FNy), nullptr);
    for (int32_t i = 0; i < FNx; ++i)
        for (int32_t j = 0; j < FNy; ++j) {
            // Half a step further gives the case's centre: with 3 cases along an edge, the first
            // centre lies at 1/6 of it.
            const float a = float(i) + 0.5f, b = float(j) + 0.5f;
            const float cx = FP[0].x + a * FU.x + b * FV.x, cy = FP[0].y + a * FU.y + b * FV.y;
            TPathControlerCasePlancher* c = TPathControlerCasePlancher::CreateAt(topology, cx, cy, i, j, this);
            c->SetMacro(FCaseMacro);
            FCases[size_t(i) * size_t(FNy) + size_t(j)] = c;
        }
    if (FCaseMacro && FOwnsCaseMacro) FCaseMacro->SetPlancher(this);
    // A second pass, since a cell can only be linked once its neighbours exist. Only the four side
    // neighbours count, not the diagonals: a corner cell of a 3 × 3 floor gets two.
    for (int32_t i = 0; i < FNx; ++i)
        for (int32_t j = 0; j < FNy; ++j) {
            TPathControlerCase* c = GetCase(i, j);
            const int32_t di[4] = {-1, 1, 0, 0}, dj[4] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k)
                if (TPathControlerCase* n = GetCaseChecked(i + di[k], j + dj[k])) c->AddVoisin(n);
        }

    // Border segments 5 units inside each edge.
    TD3DVector inner[4];
    // Each corner moves 5 units along both of its edges: a 100 × 100 floor at the origin gives (5,
    // 5), (95, 5), (95, 95) and (5, 95). ClampInside brings outside points onto these segments.
    for (int i = 0; i < 4; ++i) {
        TD3DVector toNext, toPrev;
        VecSub(FP[(i + 1) % 4], FP[i], toNext);
        VecSub(FP[(i + 3) % 4], FP[i], toPrev);
        VecSetLengthFast(toNext, 5);
        VecSetLengthFast(toPrev, 5);
        inner[i] = Vec3Set(FP[i].x + toNext.x + toPrev.x, FP[i].y + toNext.y + toPrev.y, FP[i].z);
    }
    for (int i = 0; i < 4; ++i) {
        FBorder[i][0] = inner[i];
        FBorder[i][1] = inner[(i + 1) % 4];
    }

    if (FInitialOccupation > 0)
        for (TPathControlerCasePlancher* c : FCases) {
            // Capped at 65535, the most a 16-bit occupation can hold. The floor keeps each mark in
            // FMarks because ReleaseMarks has to free it.
            auto* m = XalNew<TPathControlerCaseModificator>(uint16_t(std::min(FInitialOccupation, 65535)), 0.0f, 0.0f,
                                                            false, nullptr, nullptr);
            TPathControlerCase::AddModificator(c, m);
            FMarks.push_back(m);
        }
}

// Files the floor in each cell its outline maps to, which is how the floor-at-point search finds
// it. Needs the transformed corners; a position for which Ensure gives no cell is skipped.
void TPlancherRectangle::FileInPlancherQuadTree() {
    auto* map = XalNew<TMappingQuadrilatere>();
    map->Map(FP[0], FP[1], FP[2], FP[3], 680.0);
    for (int i = 0; i < map->Count(); ++i) {
        TRasterCell rc;
        map->GetCell(i, rc);
        if (TCaseXYForPlancherQuadTree* cell = TCaseXYForPlancherQuadTree::Ensure(rc.X, rc.Y)) cell->AddPlancher(this);
    }
    XalFree(map);
}

float TPlancherRectangle::GetSizeCaseX() const { return GetPathCaseSize(); }
float TPlancherRectangle::GetSizeCaseY() const { return GetPathCaseSize(); }

// Indices must be in range. GetCaseAt clamps them first; other callers with doubtful indices go
// through GetCaseChecked.
TPathControlerCase* TPlancherRectangle::GetCase(int32_t i, int32_t j) const {
    return FCases[size_t(i) * size_t(FNy) + size_t(j)];
}

TPathControlerCase* TPlancherRectangle::GetCaseChecked(int32_t i, int32_t j) const {
    // The empty test matters after a kill, when the cells are gone but FNx and FNy keep their
    // values.
    if (i < 0 || j < 0 || i >= FNx || j >= FNy || FCases.empty()) return nullptr;
    return GetCase(i, j);
}

// Projects the point on both edges seen from above, so a turned floor works and height plays no
// part. The results are fractions of the edge: 50 units along an edge of 200 gives 0.25. Borders
// count as inside, and a floor with a zero-length edge contains nothing.
bool TPlancherRectangle::IsInside(float x, float y) const {
    const float ux = FP[1].x - FP[0].x, uy = FP[1].y - FP[0].y;
    const float vx = FP[3].x - FP[0].x, vy = FP[3].y - FP[0].y;
    const float lu = ux * ux + uy * uy, lv = vx * vx + vy * vy;
    if (lu <= 0 || lv <= 0) return false;
    const float dx = x - FP[0].x, dy = y - FP[0].y;
    const float a = (dx * ux + dy * uy) / lu, b = (dx * vx + dy * vy) / lv;
    return a >= 0 && a <= 1 && b >= 0 && b <= 1;
}

TPathControlerCase* TPlancherRectangle::GetCaseAt(const TD3DVector& point) const {
    if (FCases.empty()) return nullptr;
    const float lu = FU.x * FU.x + FU.y * FU.y, lv = FV.x * FV.x + FV.y * FV.y;
    const float dx = point.x - FP[0].x, dy = point.y - FP[0].y;
    // Divided by one case step rather than the whole edge, so the result counts cases: 2.7 falls
    // in case 2. A point off the floor gets the nearest border case, not null.
    const float a = lu > 0 ? (dx * FU.x + dy * FU.y) / lu : 0, b = lv > 0 ? (dx * FV.x + dy * FV.y) / lv : 0;
    // Clamped as floats first: a far point must not overflow the conversion.
    const int32_t i = int32_t(std::clamp(a, 0.0f, float(FNx - 1)));
    const int32_t j = int32_t(std::clamp(b, 0.0f, float(FNy - 1)));
    return GetCase(i, j);
}

// A point already inside is kept, even within 5 units of the edge. Another goes to the nearest
// point of the four inner border segments with its Z unchanged: on a 100 × 100 floor at the
// origin, (120, 50) becomes (95, 50).
TD3DVector TPlancherRectangle::ClampInside(const TD3DVector& point) const {
    if (IsInside(point.x, point.y)) return point;
    TD3DVector best = point;
    float bestD = -1;
    for (int k = 0; k < 4; ++k) {
        const TD3DVector& a = FBorder[k][0];
        const TD3DVector& b = FBorder[k][1];
        const float ex = b.x - a.x, ey = b.y - a.y, l = ex * ex + ey * ey;
        float t = l > 0 ? ((point.x - a.x) * ex + (point.y - a.y) * ey) / l : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const TD3DVector q = Vec3Set(a.x + t * ex, a.y + t * ey, point.z);
        const float d = VecDistanceXY(q, point);
        if (bestD < 0 || d < bestD) {
            best = q;
            bestD = d;
        }
    }
    return best;
}

// Without an evaluator, or with the asked cell passable, the asked point comes back unchanged, Z
// included. Otherwise a spiral search looks for a free cell. If it finds none, both outputs are
// left as they were, so callers should set them beforehand.
void TPlancherRectangle::FindFreePosition(const TD3DVector& wanted, TPathControlerCaseEvaluator* evaluator, TUnit* unit,
                                          TPlancher*& floorOut, TD3DVector& pointOut) {
    TPathControlerCase* here = GetCaseAt(wanted);
    if (!evaluator || (here && evaluator->IsCasePassable(here, unit))) {
        floorOut = this;
        pointOut = wanted;
        return;
    }
    THelperSpiraleGameWorld helper;
    TPathControlerCase* c = helper.FindFreeCase(wanted, this, false, unit, evaluator);
    if (!c) return;
    TPlancher* on = c->GetPlancher();
    // The search may end on another floor. The cell's centre is then used, at that floor's
    // altitude.
    if (on != this) {
        floorOut = on;
        pointOut = Vec3Set(c->GetCentreX(), c->GetCentreY(), on ? on->GetAltitudeXY(c->GetCentreX(), c->GetCentreY()) : 0);
        return;
    }
    // From the cell's centre toward the asked point, staying in the cell.
    const TD3DVector centre = Vec3Set(c->GetCentreX(), c->GetCentreY(), Altitude);
    const float dx = wanted.x - centre.x, dy = wanted.y - centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    floorOut = this;
    // Right over the centre there is no direction to follow, and the division below would be by
    // zero.
    if (d <= 0) {
        pointOut = centre;
        return;
    }
    // Brings the offset to just under half the nominal case size, whatever d is: with size 680 and
    // d = 1000, k is about 0.34 and the point lies some 340 units from the centre.
    const float k = GetPathCaseSize() / (2.001f * d);
    pointOut = Vec3Set(centre.x + dx * k, centre.y + dy * k, Altitude);
    // Real cases can be smaller than the nominal size: one 567 wide reaches only 283 from its
    // centre, so 340 lands next door, while half of that stays in.
    if (GetCaseAt(pointOut) != c) pointOut = Vec3Set(centre.x + dx * k / 2, centre.y + dy * k / 2, Altitude);
}

// Adds the initial occupation of all the cases, the load of each unit on the floor and that of the
// passages' users. Summed in 64 bits, so a large grid times a large occupation does not overflow.
int64_t TPlancherRectangle::GetLoad() const {
    const int64_t cases = int64_t(FNx) * int64_t(FNy);
    int64_t load = cases * FInitialOccupation;
    if (FUnits)
        for (FUnits->First(); !FUnits->IsDone(); FUnits->Next())
            load += PlancherLoadOfEncombrement(PlancherOccupantEncombrement(FUnits->GetCurrent()));
    if (FPassages)
        for (int i = 0; i < FPassages->GetCount(); ++i)
            if (auto* p = dynamic_cast<IIPlancherPassage*>(static_cast<TSuperXalObject*>(FPassages->GetItem(i))))
                load += p->GetUsersLoad();
    return load;
}

// Only floors of at most 4 cases can be full, at an average load of 100 per case: 2 cases are full
// from 200 on, while 5 cases never are.
bool TPlancherRectangle::IsFull() const {
    const int64_t cases = int64_t(FNx) * int64_t(FNy);
    if (cases > 4) return false;
    return GetLoad() >= cases * 100;
}

// The base may have replaced or killed the macro cell, so each path cell is pointed at the current
// one. Only an own macro cell is centred on the floor; a shared one keeps its place.
void TPlancherRectangle::UpdateCaseMacro() {
    inherited::UpdateCaseMacro();
    for (TPathControlerCasePlancher* c : FCases)
        if (c) c->SetMacro(FCaseMacro);
    if (FCaseMacro && FOwnsCaseMacro) {
        FCaseMacro->SetPlancher(this);
        FCaseMacro->CentreX = (FP[0].x + FP[1].x + FP[2].x + FP[3].x) / 4;
        FCaseMacro->CentreY = (FP[0].y + FP[1].y + FP[2].y + FP[3].y) / 4;
    }
}

// A mark that has already left its cell is still freed, as the floor owns it. The cleared list
// makes a second call do nothing, which happens when release follows a kill.
void TPlancherRectangle::ReleaseMarks() {
    for (TPathControlerCaseModificator* m : FMarks) {
        if (m->Cell) TPathControlerCase::RemoveModificator(m->Cell, m);
        XalFree(m);
    }
    FMarks.clear();
}

void TPlancherRectangle::ReleasePickable() {
    if (!FPickable) return;
    // Taken out of the tree before it is freed, so the node is not left holding a dead object.
    FPickable->DetachFromNode();
    XalFreeAndNil(FPickable);
}

void TPlancherRectangle::OnKill() {
    // The marks leave their cells before the cells die with the floor's objects.
    ReleaseMarks();
    ReleasePickable();
    // Emptied before the base kills the floor's objects, so GetCaseAt and GetCaseChecked answer
    // null to whatever asks while lifts and units go.
    FCases.clear();
    inherited::OnKill();
}

// Repeats the steps of OnKill for a floor released without a kill; after a kill they find nothing
// left.
void TPlancherRectangle::ReleaseResources() {
    ReleaseMarks();
    ReleasePickable();
    FCases.clear();
    inherited::ReleaseResources();
}
