/*
 * Keeps the set of terrain tiles a camera can see, and finds where a ray meets a tile's triangles.
 * CreateWithMargin binds a world and builds a quadtree of boxes whose leaves hold the tiles;
 * SetFarDistance then visits that tree with the camera, and VisibleDalles reads the list that
 * every leaf's tile was given. Tiles and tree both refer to that list, so teardown detaches them
 * before it is freed. Picking works apart from the tree, on the vertices and indices recorded when
 * a tile was drawn.
 */
#include "render/world/terrain/NewZoneVisible_Calculator.h"

#include "foundation/math/NewD3DVectorList.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

XAL_IMPLEMENT_CLASS(TSuperNewZoneVisible_Calculator)
XAL_MARK_INTERNAL(TSuperNewZoneVisible_Calculator)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewZoneVisible_Calculator_UseBB)
void TNewZoneVisible_Calculator_UseBB::BindProperties(TPropertyBinder<TNewZoneVisible_Calculator_UseBB>& b) {
    using C = TNewZoneVisible_Calculator_UseBB;
    b.prop("MargePourCalculVisibilite", &C::GetMargePourCalculVisibilite, &C::SetMargePourCalculVisibilite);
}
XAL_MARK_INTERNAL(TNewZoneVisible_Calculator_UseBB)
XAL_IMPLEMENT_CLASS(TPicker_VertexAndIndexBuffer)
XAL_MARK_INTERNAL(TPicker_VertexAndIndexBuffer)
XAL_IMPLEMENT_CLASS(TBoxTreePickable_NewDalle3D)
XAL_MARK_INTERNAL(TBoxTreePickable_NewDalle3D)
XAL_IMPLEMENT_CLASS(TBoundingSphere)
XAL_MARK_INTERNAL(TBoundingSphere)
XAL_IMPLEMENT_CLASS(TNewDalle3DCullingInfoCalculator)
XAL_MARK_INTERNAL(TNewDalle3DCullingInfoCalculator)

// ---- culling figures ----

void TBoundingSphere::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FPoints = XalNew<TSuperNewD3DVectorList>();
}

void TBoundingSphere::ReleaseResources() {
    XalFreeAndNil(FPoints);
    TSuperXalObject::ReleaseResources();
}

void TBoundingSphere::AddPoint(const TD3DVector& p) {
    // Points are dropped until AfterConstruction has made the list, and again after
    // ReleaseResources.
    if (FPoints) FPoints->Add(p);
}

TNewDalle3DCullingInfoCalculator::TNewDalle3DCullingInfoCalculator(TSuperGameWorld_NewDalle3D* world,
                                                                   int32_t subdivisions)
    : World(world), Subdivisions(subdivisions) {
    const float s = world ? world->SizeNewDalle3D : 0;
    // A size of 100 with 4 subdivisions gives cells of 25; a null world or a count of 0 or less
    // gives 0.
    CellSizeX = CellSizeY = subdivisions > 0 ? s / float(subdivisions) : 0;
}

void TNewDalle3DCullingInfoCalculator::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    Sphere = XalNew<TBoundingSphere>();
}

void TNewDalle3DCullingInfoCalculator::ReleaseResources() {
    XalFreeAndNil(Sphere);
    TSuperXalObject::ReleaseResources();
}

// ---- base calculator ----

void TSuperNewZoneVisible_Calculator::CreateForWorld(TSuperGameWorld_NewDalle3D* world) {
    World = world;
    NewDalle3DVisibleList = XalNew<TXalListWithAdd>();
    // The camera is taken once, here. While it is null, SetFarDistance skips the visit.
    Camera = world ? world->SuperCamera : nullptr;
    SetViewport(world ? world->XalViewPort : nullptr);
}

void TSuperNewZoneVisible_Calculator::ReleaseResources() {
    // The nodes are the tiles': they leave the list and live on.
    if (NewDalle3DVisibleList)
        while (TXalListNode* n = NewDalle3DVisibleList->Head()) n->Unlink();
    XalFreeAndNil(NewDalle3DVisibleList);
    TSuperXalObject::ReleaseResources();
}

const std::vector<TSuperNewDalle3D*>& TSuperNewZoneVisible_Calculator::VisibleDalles() const {
    // The vector is a member refilled on each call, so a returned reference changes content at the
    // next call; copy it to keep a result.
    std::vector<TSuperNewDalle3D*>& out = FVisibleDalles;
    out.clear();
    if (!NewDalle3DVisibleList) return out;
    for (TXalListNode* n = NewDalle3DVisibleList->Head(); n; n = n->GetNext())
        if (auto* t = dynamic_cast<TSuperNewDalle3D*>(n->GetData())) out.push_back(t);
    return out;
}

// ---- box-tree calculator ----

TNewZoneVisible_Calculator_UseBB* TNewZoneVisible_Calculator_UseBB::CreateWithMargin(TSuperGameWorld_NewDalle3D* world,
                                                                                     float margin) {
    auto* c = XalNew<TNewZoneVisible_Calculator_UseBB>();
    // The order matters: BuildTree needs the world and the visible list from CreateForWorld, and
    // the factory for its nodes. The margin can come last because only a visit reads it.
    c->CreateForWorld(world);
    c->FFactory = XalNew<TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory>();
    c->BuildTree();
    c->MargePourCalculVisibilite = margin;
    return c;
}

void TNewZoneVisible_Calculator_UseBB::ReleaseResources() {
    // The tiles leave the visible list, and forget it, before the leaves let them go.
    if (NewDalle3DVisibleList)
        while (TXalListNode* n = NewDalle3DVisibleList->Head()) n->Unlink();
    // Only tiles still pointing at this calculator's list are reset, so one already given another
    // list keeps it. The base class frees the list afterwards, which would leave stale pointers in
    // the others.
    if (World)
        for (TSuperNewDalle3D* t : World->Dalles())
            if (t && t->GetVisibleList() == NewDalle3DVisibleList) t->SetVisibleList(nullptr);
    // The tree goes before the factory its nodes were created with.
    XalFreeAndNil(FRoot);
    XalFreeAndNil(FFactory);
    TSuperNewZoneVisible_Calculator::ReleaseResources();
}

void TNewZoneVisible_Calculator_UseBB::BuildTree() {
    const int32_t n = World ? World->GetNbNewDalle3D() : 0;
    // The side is rounded up to a power of two so that halving always ends at exactly 1: 5 tiles
    // per side give 8, then 4, 2, 1.
    int32_t size = 1;
    while (size < n) size *= 2;
    FTreeSize = size;
    FLeafCount = 0;
    FRoot = TBoxTreeHead::CreateWithFactory(FFactory);
    BuildNode(FRoot, size, 0, 0);
    // Both calls wait until every leaf is attached, since they work on the finished tree.
    FRoot->ComputeBox();
    FRoot->PropagateHead();
}

// Covers the square of side b whose lowest corner is (column, row). From side 8, tile (5, 2) is
// reached through the corners (4, 0), (4, 2) and (5, 2).
void TNewZoneVisible_Calculator_UseBB::BuildNode(TBoxTreeNode* parent, int32_t b, int32_t column, int32_t row) {
    if (b == 1) {
        TSuperNewDalle3D* tile = World->GetDalleSafe(column, row);
        // Squares in the rounded-up margin have no tile, such as column 6 when there are 5; their
        // node stays without a leaf.
        if (!tile) return;
        tile->SetVisibleList(NewDalle3DVisibleList);
        TBoxTreeNode* leaf = TBoxTreeNode::CreateWithFactory(FFactory);
        leaf->SetBoxProvider(tile);
        leaf->GetContainer()->GetContainer()->GetList(TMultiFunctionalContainer::General)->AddFirst(tile);
        parent->AddChild(leaf);
        ++FLeafCount;
        return;
    }
    const int32_t h = b / 2;
    const int32_t quarters[4][2] = {{column, row}, {column + h, row}, {column, row + h}, {column + h, row + h}};
    for (const auto& q : quarters) {
        TBoxTreeNode* node = TBoxTreeNode::CreateWithFactory(FFactory);
        parent->AddChild(node);
        BuildNode(node, h, q[0], q[1]);
    }
}

void TNewZoneVisible_Calculator_UseBB::SetFarDistance(float distance) {
    (void)distance;
    FRecompute = false;
    // The margin is read at each visit, so a new value counts from the next call.
    if (FRoot && Camera) FRoot->Visit(Camera, true, MargePourCalculVisibilite, true);
}

void TNewZoneVisible_Calculator_UseBB::SetShowBoxes(bool show) {
    if (FRoot) FRoot->SetShowDebugBoxRecursive(show);
}

// ---- picking ----

bool TPicker_VertexAndIndexBuffer::Pick(const TRay& ray, const uint16_t* indices, int32_t indexCount,
                                        const TVertexAndIndexBuffer& vertices, TD3DVector& point) {
    // A position takes three floats, 12 bytes, so smaller vertices cannot hold one.
    if (!indices || vertices.GetVertexSize() < 12) return false;
    const int32_t used = vertices.NbVertexUsed;
    // An incomplete last triple is ignored: 7 indices test two triangles.
    for (int32_t t = 0; t + 2 < indexCount; t += 3) {
        const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Indices past the used vertices would read positions that were not filled in, so their
        // triangle is skipped.
        if (a >= used || b >= used || c >= used) continue;
        FTester.SetTriangle(vertices.GetPosition(a), vertices.GetPosition(b), vertices.GetPosition(c));
        // The search ends at the first hit in index order.
        if (FTester.IntersectRay(ray, point)) return true;
    }
    return false;
}

TBoxTreePickable_NewDalle3D::TBoxTreePickable_NewDalle3D(TSuperNewDalle3D* tile)
    : TBoxTreePickableObject(tile && tile->World ? tile->World->GetBoxTreeRoot() : nullptr, tile), FDalle(tile) {
    if (tile && !tile->NoBox) SetBoundingBox(tile->BoxMin, tile->BoxMax);
}

bool TBoxTreePickable_NewDalle3D::PickRay(const TRay& ray, TD3DVector& point, float& distance) {
    if (!FDalle || !FDalle->World) return false;
    TAffichorCalculRecorderPool* pool = FDalle->World->GetRecorderPool();
    TDalle3DAffichorCalculRecorder* r = pool ? pool->GetRecorder(FDalle) : FDalle->Recorder;
    if (!r) return false;
    const uint16_t* indices = nullptr;
    int32_t count = 0;
    // A recorder with its own indices holds clipped triangles, which match only its own vertices.
    // Otherwise the indices are those of the shared displayer, applied to the vertices computed
    // for this tile. With neither, the pointer stays null and Pick reports no hit.
    if (r->IndexCount > 0) {
        indices = r->GetIndices();
        count = r->IndexCount;
    } else if (r->Affichor) {
        indices = r->Affichor->Indices.data();
        count = r->Affichor->IndexCount();
    }
    // Bound by reference, so the picker made on the first pick is stored in the render context and
    // reused by later ones.
    TPicker_VertexAndIndexBuffer*& picker = RenderWorldContext().TerrainPicker;
    if (!picker) picker = XalNew<TPicker_VertexAndIndexBuffer>();
    if (!picker->Pick(ray, indices, count, *r, point)) return false;
    // Written only on a hit; after a miss the caller's distance is unchanged.
    distance = VecDistance(ray.Origin, point);
    return true;
}
