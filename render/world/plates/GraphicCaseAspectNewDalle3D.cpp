#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/core/geometry/TriangleClippers.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

XAL_IMPLEMENT_CLASS(TPlancher_GraphicCaseAspect_NewDalle3D)
XAL_IMPLEMENT_CLASS(TGraphicCaseRecorderForSticker_NewDalle3D)
XAL_MARK_INTERNAL(TPlancher_GraphicCaseAspect_NewDalle3D)
XAL_MARK_INTERNAL(TGraphicCaseRecorderForSticker_NewDalle3D)

TPlancher_GraphicCaseAspect_NewDalle3D::TPlancher_GraphicCaseAspect_NewDalle3D(TSuperGameWorld_NewDalle3D* world)
    : TPlancher_GraphicCaseAspect(world), World(world) {}

int32_t TPlancher_GraphicCaseAspect_NewDalle3D::GetStamp() { return World ? World->RenderCounter : 0; }

void TPlancher_GraphicCaseAspect_NewDalle3D::GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY,
                                                          float maxY, float maxX, int32_t& lastI, int32_t& lastJ) {
    const int32_t n = World ? World->GetNbNewDalle3D() : 0;
    const float size = World ? World->SizeNewDalle3D : 0;
    if (n <= 0 || !(size > 0)) {
        firstI = firstJ = 0;
        lastI = lastJ = -1;
        return;
    }
    // The tile index of a coordinate, held in float first: a plate far away (or a coordinate
    // that is not a number) must not overflow the conversion.
    auto index = [&](float v, float origin) {
        const float k = std::floor((v - origin) / size);
        if (std::isnan(k)) return int32_t(-1);
        return int32_t(std::clamp(k, -1.0f, float(n)));
    };
    firstI = std::max(index(minX, World->OrigineX), 0);
    firstJ = std::max(index(minY, World->OrigineY), 0);
    lastI = std::min(index(maxX, World->OrigineX), n - 1);
    lastJ = std::min(index(maxY, World->OrigineY), n - 1);
}

TGraphicCaseRecorderForSticker* TPlancher_GraphicCaseAspect_NewDalle3D::CreateCaseRecorder() {
    return World ? XalNew<TGraphicCaseRecorderForSticker_NewDalle3D>(World) : nullptr;
}

// ---- recorder ----

TGraphicCaseRecorderForSticker_NewDalle3D::TGraphicCaseRecorderForSticker_NewDalle3D(TSuperGameWorld_NewDalle3D* world)
    : TGraphicCaseRecorderForSticker(TypeVertex(TVertexTypeKind::Small_L_Vertex)), FWorld(world) {}

void TGraphicCaseRecorderForSticker_NewDalle3D::ReleaseResources() {
    XalFreeAndNil(FCopy);
    TGraphicCaseRecorderForSticker::ReleaseResources();
}

void TGraphicCaseRecorderForSticker_NewDalle3D::OnCaseChanged() {
    FTile = FWorld ? FWorld->GetDalleSafe(CaseI, CaseJ) : nullptr;
    FDirty = true;
}

TDalle3DAffichorCalculRecorder* TGraphicCaseRecorderForSticker_NewDalle3D::Source() const {
    TAffichorCalculRecorderPool* pool = FWorld ? FWorld->GetRecorderPool() : nullptr;
    TDalle3DAffichorCalculRecorder* r = FTile ? (pool ? pool->GetRecorder(FTile) : FTile->Recorder) : nullptr;
    // Only world-space vertices (a position first) can be laid on again.
    if (!r || r->NbVertexUsed <= 0 || r->GetVertexSize() < 12) return nullptr;
    if (r->GetTypeVertex() && r->GetTypeVertex()->TransformedVertex) return nullptr;
    return r;
}

TDalle3DAffichorCalculRecorder* TGraphicCaseRecorderForSticker_NewDalle3D::FitCopy(int32_t vertices, int32_t indices) {
    if (!FCopy || FCopy->GetVertexCapacity() < vertices || FCopy->GetIndexCapacity() < indices) {
        XalFree(FCopy);
        FCopy = XalNew<TDalle3DAffichorCalculRecorder>(VertexType, std::max(indices, 1), std::max(vertices, 1));
    }
    FCopy->Clear();
    return FCopy;
}

namespace {
// The indices of the terrain's recorder: its own when it holds clipped geometry, else its
// displayer's.
void TerrainRecorderIndices(const TDalle3DAffichorCalculRecorder& r, const uint16_t*& indices, int32_t& count) {
    if (r.NbIndexUsed > 0) {
        indices = r.GetIndices();
        count = r.NbIndexUsed;
    } else if (r.Affichor) {
        indices = r.Affichor->Indices.data();
        count = r.Affichor->IndexCount();
    } else {
        indices = nullptr;
        count = 0;
    }
}
TD3DVector TerrainRecorderPoint(const TDalle3DAffichorCalculRecorder& r, int32_t i) {
    TD3DVector p;
    std::memcpy(&p, r.GetVertex(i), 12);
    return p;
}
}  // namespace

void TGraphicCaseRecorderForSticker_NewDalle3D::RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper,
                                                           IIXalVertexModifior* shader) {
    FDirty = false;
    TDalle3DAffichorCalculRecorder* r = Source();
    if (!r || !maker || !clipper || !clipper->Source()) {
        XalFreeAndNil(FCopy);
        return;
    }
    const uint16_t* ix = nullptr;
    int32_t m = 0;
    TerrainRecorderIndices(*r, ix, m);
    const int32_t n = r->NbVertexUsed;
    int32_t first = 0;
    uint16_t* dstIx = nullptr;
    uint8_t* dstV = nullptr;
    // A tile finer than the clipper holds gives nothing rather than part of itself.
    if (m <= 0 || !clipper->AllocGeometry(n, m, first, dstIx, dstV)) {
        XalFreeAndNil(FCopy);
        return;
    }
    const int32_t size = clipper->Source()->GetVertexSize();
    for (int32_t i = 0; i < n; ++i) maker->MakeVertex(TerrainRecorderPoint(*r, i), dstV + int64_t(i) * size);
    for (int32_t i = 0; i < m; ++i) dstIx[i] = uint16_t(ix[i] + first);
    clipper->ClipFrom(0);
    TVertexAndIndexBuffer* result = clipper->Result();
    if (shader) ModifyBufferInPlace(*result, shader);
    TDalle3DAffichorCalculRecorder* copy = FitCopy(result->NbVertexUsed, result->NbIndexUsed);
    copy->Append(*result);
    copy->Affichor = r->Affichor;
    copy->Info = r->Info;
    copy->Clipper = r->Clipper;
    copy->VertexCount = copy->NbVertexUsed;
    copy->IndexCount = copy->NbIndexUsed;
}

void TGraphicCaseRecorderForSticker_NewDalle3D::RecordCaseUnclipped(IIStickerVertexMaker* maker) {
    FDirty = false;
    TDalle3DAffichorCalculRecorder* r = Source();
    if (!r || !maker) {
        XalFreeAndNil(FCopy);
        return;
    }
    const uint16_t* ix = nullptr;
    int32_t m = 0;
    TerrainRecorderIndices(*r, ix, m);
    const int32_t n = r->NbVertexUsed;
    TDalle3DAffichorCalculRecorder* copy = FitCopy(n, m);
    for (int32_t i = 0; i < n; ++i) maker->MakeVertex(TerrainRecorderPoint(*r, i), copy->GetVertex(i));
    copy->NbVertexUsed = n;
    // Indices past the vertices (a damaged displayer) would draw from outside the copy.
    for (int32_t t = 0; t + 2 < m; t += 3)
        if (ix[t] < n && ix[t + 1] < n && ix[t + 2] < n)
            for (int k = 0; k < 3; ++k) copy->AddIndex(ix[t + k]);
    copy->Affichor = r->Affichor;
    copy->Info = r->Info;
    copy->Clipper = r->Clipper;
    copy->VertexCount = copy->NbVertexUsed;
    copy->IndexCount = copy->NbIndexUsed;
}

void TGraphicCaseRecorderForSticker_NewDalle3D::RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour,
                                                             IIXalVertexModifior* shader) {
    if (!FCopy) return;
    if (setter) {
        setter->SetColor(colour);
        ModifyBufferInPlace(*FCopy, setter);
    }
    if (shader) ModifyBufferInPlace(*FCopy, shader);
}

bool TGraphicCaseRecorderForSticker_NewDalle3D::IsOutdated() {
    if (FDirty) return true;
    const TDalle3DAffichorCalculRecorder* r = Source();
    if (r) return !FCopy || !FCopy->MadeFor(r->Affichor, r->Info, r->Clipper);
    return FCopy != nullptr;
}

void TGraphicCaseRecorderForSticker_NewDalle3D::DrawCase(IIXalTriangleExportFilter* target) {
    if (FCopy && FCopy->NbIndexUsed > 0) AppendToExportFilter(*FCopy, target);
}

void TGraphicCaseRecorderForSticker_NewDalle3D::GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) {
    if (!FTile) return TGraphicCaseRecorderForSticker::GetBoundingBox(minimum, maximum);
    minimum = FTile->BoxMin;
    maximum = FTile->BoxMax;
}
