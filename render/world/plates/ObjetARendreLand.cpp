/*
 * Registers the render object classes for land and decal geometry and fills the index table of the
 * quad class, so that code writing quads supplies just four vertices for each, in the order the
 * table expects.
 */
#include "render/world/plates/ObjetARendreLand.h"

#include <algorithm>

XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertexLineList_LineList)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex_LineList)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_Tex2_Vertex)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_T_Tex2_Vertex)

XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertexLineList_LineList)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex_LineList)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_Tex2_Vertex)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_T_Tex2_Vertex)

void TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre::InitSharedIndices(int32_t maxIndices) {
    SharedIndices = true;
    // Integer division drops a partial quad: 20 indices give 3 quads and 18 entries, and a
    // negative count gives an empty table.
    const int32_t quads = std::max(maxIndices, 0) / 6;
    SharedIndexTable.resize(size_t(quads) * 6);
    for (int32_t k = 0; k < quads; ++k) {
        const uint16_t b = uint16_t(4 * k);
        // Quad 1 starts at vertex 4 and gives 4, 5, 7, 4, 7, 6; its two triangles share the edge
        // from vertex 4 to vertex 7.
        const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
        std::copy(std::begin(q), std::end(q), SharedIndexTable.begin() + 6 * k);
    }
}
