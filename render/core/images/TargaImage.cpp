/*
 * Keeps a picture's targa data and its own copies of three settings (type, colour depth, alpha
 * flag) in step both ways. The three setters first bring the copies into a combination that fits
 * together, then push them into FTarga. A change reported by FTarga runs PictureChanged, which
 * reads them back and can resize the control.
 */
#include "render/core/images/Targa.h"

XAL_IMPLEMENT_CLASS(TTargaImage)
XAL_MARK_INTERNAL(TTargaImage)

TTargaImage::TTargaImage() {
    FTarga = XalNew<TTarga>();
    FTarga->OnChange = [this] { PictureChanged(); };
}

void TTargaImage::ReleaseResources() {
    // The callback captures this, so it is cut before FTarga is freed; nothing can then call
    // PictureChanged on a half-released object.
    if (FTarga) FTarga->OnChange = nullptr;
    XalFreeAndNil(FTarga);
    inherited::ReleaseResources();
}

void TTargaImage::SetTarga(const TTarga& targa) {
    FTarga->TargaType = targa.TargaType;
    FTarga->ColorDepth = targa.ColorDepth;
    FTarga->HasAlpha = targa.HasAlpha;
    FTarga->Assign(targa);
}

void TTargaImage::PictureChanged() {
    // The listener runs first, so inside it the size and the three copies may still hold their
    // earlier values.
    if (OnChange) OnChange();
    if (AutoSize && !FTarga->GetEmpty()) {
        Width = FTarga->Width();
        Height = FTarga->Height();
    }
    FTargaType = FTarga->TargaType;
    FColorDepth = FTarga->ColorDepth;
    FIncludeAlphaChannel = FTarga->HasAlpha;
}

void TTargaImage::CopySettingsToPicture() {
    FTarga->TargaType = FTargaType;
    FTarga->ColorDepth = FColorDepth;
    FTarga->HasAlpha = FIncludeAlphaChannel;
}

void TTargaImage::SetIncludeAlphaChannel(bool on) {
    FIncludeAlphaChannel = on;
    if (on) {
        // A run-length true colour type is kept; any other type becomes plain ttTrueColorImage,
        // since the alpha channel needs 32-bit pixels.
        FTargaType = FTargaType == ttRLETrueColorImage ? ttRLETrueColorImage : ttTrueColorImage;
        FColorDepth = cd32bit;
    } else if (FColorDepth == cd32bit) {
        FColorDepth = cd24bit;
    }
    CopySettingsToPicture();
}

void TTargaImage::SetTargaType(TTargaType type) {
    FTargaType = type;
    const bool trueColour = type == ttTrueColorImage || type == ttRLETrueColorImage;
    if (!trueColour) FIncludeAlphaChannel = false;
    if (type == ttColorMapedImage || type == ttRLEColorMapedImage || type == ttBlackAndWhiteImage ||
        type == ttRLEBlackAndWhiteImage)
        FColorDepth = cd8bit;
    else if (trueColour && FColorDepth == cd8bit)
        FColorDepth = cd24bit;
    CopySettingsToPicture();
}

void TTargaImage::SetColorDepth(TTargaColorDepthType depth) {
    FColorDepth = depth;
    if (depth == cd8bit) {
        FIncludeAlphaChannel = false;
        if (FTargaType == ttTrueColorImage) FTargaType = ttColorMapedImage;
        else if (FTargaType == ttRLETrueColorImage) FTargaType = ttRLEColorMapedImage;
    } else {
        FIncludeAlphaChannel = depth == cd32bit;
        // Leaving 8 bits moves indexed and black-and-white types to true colour and keeps
        // run-length coding: ttRLEColorMapedImage with cd24bit becomes ttRLETrueColorImage.
        switch (FTargaType) {
        case ttColorMapedImage:
        case ttBlackAndWhiteImage: FTargaType = ttTrueColorImage; break;
        case ttRLEColorMapedImage:
        case ttRLEBlackAndWhiteImage: FTargaType = ttRLETrueColorImage; break;
        default: break;
        }
    }
    CopySettingsToPicture();
}

const TBitmapImage& TTargaImage::ShownBitmap() const {
    return ViewType == tvAlphaChannel ? FTarga->AlphaBitmap() : FTarga->Bitmap();
}
