// meshconv NAME --lod=N: loads one level of a mesh the way the game asks for it, through the
// level-of-detail dictionary and the mesh cache. The first run generates the KVO2 file and its
// side files (the developer messages, "Generation : [...]" among them, go to the output); a run
// after it reads the file without generating.
#include "tools/meshconv/MeshConvLod.h"

#include <cstdio>
#include <exception>
#include <string>

#include "foundation/services/CFFlags.h"
#include "platform/DebugOutput.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"

int LoadMeshLevel(const std::string& name, int lod) {
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    RegisterRenderSceneClasses();
    // One stream, in order: the developer messages and the report.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view text,
                              void*) { std::printf("%.*s\n", int(text.size()), text.data()); },
                           nullptr);
    auto* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    auto* db = XalNew<TQDLDatabase>();
    CreateDataSourceSingletons();
    CreateVertexClassesAndTypes();
    int status = 0;
    try {
        TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(name, lod, nullptr);
        c->AddRef();
        TNewXalXFile* asset = c->GetXFile();
        const TNamerXalXFile* namer = c->GetNamer();
        std::printf("mesh %s level %d (of %d): %s\n", namer->FileName_WithLod.c_str(), namer->Lod, namer->GetLodCount(),
                    namer->Kvo2FileName.c_str());
        TXalXFile* first = asset->GetFrameXFile(0);
        std::printf("parts: %d reference, %d in frame 0; index buffers: %d, frames: %d, empty: %s\n",
                    asset->Published_ImMeshForXFileList->GetCount(), first ? first->GetMeshCount() : 0,
                    asset->Published_IndexBufferList->GetCount(), asset->GetFrameCount(),
                    asset->NewXalXFileVide ? "yes" : "no");
        std::printf("box: (%g, %g, %g) to (%g, %g, %g)\n", c->GetBoundingBoxMin().x, c->GetBoundingBoxMin().y,
                    c->GetBoundingBoxMin().z, c->GetBoundingBoxMax().x, c->GetBoundingBoxMax().y,
                    c->GetBoundingBoxMax().z);
        std::printf("MeshSystemBytesInUse: %lld\n", static_cast<long long>(MeshSystemBytesInUse()));
        c->ReleaseRef();
    } catch (const std::exception& e) {
        std::printf("meshconv: %s\n", e.what());
        status = 1;
    }
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    XalFree(MeshCache().ContainerManagor);
    ReleaseVertexClassesAndTypes();
    XalFree(db);
    XalFree(flags);
    platform::SetDebugSink(nullptr, nullptr);
    return status;
}
