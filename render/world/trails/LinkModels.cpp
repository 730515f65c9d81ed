/*
 * Samples a curve at evenly spaced t and writes it into a geometry sink, as a line list or as a
 * band of quads. Loading fetches the object to render from the dictionary by class, layer, texture
 * and render state, and keeps it as the model along with the holder of its texture rectangle. A
 * draw goes from DrawLink, which picks the target and checks its vertex size, to the Fill of the
 * concrete kind, which reserves room piece by piece. The texture runs once along the whole link,
 * whatever the number of pieces.
 */
#include "render/world/trails/LinkModels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/textures/TextureGrouper.h"

XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_Small_L_Vertex_LineList)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_Small_L_Vertex_LineList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperLinkModel)
void TSuperLinkModel::BindProperties(TPropertyBinder<TSuperLinkModel>& b) {
    b.prop("Texture", &TSuperLinkModel::Texture);
}
XAL_IMPLEMENT_CLASS(TModelForSupport3DForLien_Fil)
XAL_IMPLEMENT_CLASS(TModelForSupport3DForLien_Fil_Generic)
XAL_IMPLEMENT_CLASS(TModelForSupport3DForLien_Fil_Blend)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModelForSupport3DForLien_Ruban)
void TModelForSupport3DForLien_Ruban::BindProperties(TPropertyBinder<TModelForSupport3DForLien_Ruban>& b) {
    b.prop("Largeur", &TModelForSupport3DForLien_Ruban::Largeur);
}
XAL_IMPLEMENT_CLASS(TModelForSupport3DForLien_Ruban_AlphaDetail)

namespace {
TObjetARendreCache* LinkCache(TXalClassRef cls, TObjetARendreCacheDico::TFactory make, TSuperXalObject* layer,
                              const std::string& texture, ZIDGroupRenderState* state, TTSEncaps*& holder) {
    // Gives nil when there is no dictionary or the layer is not a terminal one; holder is then
    // left as it was.
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    auto* terminal = dynamic_cast<TCalqueIMTerminal*>(layer);
    if (!dico || !terminal) return nullptr;
    return dico->GetByTextureName(cls, make, terminal, texture, nullptr, state, holder);
}

// A link drawn as one reservation larger than a geometry container would go into a container of
// its own that the frame's shared index and vertex buffers cannot take, and show nothing: long
// links go in pieces that each fit one container, a piece starting on the last point of the one
// before so the link stays whole.
constexpr int32_t kWirePiecePoints =
    std::min(TIndexAndVertexArrayContainer::kVertices - 1, (TIndexAndVertexArrayContainer::kIndices - 1) / 2 + 1);
// A ribbon point costs two vertices and each gap between points six indices, so m points need 2m
// vertices and 6(m − 1) indices; both stay strictly under the container's capacity.
constexpr int32_t kRibbonPiecePoints =
    std::min((TIndexAndVertexArrayContainer::kVertices - 1) / 2, (TIndexAndVertexArrayContainer::kIndices - 1) / 6 + 1);

// Room for a link's geometry in the sink; false when refused or past 16-bit indices.
bool ReserveLink(IIXalTriangleExportFilter* sink, int32_t vertices, int32_t indices, int32_t& first, uint16_t*& ix,
                 TTraineVertex*& vx) {
    uint8_t* bytes = nullptr;
    if (!sink || !sink->AllocGeometry(vertices, indices, first, ix, bytes) || !ix || !bytes) return false;
    // The highest index written is first + vertices − 1 and must fit in 16 bits: with first =
    // 65000, 536 vertices pass, ending on 65535, and 537 are refused.
    if (first < 0 || first + vertices > 65536) return false;
    vx = reinterpret_cast<TTraineVertex*>(bytes);
    return true;
}
}  // namespace

void TSuperLinkModel::XalLoaded() {
    TModelForSupport3DForLien::XalLoaded();
    // The call is virtual, so the concrete kind chooses the vertex class and render state; it also
    // fills FHolder, which TextureRectangle reads at draw time.
    SetModel(GetObjetARendreCache(FHolder));
}

void TSuperLinkModel::EnumerateRessources(TNewList* list) {
    if (auto* resources = dynamic_cast<TRessourceList*>(list))
        TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, Texture);
}

void TSuperLinkModel::TextureRectangle(float& minU, float& minV, float& maxU, float& maxV) {
    minU = minV = 0, maxU = maxV = 1;
    if (TTextureSmall* small = FHolder ? FHolder->GetTextureSmall() : nullptr)
        minU = small->minU, minV = small->minV, maxU = small->maxU, maxV = small->maxV;
}

void TSuperLinkModel::DrawLink(TSuperXalObject* cache, TSuperXalObject* link) {
    auto* curve = dynamic_cast<IILinkCurve*>(link);
    TSuperXalObject* target = cache ? cache : GetModel();
    // Vertices of another size than the link's would be misread.
    if (auto* object = dynamic_cast<TObjetARendreCache*>(target)) {
        TXalTypeVertex* type = object->GetTypeVertex();
        if (!type || type->GetVertexSize() != int32_t(sizeof(TTraineVertex))) return;
    }
    // The size test above applies only to a TObjetARendreCache; any other sink gets through and
    // must itself take TTraineVertex.
    auto* sink = dynamic_cast<IIXalTriangleExportFilter*>(target);
    if (curve && sink) Fill(sink, curve);
}

// ---- wire ----

void TModelForSupport3DForLien_Fil::MakeWirePoint(IILinkCurve* curve, TTraineVertex& v, float t) {
    float minU, minV, maxU, maxV;
    TextureRectangle(minU, minV, maxU, maxV);
    const TD3DVector p = curve->GetPoint(t);
    // U follows t along the wire while V stays on minV, so a wire shows a single row of the
    // texture.
    v = {p.x, p.y, p.z, curve->GetColour(), 0, minU + (maxU - minU) * t, minV};
}

bool TModelForSupport3DForLien_Fil::Fill(IIXalTriangleExportFilter* sink, IILinkCurve* curve) {
    const int32_t n = curve ? curve->GetPointCount() : 0;
    // Two points are the least that make a segment, and they also keep n − 1, the divisor of t
    // below, from being zero.
    if (n < 2 || n > 32768) return false;
    // The step is one less than the piece size so that neighbours share a point: with pieces of 4
    // points and n = 6, the first covers points 0 to 3 and the second 3 to 5; the next start, 6,
    // ends the loop.
    for (int32_t start = 0; start < n - 1; start += kWirePiecePoints - 1) {
        const int32_t m = std::min(kWirePiecePoints, n - start);
        int32_t first = 0;
        uint16_t* ix = nullptr;
        TTraineVertex* vx = nullptr;
        if (!ReserveLink(sink, m, 2 * (m - 1), first, ix, vx)) return false;
        for (int32_t i = 0; i < m; ++i) {
            TTraineVertex v;
            // t is taken over the whole link, not the piece, so the shared point gets the same t,
            // and so the same texture coordinate, in both pieces.
            MakeWirePoint(curve, v, float(start + i) / float(n - 1));
            std::memcpy(&vx[i], &v, sizeof v);
        }
        for (int32_t i = 0; i < m - 1; ++i) {
            ix[2 * i] = uint16_t(first + i);
            ix[2 * i + 1] = uint16_t(first + i + 1);
        }
    }
    return true;
}

TObjetARendreCache* TModelForSupport3DForLien_Fil_Generic::GetObjetARendreCache(TTSEncaps*& holder) {
    return LinkCache(TObjetARendreWithoutRepere_Small_L_Vertex_LineList::StaticClass(),
                     &TObjetARendreWithoutRepere_Small_L_Vertex_LineList::Make, CalqueIM, Texture, GetRenderState(),
                     holder);
}

ZIDGroupRenderState* TModelForSupport3DForLien_Fil_Blend::GetRenderState() {
    return TXalD3DRenderStateBlend_NoBias::GetInstance();
}

// ---- ribbon ----

void TModelForSupport3DForLien_Ruban::XalLoaded() {
    // Derived once at loading, so changing Largeur afterwards does not alter the ribbon.
    FHalfWidth = Largeur / 2;
    TSuperLinkModel::XalLoaded();
}

TObjetARendreCache* TModelForSupport3DForLien_Ruban::GetObjetARendreCache(TTSEncaps*& holder) {
    return LinkCache(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                     &TObjetARendreWithoutRepere_Small_L_Vertex::Make, CalqueIM, Texture, GetRenderState(), holder);
}

void TModelForSupport3DForLien_Ruban::MakeRibbonPoint(IILinkCurve* curve, TTraineVertex& a, TTraineVertex& b, float t) {
    float minU, minV, maxU, maxV;
    TextureRectangle(minU, minV, maxU, maxV);
    const TD3DVector p = curve->GetPoint(t);
    const TD3DVector tangent = curve->GetTangent(t);
    // Across the ribbon: the horizontal tangent turned by −90 degrees.
    float ax = tangent.y, ay = -tangent.x;
    // Only x and y count, so the width stays horizontal even on a sloping link. A tangent of (1,
    // 0) gives (0, −1): with Largeur = 2, a lies at y − 1 and b at y + 1. A vertical or non-finite
    // tangent has no usable direction and takes the x axis.
    const float len = std::sqrt(ax * ax + ay * ay);
    if (len > 0 && std::isfinite(len)) ax /= len, ay /= len;
    else ax = 1, ay = 0;
    const float u = minU + (maxU - minU) * t;
    const uint32_t colour = curve->GetColour();
    a = {p.x + ax * FHalfWidth, p.y + ay * FHalfWidth, p.z, colour, 0, u, minV};
    b = {p.x - ax * FHalfWidth, p.y - ay * FHalfWidth, p.z, colour, 0, u, maxV};
}

bool TModelForSupport3DForLien_Ruban::Fill(IIXalTriangleExportFilter* sink, IILinkCurve* curve) {
    const int32_t n = curve ? curve->GetPointCount() : 0;
    if (n < 2 || n > 16384) return false;
    for (int32_t start = 0; start < n - 1; start += kRibbonPiecePoints - 1) {
        const int32_t m = std::min(kRibbonPiecePoints, n - start);
        int32_t first = 0;
        uint16_t* ix = nullptr;
        TTraineVertex* vx = nullptr;
        if (!ReserveLink(sink, 2 * m, 6 * (m - 1), first, ix, vx)) return false;
        for (int32_t i = 0; i < m; ++i) {
            TTraineVertex a, b;
            MakeRibbonPoint(curve, a, b, float(start + i) / float(n - 1));
            std::memcpy(&vx[2 * i], &a, sizeof a);
            std::memcpy(&vx[2 * i + 1], &b, sizeof b);
        }
        for (int32_t i = 0; i < m - 1; ++i) {
            // s and s + 1 are the two edges of point i, s + 2 and s + 3 those of the next. With
            // first = 10 and i = 1, s is 12 and the quad becomes triangles 12, 15, 14 and 12, 13,
            // 15, both wound the same way.
            const int32_t s = first + 2 * i;
            const uint16_t gap[6] = {uint16_t(s), uint16_t(s + 3), uint16_t(s + 2),
                                     uint16_t(s), uint16_t(s + 1), uint16_t(s + 3)};
            std::memcpy(&ix[6 * i], gap, sizeof gap);
        }
    }
    return true;
}

ZIDGroupRenderState* TModelForSupport3DForLien_Ruban_AlphaDetail::GetRenderState() {
    return TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance();
}
