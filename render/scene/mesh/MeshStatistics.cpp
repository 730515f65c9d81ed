/*
 * Measures how the triangle surfaces of a mesh part relate to the texture area mapped onto them.
 * The maker turns the vertex and index buffers into a list of area pairs, one per usable triangle,
 * and a report condenses such a list into mean, extremes and deviation. Each per-part entry built
 * from a part holds three reports: over the whole list, and with the highest 5 and 10 percent of
 * the ratios removed. Lists are temporary and do not free their entries themselves, while reports
 * keep plain numbers and outlive them. Reports can later be rescaled without going back to the
 * geometry.
 */
#include "render/scene/mesh/MeshStatistics.h"

#include <algorithm>
#include <cmath>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MeshForXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSurfaceTextureSurfaceTriangleObj)
XAL_IMPLEMENT_CLASS(TSurfaceTextureSurfaceTriangleObjList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRapportSurfaces)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalXFileQDLInfoMeshList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalXFileQDLInfo)
XAL_IMPLEMENT_CLASS(ZIDMeshForXFile_StatisticMaker)
XAL_MARK_INTERNAL(ZIDMeshForXFile_StatisticMaker)

void TSurfaceTextureSurfaceTriangleObj::BindProperties(TPropertyBinder<TSurfaceTextureSurfaceTriangleObj>& b) {
    // T is the triangle's area in texture coordinates, S its area in model space.
    b.prop("T", &TSurfaceTextureSurfaceTriangleObj::T);
    b.prop("S", &TSurfaceTextureSurfaceTriangleObj::S);
}
void TXalRapportSurfaces::BindProperties(TPropertyBinder<TXalRapportSurfaces>& b) {
    b.prop("Moyenne", &TXalRapportSurfaces::Moyenne);
    b.prop("Min", &TXalRapportSurfaces::Min);
    b.prop("Max", &TXalRapportSurfaces::Max);
    b.prop("EcartType", &TXalRapportSurfaces::EcartType);
    b.prop("EcartTypePourcent", &TXalRapportSurfaces::EcartTypePourcent);
    b.prop("TotalSurfaceTriangles", &TXalRapportSurfaces::TotalSurfaceTriangles);
}
void TXalXFileQDLInfoMeshList::BindProperties(TPropertyBinder<TXalXFileQDLInfoMeshList>& b) {
    b.prop("NbVertex", &TXalXFileQDLInfoMeshList::NbVertex);
    b.prop("NbTriangle", &TXalXFileQDLInfoMeshList::NbTriangle);
    b.prop("NbIndex", &TXalXFileQDLInfoMeshList::NbIndex);
    b.prop("Texture", &TXalXFileQDLInfoMeshList::Texture);
    b.prop("SemiTransparent", &TXalXFileQDLInfoMeshList::SemiTransparent);
    b.prop("SelfIllum", &TXalXFileQDLInfoMeshList::SelfIllum);
    b.prop("OpaqueSelfIllum", &TXalXFileQDLInfoMeshList::OpaqueSelfIllum);
    b.prop("IsSpecular", &TXalXFileQDLInfoMeshList::IsSpecular);
    b.prop("NoCulling", &TXalXFileQDLInfoMeshList::NoCulling);
    b.prop("XalIgnoreMaterial", &TXalXFileQDLInfoMeshList::XalIgnoreMaterial);
    b.prop("minU", &TXalXFileQDLInfoMeshList::minU);
    b.prop("minV", &TXalXFileQDLInfoMeshList::minV);
    b.prop("maxU", &TXalXFileQDLInfoMeshList::maxU);
    b.prop("maxV", &TXalXFileQDLInfoMeshList::maxV);
    b.prop("XalRapportSurfaces", &TXalXFileQDLInfoMeshList::XalRapportSurfaces).owned();
    b.prop("XalRapportSurfacesFiltre1", &TXalXFileQDLInfoMeshList::XalRapportSurfacesFiltre1).owned();
    b.prop("XalRapportSurfacesFiltre2", &TXalXFileQDLInfoMeshList::XalRapportSurfacesFiltre2).owned();
}
void TXalXFileQDLInfo::BindProperties(TPropertyBinder<TXalXFileQDLInfo>& b) {
    // The list owns its entries here, matching ReleaseResources, which frees the list together
    // with its items.
    b.prop("MeshList", &TXalXFileQDLInfo::MeshList).owned().items(TXalItemOwnership::Owns);
}

// Clear alone would leak the entries, so they are freed first; the list object itself survives,
// empty.
void TSurfaceTextureSurfaceTriangleObjList::FreeEntries() {
    for (int i = 0; i < GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(GetItem(i)));
    Clear();
}

// ---- the report of a list ----
TXalRapportSurfaces::TXalRapportSurfaces(const TSurfaceTextureSurfaceTriangleObjList* list) {
    const int n = list ? list->GetCount() : 0;
    // An empty or nil list leaves the fields at their initial values and avoids a division by
    // zero.
    if (n == 0) return;
    double sum = 0, area = 0;
    // Seeding with the first ratio rather than zero keeps Min right when all ratios are positive.
    Min = Max = list->Get(0)->Ratio();
    for (int i = 0; i < n; ++i) {
        const double r = list->Get(i)->Ratio();
        sum += r;
        area += list->Get(i)->S;
        Min = std::min(Min, r);
        Max = std::max(Max, r);
    }
    // The deviation needs the finished mean, hence a second pass. Ratios 1 and 3 give a mean of 2,
    // a deviation of 1 and a percentage of 50.
    Moyenne = sum / n;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = list->Get(i)->Ratio() - Moyenne;
        squares += d * d;
    }
    // The population deviation: the square root of the mean square.
    EcartType = std::sqrt(squares / n);
    EcartTypePourcent = Moyenne != 0 ? EcartType / Moyenne * 100 : 0;
    // Sums only the listed triangles, so a filtered report covers less surface than the full one.
    TotalSurfaceTriangles = area;
}

// The factor is a length factor, so areas grow with its square: 2 multiplies them by 4. Texture
// areas stay put, so the ratios follow the surfaces. EcartTypePourcent is a quotient of two values
// scaled alike and must not change.
void TXalRapportSurfaces::Scale(double factor) {
    const double f2 = factor * factor;
    TotalSurfaceTriangles *= f2;
    Moyenne *= f2;
    Min *= f2;
    Max *= f2;
    EcartType *= f2;
}

// ---- per-part entries ----
TXalXFileQDLInfoMeshList::TXalXFileQDLInfoMeshList() {
    if (IsCreatingForLoad()) return;
    XalRapportSurfaces = XalNew<TXalRapportSurfaces>();
    XalRapportSurfacesFiltre1 = XalNew<TXalRapportSurfaces>();
    XalRapportSurfacesFiltre2 = XalNew<TXalRapportSurfaces>();
}

// Both filtered lists are copied from the full one, so 10 percent means 10 percent of all
// triangles, not of what the first filter left. The copies must be deep, because filtering frees
// the entries it drops. A nil part gives empty lists and still gets its three reports.
TXalXFileQDLInfoMeshList::TXalXFileQDLInfoMeshList(ZIDMeshForXFile* part) {
    ZIDMeshForXFile_StatisticMaker* maker = ZIDMeshForXFile_StatisticMaker::Global();
    TSurfaceTextureSurfaceTriangleObjList* all = maker->MakeTriangleList(part);
    TSurfaceTextureSurfaceTriangleObjList* l5 = maker->CopyTriangleList(all);
    maker->RemoveHighestRatios(l5, 5);
    TSurfaceTextureSurfaceTriangleObjList* l10 = maker->CopyTriangleList(all);
    maker->RemoveHighestRatios(l10, 10);
    if (part) {
        NbVertex = part->GetVertexCount();
        NbTriangle = part->GetTriangleCount();
        NbIndex = part->GetIndexCount();
        Texture = part->Published_TextureName;
        SemiTransparent = part->SemiTransparent;
        SelfIllum = part->SelfIllum;
        OpaqueSelfIllum = part->OpaqueSelfIllum;
        IsSpecular = part->IsSpecular;
        NoCulling = part->NoCulling;
        part->GetTexCoordRect(minU, minV, maxU, maxV);
    }
    XalRapportSurfaces = XalNew<TXalRapportSurfaces>(all);
    XalRapportSurfacesFiltre1 = XalNew<TXalRapportSurfaces>(l5);
    XalRapportSurfacesFiltre2 = XalNew<TXalRapportSurfaces>(l10);
    // The reports have taken their numbers by now, so the lists can go, entries before list.
    for (TSurfaceTextureSurfaceTriangleObjList* l : {all, l5, l10}) {
        l->FreeEntries();
        XalFree(l);
    }
}

void TXalXFileQDLInfoMeshList::ReleaseResources() {
    XalFreeAndNil(XalRapportSurfaces);
    XalFreeAndNil(XalRapportSurfacesFiltre1);
    XalFreeAndNil(XalRapportSurfacesFiltre2);
    inherited::ReleaseResources();
}

void TXalXFileQDLInfoMeshList::Scale(double factor) {
    for (TXalRapportSurfaces* r : {XalRapportSurfaces, XalRapportSurfacesFiltre1, XalRapportSurfacesFiltre2})
        if (r) r->Scale(factor);
}

TXalXFileQDLInfo::TXalXFileQDLInfo() {
    if (!IsCreatingForLoad()) MeshList = XalNew<TNewList>();
}
void TXalXFileQDLInfo::ReleaseResources() {
    TSuperXalContainer::FreeWithItems(MeshList);
    MeshList = nullptr;
    inherited::ReleaseResources();
}
void TXalXFileQDLInfo::Scale(double factor) {
    for (int i = 0; MeshList && i < MeshList->GetCount(); ++i) Get(i)->Scale(factor);
}

// ---- the maker ----
void ZIDMeshForXFile_StatisticMaker::RegisterVarGlobal() { RenderScene().StatisticMaker = this; }
void ZIDMeshForXFile_StatisticMaker::ReleaseResources() {
    // Another maker may have registered since; its registration must survive the release of this
    // one.
    if (RenderScene().StatisticMaker == this) RenderScene().StatisticMaker = nullptr;
    inherited::ReleaseResources();
}
ZIDMeshForXFile_StatisticMaker* ZIDMeshForXFile_StatisticMaker::Global() {
    // The new object is not stored here: creation has to run RegisterVarGlobal, which fills the
    // slot returned below.
    if (!RenderScene().StatisticMaker) XalNew<ZIDMeshForXFile_StatisticMaker>();
    return RenderScene().StatisticMaker;
}

TSurfaceTextureSurfaceTriangleObjList* ZIDMeshForXFile_StatisticMaker::MakeTriangleList(ZIDMeshForXFile* part) {
    auto* list = XalNew<TSurfaceTextureSurfaceTriangleObjList>();
    TXalTypeVertex* type = part ? part->GetTypeVertex() : nullptr;
    TSuperMacNewXalD3DVertex* cls = type ? type->GetVertexClass() : nullptr;
    // Without a part or a vertex type the result is an empty list, never nil, so the caller can
    // filter and free it unconditionally.
    if (!cls) return list;
    // Rounds down to whole triangles: 8 indices give 6, and the last two are ignored.
    const int32_t n = part->GetVertexCount(), m = part->GetIndexCount() / 3 * 3;
    const uint16_t* ix = part->Indices();
    auto position = [&](uint16_t i) {
        TD3DVector p;
        cls->GetPosition(part->Vertex(i), p);
        return p;
    };
    auto uv = [&](uint16_t i) { return cls->GetVertexTexCoordVector(part->Vertex(i)); };
    // Half the length of the cross product of two edges is the triangle's area; the winding does
    // not matter. Corners (0,0,0), (1,0,0), (0,1,0) give cz = -1 and an area of 0.5.
    auto halfCross = [](const TD3DVector& a, const TD3DVector& b, const TD3DVector& c) {
        const double x1 = double(c.x) - a.x, y1 = double(c.y) - a.y, z1 = double(c.z) - a.z;
        const double x2 = double(b.x) - a.x, y2 = double(b.y) - a.y, z2 = double(b.z) - a.z;
        const double cx = y1 * z2 - z1 * y2, cy = z1 * x2 - x1 * z2, cz = x1 * y2 - y1 * x2;
        return std::sqrt(cx * cx + cy * cy + cz * cz) / 2;
    };
    for (int32_t t = 0; t < m; t += 3) {
        const uint16_t i1 = ix[t], i2 = ix[t + 1], i3 = ix[t + 2];
        // An index beyond the vertices would read outside the buffer, so the triangle is left out.
        if (i1 >= n || i2 >= n || i3 >= n) continue;
        const double s = halfCross(position(i1), position(i2), position(i3));
        const double tex = halfCross(uv(i1), uv(i2), uv(i3));
        // A triangle with no texture area has no meaningful ratio; it is skipped, and its surface
        // is missing from the report's total too.
        if (tex != 0) list->Add(XalNew<TSurfaceTextureSurfaceTriangleObj>(tex, s));
    }
    return list;
}

TSurfaceTextureSurfaceTriangleObjList* ZIDMeshForXFile_StatisticMaker::CopyTriangleList(
    const TSurfaceTextureSurfaceTriangleObjList* list) {
    auto* copy = XalNew<TSurfaceTextureSurfaceTriangleObjList>();
    for (int i = 0; list && i < list->GetCount(); ++i)
        copy->Add(XalNew<TSurfaceTextureSurfaceTriangleObj>(list->Get(i)->T, list->Get(i)->S));
    return copy;
}

// Leaves the list sorted by ascending ratio and frees the dropped entries. The percentage must lie
// between 0 and 100, since a larger one would make the unsigned subtraction below wrap around.
void ZIDMeshForXFile_StatisticMaker::RemoveHighestRatios(TSurfaceTextureSurfaceTriangleObjList* list, double percent) {
    if (!list) return;
    std::vector<TSurfaceTextureSurfaceTriangleObj*> items;
    for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->Get(i));
    std::stable_sort(items.begin(), items.end(),
                     [](auto* a, auto* b) { return a->Ratio() < b->Ratio(); });
    // Truncation favours keeping: 5 percent of 30 entries is 1.5 and drops one, 5 percent of 19
    // drops none.
    const auto drop = size_t(std::trunc(percent * double(items.size()) / 100.0));
    list->Clear();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i < items.size() - drop) list->Add(items[i]);
        else XalFree(items[i]);
    }
}
