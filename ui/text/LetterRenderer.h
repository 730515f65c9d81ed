#pragma once
// Draws the letters of one font as textured quads appended to shared objects to render, one
// cache per font texture, in screen space or in a world frame.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class IIXalTriangleExportFilter;
class IIXalTriangleExportFilterWithOutput;
class TLetterContainer;
class TMultiCalqueIMArray;
class TNewLetter;
class TObjetARendreCacheMultiCalque;
class TVirtualDrawer_Handler;
class TXalGraphicScene_3D;
class ZIDGroupRenderState;

// The two vertex layouts the letters are written in.
struct TLetterVertex2D {
    float X, Y, Z, Rhw;
    uint32_t Diffuse, Specular;
    float U, V;
};
struct TLetterVertex3D {
    float X, Y, Z;
    uint32_t Diffuse, Specular;
    float U, V;
};

class TLetterRenderer : public TSuperXalObject {
    XAL_CLASS(TLetterRenderer, TSuperXalObject)
public:
    void ReleaseResources() override;
    virtual ZIDGroupRenderState* GetRenderState() { return nullptr; }

    // A renderer of this class for the font, prepared.
    TLetterRenderer* CreateRenderer(TLetterContainer* container, TXalGraphicScene_3D* scene, bool texte3D) const;
    // The scene (the main match scene by default), its layer array and one cache per texture.
    void Prepare();
    virtual void DrawLetter2D(const TD3DVector& position, const TNewLetter& letter, uint32_t argb, int32_t layer);
    virtual void DrawLetter3D(const TD3DVector& position, const TD3DMatrix& world, const TNewLetter& letter,
                              uint32_t argb, int32_t layer);
    // Letters go through the filter (a clipper) on their way to the caches; nil: straight.
    void SetTriangleExportFilter(IIXalTriangleExportFilterWithOutput* filter) { FFilter = filter; }
    IIXalTriangleExportFilterWithOutput* GetTriangleExportFilter() const { return FFilter; }
    TVirtualDrawer_Handler* GetDrawerHandler(int32_t layer);
    int GetCacheCount() const { return int(FCaches.size()); }

    // The quad of a letter (top-left, top-right, bottom-left, bottom-right), its texture
    // coordinates from the texture's size (1 / width, 1 / height).
    static void MakeQuad2D(const TD3DVector& position, const TNewLetter& letter, uint32_t argb, float rhw,
                           float invWidth, float invHeight, TLetterVertex2D out[4]);
    static void MakeQuad3D(const TD3DVector& position, const TD3DMatrix& world, const TNewLetter& letter,
                           uint32_t argb, float invWidth, float invHeight, TLetterVertex3D out[4]);

    TLetterContainer* LetterContainer = nullptr;  // not owned: a named font
    TXalGraphicScene_3D* Scene3D = nullptr;       // not owned
    float TextureShiftUV = 0, PixelShiftXY = 0;
    bool Texte3D = false;

protected:
    // Where a letter of that layer is written: the render object of its texture's cache.
    virtual IIXalTriangleExportFilter* TargetFor(const TNewLetter& letter, int32_t layer);

private:
    void Write(const TNewLetter& letter, int32_t layer, const void* vertices, size_t vertexSize);
    TMultiCalqueIMArray* FArray = nullptr;
    std::vector<TObjetARendreCacheMultiCalque*> FCaches;  // one reference each
    IIXalTriangleExportFilterWithOutput* FFilter = nullptr;
    std::vector<TVirtualDrawer_Handler*> FHandlers;  // by layer, computed once
};

class TLetterRenderer_Blend : public TLetterRenderer {
    XAL_CLASS(TLetterRenderer_Blend, TLetterRenderer)
public:
    ZIDGroupRenderState* GetRenderState() override;
};
class TLetterRenderer_AlphaDetail : public TLetterRenderer {
    XAL_CLASS(TLetterRenderer_AlphaDetail, TLetterRenderer)
public:
    ZIDGroupRenderState* GetRenderState() override;
};
class TLetterRenderer_Ombre : public TLetterRenderer {
    XAL_CLASS(TLetterRenderer_Ombre, TLetterRenderer)
public:
    ZIDGroupRenderState* GetRenderState() override;
};
class TLetterRenderer_Alpha : public TLetterRenderer {
    XAL_CLASS(TLetterRenderer_Alpha, TLetterRenderer)
public:
    ZIDGroupRenderState* GetRenderState() override;
};
