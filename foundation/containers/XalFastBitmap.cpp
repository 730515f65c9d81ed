#include "foundation/containers/XalFastBitmap.h"

#include "platform/Stream.h"

XAL_IMPLEMENT_CLASS(TXalFastBitmap)
XAL_IMPLEMENT_CLASS(TXalBitmap)

void TXalFastBitmap::LoadFromMemoryStream(TMemoryStream& s) {
    s.SetPosition(0);
    FImage.LoadFromStream(s);
}

int64_t TXalFastBitmap::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(FImage.Stride()) * FImage.Height();
}

int64_t TXalBitmap::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(FImage.Stride()) * FImage.Height();
}
