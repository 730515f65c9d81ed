/*
 * Holds a picture as rows of pixels in a Direct3D format and moves it to and from bitmaps, Targa
 * files, other surfaces and smaller mip levels. The format code decides two cached facts, the
 * bytes per pixel and the bump flag, and these choose which path a copy takes. Whole-picture
 * operations first call SetCompressed(false), because rows and blocks are only usable while the
 * surface is uncompressed. Conversion between formats goes through 4 x 4 blocks of 32-bit ARGB,
 * while picture copies share one walk over the pixels. Many writers end in Touch, which stamps the
 * surface with the current frame number.
 */
#include "render/core/images/SuperDXSurface.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/graphics/D3DPixelFormatDico.h"
#include "foundation/containers/XalFastBitmap.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/Targa.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperDXSurface)
void TSuperDXSurface::BindProperties(TPropertyBinder<TSuperDXSurface>& b) {
    b.prop("Published_PixelFormat", &TSuperDXSurface::GetPixelFormat, &TSuperDXSurface::SetPixelFormat);
    b.prop("Published_Width", &TSuperDXSurface::GetWidth, &TSuperDXSurface::SetWidth);
    b.prop("Published_Height", &TSuperDXSurface::GetHeight, &TSuperDXSurface::SetHeight);
    // Read-only because it is looked up from the pixel format at each call and has no storage of
    // its own.
    b.readonly("D3DPixelFormatInfo", &TSuperDXSurface::GetD3DPixelFormatInfo);
}
XAL_IMPLEMENT_CLASS(TDXSurface)

namespace {

// Gives the pixel count after checking both sides and the area. The product is taken in 64 bits
// for the test, so two large sides cannot wrap round to a small number and pass.
int32_t CheckedCount(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > TBitmapImage::kMaxSide || height > TBitmapImage::kMaxSide ||
        int64_t(width) * height > TTarga::kMaxPixels)
        throw EXalError("surface size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    return width * height;
}

// Returns 0 for a format a surface cannot hold: a block format, an unknown code, or one whose
// pixels are not whole bytes. Callers treat that 0 as a refusal.
int32_t BytesOfFormat(uint32_t format) {
    // The table gives the block formats' bits per block, not per pixel: no surface holds them.
    if (BlockBits(format) != 0) return 0;
    const TD3DPixelFormatInfo* info = D3DPixelFormatDico()->GetByCode(format);
    return info && info->BitCount % 8 == 0 ? info->BitCount / 8 : 0;
}

// Falls back to frame 0 while no flags object exists, so surfaces can be made or loaded before it
// does.
int32_t CurrentFrame() {
    const TCFFlags* f = CFFlags();
    return f ? f->FFrameNumber : 0;
}

// 24- and 32-bit scanlines store blue, green, red in that order, so red is at byte 2 of the pixel.
// Other depths take the slower GetPixel.
uint8_t RedOf(const TBitmapImage& image, int32_t x, int32_t y) {
    const int bits = image.BitsPerPixel();
    if (bits == 32) return image.Scanline(y)[size_t(x) * 4 + 2];
    if (bits == 24) return image.Scanline(y)[size_t(x) * 3 + 2];
    return image.GetPixel(x, y).r;
}

TBitmapRGB ColourOf(const TBitmapImage& image, int32_t x, int32_t y) {
    const int bits = image.BitsPerPixel();
    if (bits == 32 || bits == 24) {
        const uint8_t* p = image.Scanline(y) + size_t(x) * size_t(bits / 8);
        return {p[2], p[1], p[0]};
    }
    return image.GetPixel(x, y);
}

}  // namespace

// Widens by shifting only, leaving the low bits at zero: in R5G6B5, 0xF800 becomes 0xFFF80000, red
// 248 and not 255. The one alpha bit of A1R5G5B5 becomes 128 or 0. A format other than these three
// gives 0.
uint32_t Word16ToArgb(uint32_t format, uint16_t v) {
    switch (format) {
    case kD3DFmtA1R5G5B5:
        return (v & 0x8000u ? 128u : 0u) << 24 | uint32_t(v >> 10 & 31) << 19 | uint32_t(v >> 5 & 31) << 11 |
               uint32_t(v & 31) << 3;
    case kD3DFmtA4R4G4B4:
        return uint32_t(v >> 12 & 15) << 28 | uint32_t(v >> 8 & 15) << 20 | uint32_t(v >> 4 & 15) << 12 |
               uint32_t(v & 15) << 4;
    case kD3DFmtR5G6B5:
        return 0xFF000000u | uint32_t(v >> 11 & 31) << 19 | uint32_t(v >> 5 & 63) << 10 | uint32_t(v & 31) << 3;
    default: return 0;
    }
}

// The inverse of Word16ToArgb: low bits are cut off, not rounded, so a word widened and packed
// again in the same format comes back unchanged. The alpha test at 128 matches the 128 that
// Word16ToArgb gives for a set bit.
uint16_t ArgbToWord16(uint32_t format, uint32_t c) {
    const uint32_t a = c >> 24, r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    switch (format) {
    case kD3DFmtA1R5G5B5: return uint16_t((a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case kD3DFmtA4R4G4B4: return uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    case kD3DFmtR5G6B5: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    default: return 0;
    }
}

// Averages four ARGB pixels into one for the next mip level, in three cases chosen by their
// alphas: nearly opaque, fully transparent, and mixed.
uint32_t Reduce2x2(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    const uint32_t p[4] = {p0, p1, p2, p3};
    int a[4];
    for (int i = 0; i < 4; ++i) a[i] = int(p[i] >> 24);
    // Rounded mean of one channel, all four pixels counting equally: 10, 10, 11, 11 sum to 42, and
    // (42 + 2) >> 2 gives 11.
    auto plain = [&](int shift) {
        int sum = 0;
        for (uint32_t v : p) sum += int(v >> shift & 255);
        return uint32_t((sum + 2) >> 2);
    };
    // Four nearly opaque pixels give a fully opaque one, so solid areas do not fade as levels are
    // built from each other.
    if (a[0] >= 224 && a[1] >= 224 && a[2] >= 224 && a[3] >= 224)
        return 0xFF000000u | plain(16) << 16 | plain(8) << 8 | plain(0);
    int total = 0;
    for (int& v : a) {
        // Faint pixels are dropped from both the total and the colour weights below, so this has
        // to run before weighted is used.
        if (v < 16) v = 0;
        total += v;
    }
    // With no alpha left there is nothing to weight by, and dividing by total would fail. The
    // plain mean keeps a sensible colour under alpha 0.
    if (total == 0) return plain(16) << 16 | plain(8) << 8 | plain(0);
    // Weighting by alpha keeps the colour of transparent pixels from bleeding into visible edges.
    // With alphas 255, 255, 0, 0 the colour is the mean of the first two pixels alone.
    auto weighted = [&](int shift) {
        int sum = 0;
        for (int i = 0; i < 4; ++i) sum += a[i] * int(p[i] >> shift & 255);
        return uint32_t(sum / total);
    };
    // The mean alpha is raised by 8: alphas 255, 255, 0, 0 total 510, giving 127 + 8 = 135. The
    // largest total that gets here is 255 * 3 + 223 = 988, which gives exactly 255.
    const uint32_t alpha = uint32_t(std::min((total >> 2) + 8, 255));
    return alpha << 24 | weighted(16) << 16 | weighted(8) << 8 | weighted(0);
}

// The size is checked while the base is being built, before any pixel count reaches it. Setting
// FLoadedOnce at the end makes a later XalLoaded skip the checks meant for surfaces read from a
// stream.
TSuperDXSurface::TSuperDXSurface(int32_t width, int32_t height, uint32_t pixelFormat)
    : TStandardAllocSystemDataBuffer(CheckedCount(width, height)),
      FPixelFormat(pixelFormat),
      FWidth(width),
      FHeight(height) {
    SetFormatFacts();
    if (FBytesPerPixel == 0)
        throw EXalError("pixel format " + std::to_string(pixelFormat) + " has no whole bytes per pixel");
    FLoadedOnce = true;
}

// Refreshes the facts derived from FPixelFormat. It must run after each change of that field, or
// the row arithmetic and the choice of bump path would follow the old format. An unknown code
// gives 0 bytes and no bump.
void TSuperDXSurface::SetFormatFacts() {
    const TD3DPixelFormatInfo* info = D3DPixelFormatDico()->GetByCode(FPixelFormat);
    FBytesPerPixel = BytesOfFormat(FPixelFormat);
    FBump = info && info->IsBump;
}

void TSuperDXSurface::SetPixelFormat(uint32_t format) {
    // The storage is sized by the format: a live surface cannot change it.
    if (!IsCompressed() && GetBuffer() && BytesOfFormat(format) != FBytesPerPixel)
        throw EXalError(ClassName() + ": the pixel format of a surface in use cannot change its pixel size");
    FPixelFormat = format;
    SetFormatFacts();
}

TD3DPixelFormatInfo* TSuperDXSurface::GetD3DPixelFormatInfo() const { return D3DPixelFormatDico()->GetByCode(FPixelFormat); }

// Checks a surface that was filled by loading, once only: its format must be known, its size in
// range, and its buffer must hold exactly width * height pixels. Later calls go straight to the
// inherited step.
void TSuperDXSurface::XalLoaded() {
    if (!FLoadedOnce) {
        FLoadedOnce = true;
        SetFormatFacts();
        const std::string what = ClassName() + " of " + std::to_string(FWidth) + " x " + std::to_string(FHeight);
        if (FBytesPerPixel == 0) throw EXalReadError(what + ": pixel format " + std::to_string(FPixelFormat) + " unknown");
        int32_t count = 0;
        try {
            count = CheckedCount(FWidth, FHeight);
        } catch (const EXalError& e) {
            // Rethrown as a read error, so a bad size in loaded data is reported in the same way
            // as the other loading failures.
            throw EXalReadError(what + ": " + e.what());
        }
        if (GetNbElement() != count)
            throw EXalReadError(what + ": the buffer holds " + std::to_string(GetNbElement()) + " pixels where " +
                                std::to_string(count) + " are expected");
        FStamp = CurrentFrame();
    }
    inherited::XalLoaded();
}

void TSuperDXSurface::Touch() { FStamp = CurrentFrame(); }

// The value is in the surface's own format, not ARGB: a 2-byte surface takes its low 16 bits as
// they are.
void TSuperDXSurface::SetPixel(int32_t x, int32_t y, uint32_t value) {
    uint8_t* p = GetRow(y) + size_t(x) * size_t(FBytesPerPixel);
    if (FBytesPerPixel == 4) std::memcpy(p, &value, 4);
    else if (FBytesPerPixel == 2) {
        const uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
    }
    Touch();
}

uint32_t TSuperDXSurface::GetPixel(int32_t x, int32_t y) const {
    const uint8_t* p = GetRow(y) + size_t(x) * size_t(FBytesPerPixel);
    if (FBytesPerPixel == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (FBytesPerPixel == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return 0;
}

// Channels are masked, not clamped, so 256 becomes 0. Surfaces that are not 4 bytes per pixel get
// 0.
uint32_t TSuperDXSurface::MakeColour(int red, int green, int blue, int alpha) const {
    if (FBytesPerPixel != 4) return 0;
    return uint32_t(alpha & 255) << 24 | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
}

// Guards ReadBlock and WriteBlock. The block must lie wholly inside: a surface 6 wide accepts bx 0
// but refuses bx 1, which would need 8 columns.
void TSuperDXSurface::CheckBlock(int32_t bx, int32_t by) const {
    if (bx < 0 || by < 0 || bx * 4 + 4 > FWidth || by * 4 + 4 > FHeight || IsCompressed() || !GetBuffer())
        throw EXalError(ClassName() + ": block (" + std::to_string(bx) + ", " + std::to_string(by) +
                        ") is not inside the uncompressed surface");
}

void TSuperDXSurface::ReadBlock(int32_t bx, int32_t by, uint32_t* pixels) const {
    CheckBlock(bx, by);
    if (FBytesPerPixel == 4) {
        // A block row is 4 pixels of 4 bytes, hence 16. The bits are copied untouched, so the top
        // byte of an X8R8G8B8 pixel survives too.
        for (int r = 0; r < 4; ++r) std::memcpy(pixels + r * 4, GetRow(by * 4 + r) + size_t(bx) * 16, 16);
        return;
    }
    if (FBytesPerPixel != 2) return;
    if (FPixelFormat != kD3DFmtA1R5G5B5 && FPixelFormat != kD3DFmtA4R4G4B4 && FPixelFormat != kD3DFmtR5G6B5) return;
    for (int r = 0; r < 4; ++r) {
        uint16_t row[4];
        std::memcpy(row, GetRow(by * 4 + r) + size_t(bx) * 8, 8);
        for (int x = 0; x < 4; ++x) pixels[r * 4 + x] = Word16ToArgb(FPixelFormat, row[x]);
    }
}

void TSuperDXSurface::WriteBlock(int32_t bx, int32_t by, const uint32_t* pixels) {
    CheckBlock(bx, by);
    if (FBytesPerPixel == 4) {
        for (int r = 0; r < 4; ++r) std::memcpy(GetRow(by * 4 + r) + size_t(bx) * 16, pixels + r * 4, 16);
        return;
    }
    if (FBytesPerPixel != 2) return;
    if (FPixelFormat != kD3DFmtA1R5G5B5 && FPixelFormat != kD3DFmtA4R4G4B4 && FPixelFormat != kD3DFmtR5G6B5) return;
    for (int r = 0; r < 4; ++r) {
        uint16_t row[4];
        for (int x = 0; x < 4; ++x) row[x] = ArgbToWord16(FPixelFormat, pixels[r * 4 + x]);
        std::memcpy(GetRow(by * 4 + r) + size_t(bx) * 8, row, 8);
    }
}

void TSuperDXSurface::ConvertTo(TSuperDXSurface& target) {
    if (target.FWidth != FWidth || target.FHeight != FHeight)
        throw EXalError("ConvertTo: a surface of " + std::to_string(FWidth) + " x " + std::to_string(FHeight) +
                        " into one of " + std::to_string(target.FWidth) + " x " + std::to_string(target.FHeight));
    // Both surfaces must be uncompressed before the loop, since CheckBlock throws for a compressed
    // one.
    SetCompressed(false);
    target.SetCompressed(false);
    uint32_t pixels[16];
    for (int32_t by = 0; by < FHeight / 4; ++by)
        for (int32_t bx = 0; bx < FWidth / 4; ++bx) {
            ReadBlock(bx, by, pixels);
            target.WriteBlock(bx, by, pixels);
        }
}

// Visits every pixel of the surface, with whether the picture covers it (its common area):
// the three copies from a picture share the walk and differ only in what a pixel takes.
template <typename TPixelFn>
void TSuperDXSurface::EachPixelFromImage(const TBitmapImage& image, int32_t bytesPerPixel, TPixelFn pixel) {
    // A surface of another pixel size is left alone without an error, and its frame stamp does not
    // move.
    if (FBytesPerPixel != bytesPerPixel) return;
    SetCompressed(false);
    // The common area starts at pixel (0, 0). For an 8 x 8 surface and a 4 x 16 picture, the
    // pixels with x below 4 are covered and the rest are visited as uncovered.
    const int32_t w = std::min(FWidth, image.Width()), h = std::min(FHeight, image.Height());
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* row = GetRow(y);
        for (int32_t x = 0; x < FWidth; ++x) pixel(row + size_t(x) * size_t(bytesPerPixel), x, y, x < w && y < h);
    }
    Touch();
}

// Covered pixels become opaque and the others transparent black, so any alpha the surface held is
// lost.
void TSuperDXSurface::FromImage(const TBitmapImage& image) {
    EachPixelFromImage(image, 4, [&](uint8_t* p, int32_t x, int32_t y, bool covered) {
        uint32_t v = 0;
        if (covered) {
            const TBitmapRGB c = ColourOf(image, x, y);
            v = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
        std::memcpy(p, &v, 4);
    });
}

// Takes the picture's red channel as alpha and keeps the surface's colour. Pixels outside the
// picture get alpha 0.
void TSuperDXSurface::AlphaFromImage(const TBitmapImage& image) {
    EachPixelFromImage(image, 4, [&](uint8_t* p, int32_t x, int32_t y, bool covered) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = (v & 0x00FFFFFFu) | uint32_t(covered ? RedOf(image, x, y) : 0) << 24;
        std::memcpy(p, &v, 4);
    });
}

void TSuperDXSurface::BumpFromImage(const TBitmapImage& image) {
    EachPixelFromImage(image, 2, [&](uint8_t* p, int32_t x, int32_t y, bool covered) {
        if (covered) {
            const TBitmapRGB c = ColourOf(image, x, y);
            // Red and green are stored as offsets from 127, so 127 becomes 0, the same flat value
            // that uncovered pixels receive.
            p[0] = uint8_t(int(c.r) - 127);
            p[1] = uint8_t(int(c.g) - 127);
        } else {
            p[0] = p[1] = 0;
        }
    });
}

void TSuperDXSurface::FromFastBitmap(const TXalFastBitmap& bitmap) { FromImage(bitmap.Image()); }
void TSuperDXSurface::FromBitmap(const TXalBitmap& bitmap) { FromImage(bitmap.Image()); }
void TSuperDXSurface::AlphaFromFastBitmap(const TXalFastBitmap& bitmap) { AlphaFromImage(bitmap.Image()); }
void TSuperDXSurface::AlphaFromBitmap(const TXalBitmap& bitmap) { AlphaFromImage(bitmap.Image()); }
void TSuperDXSurface::BumpFromFastBitmap(const TXalFastBitmap& bitmap) { BumpFromImage(bitmap.Image()); }

void TSuperDXSurface::FromTarga(const TTarga& targa) {
    if (FBump) {
        BumpFromImage(targa.Bitmap());
        return;
    }
    // Colour must come before alpha, because FromImage sets the alpha of each covered pixel to
    // 255.
    FromImage(targa.Bitmap());
    AlphaFromImage(targa.AlphaBitmap());
}

// Scales a square of the Targa, with corner (x, y) and the given side, onto the whole surface by
// picking the nearest pixel, without blending.
void TSuperDXSurface::FromTargaRect(const TTarga& targa, int32_t x, int32_t y, int32_t side) {
    if (FBytesPerPixel != 4 || FWidth == 0 || FHeight == 0) return;
    SetCompressed(false);
    for (int32_t dy = 0; dy < FHeight; ++dy) {
        uint32_t* row = GetRow32(dy);
        // Samples at the middle of each target pixel: a side of 256 onto 64 rows reads offsets 2,
        // 6, 10 and so on. The 64-bit arithmetic keeps the product from overflowing.
        const int64_t sy = y + (int64_t(2 * dy + 1) * side) / (2 * int64_t(FHeight));
        for (int32_t dx = 0; dx < FWidth; ++dx) {
            const int64_t sx = x + (int64_t(2 * dx + 1) * side) / (2 * int64_t(FWidth));
            // Samples outside the Targa become transparent black, so the square may hang over its
            // edges. A side of 0 or less clears the whole surface.
            if (side <= 0 || sx < 0 || sy < 0 || sx >= targa.Width() || sy >= targa.Height()) {
                row[dx] = 0;
                continue;
            }
            row[dx] = targa.GetArgb(int32_t(sx), int32_t(sy));
        }
    }
    Touch();
}

// Writes colour only, over the area common to both. Pixels of the picture beyond the surface keep
// what they had.
void TSuperDXSurface::ToImage(TBitmapImage& image) {
    if (FBytesPerPixel != 4) return;
    SetCompressed(false);
    const int32_t w = std::min(FWidth, image.Width()), h = std::min(FHeight, image.Height());
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = GetRow32(y);
        for (int32_t x = 0; x < w; ++x)
            image.SetPixel(x, y, {uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])});
    }
}

void TSuperDXSurface::AlphaToImage(TBitmapImage& image) {
    if (FBytesPerPixel != 4) return;
    SetCompressed(false);
    const int32_t w = std::min(FWidth, image.Width()), h = std::min(FHeight, image.Height());
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = GetRow32(y);
        for (int32_t x = 0; x < w; ++x) {
            // Alpha is written as grey, so AlphaFromImage, which reads red, can take it back.
            const uint8_t a = uint8_t(row[x] >> 24);
            image.SetPixel(x, y, {a, a, a});
        }
    }
}

void TSuperDXSurface::ToBitmap(TXalBitmap& bitmap) {
    // Only an empty bitmap is given the surface's size. One that already has a size keeps it and
    // receives the common area.
    if (bitmap.Image().IsEmpty()) bitmap.Image().SetSize(FWidth, FHeight, 24);
    ToImage(bitmap.Image());
}

void TSuperDXSurface::AlphaToBitmap(TXalBitmap& bitmap) {
    if (bitmap.Image().IsEmpty()) bitmap.Image().SetSize(FWidth, FHeight, 24);
    AlphaToImage(bitmap.Image());
}

// The caller owns the result and must release it with XalFree, as SaveToTGAAt does.
TTarga* TSuperDXSurface::ToTarga() {
    if (FPixelFormat != kD3DFmtA8R8G8B8 && FPixelFormat != kD3DFmtX8R8G8B8) {
        // Other formats pass through a temporary X8R8G8B8 surface. That format meets the test
        // above, so the inner ToTarga does not recurse again. The temporary is freed on both the
        // normal and the failing path.
        TDXSurface* temp = XalNew<TDXSurface>(FWidth, FHeight, uint32_t(kD3DFmtX8R8G8B8));
        try {
            ConvertTo(*temp);
            TTarga* t = temp->ToTarga();
            XalFree(temp);
            return t;
        } catch (...) {
            XalFree(temp);
            throw;
        }
    }
    TTarga* t = TTarga::CreateSize(FWidth, FHeight);
    ToImage(t->Bitmap());
    AlphaToImage(t->AlphaBitmap());
    t->HasAlpha = true;
    return t;
}

void TSuperDXSurface::SaveToTGA(const std::string& name) { SaveToTGAAt(LoaderFullPath(name)); }

void TSuperDXSurface::SaveToTGAAt(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The folder is created first so that the file can be opened in it. A bare file name has no
    // parent and skips this step.
    if (!folder.empty()) platform::CreateFolders(folder.string());
    TTarga* t = ToTarga();
    try {
        t->SaveToFile(path);
    } catch (const std::exception&) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle,
                   "Impossible de sauvegarder le fichier [" + path + "].\nVerifiez si il n'est pas en lecture seule.");
    }
    XalFree(t);
}

// Fills this level from the one above, each pixel from a 2 x 2 group. A target that is not 4 bytes
// per pixel is skipped quietly, while an unsuitable source throws.
void TSuperDXSurface::DownsampleFrom(TSuperDXSurface& source) {
    if (FBytesPerPixel != 4) return;
    if (source.FBytesPerPixel != 4 || source.FWidth < FWidth || source.FHeight < FHeight)
        throw EXalError("DownsampleFrom: the level above is not a 32-bit surface of at least this size");
    SetCompressed(false);
    source.SetCompressed(false);
    // A side of 1 above a side of 1 (long thin levels) reuses its one row or column.
    const int32_t lastX = source.FWidth - 1, lastY = source.FHeight - 1;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint32_t* r0 = source.GetRow32(std::min(2 * y, lastY));
        const uint32_t* r1 = source.GetRow32(std::min(2 * y + 1, lastY));
        uint32_t* out = GetRow32(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            // For a source 1 wide, x0 and x1 are both 0, so each pixel of that column counts twice
            // and the mean is simply that of the two rows.
            const int32_t x0 = std::min(2 * x, lastX), x1 = std::min(2 * x + 1, lastX);
            out[x] = Reduce2x2(r0[x0], r0[x1], r1[x0], r1[x1]);
        }
    }
    Touch();
}
