/*
 * Holds a picture in memory as unpadded rows, top row first, and converts it to and from the bytes
 * of a BMP image. SetSize lays out the pixel buffer and palette that GetPixel, SetPixel and the
 * stream methods then work on. Loading checks the headers, masks, palette and sizes before it
 * allocates the picture, decodes into a separate image and moves that into place at the end.
 * Saving writes the headers, the palette if there is one, and the rows from the bottom up. The
 * file methods pass through a memory stream.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/Stream.h"

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
constexpr int kMaxInfoHeaderSize = 124;

// Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes for 15 bytes of colour. The 64-bit width keeps the product from
// overflowing.
int64_t PaddedRow(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

[[noreturn]] void Bad(const std::string& why) { throw EBitmapError("not a readable BMP image: " + why); }

}  // namespace

// Both checks come before the first assignment, so a refused size leaves the image as it was. A
// width or height of 0 is accepted and gives an empty buffer.
void TBitmapImage::SetSize(int32_t width, int32_t height, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw EBitmapError("bitmaps hold 8, 16, 24 or 32 bits per pixel");
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) throw EBitmapError("bitmap size out of range");
    FWidth = width;
    FHeight = height;
    FBitsPerPixel = bitsPerPixel;
    FPixels.assign(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8), 0);
    FPalette.clear();
    // The ramp has an entry for every byte value, which GetPixel and SetPixel count on: they index
    // the palette without a bounds check.
    if (bitsPerPixel == 8)
        for (int i = 0; i < 256; ++i) FPalette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
}

void TBitmapImage::Clear() {
    FWidth = FHeight = 0;
    FBitsPerPixel = 24;
    FPixels.clear();
    FPalette.clear();
}

void TBitmapImage::CheckInside(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        throw EBitmapError("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the bitmap");
}

TBitmapRGB TBitmapImage::GetPixel(int32_t x, int32_t y) const {
    CheckInside(x, y);
    const uint8_t* p = Scanline(y);
    switch (FBitsPerPixel) {
    case 8: return FPalette[p[x]];
    case 16: {
        const uint16_t v = Get16(p + size_t(x) * 2);
        // Each 5-bit channel goes back to the top of its byte, so a full channel reads as 31 << 3
        // = 248. SetPixel drops the same three low bits, so a colour read here and stored again
        // gives the same 15 colour bits.
        return {uint8_t(((v >> 10) & 31) << 3), uint8_t(((v >> 5) & 31) << 3), uint8_t((v & 31) << 3)};
    }
    case 32: p += size_t(x) * 4; break;
    default: p += size_t(x) * 3; break;
    }
    return {p[2], p[1], p[0]};
}

void TBitmapImage::SetPixel(int32_t x, int32_t y, TBitmapRGB c) {
    CheckInside(x, y);
    uint8_t* p = Scanline(y);
    if (FBitsPerPixel == 16) {
        Put16(p + size_t(x) * 2, uint32_t(c.b >> 3) | uint32_t(c.g >> 3) << 5 | uint32_t(c.r >> 3) << 10);
        return;
    }
    if (FBitsPerPixel == 24 || FBitsPerPixel == 32) {
        p += size_t(x) * size_t(FBitsPerPixel / 8);
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        return;
    }
    int best = 0;
    // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // taken at once. The strict comparison below then keeps the lowest index among equally near
    // entries.
    int bestD = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const TBitmapRGB& e = FPalette[size_t(i)];
        int d = (e.r - c.r) * (e.r - c.r) + (e.g - c.g) * (e.g - c.g) + (e.b - c.b) * (e.b - c.b);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    p[x] = uint8_t(best);
}

namespace {

// One colour channel of a bit-field pixel: where it sits and how wide it is.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;  // the mask shifted down
    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (!mask) return;
        while (!((mask >> Shift) & 1u)) ++Shift;
        Max = mask >> Shift;
    }
    // Scaled to 0..255, so a 5-bit 31 is 255 like an 8-bit one.
    uint8_t Of(uint32_t pixel) const {
        // A channel without a mask reads as 0; Max is 0 then and must not be divided by.
        if (!Mask) return 0;
        // 64 bits, as a wide mask times 255 does not fit in 32. Adding half of Max rounds to
        // nearest: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
        const uint64_t v = (pixel & Mask) >> Shift;
        return uint8_t((v * 255 + Max / 2) / Max);
    }
};

// Palette indices of a run-length image, decoded into `out` (width * height, bottom row
// first). Common writers end a row with a run that goes past the width (padding): those
// pixels are dropped. Only a pixel above the top row is refused; a jump writes nothing.
void DecodeRle(const uint8_t* p, size_t n, int bits, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    size_t i = 0;
    // The write position. Both are 64-bit and may run past the picture through padding or jumps;
    // put decides what that means when a pixel arrives.
    int64_t x = 0, y = 0;
    auto need = [&](size_t k) { if (i + k > n) Bad("run-length data ends before its end mark"); };
    auto put = [&](uint8_t v) {
        if (y >= height) Bad("run-length data runs outside the picture");
        if (x < width) out[size_t(y) * size_t(width) + size_t(x)] = v;
        ++x;
    };
    while (true) {
        // Each pass takes at least two bytes or throws, so damaged data without an end mark cannot
        // loop for ever.
        need(2);
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            // A 4-bit run alternates the two halves of its byte, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(bits == 8 ? value : uint8_t(k % 2 ? value & 0x0F : value >> 4));
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of picture
            return;
        case 2:  // jump right and up
            need(2);
            x += p[i];
            y += p[i + 1];
            i += 2;
            break;
        default: {  // literal pixels, padded to a 16-bit boundary
            // Five 4-bit literals take 3 bytes and are padded to 4; need checks the padded length,
            // so the padding byte must be present too.
            const size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
            need((bytes + 1) & ~size_t(1));
            for (int k = 0; k < value; ++k) put(bits == 8 ? p[i + size_t(k)] : uint8_t(k % 2 ? p[i + size_t(k / 2)] & 0x0F : p[i + size_t(k / 2)] >> 4));
            i += (bytes + 1) & ~size_t(1);
            break;
        }
        }
    }
}

}  // namespace

// Offsets in the headers count from the position at entry, not from the stream's beginning, so an
// image can stand inside a larger stream. Each seek therefore adds start, and each length is
// compared with avail.
void TBitmapImage::LoadFromStream(TStream& s) {
    const int64_t start = s.GetPosition();
    const int64_t avail = s.GetSize() - start;
    uint8_t fh[kFileHeaderSize];
    if (avail < kFileHeaderSize + kCoreHeaderSize) Bad("too short for its headers");
    s.ReadBuffer(fh, sizeof fh);
    if (fh[0] != 'B' || fh[1] != 'M') Bad("no \"BM\" signature");
    const uint32_t offBits = Get32(fh + 10);

    // The information header: the 12-byte core form, or 40 bytes and its later extensions.
    uint8_t ih[kMaxInfoHeaderSize] = {};
    s.ReadBuffer(ih, 4);
    const uint32_t infoSize = Get32(ih);
    const bool core = infoSize == kCoreHeaderSize;
    if (!core && (infoSize < kInfoHeaderSize || infoSize > 1024)) Bad("unknown information header size " + std::to_string(infoSize));
    if (kFileHeaderSize + int64_t(infoSize) > avail) Bad("too short for its headers");
    // Only the first 124 bytes are kept. A longer header needs no skipping, since the palette and
    // the pixels are reached by seeking. What a shorter header lacks stays 0.
    s.ReadBuffer(ih + 4, std::min<size_t>(infoSize, kMaxInfoHeaderSize) - 4);
    const int32_t width = core ? int32_t(Get16(ih + 4)) : int32_t(Get32(ih + 4));
    const int32_t rawHeight = core ? int32_t(Get16(ih + 6)) : int32_t(Get32(ih + 8));
    const uint16_t planes = core ? Get16(ih + 8) : Get16(ih + 12);
    const uint16_t bits = core ? Get16(ih + 10) : Get16(ih + 14);
    const uint32_t compression = core ? 0 : Get32(ih + 16);
    uint32_t clrUsed = core ? 0 : Get32(ih + 32);

    if (planes != 1) Bad("plane count is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Bad(std::to_string(bits) + " bits per pixel are not supported");
    if (core && (bits == 16 || bits == 32)) Bad(std::to_string(bits) + " bits per pixel need the longer header");
    const bool rle = compression == 1 || compression == 2;
    const bool fields = compression == 3 || compression == 6;
    if (compression != 0 && !(compression == 1 && bits == 8) && !(compression == 2 && bits == 4) &&
        !(fields && (bits == 16 || bits == 32)))
        Bad("compression " + std::to_string(compression) + " is not supported at " + std::to_string(bits) + " bits");
    if (width <= 0 || width > kMaxSide) Bad("width out of range");
    // INT32_MIN has no positive counterpart, so it has to be refused before the sign is dropped
    // below.
    if (rawHeight == 0 || rawHeight == INT32_MIN || rawHeight > kMaxSide || rawHeight < -kMaxSide) Bad("height out of range");
    const bool topDown = rawHeight < 0;
    if (topDown && rle) Bad("a run-length image cannot be top down");
    const int32_t height = topDown ? -rawHeight : rawHeight;

    // Bit fields: inside a long header, or just after the 40-byte one.
    int64_t headersEnd = kFileHeaderSize + int64_t(infoSize);
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits default to 5:5:5
    if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    if (fields) {
        if (infoSize >= kInfoHeaderSize + 12) {
            for (int c = 0; c < 3; ++c) masks[c] = Get32(ih + kInfoHeaderSize + 4 * c);
        } else {
            // Compression 6 stores a fourth mask after the three colour ones. It is read past, so
            // that headersEnd lies behind it, but not used.
            const int64_t fieldBytes = compression == 6 ? 16 : 12;
            if (headersEnd + fieldBytes > avail) Bad("bit-field masks run past the end of the data");
            uint8_t raw[16];
            s.SetPosition(start + headersEnd);
            s.ReadBuffer(raw, size_t(fieldBytes));
            for (int c = 0; c < 3; ++c) masks[c] = Get32(raw + 4 * c);
            headersEnd += fieldBytes;
        }
        if (bits == 16 && ((masks[0] | masks[1] | masks[2]) >> 16)) Bad("bit-field mask wider than the pixel");
    }

    std::vector<TBitmapRGB> palette;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (clrUsed == 0) clrUsed = most;
        if (clrUsed > most) Bad("palette larger than " + std::to_string(most) + " entries");
        const int entry = core ? 3 : 4;
        const int64_t palEnd = headersEnd + int64_t(clrUsed) * entry;
        if (palEnd > avail || palEnd > int64_t(offBits)) Bad("palette overlaps the pixels or the end of the data");
        s.SetPosition(start + headersEnd);
        std::vector<uint8_t> raw(size_t(clrUsed) * size_t(entry));
        s.ReadBuffer(raw.data(), raw.size());
        // Padded to 256 with black, so an index past the stored entries still finds a colour.
        palette.assign(256, TBitmapRGB{});
        for (uint32_t i = 0; i < clrUsed; ++i) palette[i] = {raw[i * entry + 2], raw[i * entry + 1], raw[i * entry]};
    }
    if (int64_t(offBits) < headersEnd) Bad("pixel data starts inside the headers");
    if (int64_t(offBits) > avail) Bad("pixel data starts past the end of the data");

    // The size field bounds run-length data when it is set; else the data's end does.
    const uint32_t sizeImage = Get32(ih + 20);
    const int64_t rleBytes =
        sizeImage && int64_t(sizeImage) <= avail - int64_t(offBits) ? int64_t(sizeImage) : avail - int64_t(offBits);
    const int64_t row = PaddedRow(width, bits);
    // The sizes are checked before anything that large is allocated: 32768 by 32768 pixels is
    // 2^30, so at least 16383 bytes of run-length data are asked for.
    if (rle) {
        // Runs and jumps let a few bytes stand for many pixels, but not for any number of them.
        if (int64_t(width) * height > (rleBytes + 1) * 65536) Bad("picture far larger than its run-length data");
    } else if (int64_t(offBits) + row * height > avail) {
        Bad("pixel data runs past the end of the data");
    }

    TBitmapImage img;
    img.SetSize(width, height, bits <= 8 ? 8 : 24);
    if (bits <= 8) img.FPalette = palette;
    int64_t end = 0;
    if (rle) {
        const int64_t n = rleBytes;
        std::vector<uint8_t> data(static_cast<size_t>(n));
        s.SetPosition(start + int64_t(offBits));
        if (n) s.ReadBuffer(data.data(), data.size());
        std::vector<uint8_t> indices(size_t(width) * size_t(height), 0);
        DecodeRle(data.data(), data.size(), bits, width, height, indices);
        for (int32_t fy = 0; fy < height; ++fy)
            std::memcpy(img.Scanline(height - 1 - fy), indices.data() + size_t(fy) * size_t(width), size_t(width));
        end = int64_t(offBits) + n;
    } else {
        const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
        std::vector<uint8_t> line(static_cast<size_t>(row));
        s.SetPosition(start + int64_t(offBits));
        for (int32_t fy = 0; fy < height; ++fy) {
            s.ReadBuffer(line.data(), line.size());
            uint8_t* dst = img.Scanline(topDown ? fy : height - 1 - fy);
            const uint8_t* src = line.data();
            switch (bits) {
            case 1:
            case 4:
                for (int32_t x = 0; x < width; ++x) {
                    const int64_t bit = int64_t(x) * bits;
                    // Pixels fill a byte from its high bits. At 4 bits, x = 3 starts at bit 12:
                    // byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
                    dst[x] = uint8_t((src[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
                }
                break;
            case 16:
            case 32:
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t px = bits == 16 ? Get16(src + x * 2) : Get32(src + x * 4);
                    dst[x * 3] = blue.Of(px);
                    dst[x * 3 + 1] = green.Of(px);
                    dst[x * 3 + 2] = red.Of(px);
                }
                break;
            default:
                // At 8 and 24 bits the file row has the layout of the memory row; copying only
                // Stride() bytes leaves the padding out.
                std::memcpy(dst, src, size_t(img.Stride()));
                break;
            }
        }
        end = int64_t(offBits) + row * height;
    }
    // Leaves the stream just behind the pixel data, so a reader can go on with what follows.
    s.SetPosition(start + end);
    *this = std::move(img);
}

void TBitmapImage::SaveToStream(TStream& s) const {
    const int bits = FBitsPerPixel;
    const int64_t row = PaddedRow(FWidth, bits);
    const uint32_t palBytes = bits == 8 ? 256 * 4 : 0;
    const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + palBytes;
    const uint32_t imageSize = uint32_t(row * FHeight);
    // Fields not set below stay 0, among them the compression, so 16-bit rows are read as 5:5:5,
    // the layout SetPixel packs.
    uint8_t h[kFileHeaderSize + kInfoHeaderSize] = {};
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, offBits + imageSize);
    Put32(h + 10, offBits);
    uint8_t* ih = h + kFileHeaderSize;
    Put32(ih, kInfoHeaderSize);
    Put32(ih + 4, uint32_t(FWidth));
    Put32(ih + 8, uint32_t(FHeight));
    Put16(ih + 12, 1);
    Put16(ih + 14, uint32_t(bits));
    Put32(ih + 20, imageSize);
    Put32(ih + 24, 2835);  // 72 dots per inch
    Put32(ih + 28, 2835);
    Put32(ih + 32, bits == 8 ? 256 : 0);
    s.WriteBuffer(h, sizeof h);
    if (bits == 8) {
        uint8_t pal[256 * 4] = {};
        // Entries the palette does not have are written as black, so the table keeps the size that
        // offBits counts on.
        for (size_t i = 0; i < 256 && i < FPalette.size(); ++i) {
            pal[i * 4] = FPalette[i].b;
            pal[i * 4 + 1] = FPalette[i].g;
            pal[i * 4 + 2] = FPalette[i].r;
        }
        s.WriteBuffer(pal, sizeof pal);
    }
    // Zeroed once: each copy overwrites only the first Stride() bytes, so the padding stays 0 in
    // every row.
    std::vector<uint8_t> line(size_t(row), 0);
    for (int32_t fy = 0; fy < FHeight; ++fy) {
        std::memcpy(line.data(), Scanline(FHeight - 1 - fy), size_t(Stride()));
        s.WriteBuffer(line.data(), line.size());
    }
}

void TBitmapImage::LoadFromFile(const std::string& path) {
    TMemoryStream m;
    m.LoadFromFile(path);
    try {
        LoadFromStream(m);
    } catch (const EBitmapError& e) {
        throw EBitmapError(path + ": " + e.what());
    }
}

void TBitmapImage::SaveToFile(const std::string& path) const {
    // The whole image is formed in memory first, so an error while it is being put together comes
    // before the file is touched.
    TMemoryStream m;
    SaveToStream(m);
    m.SaveToFile(path);
}
