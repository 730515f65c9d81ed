#pragma once
// Drawn outlines of bounding boxes (debug displays of the box tree, pickable objects and
// mobiles): a box model gives the line layout and where it draws; each drawn box keeps its
// transformed vertices and copies them, with the model's lines, into the model's object to
// render each frame it is visible, rebuilding them only after a change.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"

class TObjetARendreCacheMultiCalque;
class TXalTypeVertex;

// The drawn boxes' lines: flat vertex colour, no texture, light, fog or culling.
class TXalD3DRenderState_BoundingBox : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderState_BoundingBox, TXalD3DRenderStateUseSubMode)
public:
    void DeclareSubModes() override;
};

// A drawer that lets any drawable take part in a layer's drawing.
class TVirtualDrawer_IIXalDrawable : public TVirtualDrawer {
    XAL_CLASS(TVirtualDrawer_IIXalDrawable, TVirtualDrawer)
public:
    explicit TVirtualDrawer_IIXalDrawable(IIXalDrawable* drawable = nullptr) : FDrawable(drawable) {}
    void Draw() override;
    void ReleaseResources() override;
    IIXalDrawable* Drawable() const { return FDrawable; }

private:
    IIXalDrawable* FDrawable;
};

// Moves vertex positions by a matrix (row vectors: p × m).
class TMesh_Vertex_MatrixTransformer : public TMesh_VertexModificator {
    XAL_CLASS(TMesh_Vertex_MatrixTransformer, TMesh_VertexModificator)
public:
    TMesh_Vertex_MatrixTransformer() : FMatrix(kIdentityMatrix) {}
    explicit TMesh_Vertex_MatrixTransformer(TXalTypeVertex* type) : TMesh_VertexModificator(type), FMatrix(kIdentityMatrix) {}
    void SetMatrix(const TD3DMatrix& m) { FMatrix = m; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }
    // Every used vertex of the buffer.
    void ModifyAll(TVertexAndIndexBuffer* buffer);
    // Appends the source's vertices and indices (shifted by the destination's vertex count)
    // and moves only the appended vertices. False, with nothing appended and a debug message,
    // when the destination lacks the room or its vertices would pass 16-bit indices.
    bool ModifyAppended(const TVertexAndIndexBuffer& source, TVertexAndIndexBuffer* destination);
    void ModifyInPlace(TVertexAndIndexBuffer* buffer) override { ModifyAll(buffer); }
    void AppendModified(const TVertexAndIndexBuffer& source, TVertexAndIndexBuffer* destination) override {
        ModifyAppended(source, destination);
    }

private:
    TD3DMatrix FMatrix;
};

// Draws lines of lit vertices (position and colour), valid for the frame they were given in.
class TObjetARendreBoundingBoxLines : public TObjetARendreWithoutRepere_MAJToutLesTour {
    XAL_CLASS(TObjetARendreBoundingBoxLines, TObjetARendreWithoutRepere_MAJToutLesTour)
public:
    TXalTypeVertex* GetTypeVertex() override;
    uint32_t GetPrimitiveType() override { return 2; }  // line list
};

// The model (line layout and render objects) of a drawn box.
class TModeleBoundingBox : public TSuperXalObject {
    XAL_CLASS(TModeleBoundingBox, TSuperXalObject)
public:
    // The shared transformer; the drawer handler, the render objects and the line indices from
    // the virtual steps (a constructor cannot reach them: Init does).
    void Init();
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual TVirtualDrawer_Handler* GetDrawerHandler() { return nullptr; }
    virtual void CreateRenderObjects(TObjetARendre*& object, TObjetARendreCacheMultiCalque*& multi) {
        object = nullptr;
        multi = nullptr;
    }
    virtual TVertexAndIndexBuffer* CreateVertexAndIndexBuffer() { return nullptr; }
    virtual void FillIndices(TVertexAndIndexBuffer* buffer) { (void)buffer; }
    virtual int32_t GetVertexCount() { return 0; }
    virtual void FillVertices(TVertexAndIndexBuffer* buffer, const TD3DVector& mini, const TD3DVector& maxi,
                              uint32_t bottomColour, uint32_t topColour) {
        (void)buffer, (void)mini, (void)maxi, (void)bottomColour, (void)topColour;
    }

    // Index pair `index` := (a, b).
    void SetLineIndices(int32_t index, uint16_t a, uint16_t b);
    // The single-layer object, else the multi-layer cache's object of the level.
    TObjetARendre* GetObjetARendreForLevel(int32_t level);
    // Makes or reuses `buffer` (freed and made again when too small) and fills it.
    void BuildVertexBuffer(TVertexAndIndexBuffer*& buffer, const TD3DVector& mini, const TD3DVector& maxi,
                           uint32_t bottomColour, uint32_t topColour);

    static void SetDefault(TModeleBoundingBox* model);
    static void ClearDefault();
    static TModeleBoundingBox* GetDefault();
    static TMesh_Vertex_MatrixTransformer* SharedTransformer();
    // Frees the shared transformer (made again on next use).
    static void ReleaseSharedTransformer();

    TVirtualDrawer_Handler* DrawerHandler() const { return FDrawerHandler; }
    TVertexAndIndexBuffer* IndexBuffer() const { return FIndexBuffer; }
    int32_t VertexCount() const { return FVertexCount; }
    TObjetARendre* Object() const { return FObject; }
    TObjetARendreCacheMultiCalque* MultiCache() const { return FMulti; }

protected:
    TObjetARendre* FObject = nullptr;
    TObjetARendreCacheMultiCalque* FMulti = nullptr;
    TVirtualDrawer_Handler* FDrawerHandler = nullptr;
    TVertexAndIndexBuffer* FIndexBuffer = nullptr;
    int32_t FVertexCount = 0;
};

// The simple box: eight corners, the twelve edges and the two diagonals of its floor, coloured
// from the bottom colour to the top one, drawn in one terminal layer or in a layer-set array.
class TModeleBoundingBoxSimple : public TModeleBoundingBox {
    XAL_CLASS(TModeleBoundingBoxSimple, TModeleBoundingBox)
public:
    TModeleBoundingBoxSimple() = default;
    // Either the layer or the array (the current default array when both are nil).
    TModeleBoundingBoxSimple(TCalqueIMTerminal* layer, TMultiCalqueIMArray* array, ZIDGroupRenderState* renderState)
        : FLayer(layer), FArray(array), FRenderState(renderState) {}
    void ReleaseResources() override;
    TVirtualDrawer_Handler* GetDrawerHandler() override;
    void CreateRenderObjects(TObjetARendre*& object, TObjetARendreCacheMultiCalque*& multi) override;
    TVertexAndIndexBuffer* CreateVertexAndIndexBuffer() override;
    void FillIndices(TVertexAndIndexBuffer* buffer) override;
    int32_t GetVertexCount() override { return 8; }
    void FillVertices(TVertexAndIndexBuffer* buffer, const TD3DVector& mini, const TD3DVector& maxi,
                      uint32_t bottomColour, uint32_t topColour) override;

private:
    TCalqueIMTerminal* FLayer = nullptr;
    TMultiCalqueIMArray* FArray = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
    // The flat-colour preset made when none was given.
    ZIDGroupRenderState* FOwnRenderState = nullptr;
};

class TSupportGraphicBoundingBox : public TSuperXalObject, public IIXalDrawable {
    XAL_CLASS(TSupportGraphicBoundingBox, TSuperXalObject)
public:
    TSupportGraphicBoundingBox();
    void ReleaseResources() override;

    void SetBox(const TD3DVector& mini, const TD3DVector& maxi);
    void Setup(const TD3DVector& mini, const TD3DVector& maxi, int32_t level, TModeleBoundingBox* model);
    void SetMatrix(const TD3DMatrix& m);
    void SetBottomColor(uint32_t c);
    void SetTopColor(uint32_t c);
    void SetVisible(bool flag);
    // Through the drawer while the layer draws: the geometry of this frame.
    void Draw(IIGeometryCache* cache) override;

    bool UpToDate() const { return FUpToDate; }
    bool Visible() const { return FVisible; }
    const TD3DVector& Minimum() const { return FMin; }
    const TD3DVector& Maximum() const { return FMax; }
    TVertexAndIndexBuffer* VertexBuffer() const { return FVertexBuffer; }
    TVirtualDrawer_IIXalDrawable* Drawer() const { return FDrawer; }
    TObjetARendre* Object() const { return FObject; }
    // Vertex rebuilds so far.
    int32_t Rebuilds = 0;

protected:
    void Rebuild();

    uint32_t FBottomColour = 0xFF00FF00u, FTopColour = 0xFF00FF00u;
    TD3DVector FMin{0, 0, 0}, FMax{0, 0, 0};
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;
    TObjetARendre* FObject = nullptr;
    TModeleBoundingBox* FModel = nullptr;
    TVertexAndIndexBuffer* FVertexBuffer = nullptr;
    bool FUpToDate = false;
    TD3DMatrix FWorld;
    bool FVisible = false;
    int32_t FLevel = 0;
};

// Green, an empty box at the origin, level 0, the default model.
class TDefaultSupportGraphicBoundingBox : public TSupportGraphicBoundingBox {
    XAL_CLASS(TDefaultSupportGraphicBoundingBox, TSupportGraphicBoundingBox)
public:
    TDefaultSupportGraphicBoundingBox();
    // Set up on the default model (a constructor runs before the model can be asked).
    void AfterConstruction() override;
};
