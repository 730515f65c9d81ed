#pragma once
// Textures a program paints itself: blank at creation, their system-memory copy kept for good,
// single texels written into it. A write moves the copy's stamp, so the next use uploads it.

#include <cstdint>
#include <string>

class TDXSurfaceForTextureIm;
class TDXSurfaceForTextureImDico;
class TDXSurface;

// A blank size × size ARGB texture of one level, entered in the dictionary under `name` (the
// dictionary holds one reference). Nil for a size below 1.
TDXSurfaceForTextureIm* CreateBlank2D(TDXSurfaceForTextureImDico& dico, int32_t size, const std::string& name);

// The writable level 0 of a texture's system-memory copy; nil when it has none that can be
// written (a render target, a compressed texture).
TDXSurface* WritableTexelSurface(TDXSurfaceForTextureIm& texture);
// The texture's pixel value of a colour (0 when it has no writable copy).
uint32_t TexelValue(TDXSurfaceForTextureIm& texture, int red, int green, int blue, int alpha);
// Writes texel (x, y); false, nothing written, outside the level or without a writable copy.
bool WriteTexel(TDXSurfaceForTextureIm& texture, int32_t x, int32_t y, uint32_t value);
// Texel (x, y), 0 outside the level or without a copy.
uint32_t ReadTexel(TDXSurfaceForTextureIm& texture, int32_t x, int32_t y);
