#pragma once
// The engine's bitmaps. The 3D engine extends these classes; the foundation already creates
// and fills them from data files (curve tables, the directory manager).

#include <string>

#include "foundation/object/SuperXalObject.h"
#include "platform/Bitmap.h"

class TStream;
class TMemoryStream;
class TXalBitmap;

// Copies the pixels of the area both pictures cover, converting between depths; an 8-bit
// target takes the nearest palette entries.
void CopyBitmapPixels(const TBitmapImage& source, TBitmapImage& target);

// A device-independent bitmap with direct pixel access.
class TXalFastBitmap : public TSuperXalObject {
    XAL_CLASS(TXalFastBitmap, TSuperXalObject)
public:
    TXalFastBitmap() = default;
    // Reads a Windows BMP file; EStreamError or EBitmapError when it cannot.
    explicit TXalFastBitmap(const std::string& path) { LoadFromFile(path); }

    // Blank pictures of the given depth: 16 bits is the 5:5:5 layout.
    void Create16(int32_t width, int32_t height) { FImage.SetSize(width, height, 16); }
    void Create24(int32_t width, int32_t height) { FImage.SetSize(width, height, 24); }
    void Create32(int32_t width, int32_t height) { FImage.SetSize(width, height, 32); }
    // Pixel copies with a bitmap of the same size (the common area when the sizes differ),
    // converted between the two depths.
    void CopyFromBitmap(const TXalBitmap& bitmap);
    void CopyToBitmap(TXalBitmap& bitmap) const;

    TBitmapImage& Image() { return FImage; }
    const TBitmapImage& Image() const { return FImage; }
    int32_t Width() const { return FImage.Width(); }
    int32_t Height() const { return FImage.Height(); }
    TBitmapRGB GetPixel(int32_t x, int32_t y) const { return FImage.GetPixel(x, y); }
    void SetPixel(int32_t x, int32_t y, TBitmapRGB c) { FImage.SetPixel(x, y, c); }

    void LoadFromFile(const std::string& path) { FImage.LoadFromFile(path); }
    // From the stream's position (0 for a whole file image).
    void LoadFromStream(TStream& s) { FImage.LoadFromStream(s); }
    void LoadFromMemoryStream(TMemoryStream& s);
    void SaveToStream(TStream& s) const { FImage.SaveToStream(s); }
    void SaveToFile(const std::string& path) const { FImage.SaveToFile(path); }

    int64_t GetMemorySize() const override;

private:
    TBitmapImage FImage;
};

// The engine's general bitmap (the one the directory manager loads).
class TXalBitmap : public TSuperXalObject {
    XAL_CLASS(TXalBitmap, TSuperXalObject)
public:
    // Runs BeforeRelease, whether the bitmap is then freed at once or by the collector.
    void ReleaseResources() override;
    // What a subclass must do while the bitmap is still whole; nothing here.
    virtual void BeforeRelease() {}

    TBitmapImage& Image() { return FImage; }
    const TBitmapImage& Image() const { return FImage; }
    int32_t Width() const { return FImage.Width(); }
    int32_t Height() const { return FImage.Height(); }
    void LoadFromStream(TStream& s) { FImage.LoadFromStream(s); }
    void SaveToStream(TStream& s) const { FImage.SaveToStream(s); }

    int64_t GetMemorySize() const override;

private:
    TBitmapImage FImage;
};
