/*
 * Holds what the floor kinds share: pointing a recorder at its case, appending stored triangles to
 * an object to render, and running stored vertices through a modifier.
 */
#include "render/world/plates/PlancherGraphicCaseAspect.h"

#include <cstring>

XAL_IMPLEMENT_CLASS(TPlancher_GraphicCaseAspect)
XAL_IMPLEMENT_CLASS(TGraphicCaseRecorderForSticker)
XAL_MARK_INTERNAL(TPlancher_GraphicCaseAspect)
XAL_MARK_INTERNAL(TGraphicCaseRecorderForSticker)

void TGraphicCaseRecorderForSticker::SetCase(int32_t i, int32_t j) {
    if (i == CaseI && j == CaseJ) return;
    CaseI = i;
    CaseJ = j;
    OnCaseChanged();
}

bool AppendToExportFilter(const TVertexAndIndexBuffer& buffer, IIXalTriangleExportFilter* target) {
    if (!target || buffer.NbIndexUsed <= 0 || buffer.NbVertexUsed <= 0) return false;
    int32_t first = 0;
    uint16_t* indices = nullptr;
    uint8_t* vertices = nullptr;
    if (!target->AllocGeometry(buffer.NbVertexUsed, buffer.NbIndexUsed, first, indices, vertices)) return false;
    // A raw block copy: the target must use the buffer's own vertex layout, as nothing is
    // converted.
    std::memcpy(vertices, buffer.GetVertex(0), size_t(buffer.NbVertexUsed) * size_t(buffer.GetVertexSize()));
    const uint16_t* source = buffer.GetIndices();
    // Stored indices count from 0; with first = 100, index 3 becomes 103.
    for (int32_t i = 0; i < buffer.NbIndexUsed; ++i) indices[i] = uint16_t(source[i] + first);
    return true;
}

void ModifyBufferInPlace(TVertexAndIndexBuffer& buffer, IIXalVertexModifior* modifier) {
    if (!modifier) return;
    // Source and destination are the same vertex, so a modifier must cope with overwriting its own
    // input.
    for (int32_t i = 0; i < buffer.NbVertexUsed; ++i) modifier->ModifyVertex(buffer.GetVertex(i), 0, buffer.GetVertex(i));
}
