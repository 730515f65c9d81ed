// fuzz-libs: xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The texture cache's reader on arbitrary streams (sealed as the cache writes them): a texture
// whose levels all decode, or nil, nothing else. Seed corpus: fuzz/corpus/texture_cache (the
// streams of small caches of each kind of picture).
#include "fuzz/CacheFuzz.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreClasses.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/XalFileLoaderB16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        XalNew<TQDLDatabase>();
        return true;
    }();
    (void)ready;
    TXalMemoryStream* image = XalFuzzSealedCacheImage(data, size);
    if (TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->ReadCacheImage(image, "fuzz.tga.b32")) {
        // What the reader gives is uploaded later: every level must decode.
        for (int32_t i = 0; i < t->GetNbMipMap(); ++i)
            if (TSystemDataBuffer* level = t->GetLevel(i)) {
                std::vector<uint8_t> bytes(size_t(level->GetSizeInBytes()) + 1);
                level->CopyTo(bytes.data());
            }
        XalFree(t);
    }
    XalFree(image);
    return 0;
}
