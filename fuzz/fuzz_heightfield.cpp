// fuzz-libs: xal_world xal_render_scene xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The height-field reader on arbitrary bytes: an array or EXalReadError, nothing else, and never
// an allocation the bytes cannot fill; an array read is sampled across and past its edges. Seed
// corpus: fuzz/corpus/heightfield (small good fields and damaged headers and bodies).
#include <cstddef>
#include <cstdint>

#include "foundation/object/XalException.h"
#include "platform/Stream.h"
#include "world/grid/XalArraySingle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream m;
    if (size) m.WriteBuffer(data, size);
    m.SetPosition(0);
    try {
        TXalArraySingle* a = TXalArraySingle::CreateFromStream(m);
        const float w = float(a->GetWidth()), h = float(a->GetHeight());
        for (float u : {-3.0f, 0.0f, w / 2, w - 1, w + 5})
            for (float v : {-3.0f, 0.0f, h / 2, h - 1, h + 5}) {
                (void)a->GetInterpolatedClamped(u, v);
                (void)a->GetInterpolated(u, v);
            }
        (void)a->GetMaxValue();
        XalFree(a);
    } catch (const EXalReadError&) {
    }
    return 0;
}
