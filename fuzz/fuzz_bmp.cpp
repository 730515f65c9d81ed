// fuzz-libs: xal_platform
// The BMP reader on arbitrary bytes: an image or EBitmapError, nothing else. Seed corpus:
// fuzz/corpus/bmp (one small file of each kind the reader knows).
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream m;
    if (size) m.WriteBuffer(data, size);
    m.SetPosition(0);
    TBitmapImage img;
    try {
        img.LoadFromStream(m);
        TMemoryStream out;
        img.SaveToStream(out);
    } catch (const EBitmapError&) {
    }
    return 0;
}
