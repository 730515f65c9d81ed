// meshconv NAME --lod=N: loads one level of a mesh the way the game asks for it, through the
// level-of-detail dictionary and the mesh cache. The first run generates the KVO2 file and its
// side files (the developer messages, "Generation : [...]" among them, go to the output); a run
// after it reads the file without generating.
#include "tools/meshconv/MeshConvLod.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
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
#include "render/scene/mesh/MaxFile.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "qdl/db/QDLLoadInstance.h"
#include "platform/FileSystem.h"

namespace {

// The classes, flags, database, file sources and vertex types a mesh load needs, for one run.
class TMeshToolEnvironment {
public:
    // The order matters: classes first, then the message sink so that later steps can be heard,
    // then flags, database, data sources, vertex types and the scale table, all before the first
    // mesh is asked for. The destructor clears the mesh cache before it takes these down.
    TMeshToolEnvironment() {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        // One stream, in order: the developer messages and the report.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        platform::SetDebugOutputOn(true);
        // The text comes as a view, which need not end in a zero byte, so it is printed by its
        // length.
        platform::SetDebugSink([](std::string_view, std::string_view text,
                                  void*) { std::printf("%.*s\n", int(text.size()), text.data()); },
                               nullptr);
        // Made only when none are installed. Otherwise FFlags stays null, and the destructor
        // leaves the existing flags alone.
        if (!CFFlags()) FFlags = XalNew<TCFFlags>();
        FDb = XalNew<TQDLDatabase>();
        CreateDataSourceSingletons();
        CreateVertexClassesAndTypes();
        // The meshes' scales, as the game has them when it loads a mesh: without the table a
        // scaled mesh's cache and box would be made at scale one and shipped so in a pack.
        BuildScaleTable();
    }
    ~TMeshToolEnvironment() {
        // The cached containers and assets go first, while the scale table, the vertex types and
        // the database they were loaded with are still there.
        XalFree(MeshCache().ContainerDico);
        XalFree(MeshCache().AssetDico);
        XalFree(MeshCache().ContainerManagor);
        ReleaseScaleTable();
        ReleaseVertexClassesAndTypes();
        XalFree(FDb);
        XalFree(FFlags);
        // Taken off last, so messages sent while the rest is released still reach the output.
        platform::SetDebugSink(nullptr, nullptr);
    }

private:
    TCFFlags* FFlags = nullptr;
    TQDLDatabase* FDb = nullptr;
};

}  // namespace

// Asks the dictionary for each source's level as a game load would and drops it again: the files
// left by the load are the result, not the mesh. A source that fails is counted and the loop goes
// on.
int PrepareMeshesForPack() {
    TMeshToolEnvironment env;
    TNewStringList* files = DirectoryManager()->ListFiles("Data\\*.ASE", true);
    int levels = 0, failed = 0;
    for (int i = 0; i < files->GetCount(); ++i) {
        // "…\NameLODn.ASE": the mesh Name at level n.
        const std::string& file = files->GetString(i);
        const size_t dot = file.rfind('.');
        // The search runs on an upper-case copy, so "lod", "Lod" and "LOD" all match. The position
        // is then used on the original text, which needs the copy to have the same length. The
        // last match counts, so a folder with LOD in its name does no harm when the file name has
        // its own.
        const size_t lodAt = XalUpperAZ(file).rfind("LOD");
        // A name without an extension, without the mark, or with its last mark after the dot is no
        // mesh level. It is passed over and does not count as a failure.
        if (dot == std::string::npos || lodAt == std::string::npos || lodAt > dot) continue;
        const std::string name = file.substr(0, lodAt);
        // "Demo\FigurineLOD2.ASE" has the mark at 13: the name is "Demo\Figurine", and the number
        // is read from position 16, where atoi stops at the dot and gives 2. A mark with no digits
        // after it gives level 0.
        const int lod = std::atoi(file.c_str() + lodAt + 3);
        try {
            TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(name, lod, nullptr);
            c->AddRef();
            // This call does the loading; the reference taken before it holds the container
            // meanwhile.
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
    // One failed level is enough for status 1, even though the others were made.
    return failed ? 1 : 0;
}

int LoadMeshLevel(const std::string& name, int lod) {
    // Declared outside the try, so it outlives the mesh and its destructor runs after the status
    // is settled, on success and on error alike.
    TMeshToolEnvironment env;
    int status = 0;
    try {
        TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(name, lod, nullptr);
        c->AddRef();
        TNewXalXFile* asset = c->GetXFile();
        const TNamerXalXFile* namer = c->GetNamer();
        std::printf("mesh %s level %d (of %d): %s\n", namer->FileName_WithLod.c_str(), namer->Lod, namer->GetLodCount(),
                    namer->Kvo2FileName.c_str());
        // The asset may give no first frame; the line below then prints zero parts for it.
        TXalXFile* first = asset->GetFrameXFile(0);
        std::printf("parts: %d reference, %d in frame 0; index buffers: %d, frames: %d, empty: %s\n",
                    asset->Published_ImMeshForXFileList->GetCount(), first ? first->GetMeshCount() : 0,
                    asset->Published_IndexBufferList->GetCount(), asset->GetFrameCount(),
                    asset->NewXalXFileVide ? "yes" : "no");
        std::printf("box: (%g, %g, %g) to (%g, %g, %g)\n", c->GetBoundingBoxMin().x, c->GetBoundingBoxMin().y,
                    c->GetBoundingBoxMin().z, c->GetBoundingBoxMax().x, c->GetBoundingBoxMax().y,
                    c->GetBoundingBoxMax().z);
        // Read before the reference is given back, so the level just loaded is still in use when
        // the figure is taken.
        std::printf("MeshSystemBytesInUse: %lld\n", static_cast<long long>(MeshSystemBytesInUse()));
        c->ReleaseRef();
    } catch (const std::exception& e) {
        // Goes to the standard output like the developer messages, so the error stands after the
        // messages that led up to it.
        std::printf("meshconv: %s\n", e.what());
        status = 1;
    }
    return status;
}

namespace {
// One entry of a key: the part's vertices and indices copied, its texture and its flags.
TMaxFMesh_And_Material* MaxFileEntryOf(const ZIDMeshForXFile& part) {
    // Copies are needed because BuildMaxFile gives the container back before the stages run, and
    // the stages change these buffers.
    auto* e = XalNew<TMaxFMesh_And_Material>();
    e->MaxFMesh = XalNew<TMaxFMesh>();
    auto* vertices = XalNew<TVertexAndIndexBuffer>();
    e->MaxFMesh->VertexBuffer = vertices;
    const int32_t count = part.GetVertexCount();
    vertices->CreateVertices(part.GetTypeVertex(), count);
    // The buffer was created with the part's own vertex type, so this size fits both sides of the
    // copy below.
    const int32_t size = vertices->GetVertexSize();
    for (int32_t v = 0; v < count; ++v) std::memcpy(vertices->GetVertex(v), part.Vertex(v), size_t(size));
    auto* indices = XalNew<TVertexAndIndexBuffer>();
    e->MaxFMesh->IndexBuffer = indices;
    const int32_t n = part.GetIndexCount();
    indices->CreateIndices(n);
    // The part's index buffer is touched only when it has indices, so a part without any does not
    // need one.
    if (n > 0) indices->SetIndices(part.GetIndexBuffer()->GetIndices(), n);
    e->MaxFMesh->TextureName = part.Published_TextureName;
    e->MaxFMaterial = XalNew<TMaxFMaterial>();
    e->MaxFMaterial->SemiTransparent = part.SemiTransparent;
    TXFileMaterial* m = e->MaxFMaterial->XFileMaterial;
    m->SelfIllum = part.SelfIllum;
    m->OpaqueSelfIllum = part.OpaqueSelfIllum;
    m->NoCulling = part.NoCulling;
    m->Specular = part.IsSpecular;
    return e;
}

// Counts the entries over all the keys, and those whose index buffer is found in the file's shared
// list. Ten keys of one part each start as 10 entries and 10 shared buffers; if all ten buffers
// are equal, sharing leaves 10 entries on 1 buffer.
void PrintMaxFile(const char* stage, const TMaxFile& f) {
    int entries = 0, onShared = 0;
    for (int k = 0; k < f.CleAnimList->GetCount(); ++k)
        for (int i = 0; i < f.GetKey(k)->MeshList->GetCount(); ++i) {
            ++entries;
            const TMaxFMesh* m = f.GetKey(k)->GetEntry(i)->MaxFMesh;
            if (m && m->IndexBuffer && f.SharedIndexBufferList->IndexOf(m->IndexBuffer) >= 0) ++onShared;
        }
    std::printf("Max file %s: %d key(s), %d entr(ies) (%d on a shared buffer), %d shared index buffer(s)\n", stage,
                f.CleAnimList->GetCount(), entries, onShared, f.SharedIndexBufferList->GetCount());
}
}  // namespace

namespace {
// A stored Max file read back: its keys find the shared buffers by their names while the text
// resolves; the file forgets the names once loaded, then shares equal buffers.
TMaxFile* ReloadMaxFile(const std::string& path) {
    std::string text;
    if (!platform::ReadWholeFile(path, text)) throw std::runtime_error("cannot read " + path);
    auto* instance = XalNew<TQDLLoadInstance>();
    TMaxFile* file = nullptr;
    std::string message;
    const bool parsed = LoadQDLText(text, instance, &message);
    if (parsed) {
        // The references between the objects are resolved before the load notifications go out, so
        // an object that reacts to its notification finds its links in place.
        instance->ResolveCorrectors();
        instance->SendLoadNotifications();
        // The shared buffers were saved as objects of their own, so the top level holds more than
        // the file. The cast picks the Max file out; with several, the last one counts.
        for (TSuperXalObject* o : instance->TopLevelObjects)
            if (auto* f = dynamic_cast<TMaxFile*>(o)) file = f;
    }
    // Covers both a text that does not parse and one that holds no Max file. What was loaded is
    // released with the instance, and the message tells the two cases apart.
    if (!file) {
        ReleaseLoadedText(instance);
        XalFree(instance);
        throw std::runtime_error(path + ": " + (parsed ? std::string("no TMaxFile") : message));
    }
    // Here only the instance goes: the objects it loaded live on in the file that is returned.
    XalFree(instance);
    // Printed before the sharing, so the figures show the file as it was stored.
    PrintMaxFile("read", *file);
    file->ShareEqualIndexBuffers();
    return file;
}
}  // namespace

int BuildMaxFile(const std::string& name, int lod, const std::string& out) {
    TMeshToolEnvironment env;
    TMaxFile* file = nullptr;
    int status = 0;
    try {
        TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(name, lod, nullptr);
        c->AddRef();
        TNewXalXFile* asset = c->GetXFile();
        file = XalNew<TMaxFile>();
        for (int32_t f = 0; f < asset->GetFrameCount(); ++f) {
            TXalXFile* frame = asset->GetFrameXFile(f);
            // A missing frame gives no key, and the number kept in the key stays the frame's own:
            // frames 0, 1 and 3 give three keys numbered 0, 1 and 3.
            if (!frame) continue;
            auto* key = XalNew<TMaxFCleAnim>();
            key->No = f;
            key->RepereLocal = frame->Published_RepereLocal;
            for (int32_t i = 0; i < frame->GetMeshCount(); ++i) {
                TMaxFMesh_And_Material* e = MaxFileEntryOf(*frame->GetMesh(i));
                key->MeshList->Add(e);
                // At first each entry's buffer is listed, equal ones too; the sharing stage after
                // the loop brings them together.
                file->SharedIndexBufferList->Add(e->MaxFMesh->IndexBuffer);
            }
            file->CleAnimList->Add(key);
        }
        // The entries hold copies, so nothing below needs the mesh any more.
        c->ReleaseRef();
        PrintMaxFile("built", *file);
        file->ShareEqualIndexBuffers();
        PrintMaxFile("shared", *file);
        file->CorrectTiles();
        PrintMaxFile("tiles corrected", *file);
        file->PrepareAll();
        PrintMaxFile("prepared", *file);
        file->Stripify();
        PrintMaxFile("stripified", *file);
        // The shared buffers first, under their names, then the file whose keys name them.
        bool saved = false;
        // A saver is made only when there is no global one; the save below then reaches it through
        // Global(). The pointer stays null when one existed, so the frees below touch only a saver
        // made here.
        TQDLDatabase_Save* saver = TQDLDatabase_Save::Global() ? nullptr : XalNew<TQDLDatabase_Save>();
        auto* objects = XalNew<TNewList>();
        try {
            for (int i = 0; i < file->SharedIndexBufferList->GetCount(); ++i) objects->Add(file->GetShared(i));
            objects->Add(file);
            // The save runs inside the callback, because the shared buffers carry their names only
            // for its duration and the keys refer to them by name.
            file->WithSharedIndexBufferNames([&] { saved = TQDLDatabase_Save::Global()->SaveObjects(out, objects); });
        } catch (...) {
            // The list only borrows its objects. The Max file stays whole and is freed at the end
            // of the function.
            XalFree(objects);
            XalFree(saver);
            throw;
        }
        XalFree(objects);
        XalFree(saver);
        if (!saved) throw std::runtime_error("cannot write " + out);
        std::printf("Max file saved as %s\n", out.c_str());
        // Set to null as well as freed: if the reload throws, the free at the end must not meet
        // the old pointer.
        XalFreeAndNil(file);
        // Reading the saved text back shows that it loads and that its keys find their shared
        // buffers; the counts can be compared with those of the last stage.
        file = ReloadMaxFile(out);
        PrintMaxFile("reloaded", *file);
    } catch (const std::exception& e) {
        std::printf("meshconv: %s\n", e.what());
        status = 1;
    }
    XalFree(file);
    return status;
}
