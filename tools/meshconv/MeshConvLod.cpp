// meshconv NAME --lod=N: loads one level of a mesh the way the game asks for it, through the
// level-of-detail dictionary and the mesh cache. The first run generates the KVO2 file and its
// side files (the developer messages, "Generation : [...]" among them, go to the output); a run
// after it reads the file without generating.
#include "tools/meshconv/MeshConvLod.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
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
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"

namespace {

// The classes, flags, database, file sources and vertex types a mesh load needs, for one run.
class TMeshToolEnvironment {
public:
    TMeshToolEnvironment() {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        // One stream, in order: the developer messages and the report.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink([](std::string_view, std::string_view text,
                                  void*) { std::printf("%.*s\n", int(text.size()), text.data()); },
                               nullptr);
        if (!CFFlags()) FFlags = XalNew<TCFFlags>();
        FDb = XalNew<TQDLDatabase>();
        CreateDataSourceSingletons();
        CreateVertexClassesAndTypes();
        // The meshes' scales, as the game has them when it loads a mesh: without the table a
        // scaled mesh's cache and box would be made at scale one and shipped so in a pack.
        BuildScaleTable();
    }
    ~TMeshToolEnvironment() {
        XalFree(MeshCache().ContainerDico);
        XalFree(MeshCache().AssetDico);
        XalFree(MeshCache().ContainerManagor);
        ReleaseScaleTable();
        ReleaseVertexClassesAndTypes();
        XalFree(FDb);
        XalFree(FFlags);
        platform::SetDebugSink(nullptr, nullptr);
    }

private:
    TCFFlags* FFlags = nullptr;
    TQDLDatabase* FDb = nullptr;
};

}  // namespace

int PrepareMeshesForPack() {
    TMeshToolEnvironment env;
    TNewStringList* files = DirectoryManager()->ListFiles("Data\\*.ASE", true);
    int levels = 0, failed = 0;
    for (int i = 0; i < files->GetCount(); ++i) {
        // "…\NameLODn.ASE": the mesh Name at level n.
        const std::string& file = files->GetString(i);
        const size_t dot = file.rfind('.');
        const size_t lodAt = XalUpperAZ(file).rfind("LOD");
        if (dot == std::string::npos || lodAt == std::string::npos || lodAt > dot) continue;
        const std::string name = file.substr(0, lodAt);
        const int lod = std::atoi(file.c_str() + lodAt + 3);
        try {
            TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(name, lod, nullptr);
            c->AddRef();
            c->GetXFile();
            c->ReleaseRef();
            ++levels;
        } catch (const std::exception& e) {
            std::printf("meshconv: %s: %s\n", file.c_str(), e.what());
            ++failed;
        }
    }
    XalFree(files);
    std::printf("%d mesh levels ready for the pack (markers, box and side files), %d failed\n", levels, failed);
    return failed ? 1 : 0;
}

int LoadMeshLevel(const std::string& name, int lod) {
    TMeshToolEnvironment env;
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
    return status;
}
