/*
 * Copies a terrain tile's recorded triangles with vertices rebuilt by a sticker vertex maker, so
 * that a sticker can be drawn following the ground. The aspect turns a world rectangle into a
 * range of tiles and creates the recorders. A recorder is first given its tile by OnCaseChanged;
 * one of the two record methods then fills FCopy from the terrain's recorder, clipped or whole,
 * and DrawCase sends that copy on. The copy also keeps the displayer, info and clipper it was made
 * from, which IsOutdated compares with the terrain's current ones to tell when to record again.
 */
#include "render/world/plates/GraphicCaseAspectNewDalle3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/services/XalLogger.h"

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

// The range includes both ends and is empty when last is below first. With origin 0, size 100 and
// 8 tiles, x from 250 to 1200 gives tiles 2 to 7. Mind the parameter order: maxY comes before
// maxX.
void TPlancher_GraphicCaseAspect_NewDalle3D::GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY,
                                                          float maxY, float maxX, int32_t& lastI, int32_t& lastJ) {
    const int32_t n = World ? World->GetNbNewDalle3D() : 0;
    const float size = World ? World->SizeNewDalle3D : 0;
    // Written as a negation so that a size that is not a number is refused too.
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
        // One step outside is kept on either side so that a rectangle off the terrain comes out
        // empty: wholly before it, last is -1; wholly past 8 tiles, first is 8 and last is 7.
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

// The old copy stays allocated so its buffers can be reused, but the flag makes it outdated
// whatever the new tile holds.
void TGraphicCaseRecorderForSticker_NewDalle3D::OnCaseChanged() {
    FTile = FWorld ? FWorld->GetDalleSafe(CaseI, CaseJ) : nullptr;
    FDirty = true;
}

// Looked up again on each call, through the world's pool when there is one, else from the tile
// itself. Nil means there is nothing to lay a sticker on, and the record methods then drop their
// copy.
TDalle3DAffichorCalculRecorder* TGraphicCaseRecorderForSticker_NewDalle3D::Source() const {
    TAffichorCalculRecorderPool* pool = FWorld ? FWorld->GetRecorderPool() : nullptr;
    TDalle3DAffichorCalculRecorder* r = FTile ? (pool ? pool->GetRecorder(FTile) : FTile->Recorder) : nullptr;
    // Only world-space vertices (a position first) can be laid on again.
    if (!r || r->NbVertexUsed <= 0 || r->GetVertexSize() < 12) return nullptr;
    if (r->GetTypeVertex() && r->GetTypeVertex()->TransformedVertex) return nullptr;
    return r;
}

// Returns FCopy emptied, with room for at least these counts. It is replaced only when too small,
// so a pointer from an earlier call may be dead after this one.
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
// Reads the leading 12 bytes as the position, which relies on Source having refused smaller
// vertices.
TD3DVector TerrainRecorderPoint(const TDalle3DAffichorCalculRecorder& r, int32_t i) {
    TD3DVector p;
    std::memcpy(&p, r.GetVertex(i), 12);
    return p;
}
}  // namespace

void TGraphicCaseRecorderForSticker_NewDalle3D::RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper,
                                                           IIXalVertexModifior* shader) {
    // Cleared before the early exit: a tile without a source then ends with no copy and no flag,
    // which IsOutdated takes as up to date until a source appears.
    FDirty = false;
    TDalle3DAffichorCalculRecorder* r = Source();
    // The copy keeps vertices of the recorder's type: a clipper of another layout cannot fill it.
    if (!r || !maker || !clipper || !clipper->Source() || !clipper->Result() || !VertexType ||
        clipper->Source()->GetVertexSize() != VertexType->GetVertexSize() || maker->GetMadeTypeVertex() != VertexType) {
        XalFreeAndNil(FCopy);
        return;
    }
    const uint16_t* ix = nullptr;
    int32_t m = 0;
    TerrainRecorderIndices(*r, ix, m);
    const int32_t n = r->NbVertexUsed;
    const int32_t size = clipper->Source()->GetVertexSize();
    // A fine tile holds more triangles than the shared clipper: they go through it in batches
    // of half its capacity (cutting a triangle adds vertices), each batch's result appended.
    const int32_t batch = std::max(clipper->Capacity() / 2, 3);
    // For each terrain vertex, its index in the clipper's current batch, or -1 when it is not
    // there yet. This lets triangles of one batch share vertices.
    std::vector<int32_t> slot(size_t(n), -1);
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    // The vertices given a slot in this batch, so that a flush resets those alone instead of all
    // n.
    std::vector<int32_t> touched;
    bool complete = true;
    auto flush = [&] {
        if (clipper->Source()->NbIndexUsed == 0) return;
        clipper->ClearOverflow();
        clipper->ClipFrom(0);
        TVertexAndIndexBuffer* result = clipper->Result();
        const int32_t base = int32_t(vertices.size() / size_t(size));
        // Indices are 16 bits wide. With 65000 vertices gathered, a batch of 600 is left out
        // whole, while a later one of 100 still fits.
        if (clipper->Overflowed() || base + result->NbVertexUsed > 0xFFFF) complete = false;
        if (base + result->NbVertexUsed <= 0xFFFF) {
            // Shading comes after the clipping, so the vertices made by the cuts are shaded as
            // well.
            if (shader) ModifyBufferInPlace(*result, shader);
            const uint8_t* v0 = result->NbVertexUsed > 0 ? result->GetVertex(0) : nullptr;
            if (v0) vertices.insert(vertices.end(), v0, v0 + int64_t(result->NbVertexUsed) * size);
            for (int32_t i = 0; i < result->NbIndexUsed; ++i) indices.push_back(uint16_t(result->GetIndices()[i] + base));
        }
        // The next batch numbers its vertices afresh; a slot left over would point at a vertex of
        // the batch just emptied.
        for (int32_t v : touched) slot[size_t(v)] = -1;
        touched.clear();
        clipper->StartForTile(nullptr);
    };
    clipper->StartForTile(nullptr);
    for (int32_t t = 0; t + 2 < m; t += 3) {
        // Indices past the vertices (a damaged displayer) are dropped with their triangle.
        if (ix[t] >= n || ix[t + 1] >= n || ix[t + 2] >= n) continue;
        // Allows for three new vertices, the worst case. The flush must come before the count
        // below because it resets the slots, and a triangle's vertices must all be in the same
        // batch.
        if (clipper->Source()->NbVertexUsed + 3 > batch || clipper->Source()->NbIndexUsed + 3 > batch) flush();
        int32_t first = 0;
        uint16_t* dstIx = nullptr;
        uint8_t* dstV = nullptr;
        int32_t fresh = 0;
        // Counts the distinct vertices still without a slot, which must match what the loop below
        // writes, as only that much room is asked for. A new triangle 7, 9, 7 counts 2.
        for (int k = 0; k < 3; ++k) fresh += slot[ix[t + k]] < 0 && (k == 0 || ix[t + k] != ix[t]) && (k < 2 || ix[t + 2] != ix[t + 1]);
        if (!clipper->AllocGeometry(fresh, 3, first, dstIx, dstV)) {
            complete = false;
            continue;
        }
        int32_t next = first;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = ix[t + k];
            if (slot[size_t(v)] < 0) {
                slot[size_t(v)] = next;
                touched.push_back(v);
                // dstV starts at vertex `first`, so the offset is relative to it, while the slots
                // and indices count from the start of the batch.
                maker->MakeVertex(TerrainRecorderPoint(*r, v), dstV + int64_t(next - first) * size);
                ++next;
            }
            dstIx[k] = uint16_t(slot[size_t(v)]);
        }
    }
    flush();
    if (!complete) SendDebugMessage("TGraphicCaseRecorderForSticker_NewDalle3D : tuile " + std::to_string(CaseI) + "," +
                                    std::to_string(CaseJ) + " trop fine pour le clipper, une partie manque");
    // Made even when the clipping leaves nothing: an empty copy records that the tile was done,
    // whereas no copy would keep it outdated.
    TDalle3DAffichorCalculRecorder* copy = FitCopy(int32_t(vertices.size() / size_t(size)), int32_t(indices.size()));
    if (!vertices.empty()) std::memcpy(copy->GetVertex(0), vertices.data(), vertices.size());
    copy->NbVertexUsed = int32_t(vertices.size() / size_t(size));
    copy->SetIndices(indices.data(), int32_t(indices.size()));
    // These three are what IsOutdated compares, so they must be those of the recorder just read.
    copy->Affichor = r->Affichor;
    copy->Info = r->Info;
    copy->Clipper = r->Clipper;
    copy->VertexCount = copy->NbVertexUsed;
    copy->IndexCount = copy->NbIndexUsed;
}

// Lays the sticker on the whole tile. Vertices are copied one for one, so the terrain's indices
// hold for the copy unchanged. No shader is applied here; RecolourCase can do it afterwards.
void TGraphicCaseRecorderForSticker_NewDalle3D::RecordCaseUnclipped(IIStickerVertexMaker* maker) {
    FDirty = false;
    TDalle3DAffichorCalculRecorder* r = Source();
    if (!r || !maker || maker->GetMadeTypeVertex() != VertexType) {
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

// Changes the copy's vertices without recording again, the colour first so that the shader works
// on the new one. It does not touch what IsOutdated looks at, so a stale copy stays stale.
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
    // With no source left, a remaining copy is outdated; recording again frees it.
    return FCopy != nullptr;
}

// Sends the copy as it stands, without asking whether it is outdated.
void TGraphicCaseRecorderForSticker_NewDalle3D::DrawCase(IIXalTriangleExportFilter* target) {
    if (FCopy && FCopy->NbIndexUsed > 0) AppendToExportFilter(*FCopy, target);
}

// The box of the whole tile, even when the copy holds only a clipped part of it.
void TGraphicCaseRecorderForSticker_NewDalle3D::GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) {
    if (!FTile) return TGraphicCaseRecorderForSticker::GetBoundingBox(minimum, maximum);
    minimum = FTile->BoxMin;
    maximum = FTile->BoxMax;
}
