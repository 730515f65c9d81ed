#pragma once
// Trails: the ribbon a moving segment leaves behind it (a swung blade, a wing tip). The carac
// gives the segment in its father's frame, the texture, colour, duration and the number of
// sections; the trail son keeps the segment's last positions as the cross-sections of a strip
// whose texture scrolls from the newest section to the oldest, so the ribbon fades through
// its texture after the duration.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/services/MicroTimer.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/XalScalable.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/Mobile.h"

class TMultiCalqueIMArray;
class TObjetARendre;
class TObjetARendreCacheMultiCalque;
class TTSEncaps;
class TVirtualDrawer_IIXalDrawable;
class TXalGraphicScene_3D;
class ZIDGroupRenderState;

// A father that records the matrices of the animation frames it passed through since its
// last change, so a fast swing still leaves a smooth ribbon.
class IIXalMatrixTimeRecorder {
public:
    virtual ~IIXalMatrixTimeRecorder() = default;
    // Frames passed over since the last change, the current one excluded.
    virtual int32_t GetCount() = 0;
    // The world matrix i frames back from the current one.
    virtual void GetMatrix(int32_t i, TD3DMatrix& out) = 0;
};

// The lit vertex the ribbon is made of (position, colour, specular, texture coordinates).
struct TTraineVertex {
    float X = 0, Y = 0, Z = 0;
    uint32_t Diffuse = 0;
    uint32_t Specular = 0;
    float U = 0, V = 0;
};
static_assert(sizeof(TTraineVertex) == 28, "the Small_L vertex layout");

class TMobileSonTraine : public TMobileSon, public IIXalColoriable, public IIOnTimer, public IIXalDrawable {
    XAL_CLASS(TMobileSonTraine, TMobileSon)
public:
    // Allocates the strip for `n` sections, the drawer (bound to the object's drawers) and the
    // turn timer; `holder` gives the texture's rectangle (the whole texture when nil).
    void Init(TObjetARendre* objet, TTSEncaps* holder, float duration, int32_t n);
    void SetEnds(const TD3DVector& p1, const TD3DVector& p2) {
        FP1 = p1;
        FP2 = p2;
    }
    void SetXalColor(uint32_t argb) override { FColour = argb; }
    uint32_t GetXalColor() override { return FColour; }

    // One turn of `dt` seconds: new sections when the father moved, the others aged.
    void Update(float dt);
    virtual void MakeSection(const TD3DMatrix& m, TTraineVertex& a, TTraineVertex& b, float d);
    void OnTimer() override;
    // Copies the used strip into the frame's object to render.
    void Draw(IIGeometryCache* cache) override;
    // The same into any sink (tests, tools).
    bool DrawInto(IIXalTriangleExportFilter* sink);

    void OnMoved() override;
    void OnVisibilityChanged() override;
    void OnKill() override;
    void ReleaseResources() override;

    int32_t GetUsed() const { return FUsed; }
    int32_t GetSectionMax() const { return FN; }
    int32_t GetVertexCount() const { return FVertexCount; }
    int32_t GetIndexCount() const { return FIndexCount; }
    const std::vector<TTraineVertex>& Vertices() const { return FVertices; }
    const std::vector<uint16_t>& Indices() const { return FIndices; }
    float GetUSpeed() const { return FUSpeed; }
    bool HasMoved() const { return FMoved; }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }
    TVirtualDrawer_IIXalDrawable* GetDrawer() const { return FDrawer; }

protected:
    // Sections 1..used−1 take the vertices `k` places older and age by `dt`; sections past the
    // texture's end are dropped.
    void ShiftAndAge(int32_t k, float dt);
    void Refresh();

    TD3DVector FP1{}, FP2{};
    uint32_t FColour = 0xFFFFFFFFu;
    int32_t FUsed = 0;
    int32_t FN = 0;
    float FDuration = 0;
    TTSEncaps* FHolder = nullptr;  // the carac's
    TObjetARendre* FObjet = nullptr;  // counted
    std::vector<TTraineVertex> FVertices;
    std::vector<uint16_t> FIndices;
    int32_t FVertexCount = 0, FIndexCount = 0;
    float FUSpeed = 0;
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;  // owned
    TMicroTimer_IIOnTimer* FTimer = nullptr;         // killed with the trail
    float FMinU = 0, FMaxU = 1, FMinV = 0, FMaxV = 1;
    bool FMoved = false;
    IIXalMatrixTimeRecorder* FRecorder = nullptr;  // the father's
};

class TGraphicCaracTraine : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracTraine, TGraphicCaracAutoBuild)
public:
    static constexpr int32_t kDefaultSections = 11, kMaxSections = 150;

    // Prepares at once unless graphics preparation is deferred.
    void XalLoaded() override;
    void Prepare() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    TMobile* CreateMobile(TMobile* parent) override { return CreateTrail(parent); }

    // Once: scene and layers, the object cache, the colour and the section count checked.
    virtual void PrepareTraine();
    virtual TObjetARendreCacheMultiCalque* GetObjetARendreCache(TTSEncaps*& holder);
    virtual TMobile* CreateTrail(TMobile* father);
    // The render state of the kind of trail; nil for the base.
    virtual ZIDGroupRenderState* GetRenderState() { return nullptr; }

    uint32_t GetColour() const { return FColour; }
    TObjetARendreCacheMultiCalque* GetCache() const { return FCache; }

    float DureeEnSecondes = 0;
    std::string Texture;
    float DistanceLod0 = 0;
    float X1 = 0, Y1 = 0, Z1 = 0;
    float X2 = 0, Y2 = 0, Z2 = 0;
    int32_t R = 0, G = 0, B = 0, A = 0;
    int32_t NbPointMax = 0;
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    int32_t CalqueLevel = 0;

protected:
    void CheckColour();
    void CheckNbPointMax();

    bool FTrainePrepared = false;
    uint32_t FColour = 0xFFFFFFFFu;
    TObjetARendreCacheMultiCalque* FCache = nullptr;  // counted
    TTSEncaps* FHolder = nullptr;
};

#define XAL_TRAINE_KIND(NAME)                                  \
    class NAME : public TGraphicCaracTraine {                  \
        XAL_CLASS(NAME, TGraphicCaracTraine)                   \
    public:                                                    \
        ZIDGroupRenderState* GetRenderState() override;        \
    };

XAL_TRAINE_KIND(TGraphicCaracTraine_Blend)
XAL_TRAINE_KIND(TGraphicCaracTraine_AlphaDetail)
XAL_TRAINE_KIND(TGraphicCaracTraine_Detail)
XAL_TRAINE_KIND(TGraphicCaracTraine_Ombre)
XAL_TRAINE_KIND(TGraphicCaracTraine_Debug)

class TGraphicCaracTraine_Alpha : public TGraphicCaracTraine {
    XAL_CLASS(TGraphicCaracTraine_Alpha, TGraphicCaracTraine)
};

// The render state of the trail kind its data names.
class TGraphicCaracTraine_TypeParametrable : public TGraphicCaracTraine {
    XAL_CLASS(TGraphicCaracTraine_TypeParametrable, TGraphicCaracTraine)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    ZIDGroupRenderState* GetRenderState() override;
    TXalClassRef TypeOfGraphicCaracTraine = nullptr;
};
