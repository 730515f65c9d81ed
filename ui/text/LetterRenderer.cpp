/*
 * Turns placed letters into textured quads and appends them to render objects chosen by texture
 * and layer. Prepare fetches one cache per font texture, in the container's order, so a letter's
 * texture index also picks its cache. DrawLetter2D and DrawLetter3D build four corners, in screen
 * pixels or through a world matrix, and Write copies them with their indices, passing through the
 * filter when one is set. Prepare has to run again after the font, the scene or Texte3D changes,
 * because the caches are picked there.
 */
#include "ui/text/LetterRenderer.h"

#include <cmath>
#include <cstring>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "ui/text/LetterContainer.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLetterRenderer)
XAL_IMPLEMENT_CLASS(TLetterRenderer_Blend)
XAL_IMPLEMENT_CLASS(TLetterRenderer_AlphaDetail)
XAL_IMPLEMENT_CLASS(TLetterRenderer_Ombre)
XAL_IMPLEMENT_CLASS(TLetterRenderer_Alpha)

static_assert(sizeof(TLetterVertex2D) == 32 && sizeof(TLetterVertex3D) == 28, "the vertex layouts of the caches");

void TLetterRenderer::BindProperties(TPropertyBinder<TLetterRenderer>& b) {
    using C = TLetterRenderer;
    b.prop("LetterContainer", &C::LetterContainer);
    b.prop("Scene3D", &C::Scene3D);
    b.prop("TextureShiftUV", &C::TextureShiftUV);
    b.prop("PixelShiftXY", &C::PixelShiftXY);
    b.prop("Texte3D", &C::Texte3D);
}

// The subclasses differ in this one answer. Prepare calls it while fetching the caches, so the
// state belongs to the cache and is not set per letter.
ZIDGroupRenderState* TLetterRenderer_Blend::GetRenderState() { return TXalD3DRenderStateBlend_NoBias::GetInstance(); }
ZIDGroupRenderState* TLetterRenderer_AlphaDetail::GetRenderState() {
    return TXalD3DRenderState_BlendAlphaTexture_LVertex::GetInstance();
}
ZIDGroupRenderState* TLetterRenderer_Ombre::GetRenderState() { return TXalD3DRenderStateOmbre_NoBias::GetInstance(); }
ZIDGroupRenderState* TLetterRenderer_Alpha::GetRenderState() { return TXalD3DRenderState_Alpha_LVertex::GetInstance(); }

void TLetterRenderer::ReleaseResources() {
    for (TObjetARendreCacheMultiCalque* c : FCaches) c->ReleaseRef();
    FCaches.clear();
    // The handlers were taken from the render objects of the first cache, so they must not outlive
    // the caches.
    FHandlers.clear();
    TSuperXalObject::ReleaseResources();
}

TLetterRenderer* TLetterRenderer::CreateRenderer(TLetterContainer* container, TXalGraphicScene_3D* scene,
                                                 bool texte3D) const {
    // Creating from the class type of this object makes it a prototype: called on a
    // TLetterRenderer_Ombre, it returns another TLetterRenderer_Ombre. The fields have to be set
    // before Prepare, which reads all three.
    auto* r = dynamic_cast<TLetterRenderer*>(GetClassType()->CreateSimple());
    r->LetterContainer = container;
    r->Scene3D = scene;
    r->Texte3D = texte3D;
    r->Prepare();
    return r;
}

void TLetterRenderer::Prepare() {
    // The default is stored back in Scene3D, where DrawLetter2D later looks for the camera.
    if (!Scene3D) Scene3D = TXalGraphicScene_3D_PrincipaleTournament::Global();
    FArray = Scene3D ? Scene3D->GetDefaultMultiCalqueIMArray() : nullptr;
    for (TObjetARendreCacheMultiCalque* c : FCaches) c->ReleaseRef();
    FCaches.clear();
    FHandlers.clear();
    TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global();
    // With no font there are no caches, and TargetFor then returns null, so drawing does nothing.
    if (!dico || !LetterContainer) return;
    // The class chosen here goes with one vertex layout: Texte3D calls for DrawLetter3D, its
    // absence for DrawLetter2D. Write copies raw bytes and cannot notice a mismatch.
    const TXalClassRef cls = Texte3D ? TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex::StaticClass()
                                     : TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex::StaticClass();
    for (int i = 0; i < LetterContainer->GetTextureCount(); ++i) {
        TObjetARendreCacheMultiCalque* c =
            dico->FindOrCreateByTexture(cls, FArray, false, GetRenderState(), nullptr, LetterContainer->GetTexture(i));
        if (c) c->AddRef();
        // Position i has to stay the container's texture i, since TargetFor indexes this list with
        // FTextureIndex.
        FCaches.push_back(c);
    }
}

TVirtualDrawer_Handler* TLetterRenderer::GetDrawerHandler(int32_t layer) {
    if (layer < 0 || FCaches.empty() || !FCaches.front()) return nullptr;
    // Grows to reach the layer asked for: layer 3 on an empty list makes 4 slots. A slot still
    // null is looked up again on the next call.
    if (size_t(layer) >= FHandlers.size()) FHandlers.resize(size_t(layer) + 1, nullptr);
    if (!FHandlers[size_t(layer)])
        if (auto* cache = dynamic_cast<TObjetARendreCache*>(FCaches.front()->GetObjetARendre(layer)))
            FHandlers[size_t(layer)] = cache->RootDrawerHandler();
    return FHandlers[size_t(layer)];
}

namespace {
// The small texture gives the top-left corner and the letter's pixel size gives the extent. A
// letter 16 pixels wide in a texture 256 wide spans 16 * 1/256 = 0.0625 in u. Without a small
// texture the rectangle starts at 0, 0.
void LetterUV(const TNewLetter& letter, float invWidth, float invHeight, float& u0, float& v0, float& u1, float& v1) {
    TTextureSmall* s = letter.FTextureSmall ? letter.FTextureSmall->GetTextureSmall() : nullptr;
    u0 = s ? s->minU : 0;
    v0 = s ? s->minV : 0;
    u1 = u0 + letter.FWidth * invWidth;
    v1 = v0 + letter.FHeight * invHeight;
}
}  // namespace

void TLetterRenderer::MakeQuad2D(const TD3DVector& position, const TNewLetter& letter, uint32_t argb, float rhw,
                                 float invWidth, float invHeight, TLetterVertex2D out[4]) {
    // Snapping to a whole pixel and stepping back half a pixel lines texels up with pixels when
    // pixel centres lie on whole coordinates. With x = 10.3 and a width of 8, left is 9.5 and
    // right 17.5, which covers pixels 10 to 17. FOffsetY is added after the rounding, so a
    // fractional offset would remain in top.
    const float left = std::nearbyint(position.x) - 0.5f, top = std::nearbyint(position.y) - 0.5f + letter.FOffsetY;
    const float right = left + letter.FWidth, bottom = top + letter.FHeight;
    float u0, v0, u1, v1;
    LetterUV(letter, invWidth, invHeight, u0, v0, u1, v1);
    // Write's indices rely on this corner order; MakeQuad3D keeps the same one.
    out[0] = {left, top, position.z, rhw, argb, 0, u0, v0};
    out[1] = {right, top, position.z, rhw, argb, 0, u1, v0};
    out[2] = {left, bottom, position.z, rhw, argb, 0, u0, v1};
    out[3] = {right, bottom, position.z, rhw, argb, 0, u1, v1};
}

void TLetterRenderer::MakeQuad3D(const TD3DVector& position, const TD3DMatrix& world, const TNewLetter& letter,
                                 uint32_t argb, float invWidth, float invHeight, TLetterVertex3D out[4]) {
    // No rounding here: the matrix may scale or turn the text, so whole units need not be whole
    // pixels.
    const float x0 = position.x, y0 = position.y + letter.FOffsetY;
    const float x1 = x0 + letter.FWidth, y1 = y0 + letter.FHeight;
    float u0, v0, u1, v1;
    LetterUV(letter, invWidth, invHeight, u0, v0, u1, v1);
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
    for (int k = 0; k < 4; ++k) {
        TD3DVector p;
        // The corners are transformed before they are stored, so texts with different matrices can
        // share one cache.
        VecTransformPoint({corners[k][0], corners[k][1], position.z}, world, p);
        out[k] = {p.x, p.y, p.z, argb, 0, corners[k][2], corners[k][3]};
    }
}

IIXalTriangleExportFilter* TLetterRenderer::TargetFor(const TNewLetter& letter, int32_t layer) {
    const int index = letter.FTextureIndex;
    // Covers the index -1 of a letter without a texture; such a letter is silently not drawn.
    if (index < 0 || index >= int(FCaches.size()) || !FCaches[size_t(index)]) return nullptr;
    return dynamic_cast<IIXalTriangleExportFilter*>(FCaches[size_t(index)]->GetObjetARendre(layer));
}

void TLetterRenderer::Write(const TNewLetter& letter, int32_t layer, const void* vertices, size_t vertexSize) {
    IIXalTriangleExportFilter* target = TargetFor(letter, layer);
    if (!target) return;
    if (FFilter) {
        // The output is set again for every letter, because the next one may lie on another
        // texture or layer.
        FFilter->SetTriangleExportOutput(target);
        target = FFilter;
    }
    int32_t first = 0;
    uint16_t* indices = nullptr;
    uint8_t* out = nullptr;
    // When no room is given the letter is dropped, and DoneWriting is not called for it.
    if (!target->AllocGeometry(4, 6, first, indices, out)) return;
    std::memcpy(out, vertices, 4 * vertexSize);
    // Indices count from the first vertex allotted. With first = 8 the triangles are 8, 9, 11 and
    // 8, 11, 10, both with the same winding. Being 16-bit, they need first to be at most 65532.
    const uint16_t b = uint16_t(first);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(indices, quad, sizeof quad);
    target->DoneWriting();
}

void TLetterRenderer::DrawLetter2D(const TD3DVector& position, const TNewLetter& letter, uint32_t argb,
                                   int32_t layer) {
    // A blank still moves the pen in TTextLine::LayoutLetters; skipping its quad here saves
    // geometry.
    if (letter.FCode == TLetterContainer::kBlankCode) return;
    // Kept for the data that writes them; the original clears both before every letter.
    TextureShiftUV = PixelShiftXY = 0;
    TDXSurfaceForTextureIm* t = LetterContainer ? LetterContainer->GetTexture(letter.FTextureIndex) : nullptr;
    // A missing or empty texture gives 0, so all four corners get the same texture coordinates
    // instead of a division by zero.
    const float invW = t && t->GetWidth() > 0 ? t->GetInvWidth() : 0, invH = t && t->GetHeight() > 0 ? t->GetInvHeight() : 0;
    TSuperCameraNavigator* camera = Scene3D ? Scene3D->GetCamera() : nullptr;
    TLetterVertex2D quad[4];
    // The four corners share one rhw, so the texture is interpolated without perspective.
    MakeQuad2D(position, letter, argb, camera ? camera->GetFrontClipping() : 1.0f, invW, invH, quad);
    Write(letter, layer, quad, sizeof(TLetterVertex2D));
}

void TLetterRenderer::DrawLetter3D(const TD3DVector& position, const TD3DMatrix& world, const TNewLetter& letter,
                                   uint32_t argb, int32_t layer) {
    if (letter.FCode == TLetterContainer::kBlankCode) return;
    TextureShiftUV = PixelShiftXY = 0;
    TDXSurfaceForTextureIm* t = LetterContainer ? LetterContainer->GetTexture(letter.FTextureIndex) : nullptr;
    const float invW = t && t->GetWidth() > 0 ? t->GetInvWidth() : 0, invH = t && t->GetHeight() > 0 ? t->GetInvHeight() : 0;
    TLetterVertex3D quad[4];
    MakeQuad3D(position, world, letter, argb, invW, invH, quad);
    Write(letter, layer, quad, sizeof(TLetterVertex3D));
}
