// fuzz-libs: xal_render_scene xal_render_core xal_app xal_qdl xal_foundation xal_platform
// The mesh cache's reader on arbitrary streams (sealed as the cache writes them): an asset or
// nil, nothing else, and a rejected stream leaves no object and no name behind. Seed corpus:
// fuzz/corpus/kvo2 (the streams of the demo meshes' caches).
#include "fuzz/CacheFuzz.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/QDLDatabaseContexte.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        XalNew<TQDLDatabase>();
        CreateVertexClassesAndTypes();
        return true;
    }();
    (void)ready;
    TXalMemoryStream* image = XalFuzzSealedCacheImage(data, size);
    {
        TQDLDatabaseContexteScope context(TQDLDatabase::Global());
        if (TNewXalXFile* asset = ReadKvo2Image(image, "fuzz.Kvo2")) XalFree(asset);
    }
    XalFree(image);
    if (TQDLDatabase::Global()->FindObject("XalSPXal/IB1")) __builtin_trap();
    return 0;
}
