/*
 * Reads Targa bytes into two 32-bit bitmaps, colour and grey-level alpha, and writes them back as
 * uncompressed or run-length true colour or as a Windows bitmap. Loads meet in Decode, which pulls
 * the rest of the stream into memory, checks it through a bounded reader, builds the picture in
 * locals and moves it into the object only at the end. The resampling, rectangle-copy and pixel
 * methods work on the same pair and rely on both bitmaps having one size. Loading, resizing,
 * assigning and SetSize report through OnChange, while direct pixel edits and CopyRect don't.
 */
#include "render/core/images/Targa.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "platform/Stream.h"
#include "render/core/images/BitmapResizer.h"

XAL_IMPLEMENT_CLASS(TTarga)
XAL_MARK_INTERNAL(TTarga)

namespace {

constexpr int kHeaderSize = 18;

// Bounded reads over the bytes of one file image: every read is checked.
class TTargaReader {
public:
    // Keeps a reference to `where`, not a copy, so the string must outlive the reader.
    TTargaReader(const uint8_t* bytes, size_t size, const std::string& where) : FBytes(bytes), FSize(size), FWhere(where) {}
    [[noreturn]] void Fail(const std::string& why) const {
        throw ETargaError(FWhere + (FWhere.empty() ? "" : ": ") + "not a readable Targa picture: " + why);
    }
    const uint8_t* Take(size_t n, const char* what) {
        // FPos never passes FSize, so the subtraction can't wrap, and a huge n can't overflow as
        // FPos + n could.
        if (FSize - FPos < n) Fail(std::string("the file ends inside the ") + what);
        const uint8_t* p = FBytes + FPos;
        FPos += n;
        return p;
    }
    size_t Left() const { return FSize - FPos; }
    size_t Position() const { return FPos; }

private:
    const uint8_t* FBytes;
    size_t FSize;
    size_t FPos = 0;
    const std::string& FWhere;
};

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return a << 24 | r << 16 | g << 8 | b; }

// Widens each 5-bit channel by a shift alone, so 31 becomes 248 rather than 255. The 16-bit branch
// of SaveToStream shifts right by 3 and so gets the same five bits back. The top bit of the word
// is ignored and the pixel is opaque.
uint32_t From15(uint16_t v) {
    return Argb(uint32_t(v >> 10 & 31) << 3, uint32_t(v >> 5 & 31) << 3, uint32_t(v & 31) << 3, 255);
}

// Splits one ARGB word over the two bitmaps: B, G, R in the colour, the alpha repeated as a grey
// in the first three bytes of the other. Without withAlpha the word's own alpha is ignored and
// white is stored. There is no bounds check on x and y.
void PutPixel(TBitmapImage& colour, TBitmapImage& alpha, int32_t x, int32_t y, uint32_t argb, bool withAlpha) {
    uint8_t* c = colour.Scanline(y) + size_t(x) * 4;
    c[0] = uint8_t(argb);
    c[1] = uint8_t(argb >> 8);
    c[2] = uint8_t(argb >> 16);
    c[3] = 0;
    uint8_t* a = alpha.Scanline(y) + size_t(x) * 4;
    const uint8_t v = withAlpha ? uint8_t(argb >> 24) : 255;
    a[0] = a[1] = a[2] = v;
    a[3] = 0;
}

// Fills whole alpha rows, so the unused fourth byte is 255 here but 0 after PutPixel; code that
// compares alpha pixels must look at the first three bytes only.
void Blank(TBitmapImage& colour, TBitmapImage& alpha, int32_t w, int32_t h) {
    colour.SetSize(w, h, 32);
    alpha.SetSize(w, h, 32);
    if (w == 0) return;  // rows of no pixels have no storage to fill
    for (int32_t y = 0; y < h; ++y) std::memset(alpha.Scanline(y), 255, size_t(alpha.Stride()));
}

void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 255));
    out.push_back(char(v >> 8 & 255));
}

}  // namespace

TTarga::TTarga(int32_t width, int32_t height) {
    // The product is taken in 64 bits before the comparison, and both sides are checked before
    // anything is allocated. SetSize makes no such check of its own.
    if (width < 0 || height < 0 || width > TBitmapImage::kMaxSide || height > TBitmapImage::kMaxSide ||
        int64_t(width) * height > kMaxPixels)
        throw ETargaError("Targa size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    Blank(FBitmap, FAlphaBitmap, width, height);
}

// Copies pixels only: type, depth, HasAlpha, header and file name of the new picture keep their
// defaults. The caller owns the result.
TTarga* TTarga::CreateCopy(const TTarga& source) {
    TTarga* t = CreateSize(source.Width(), source.Height());
    t->CopyRect({0, 0, source.Width(), source.Height()}, source, 0, 0);
    return t;
}

void TTarga::SetSize(int32_t width, int32_t height) {
    Blank(FBitmap, FAlphaBitmap, width, height);
    Changed();
}

void TTarga::CopyRect(const TTargaRect& rect, const TTarga& source, int32_t x, int32_t y) {
    // Clipped to this picture's rectangle and to the source.
    int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    int32_t right = std::min(rect.Right, Width()), bottom = std::min(rect.Bottom, Height());
    // Moves the source corner by whatever was clipped from the rectangle. With rect.Left -2 and x
    // 0, left becomes 0 and sx becomes 2, so the visible part still shows the right pixels.
    int32_t sx = x + (left - rect.Left), sy = y + (top - rect.Top);
    // A source corner left of the source moves the destination instead: sx -3 with left 0 gives
    // left 3 and sx 0. This must come before the right and bottom limits, which are computed from
    // the adjusted values.
    if (sx < 0) { left -= sx; sx = 0; }
    if (sy < 0) { top -= sy; sy = 0; }
    right = std::min(right, left + (source.Width() - sx));
    bottom = std::min(bottom, top + (source.Height() - sy));
    if (right <= left || bottom <= top) return;
    const size_t bytes = size_t(right - left) * 4;
    for (int32_t row = top; row < bottom; ++row) {
        const int32_t srow = sy + (row - top);
        std::memmove(FBitmap.Scanline(row) + size_t(left) * 4, source.FBitmap.Scanline(srow) + size_t(sx) * 4, bytes);
        std::memmove(FAlphaBitmap.Scanline(row) + size_t(left) * 4, source.FAlphaBitmap.Scanline(srow) + size_t(sx) * 4,
                     bytes);
    }
}

// Alpha is read from the third byte, the same one SaveToStream writes out. The caller must keep x
// and y inside the picture.
uint32_t TTarga::GetArgb(int32_t x, int32_t y) const {
    const uint8_t* c = FBitmap.Scanline(y) + size_t(x) * 4;
    const uint8_t* a = FAlphaBitmap.Scanline(y) + size_t(x) * 4;
    return Argb(c[2], c[1], c[0], a[2]);
}

void TTarga::SetArgb(int32_t x, int32_t y, uint32_t argb) { PutPixel(FBitmap, FAlphaBitmap, x, y, argb, true); }

// The name is stored only once decoding has succeeded. OnChange runs inside Decode, so a handler
// still sees the previous FileName.
void TTarga::LoadFromFile(const std::string& name) {
    TMemoryStream m;
    m.LoadFromFile(name);
    Decode(m, name);
    FFileName = name;
}

void TTarga::LoadFromStream(TStream& s) { Decode(s, std::string()); }

// Starts at the stream's current position, not at its beginning. A throw before the final block
// leaves the object's picture and settings as they were.
void TTarga::Decode(TStream& s, const std::string& where) {
    const int64_t start = s.GetPosition();
    const int64_t size = s.GetSize() - start;
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
    if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
    TTargaReader r(bytes.data(), bytes.size(), where);

    if (r.Left() < kHeaderSize) r.Fail("shorter than its 18-byte header");
    const uint8_t* p = r.Take(kHeaderSize, "header");
    TTargaHeader h;
    h.IdLength = p[0];
    h.ColorMapType = p[1];
    h.ImageType = p[2];
    h.ColorMapFirst = Get16(p + 3);
    h.ColorMapLength = Get16(p + 5);
    h.ColorMapEntryBits = p[7];
    h.XOrigin = Get16(p + 8);
    h.YOrigin = Get16(p + 10);
    h.Width = Get16(p + 12);
    h.Height = Get16(p + 14);
    h.PixelDepth = p[16];
    h.AlphaBits = p[17] & 15;
    h.RightToLeft = (p[17] & 16) != 0;
    h.TopToBottom = (p[17] & 32) != 0;

    // The low three bits give the kind of picture and bit 8 the run-length packing: 10 is true
    // colour (2) with packing. The mask ~11 rejects higher bits, so 18 fails although its low bits
    // also say 2, and 8 fails because its kind is 0.
    const int base = h.ImageType & 7;
    const bool rle = (h.ImageType & 8) != 0;
    if (h.ImageType != 0 && (base < 1 || base > 3 || (h.ImageType & ~11) != 0))
        r.Fail("unknown image type " + std::to_string(h.ImageType));
    if (h.ColorMapType > 1) r.Fail("unknown colour-map type " + std::to_string(h.ColorMapType));
    r.Take(h.IdLength, "image ID");

    TBitmapImage colour, alpha;
    TTargaType type = ttNoImageData;
    TTargaColorDepthType depth = cd8bit;
    bool hasAlpha = false;
    if (h.ImageType != 0) {
        if (base == 1 && h.ColorMapType != 1) r.Fail("a colour-mapped picture without a colour map");
        if ((base == 1 || base == 3) && h.PixelDepth != 8)
            r.Fail(std::to_string(h.PixelDepth) + "-bit pixels in a picture of 8-bit indices or grey levels");
        if (base == 2 && h.PixelDepth != 15 && h.PixelDepth != 16 && h.PixelDepth != 24 && h.PixelDepth != 32)
            r.Fail(std::to_string(h.PixelDepth) + "-bit true-colour pixels");
        if (h.Width > TBitmapImage::kMaxSide || h.Height > TBitmapImage::kMaxSide ||
            int64_t(h.Width) * h.Height > kMaxPixels)
            r.Fail("a picture of " + std::to_string(h.Width) + " x " + std::to_string(h.Height) + " pixels is too large");
        // Rows of no pixels (or columns of no rows) claim data that cannot exist.
        if ((h.Width == 0) != (h.Height == 0))
            r.Fail("a picture of " + std::to_string(h.Width) + " x " + std::to_string(h.Height) + " pixels has an empty side");

        // The colour map: read when its entries are of a known size, skipped otherwise unless
        // the pixels need it.
        std::vector<uint32_t> table;
        if (h.ColorMapType == 1) {
            const int bits = h.ColorMapEntryBits;
            // Rounds up to whole bytes, so 15-bit entries take 2. The map is stepped over even
            // when the pixels don't use it, since they follow it in the file.
            const size_t entryBytes = size_t(bits + 7) / 8;
            const uint8_t* m = r.Take(size_t(h.ColorMapLength) * entryBytes, "colour map");
            const bool known = bits == 15 || bits == 16 || bits == 24 || bits == 32;
            if (!known && base == 1) r.Fail("colour-map entries of " + std::to_string(bits) + " bits");
            if (known) {
                table.resize(h.ColorMapLength);
                for (size_t i = 0; i < table.size(); ++i, m += entryBytes) {
                    if (bits <= 16) table[i] = From15(Get16(m));
                    else table[i] = Argb(m[2], m[1], m[0], bits == 32 ? m[3] : 255);
                }
            }
        }

        const size_t bpp = size_t(h.PixelDepth + 7) / 8;
        const int64_t count = int64_t(h.Width) * h.Height;
        // Enough bytes must follow before anything is sized: a run-length packet holds at most
        // 128 pixels, so a short file cannot make a huge picture.
        const int64_t least = rle ? (count + 127) / 128 * int64_t(1 + bpp) : count * int64_t(bpp);
        // For 300 run-length pixels of 3 bytes the least is 3 packets of 4 bytes, 12 in all;
        // unpacked they need 900. This is only a lower bound, so the packet loop still checks each
        // read.
        if (int64_t(r.Left()) < least) r.Fail("the file ends inside the pixels");

        auto convert = [&](const uint8_t* px) -> uint32_t {
            switch (base) {
            case 1: {
                // Indices count from the map's first entry: with ColorMapFirst 16, pixel value 20
                // picks table[4], and 15 is refused.
                const int index = int(px[0]) - int(h.ColorMapFirst);
                if (index < 0 || size_t(index) >= table.size())
                    r.Fail("colour index " + std::to_string(px[0]) + " outside the colour map");
                // Colour-mapped pictures are opaque, even when 32-bit map entries carry an alpha
                // byte.
                return table[size_t(index)] | 0xFF000000u;
            }
            case 3: return Argb(px[0], px[0], px[0], 255);
            default:
                if (bpp == 2) return From15(Get16(px));
                return Argb(px[2], px[1], px[0], bpp == 4 ? px[3] : 255);
            }
        };

        std::vector<uint32_t> pixels(static_cast<size_t>(count));
        if (!rle) {
            const uint8_t* px = r.Take(size_t(count) * bpp, "pixels");
            for (size_t i = 0; i < pixels.size(); ++i, px += bpp) pixels[i] = convert(px);
        } else {
            // One stream of packets: a packet may cross rows, what runs past the picture is dropped.
            size_t i = 0;
            while (i < pixels.size()) {
                const uint8_t head = *r.Take(1, "pixels");
                // The low seven bits hold the count less one, so 0x82 means three copies of the
                // next pixel and 0x02 three separate pixels. A count of at least 1 guarantees that
                // the loop advances.
                const size_t n = size_t(head & 127) + 1;
                if (head & 128) {
                    const uint32_t v = convert(r.Take(bpp, "pixels"));
                    const size_t end = std::min(pixels.size(), i + n);
                    std::fill(pixels.begin() + ptrdiff_t(i), pixels.begin() + ptrdiff_t(end), v);
                    i = end;
                } else {
                    // The whole raw packet is taken even if part of it lies past the picture,
                    // which keeps the final stream position after the packet. Dropped pixels
                    // aren't converted, so a bad colour index among them raises no error.
                    const uint8_t* px = r.Take(n * bpp, "pixels");
                    for (size_t k = 0; k < n; ++k, px += bpp)
                        if (i < pixels.size()) pixels[i++] = convert(px);
                }
            }
        }

        Blank(colour, alpha, h.Width, h.Height);
        // Either flag stores the rows from the top; pixels are never mirrored.
        const bool topDown = h.RightToLeft || h.TopToBottom;
        // Alpha is decided by the 32-bit depth alone; the header's AlphaBits are recorded but not
        // consulted.
        hasAlpha = base == 2 && h.PixelDepth == 32;
        for (int32_t row = 0; row < h.Height; ++row) {
            // Without a flag the first stored row is the bottom one: in a picture 4 high, row 0
            // goes to y 3.
            const int32_t y = topDown ? row : h.Height - 1 - row;
            const uint32_t* src = pixels.data() + size_t(row) * h.Width;
            for (int32_t x = 0; x < h.Width; ++x) PutPixel(colour, alpha, x, y, src[x], hasAlpha);
        }
        static constexpr TTargaType kTypes[2][4] = {
            {ttNoImageData, ttColorMapedImage, ttTrueColorImage, ttBlackAndWhiteImage},
            {ttNoImageData, ttRLEColorMapedImage, ttRLETrueColorImage, ttRLEBlackAndWhiteImage}};
        type = kTypes[rle ? 1 : 0][base];
        // Indexed and grey pictures are labelled cd8bit though they are held as 32-bit colour;
        // SaveToStream then writes them as 24-bit true colour.
        depth = base != 2 ? cd8bit : h.PixelDepth <= 16 ? cd16bit : h.PixelDepth == 24 ? cd24bit : cd32bit;
    } else {
        Blank(colour, alpha, 0, 0);
    }

    // Leaves the stream just after the last byte used, so a caller can read on from there. The
    // members change only from here, after the checks and allocations that can throw.
    s.SetPosition(start + int64_t(r.Position()));
    FHeader = h;
    FBitmap = std::move(colour);
    FAlphaBitmap = std::move(alpha);
    TargaType = type;
    ColorDepth = depth;
    HasAlpha = hasAlpha;
    Changed();
}

void TTarga::SaveToStream(TStream& s) const {
    const bool rle = TargaType == ttRLETrueColorImage;
    // Run-length output is 24-bit whatever ColorDepth says, so the alpha isn't saved with it. A
    // cd8bit picture also falls through to 24.
    const int depth = rle ? 24 : ColorDepth == cd16bit ? 16 : ColorDepth == cd32bit ? 32 : 24;
    const int32_t w = Width(), h = Height();
    std::string out;
    out.reserve(kHeaderSize + size_t(w) * size_t(h) * size_t(depth / 8));
    uint8_t head[kHeaderSize] = {};
    head[2] = rle ? 10 : 2;
    head[12] = uint8_t(w);
    head[13] = uint8_t(w >> 8);
    head[14] = uint8_t(h);
    head[15] = uint8_t(h >> 8);
    head[16] = uint8_t(depth);
    // Eight alpha bits declared, so that other programs take the fourth byte as alpha.
    head[17] = depth == 32 ? 8 : 0;
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    // AlphaBitmap() hands out a modifiable bitmap that could be given another size; in that case
    // opaque alpha is written instead of reading outside it.
    const bool alphaFits = FAlphaBitmap.Width() == w && FAlphaBitmap.Height() == h;
    for (int32_t fy = 0; fy < h; ++fy) {
        // Rows go out bottom first, matching the descriptor byte above, which leaves the
        // top-to-bottom flag clear.
        const int32_t y = h - 1 - fy;
        const uint8_t* c = FBitmap.Scanline(y);
        if (rle) {
            // Runs of two or more equal pixels become repeat packets, the rest raw packets.
            auto same = [c](int32_t a, int32_t b) { return std::memcmp(c + size_t(a) * 4, c + size_t(b) * 4, 3) == 0; };
            int32_t x = 0;
            while (x < w) {
                int32_t run = 1;
                while (x + run < w && run < 128 && same(x, x + run)) ++run;
                // The row A A A B C C becomes 0x82 A, 0x00 B, 0x81 C. Runs are searched within one
                // row, so no packet crosses into the next, and 128 pixels is the most a count byte
                // can express.
                if (run >= 2) {
                    out.push_back(char(0x80 | (run - 1)));
                    out.append(reinterpret_cast<const char*>(c + size_t(x) * 4), 3);
                    x += run;
                    continue;
                }
                // Grows the raw packet until the next pixel starts an equal pair, leaving that
                // pair for a repeat packet. The pixel at x is known to differ from its neighbour,
                // so starting at 1 is right.
                int32_t n = 1;
                while (x + n < w && n < 128 && !(x + n + 1 < w && same(x + n, x + n + 1))) ++n;
                out.push_back(char(n - 1));
                for (int32_t k = 0; k < n; ++k) out.append(reinterpret_cast<const char*>(c + size_t(x + k) * 4), 3);
                x += n;
            }
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* px = c + size_t(x) * 4;
            if (depth == 16) {
                Put16(out, uint32_t(px[0] >> 3) | uint32_t(px[1] >> 3) << 5 | uint32_t(px[2] >> 3) << 10);
            } else {
                out.append(reinterpret_cast<const char*>(px), 3);
                if (depth == 32) out.push_back(char(alphaFits ? FAlphaBitmap.Scanline(y)[size_t(x) * 4 + 2] : 255));
            }
        }
    }
    s.WriteBuffer(out.data(), out.size());
}

// The file is encoded fully in memory before it is written, so an encoding error comes before the
// write. FileName isn't changed.
void TTarga::SaveToFile(const std::string& name) const {
    ClearReadOnly(name);
    TMemoryStream m;
    std::string lower = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The bitmap branch copies to 24 bits and so drops the alpha.
    if (lower == ".bmp") {
        TBitmapImage bmp;
        bmp.SetSize(Width(), Height(), 24);
        CopyBitmapPixels(FBitmap, bmp);
        bmp.SaveToStream(m);
    } else {
        SaveToStream(m);
    }
    if (!platform::WriteWholeFile(name, std::string_view(reinterpret_cast<const char*>(m.Memory()), size_t(m.GetSize()))))
        throw EXalWriteError("cannot write the picture " + name);
}

void TTarga::Resize(int32_t width, int32_t height, TXalBitmapResizer* resizer) {
    // An unchanged size returns early, without resampling or calling OnChange.
    if (width == Width() && height == Height()) return;
    if (!resizer) resizer = BitmapResizer(5);
    TBitmapImage colour, alpha;
    Blank(colour, alpha, width, height);
    ResampleImage(FBitmap, colour, resizer->GetFilterIndex());
    // In 24-bit pictures the new alpha keeps the white that Blank gave it. Both results are
    // finished before either member is replaced, so the two bitmaps change size together.
    if (ColorDepth != cd24bit) ResampleImage(FAlphaBitmap, alpha, resizer->GetFilterIndex());
    FBitmap = std::move(colour);
    FAlphaBitmap = std::move(alpha);
    Changed();
}

void TTarga::ResizeToWidth(int32_t width) {
    if (width == Width() || Width() == 0) return;
    // A 400 x 300 picture taken to width 200 gets height 150. The test above also keeps an empty
    // picture from dividing by zero.
    const int32_t height = int32_t(std::lround(double(width) * Height() / Width()));
    Resize(width, height, BitmapResizer(5));
}

// Takes over the two bitmaps only; type, depth, HasAlpha, header and file name stay those of this
// picture.
void TTarga::Assign(const TTarga& source) {
    if (&source == this) return;
    FBitmap = source.FBitmap;
    FAlphaBitmap = source.FAlphaBitmap;
    Changed();
}

// Stops at the first in-between value. A pure cut-out mask of 0 and 255 gives false, as does an
// empty picture; one grey of 128 gives true. The fourth byte is left out because its value depends
// on how the pixel was written.
bool TargaHasRealAlpha(const TTarga& targa) {
    const TBitmapImage& a = targa.AlphaBitmap();
    for (int32_t y = 0; y < a.Height(); ++y) {
        const uint8_t* row = a.Scanline(y);
        for (int32_t x = 0; x < a.Width(); ++x) {
            const uint8_t* p = row + size_t(x) * 4;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (!black && !white) return true;
        }
    }
    return false;
}

bool TargaFileHasRealAlpha(const std::string& name) {
    TTarga* t = XalNew<TTarga>();
    try {
        t->LoadFromFile(name);
    } catch (...) {
        // Frees the temporary picture before passing the load error on to the caller.
        XalFree(t);
        throw;
    }
    const bool real = TargaHasRealAlpha(*t);
    XalFree(t);
    return real;
}

// Changes pixels only: HasAlpha keeps its value and OnChange isn't called.
void TargaFillAlphaOpaque(TTarga& targa) {
    TBitmapImage& a = targa.AlphaBitmap();
    for (int32_t y = 0; y < a.Height(); ++y) std::memset(a.Scanline(y), 255, size_t(a.Stride()));
}

// The outputs are meaningful only when the result is true. Standard exceptions from opening,
// decoding or allocating are turned into false, and the stream and picture are released after the
// try on both paths.
bool ReadDataTargaRgba(const std::string& dataPath, int& width, int& height, std::vector<uint8_t>& rgba) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) return false;
    TXalMemoryStream* stream = nullptr;
    TTarga* t = XalNew<TTarga>();
    bool ok = false;
    try {
        stream = dm->OpenFile(dataPath);
        // Decoding begins at the current position, so the stream is rewound first.
        stream->SetPosition(0);
        t->LoadFromStream(*stream);
        width = t->Width();
        height = t->Height();
        rgba.resize(size_t(width) * size_t(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = t->GetArgb(x, y);
                uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                // Reorders the ARGB word into R, G, B, A bytes; the alpha in its top byte goes
                // last.
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
                p[3] = uint8_t(c >> 24);
            }
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    XalFree(stream);
    XalFree(t);
    return ok;
}
