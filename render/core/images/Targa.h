#pragma once
// Targa pictures: every image type read (colour-mapped, true colour, black and white, plain or
// run-length encoded), true colour written plain or run-length encoded. The picture is kept as
// two 32-bit bitmaps of one size: the colour, and the alpha as grey levels (white where the
// file has no alpha channel).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"
#include "platform/Bitmap.h"

class TStream;
class TXalBitmapResizer;

// A Targa file that cannot be read: names the file (when known) and what is wrong.
class ETargaError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

enum TTargaType : uint8_t {
    ttNoImageData,
    ttColorMapedImage,
    ttTrueColorImage,
    ttBlackAndWhiteImage,
    ttRLEColorMapedImage,
    ttRLETrueColorImage,
    ttRLEBlackAndWhiteImage,
};
enum TTargaColorDepthType : uint8_t { cd8bit, cd16bit, cd24bit, cd32bit };

struct TTargaRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

// The header fields of the last file read.
struct TTargaHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t ColorMapFirst = 0;
    uint16_t ColorMapLength = 0;
    uint8_t ColorMapEntryBits = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PixelDepth = 0;
    uint8_t AlphaBits = 0;
    bool RightToLeft = false;
    bool TopToBottom = false;
};

class TTarga : public TSuperXalObject {
    XAL_CLASS(TTarga, TSuperXalObject)
public:
    // More pixels than this are refused as a damaged header (two 32-bit bitmaps are made).
    static constexpr int64_t kMaxPixels = int64_t(8192) * 8192;

    TTarga() = default;
    // A blank picture (black, opaque), true colour in 32 bits.
    TTarga(int32_t width, int32_t height);
    static TTarga* CreateSize(int32_t width, int32_t height) { return XalNew<TTarga>(width, height); }
    static TTarga* CreateCopy(const TTarga& source);

    // The rectangle of the source whose top-left corner is (x, y) copied into `rect` of this
    // picture, colour and alpha, clipped to both pictures.
    void CopyRect(const TTargaRect& rect, const TTarga& source, int32_t x, int32_t y);

    // ETargaError for a damaged or unknown file (nothing of the picture is kept then),
    // EStreamError when the file cannot be opened.
    void LoadFromFile(const std::string& name);
    void LoadFromStream(TStream& s);
    // A name ending in ".bmp" (any case) saves the colour as a Windows bitmap, any other a
    // Targa; EXalWriteError when the file cannot be written.
    void SaveToFile(const std::string& name) const;
    void SaveToStream(TStream& s) const;

    // Resamples both bitmaps with the filter (the alpha stays white in 24 bits).
    void Resize(int32_t width, int32_t height, TXalBitmapResizer* resizer);
    // To that width, keeping the proportions, with Lanczos3.
    void ResizeToWidth(int32_t width);
    void Assign(const TTarga& source);

    int32_t Width() const { return FBitmap.Width(); }
    int32_t Height() const { return FBitmap.Height(); }
    bool GetEmpty() const { return FBitmap.IsEmpty(); }
    // 32-bit B, G, R, X bitmaps of one size.
    TBitmapImage& Bitmap() { return FBitmap; }
    const TBitmapImage& Bitmap() const { return FBitmap; }
    TBitmapImage& AlphaBitmap() { return FAlphaBitmap; }
    const TBitmapImage& AlphaBitmap() const { return FAlphaBitmap; }
    // Pixel access as ARGB words (alpha from the alpha bitmap).
    uint32_t GetArgb(int32_t x, int32_t y) const;
    void SetArgb(int32_t x, int32_t y, uint32_t argb);
    // Gives both bitmaps the size (blank: black colour, white alpha) and calls the change.
    void SetSize(int32_t width, int32_t height);

    TTargaType TargaType = ttTrueColorImage;
    TTargaColorDepthType ColorDepth = cd32bit;
    bool HasAlpha = false;
    const TTargaHeader& Header() const { return FHeader; }
    const std::string& FileName() const { return FFileName; }
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    void Decode(TStream& s, const std::string& where);

    TBitmapImage FBitmap;
    TBitmapImage FAlphaBitmap;
    TTargaHeader FHeader;
    std::string FFileName;
};

// Some pixel of the alpha bitmap is neither black nor white.
bool TargaHasRealAlpha(const TTarga& targa);
// Loads the file into a picture of its own to answer TargaHasRealAlpha.
bool TargaFileHasRealAlpha(const std::string& name);
void TargaFillAlphaOpaque(TTarga& targa);

// How a Targa control shows its picture.
enum TTargaViewType : uint8_t { tvBitmap, tvAlphaChannel, tvUseAlphaChannel };

// The model of the control that shows a Targa in a window: its picture, view and the three
// linked settings (type, depth, alpha), which it keeps consistent and copies into the picture.
// The form kit draws it where it has a place for it.
class TTargaImage : public TSuperXalObject {
    XAL_CLASS(TTargaImage, TSuperXalObject)
public:
    TTargaImage();
    void ReleaseResources() override;

    TTarga* GetTarga() const { return FTarga; }
    // Copies the given picture into the control's own.
    void SetTarga(const TTarga& targa);
    void SetIncludeAlphaChannel(bool on);
    void SetTargaType(TTargaType type);
    void SetColorDepth(TTargaColorDepthType depth);
    bool GetIncludeAlphaChannel() const { return FIncludeAlphaChannel; }
    TTargaType GetTargaType() const { return FTargaType; }
    TTargaColorDepthType GetColorDepth() const { return FColorDepth; }
    // The bitmap a paint shows for the view.
    const TBitmapImage& ShownBitmap() const;

    bool AutoSize = false;
    bool Stretch = false;
    TTargaViewType ViewType = tvBitmap;
    int32_t Width = 50;
    int32_t Height = 50;
    std::function<void()> OnChange;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

private:
    void PictureChanged();
    void CopySettingsToPicture();

    TTarga* FTarga = nullptr;
    bool FIncludeAlphaChannel = true;
    TTargaType FTargaType = ttTrueColorImage;
    TTargaColorDepthType FColorDepth = cd32bit;
};

// A Targa of the data tree (through the directory manager) as RGBA bytes, rows top first; false
// when it is missing or unreadable. Fits the start windows' picture reader.
bool ReadDataTargaRgba(const std::string& dataPath, int& width, int& height, std::vector<uint8_t>& rgba);
