/*
 * Draws one frame by two routes and prints what the buffer managers and the device wrapper
 * counted. BuildGrid fills static buffers that are made resident and drawn directly. A copy of the
 * same geometry goes through the clipper, is recoloured, and reaches the screen through the shared
 * dynamic container, which draws by way of TWrapperDrawer. Both routes use the 32-byte vertex
 * written by PutTL. The managers must exist before the buffers are made resident and have begun
 * their frame before drawing.
 */
#include "tools/devicecheck/GeometryScene.h"

#include <cstring>
#include <iostream>

#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"

namespace {

// These are Direct3D's own render state numbers, passed as they are to SetRenderState.
constexpr uint32_t kRsZEnable = 7, kRsLighting = 137, kRsCullMode = 22, kCullNone = 1;
constexpr int kCells = 8;
constexpr uint32_t kLight = 0xFFD0D0D0u, kDark = 0xFF505050u, kCut = 0xFFE03020u;

// One transformed, lit vertex: screen position, rhw, diffuse, specular, u, v.
void PutTL(uint8_t* v, float x, float y, float z, uint32_t diffuse) {
    // Six floats and two colours of four bytes fill offsets 0 to 31. The 32-byte strides and
    // copies elsewhere in this code depend on that size.
    WriteF(v, 0, x);
    WriteF(v, 4, y);
    WriteF(v, 8, z);
    // An rhw of 1 leaves the position as plain screen coordinates, with no perspective.
    WriteF(v, 12, 1);
    WriteU(v, 16, diffuse);
    WriteU(v, 20, 0);
    WriteF(v, 24, 0);
    WriteF(v, 28, 0);
}

// Four vertices per cell, so neighbouring cells keep their own colour.
void BuildGrid(uint8_t* vertices, uint16_t* indices, float x0, float y0, float cell) {
    for (int cy = 0; cy < kCells; ++cy)
        for (int cx = 0; cx < kCells; ++cx) {
            // Cell cx 3, cy 1 gives c = 11: its vertices are 44 to 47, its indices start at 66,
            // and 3 + 1 is even, so it is light. The caller's arrays must hold 256 vertices and
            // 384 indices.
            const int c = cy * kCells + cx;
            const uint32_t colour = (cx + cy) % 2 ? kDark : kLight;
            const float x = x0 + cx * cell, y = y0 + cy * cell;
            uint8_t* v = vertices + size_t(c) * 4 * 32;
            PutTL(v, x, y, 0.5f, colour);
            PutTL(v + 32, x + cell, y, 0.5f, colour);
            PutTL(v + 64, x, y + cell, 0.5f, colour);
            PutTL(v + 96, x + cell, y + cell, 0.5f, colour);
            const uint16_t b = uint16_t(c * 4);
            // Corners run top left, top right, bottom left, bottom right. The two triangles share
            // the diagonal from b to b + 3 and wind the same way; for b = 44 they are 44, 45, 47
            // and 44, 47, 46. The highest index is 255, well within 16 bits.
            const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
            std::memcpy(indices + c * 6, quad, sizeof quad);
        }
}

// Adapts the container's drawing callback to the device wrapper. Both pointers are borrowed, so
// the wrapper and the dynamic index buffer must outlive its draws.
class TWrapperDrawer : public IIDynamicGeometryDrawer {
public:
    TWrapperDrawer(TXalD3DDeviceEncapsulor* w, TXalDynamicIndexBuffer* ib) : FW(w), FIB(ib) {}
    void DrawDynamic(TXalTypeVertex* type, int32_t indexCount, int32_t firstIndex, int32_t vertexCount,
                     int32_t baseVertex) override {
        FW->DrawIndexed(platform::kPrimTriangleList, type->DynamicVertexBuffer, uint32_t(baseVertex),
                        uint32_t(vertexCount), FIB, uint32_t(firstIndex), uint32_t(indexCount));
        type->CountVBDraw(vertexCount, indexCount / 3);
    }

private:
    TXalD3DDeviceEncapsulor* FW;
    TXalDynamicIndexBuffer* FIB;
};

}  // namespace

int DrawGeometryScene(TXalDirectX8Init* init) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    // Leaves before anything is created, so there is nothing to free on this path.
    if (!instance || !instance->Device()) return 1;
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateVertexClassesAndTypes();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    TXalTypeVertex* tl = TypeVertex(TVertexTypeKind::T_L_Vertex);

    // The back buffer's size: in a window the screen's is the desktop's.
    const float width = float(instance->PresentParameters.BackBufferWidth),
                height = float(instance->PresentParameters.BackBufferHeight);
    // The grid takes 80% of the height and is centred across. At 800 by 600, cell is 60, x0 is 160
    // and y0 is 60.
    const float cell = (height * 0.8f) / kCells, x0 = (width - cell * kCells) / 2, y0 = height * 0.1f;
    const int vertices = kCells * kCells * 4, indices = kCells * kCells * 6;
    auto* grid = XalNew<TNewXalVertexBuffer>(vertices, tl, false);
    auto* gridIndices = XalNew<TNewXalIndexBuffer>(indices);
    BuildGrid(grid->GetVertices(), gridIndices->GetIndices(), x0, y0, cell);

    // The square: the grid cut to a rectangle of screen positions, raised in front of it.
    auto* clipper = XalNew<TTriangleClipperRectangleBaseSurMappingQuicker>(1500, 0.001f, tl);
    clipper->Pairing = true;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    int rc = 0;
    if (clipper->AllocGeometry(vertices, indices, first, ix, vx)) {
        std::memcpy(vx, grid->GetVertices(), size_t(vertices) * 32);
        // Indices are copied without adding first, which relies on this batch starting at vertex 0
        // of the new clipper.
        std::memcpy(ix, gridIndices->GetIndices(), size_t(indices) * 2);
    }
    // Starting two and a half cells in makes the edges pass through the middle of cells, so quads
    // really have to be cut. At 800 by 600 the rectangle runs from 310, 210 to 490, 390.
    const float s0x = x0 + cell * 2.5f, s0y = y0 + cell * 2.5f, side = cell * 3;
    clipper->SetRectangleAlt(s0x, s0y, s0x + side, s0y + side);
    clipper->ClipFrom(0);
    TVertexAndIndexBuffer* cut = clipper->Result();
    // Done after the clip because the cut vertices still carry the grid's colours and depth. A
    // depth of 0.25 is nearer than the grid's 0.5, so the square stays in front.
    for (int32_t i = 0; i < cut->NbVertexUsed; ++i) {
        WriteU(cut->GetVertex(i), 16, kCut);
        WriteF(cut->GetVertex(i), 8, 0.25f);
    }

    w->BeginScene();
    vbm->BeginFrame();
    ibm->BeginFrame();
    instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF2060A0u, 1.0f, 0);
    w->SetRenderState(kRsZEnable, 1);
    w->SetRenderState(kRsLighting, 0);
    w->SetRenderState(kRsCullMode, kCullNone);
    // Video is read only once both buffers are resident. On failure the result becomes 1, but the
    // square is still attempted.
    if (vbm->MakeResident(grid) && ibm->MakeResident(gridIndices)) {
        w->DrawIndexed(platform::kPrimTriangleList, grid->Video, 0, uint32_t(vertices), gridIndices->Video, 0,
                       uint32_t(indices));
        tl->CountVBDraw(vertices, indices / 3);
    } else {
        std::cerr << "devicecheck: the grid could not be made resident\n";
        rc = 1;
    }
    TIndexAndVertexArrayContainer* container = TIndexAndVertexArrayContainer::AcquireContainer(tl);
    uint8_t* cv = nullptr;
    uint16_t* ci = nullptr;
    int32_t base = 0;
    TWrapperDrawer drawer(w, ibm->DynamicIndexBuffer());
    if (container->Reserve(cut->NbVertexUsed, cut->NbIndexUsed, cv, ci, base)) {
        std::memcpy(cv, cut->GetVertex(0), size_t(cut->NbVertexUsed) * 32);
        // The cut numbers its vertices from 0, while the shared container placed them from base:
        // with base 100, index 3 becomes 103.
        for (int32_t i = 0; i < cut->NbIndexUsed; ++i) ci[i] = uint16_t(cut->GetIndices()[i] + base);
        if (!container->DrawToCache(&drawer, ibm->DynamicIndexBuffer())) {
            std::cerr << "devicecheck: the cut square was not drawn\n";
            rc = 1;
        }
    }
    container->ReleaseContainer();
    w->EndScene();

    // The figures are read here because the clipper, managers and wrapper that hold them are freed
    // just below.
    std::cout << "geometry: grid " << vertices << " vertices, " << indices / 3 << " triangles; square "
              << cut->NbVertexUsed << " vertices, " << cut->NbIndexUsed / 3 << " triangles\n";
    std::cout << "VertexBufferManagor: uploads " << vbm->TotalUploads() << ", bytes "
              << vbm->TotalVideoMemUsed << " of " << vbm->TotalVideoMemAvailable << ", NbVBVideo "
              << vbm->NbVBVideo() << ", NbMeshDiviseur " << vbm->NbMeshDiviseur << "\n";
    std::cout << "IndexBufferManagor: uploads " << ibm->TotalUploads() << ", bytes " << ibm->TotalVideoMemUsed
              << " of " << ibm->TotalVideoMemAvailable << "\n";
    std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbTriangleDrawed << " triangles, "
              << w->NbVertexVBDrawed << " vertices from video buffers\n";

    // Freed roughly in reverse of creation: the clipper and grid buffers go before the managers
    // and before the vertex types they were built with.
    XalFree(clipper);
    XalFree(gridIndices);
    XalFree(grid);
    XalFree(ibm);
    XalFree(vbm);
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    return rc;
}
