#pragma once
// Drawn outlines of bounding boxes (debug displays of the box tree, pickable objects and
// mobiles): a box model gives the line layout and where it draws; each drawn box keeps its
// transformed vertices and copies them, with the model's lines, into the model's object to
// render each frame it is visible, rebuilding them only after a change.

#include <cstdint>
#include <string>
#include <utility>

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
    // The QDL description that built the model (not owned; nil for a model made in code).
    TSuperXalObject* GetDescription() const { return FDescription; }
    void SetDescription(TSuperXalObject* description) { FDescription = description; }

protected:
    TSuperXalObject* FDescription = nullptr;
    TObjetARendre* FObject = nullptr;
    TObjetARendreCacheMultiCalque* FMulti = nullptr;
    TVirtualDrawer_Handler* FDrawerHandler = nullptr;
    TVertexAndIndexBuffer* FIndexBuffer = nullptr;
    int32_t FVertexCount = 0;
};

// A box model drawn in one terminal layer or, without one, in a layer-set array (the current
// default array when both are nil); the subclasses give only the geometry: the vertex count,
// the vertices and the line list.
class TModeleBoundingBoxGeneric : public TModeleBoundingBox {
    XAL_CLASS(TModeleBoundingBoxGeneric, TModeleBoundingBox)
public:
    struct TLine {
        uint16_t A, B;
    };

    TModeleBoundingBoxGeneric() = default;
    // Nil render state: a flat-colour preset of the model's own.
    TModeleBoundingBoxGeneric(TCalqueIMTerminal* layer, TMultiCalqueIMArray* array, ZIDGroupRenderState* renderState,
                              std::string texture = {})
        : FLayer(layer), FArray(array), FRenderState(renderState), FTexture(std::move(texture)) {}
    void ReleaseResources() override;
    TVirtualDrawer_Handler* GetDrawerHandler() override;
    void CreateRenderObjects(TObjetARendre*& object, TObjetARendreCacheMultiCalque*& multi) override;
    TVertexAndIndexBuffer* CreateVertexAndIndexBuffer() override;
    void FillIndices(TVertexAndIndexBuffer* buffer) override;
    void FillVertices(TVertexAndIndexBuffer* buffer, const TD3DVector& mini, const TD3DVector& maxi,
                      uint32_t bottomColour, uint32_t topColour) override;

    // The vertex's three extra words zeroed and its colour taken by height: the bottom colour at
    // min z, the top one at max z; a flat box is all bottom colour.
    static void SetVertexColor(uint8_t* vertex, const TD3DVector& mini, uint32_t topColour, uint32_t bottomColour,
                               const TD3DVector& maxi);
    // Corner 0 to 7 of a box: bit 0 max x, bit 1 max y, bit 2 max z.
    static TD3DVector Corner(int32_t index, const TD3DVector& mini, const TD3DVector& maxi);

    TCalqueIMTerminal* Layer() const { return FLayer; }
    TMultiCalqueIMArray* Array() const { return FArray; }
    ZIDGroupRenderState* RenderState() const { return FRenderState; }
    const std::string& Texture() const { return FTexture; }

protected:
    virtual const TLine* Lines(int32_t& count) const {
        count = 0;
        return nullptr;
    }
    // The positions of the model's vertices, GetVertexCount of them.
    virtual void Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) {
        (void)out, (void)mini, (void)maxi;
    }
    // Colours by height; the frames override it.
    virtual void Colour(int32_t index, uint8_t* vertex, const TD3DVector& mini, const TD3DVector& maxi,
                        uint32_t bottomColour, uint32_t topColour) {
        (void)index;
        SetVertexColor(vertex, mini, topColour, bottomColour, maxi);
    }

private:
    TCalqueIMTerminal* FLayer = nullptr;
    TMultiCalqueIMArray* FArray = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
    std::string FTexture;
    // The flat-colour preset made when none was given.
    ZIDGroupRenderState* FOwnRenderState = nullptr;
};

// The twelve edges of the box and the two diagonals of its floor.
class TModeleBoundingBoxSimple : public TModeleBoundingBoxGeneric {
    XAL_CLASS(TModeleBoundingBoxSimple, TModeleBoundingBoxGeneric)
public:
    using TModeleBoundingBoxGeneric::TModeleBoundingBoxGeneric;
    int32_t GetVertexCount() override { return 8; }

protected:
    const TLine* Lines(int32_t& count) const override;
    void Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) override;
};

// A box whose top corner at max x and y is cut off by a triangle (points 7, 8, 9 at 0.8 of the
// way from corners 6, 5 and 3 to corner 7), so the box's orientation shows.
class TModeleBoundingBoxCorne : public TModeleBoundingBoxGeneric {
    XAL_CLASS(TModeleBoundingBoxCorne, TModeleBoundingBoxGeneric)
public:
    using TModeleBoundingBoxGeneric::TModeleBoundingBoxGeneric;
    int32_t GetVertexCount() override { return 10; }

protected:
    const TLine* Lines(int32_t& count) const override;
    void Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) override;
};

// The rectangle of the floor, in the bottom colour.
class TModeleBoundingBoxCadrePlatXY : public TModeleBoundingBoxGeneric {
    XAL_CLASS(TModeleBoundingBoxCadrePlatXY, TModeleBoundingBoxGeneric)
public:
    using TModeleBoundingBoxGeneric::TModeleBoundingBoxGeneric;
    int32_t GetVertexCount() override { return 4; }

protected:
    const TLine* Lines(int32_t& count) const override;
    void Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) override;
    void Colour(int32_t index, uint8_t* vertex, const TD3DVector& mini, const TD3DVector& maxi, uint32_t bottomColour,
                uint32_t topColour) override;
};

// The floor rectangle of an interface frame: the two sides meeting at the minimum corner in
// the bottom colour, the two meeting at the maximum corner in the top colour (the shared
// corners are doubled so each side keeps one colour).
class TModeleBoundingBox_CadreInterface : public TModeleBoundingBoxGeneric {
    XAL_CLASS(TModeleBoundingBox_CadreInterface, TModeleBoundingBoxGeneric)
public:
    using TModeleBoundingBoxGeneric::TModeleBoundingBoxGeneric;
    int32_t GetVertexCount() override { return 6; }

protected:
    const TLine* Lines(int32_t& count) const override;
    void Positions(TD3DVector* out, const TD3DVector& mini, const TD3DVector& maxi) override;
    void Colour(int32_t index, uint8_t* vertex, const TD3DVector& mini, const TD3DVector& maxi, uint32_t bottomColour,
                uint32_t topColour) override;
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
