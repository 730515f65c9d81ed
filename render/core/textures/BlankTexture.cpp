/*
 * Creates blank square textures and gives single-texel access to the system-memory copy of a
 * texture. Reads, writes and colour conversion all find their surface through
 * WritableTexelSurface, so they refuse the same textures. A caller gets a value from TexelValue
 * and passes it to WriteTexel for the same texture.
 */
#include "render/core/textures/BlankTexture.h"

#include "render/core/images/SuperDXSurface.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureManagor.h"

TDXSurfaceForTextureIm* CreateBlank2D(TDXSurfaceForTextureImDico& dico, int32_t size, const std::string& name) {
    // Sizes below 1 give null, and nothing is added to the dictionary.
    if (size < 1) return nullptr;
    auto* t = XalNew<TDXSurfaceForTextureIm>();
    t->CreateBlank(name, size, size, 1, 0);
    dico.Add(t);
    return t;
}

TDXSurface* WritableTexelSurface(TDXSurfaceForTextureIm& texture) {
    if (texture.IsRenderTarget()) return nullptr;
    TFacadeMipMapSystemTexture* front = texture.GetSystemTexture();
    if (!front) return nullptr;
    // A lazy copy would be dropped after the write, and the texels with it.
    if (front->IsLazy()) front->MakeResident();
    auto* container = dynamic_cast<TMipMapDXSurfaceContainer*>(front->Texture());
    // Only surface 0 is reached, so a write leaves any other surface of the container unchanged.
    TDXSurface* s = container ? container->Surface(0) : nullptr;
    return s && !s->IsCompressed() && s->GetBuffer() ? s : nullptr;
}

uint32_t TexelValue(TDXSurfaceForTextureIm& texture, int red, int green, int blue, int alpha) {
    TDXSurface* s = WritableTexelSurface(texture);
    // The surface itself packs the colour, so the value suits that surface and may not suit
    // another texture. 0 also stands for no writable surface.
    return s ? s->MakeColour(red, green, blue, alpha) : 0;
}

namespace {
bool BlankTextureInside(const TDXSurface& s, int32_t x, int32_t y) {
    // A surface 64 texels wide accepts x from 0 to 63.
    return x >= 0 && y >= 0 && x < s.GetWidth() && y < s.GetHeight();
}
}  // namespace

bool WriteTexel(TDXSurfaceForTextureIm& texture, int32_t x, int32_t y, uint32_t value) {
    TDXSurface* s = WritableTexelSurface(texture);
    if (!s || !BlankTextureInside(*s, x, y)) return false;
    s->SetPixel(x, y, value);
    return true;
}

uint32_t ReadTexel(TDXSurfaceForTextureIm& texture, int32_t x, int32_t y) {
    TDXSurface* s = WritableTexelSurface(texture);
    // 0 can be a real texel or a failed read. Reading also makes a lazy copy resident.
    return s && BlankTextureInside(*s, x, y) ? s->GetPixel(x, y) : 0;
}
