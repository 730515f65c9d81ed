// fuzz-libs: xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The Targa reader on arbitrary bytes: a picture or ETargaError, nothing else; a picture read
// is written back (plain and run-length) and read again. Seed corpus: fuzz/corpus/tga (one small
// file of each image type, row order and a few damaged headers).
#include <cstddef>
#include <cstdint>

#include "platform/Stream.h"
#include "render/core/images/Targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream m;
    if (size) m.WriteBuffer(data, size);
    m.SetPosition(0);
    TTarga* t = XalNew<TTarga>();
    try {
        t->LoadFromStream(m);
        for (TTargaType type : {ttTrueColorImage, ttRLETrueColorImage}) {
            t->TargaType = type;
            TMemoryStream out;
            t->SaveToStream(out);
            out.SetPosition(0);
            t->LoadFromStream(out);
        }
    } catch (const ETargaError&) {
    }
    XalFree(t);
    return 0;
}
