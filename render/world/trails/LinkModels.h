#pragma once
// Link models: how a curve between two objects is turned into geometry, as a wire (a line
// list) or a flat ribbon of constant width. Who supplies the curve is up to the caller.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/math/ModelForSupport3DForLien.h"
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/trails/GraphicCaracTraine.h"

class IIXalTriangleExportFilter;
class TObjetARendreCache;
class TTSEncaps;
class ZIDGroupRenderState;

// The curve a link is drawn along; t runs over [0, 1].
class IILinkCurve {
public:
    virtual ~IILinkCurve() = default;
    virtual int32_t GetPointCount() = 0;
    virtual TD3DVector GetPoint(float t) = 0;
    virtual TD3DVector GetTangent(float t) = 0;
    virtual uint32_t GetColour() = 0;
};

// Line-list lit vertices, made again every frame.
class TObjetARendreWithoutRepere_Small_L_Vertex_LineList : public TObjetARendreWithoutRepere_Small_L_Vertex {
    XAL_CLASS(TObjetARendreWithoutRepere_Small_L_Vertex_LineList, TObjetARendreWithoutRepere_Small_L_Vertex)
public:
    uint32_t GetPrimitiveType() override { return 2; }
    static TObjetARendreCache* Make() { return XalNew<TObjetARendreWithoutRepere_Small_L_Vertex_LineList>(); }
};

// The texture rectangle shared by both kinds of link.
class TSuperLinkModel : public TModelForSupport3DForLien, public IIXalRessourceEnumerable {
    XAL_CLASS(TSuperLinkModel, TModelForSupport3DForLien)
public:
    // The texture.
    void EnumerateRessources(TNewList* list) override;
    // Takes its object to render from GetObjetARendreCache.
    void XalLoaded() override;
    void DrawLink(TSuperXalObject* cache, TSuperXalObject* link) override;
    virtual TObjetARendreCache* GetObjetARendreCache(TTSEncaps*& holder) {
        (void)holder;
        return nullptr;
    }
    virtual ZIDGroupRenderState* GetRenderState() { return nullptr; }
    // Writes the curve's geometry; false when the sink refused it or the curve has under 2 points.
    virtual bool Fill(IIXalTriangleExportFilter* sink, IILinkCurve* curve) {
        (void)sink, (void)curve;
        return false;
    }
    std::string Texture;

protected:
    void TextureRectangle(float& minU, float& minV, float& maxU, float& maxV);
    TTSEncaps* FHolder = nullptr;
};

class TModelForSupport3DForLien_Fil : public TSuperLinkModel {
    XAL_CLASS(TModelForSupport3DForLien_Fil, TSuperLinkModel)
public:
    bool Fill(IIXalTriangleExportFilter* sink, IILinkCurve* curve) override;
    virtual void MakeWirePoint(IILinkCurve* curve, TTraineVertex& v, float t);
};

class TModelForSupport3DForLien_Fil_Generic : public TModelForSupport3DForLien_Fil {
    XAL_CLASS(TModelForSupport3DForLien_Fil_Generic, TModelForSupport3DForLien_Fil)
public:
    TObjetARendreCache* GetObjetARendreCache(TTSEncaps*& holder) override;
};

class TModelForSupport3DForLien_Fil_Blend : public TModelForSupport3DForLien_Fil_Generic {
    XAL_CLASS(TModelForSupport3DForLien_Fil_Blend, TModelForSupport3DForLien_Fil_Generic)
public:
    ZIDGroupRenderState* GetRenderState() override;
};

class TModelForSupport3DForLien_Ruban : public TSuperLinkModel {
    XAL_CLASS(TModelForSupport3DForLien_Ruban, TSuperLinkModel)
public:
    void XalLoaded() override;
    TObjetARendreCache* GetObjetARendreCache(TTSEncaps*& holder) override;
    bool Fill(IIXalTriangleExportFilter* sink, IILinkCurve* curve) override;
    virtual void MakeRibbonPoint(IILinkCurve* curve, TTraineVertex& a, TTraineVertex& b, float t);
    float Largeur = 0;
    float GetHalfWidth() const { return FHalfWidth; }

protected:
    float FHalfWidth = 0;
};

class TModelForSupport3DForLien_Ruban_AlphaDetail : public TModelForSupport3DForLien_Ruban {
    XAL_CLASS(TModelForSupport3DForLien_Ruban_AlphaDetail, TModelForSupport3DForLien_Ruban)
public:
    ZIDGroupRenderState* GetRenderState() override;
};
