#include "platform/Bitmap.h"

#include <cstring>

#include "platform/Stream.h"

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

int64_t PaddedRow(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

[[noreturn]] void Bad(const std::string& why) { throw EBitmapError("not a readable BMP image: " + why); }

}  // namespace

void TBitmapImage::SetSize(int32_t width, int32_t height, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) throw EBitmapError("bitmaps hold 8 or 24 bits per pixel");
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) throw EBitmapError("bitmap size out of range");
    FWidth = width;
    FHeight = height;
    FBitsPerPixel = bitsPerPixel;
    FPixels.assign(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8), 0);
    FPalette.clear();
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
    if (FBitsPerPixel == 8) return FPalette[p[x]];
    p += size_t(x) * 3;
    return {p[2], p[1], p[0]};
}

void TBitmapImage::SetPixel(int32_t x, int32_t y, TBitmapRGB c) {
    CheckInside(x, y);
    uint8_t* p = Scanline(y);
    if (FBitsPerPixel == 24) {
        p += size_t(x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        return;
    }
    int best = 0;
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

void TBitmapImage::LoadFromStream(TStream& s) {
    const int64_t start = s.GetPosition();
    const int64_t avail = s.GetSize() - start;
    uint8_t fh[kFileHeaderSize];
    if (avail < kFileHeaderSize + kInfoHeaderSize) Bad("too short for its headers");
    s.ReadBuffer(fh, sizeof fh);
    if (fh[0] != 'B' || fh[1] != 'M') Bad("no \"BM\" signature");
    const uint32_t offBits = Get32(fh + 10);

    uint8_t ih[kInfoHeaderSize];
    s.ReadBuffer(ih, sizeof ih);
    const uint32_t infoSize = Get32(ih);
    const int32_t width = int32_t(Get32(ih + 4));
    const int32_t rawHeight = int32_t(Get32(ih + 8));
    const uint16_t planes = Get16(ih + 12);
    const uint16_t bits = Get16(ih + 14);
    const uint32_t compression = Get32(ih + 16);
    uint32_t clrUsed = Get32(ih + 32);

    if (infoSize < kInfoHeaderSize || infoSize > 1024) Bad("unknown information header size " + std::to_string(infoSize));
    if (planes != 1) Bad("plane count is not 1");
    if (bits != 8 && bits != 24 && bits != 32) Bad(std::to_string(bits) + " bits per pixel are not supported");
    // 32-bit images may say BI_BITFIELDS with the usual masks; compressed images are refused.
    if (compression != 0 && !(compression == 3 && bits == 32)) Bad("compressed images are not supported");
    if (width <= 0 || width > kMaxSide) Bad("width out of range");
    if (rawHeight == 0 || rawHeight == INT32_MIN || rawHeight > kMaxSide || rawHeight < -kMaxSide) Bad("height out of range");
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    const int64_t headersEnd = kFileHeaderSize + int64_t(infoSize);
    std::vector<TBitmapRGB> palette;
    if (bits == 8) {
        if (clrUsed == 0) clrUsed = 256;
        if (clrUsed > 256) Bad("palette larger than 256 entries");
        const int64_t palEnd = headersEnd + int64_t(clrUsed) * 4;
        if (palEnd > avail || palEnd > int64_t(offBits)) Bad("palette overlaps the pixels or the end of the data");
        s.SetPosition(start + headersEnd);
        std::vector<uint8_t> raw(size_t(clrUsed) * 4);
        s.ReadBuffer(raw.data(), raw.size());
        palette.assign(256, TBitmapRGB{});
        for (uint32_t i = 0; i < clrUsed; ++i) palette[i] = {raw[i * 4 + 2], raw[i * 4 + 1], raw[i * 4]};
    }
    if (int64_t(offBits) < headersEnd) Bad("pixel data starts inside the headers");
    const int64_t row = PaddedRow(width, bits);
    if (int64_t(offBits) + row * height > avail) Bad("pixel data runs past the end of the data");

    TBitmapImage img;
    img.SetSize(width, height, bits == 8 ? 8 : 24);
    if (bits == 8) img.FPalette = palette;
    std::vector<uint8_t> line(static_cast<size_t>(row));
    s.SetPosition(start + int64_t(offBits));
    for (int32_t fy = 0; fy < height; ++fy) {
        s.ReadBuffer(line.data(), line.size());
        uint8_t* dst = img.Scanline(topDown ? fy : height - 1 - fy);
        if (bits == 32) {
            for (int32_t x = 0; x < width; ++x) std::memcpy(dst + x * 3, line.data() + x * 4, 3);
        } else {
            std::memcpy(dst, line.data(), size_t(img.Stride()));
        }
    }
    s.SetPosition(start + int64_t(offBits) + row * height);
    *this = std::move(img);
}

void TBitmapImage::SaveToStream(TStream& s) const {
    const int bits = FBitsPerPixel;
    const int64_t row = PaddedRow(FWidth, bits);
    const uint32_t palBytes = bits == 8 ? 256 * 4 : 0;
    const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + palBytes;
    const uint32_t imageSize = uint32_t(row * FHeight);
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
        for (size_t i = 0; i < 256 && i < FPalette.size(); ++i) {
            pal[i * 4] = FPalette[i].b;
            pal[i * 4 + 1] = FPalette[i].g;
            pal[i * 4 + 2] = FPalette[i].r;
        }
        s.WriteBuffer(pal, sizeof pal);
    }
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
    TMemoryStream m;
    SaveToStream(m);
    m.SaveToFile(path);
}
