#pragma once
// Saving the engine's bitmaps into the data tree, as Windows bitmaps or JPEG files.

#include <string>

class TBitmapImage;
class TXalBitmap;

// The JPEG file image of a picture (libjpeg, quality 0 ... 100).
std::string EncodeJpeg(const TBitmapImage& image, int quality = 90);
// Nothing when writing to disk is switched off. Otherwise the file is the data root followed by
// `name`, made writable first: a ".bmp" name (any case) gets a Windows bitmap, any other a JPEG
// file. EXalWriteError when it cannot be written.
void SaveToDataFile(const TXalBitmap& bitmap, const std::string& name);
