// The KVO2 file: generated from the source when stale, written as one binary stream (shared index
// buffers, reference parts, then the asset), read back, and the asset's load by name.
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/QDLDatabaseContexte.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"

namespace {

constexpr const char* kIndexBufferName = "XalSPXal/IB";
constexpr const char* kReferenceMeshName = "XalSPXal/MRef";

void Forget(TSuperXalObject* o) {
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && o && db->IsRegistered(o)) db->ForgetObject(o);
}

// Automatic naming and the save list's names last exactly as long as the write.
class TSaveNamesScope {
public:
    TSaveNamesScope() : FWasAutoNaming(IsAutoNaming()) { SetAutoNaming(true); }
    ~TSaveNamesScope() {
        for (TSuperXalObject* o : Objects) Forget(o);
        SetAutoNaming(FWasAutoNaming);
    }
    void Add(TSuperXalObject* o, const std::string& name) {
        Objects.push_back(o);
        if (!name.empty())
            if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(name, o);
    }
    std::vector<TSuperXalObject*> Objects;

private:
    bool FWasAutoNaming;
};

std::string WithoutExtension(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (sep == std::string::npos || dot > sep) ? path.substr(0, dot) : path;
}

std::string DiskPathOf(const std::string& name) { return platform::ToSlashes(LoaderTreeWriteRoot() + name); }

bool DataPackMode() {
    TNewMultiDat* m = TNewMultiDat::GlobalIfAny();
    return m && m->IsDataPackMode();
}

// The asset a read produced: the last one of the file; every other object made by the read
// that the asset does not keep is released. The named ones it does not keep either go to
// `shared`: a rejected asset's release leaves them to its reader.
TNewXalXFile* TakeAsset(TQDLLoadInstance* instance, std::vector<TSuperXalObject*>& shared) {
    TNewXalXFile* asset = nullptr;
    for (auto it = instance->TopLevelObjects.rbegin(); it != instance->TopLevelObjects.rend() && !asset; ++it)
        asset = dynamic_cast<TNewXalXFile*>(*it);
    std::unordered_set<TSuperXalObject*> kept;
    if (asset) {
        kept.insert(asset);
        for (TNewList* l : {asset->Published_IndexBufferList, asset->Published_ImMeshForXFileList})
            for (int i = 0; l && i < l->GetCount(); ++i) kept.insert(l->GetItem(i));
    }
    std::unordered_set<TSuperXalObject*> seen;
    // Named objects are what the file shares (buffers, reference parts, the key parts that
    // later frames borrow, which their own frame's list releases): only their names go. Other
    // top-level objects are strays.
    auto drop = [&](TSuperXalObject* o, bool named) {
        if (!o || !seen.insert(o).second) return;
        Forget(o);
        if (kept.count(o) || instance->IsOwnedByContainer(o)) return;
        if (named) shared.push_back(o);
        else XalFree(o);
    };
    for (TSuperXalObject* o : instance->NamedObjects) drop(o, true);
    for (TSuperXalObject* o : instance->TopLevelObjects) drop(o, false);
    instance->NamedObjects.clear();
    instance->TopLevelObjects.clear();
    return asset;
}

// Whether the KVO2's dependency list still holds: every file it names keeps the date it had
// when the list was written. The list is read once per run and remembered with its own date.
bool DependenciesHold(const std::string& generatedPath) {
    const std::string listName = TXalFileLoader_Utils::DependencyFileName(generatedPath);
    const std::string path = platform::ResolvePath(DiskPathOf(listName));
    const int32_t listAge = GetFileDate(path);
    auto& memo = MeshCache().DependencyLists;
    const std::string key = XalUpperAZ(path);
    if (listAge == -1) {
        SendDebugMessage("Pas de liste de dependances : " + listName);
        memo.erase(key);
        return false;
    }
    auto it = memo.find(key);
    if (it == memo.end() || it->second.ListAge != listAge) {
        std::vector<TDependencyFile*> files;
        bool ok = ReadDependencyList(path, files) && !files.empty();
        TMeshCacheContext::TDependencyMemo entry;
        entry.ListAge = listAge;
        for (TDependencyFile* f : files) {
            ok = ok && f->IsUpToDate(listName + " : ", listAge);
            entry.Files.emplace_back(f->FullFileName, f->GetFileAge());
            XalFree(f);
        }
        if (!ok) {
            memo.erase(key);
            return false;
        }
        memo[key] = std::move(entry);
        return true;
    }
    // A file dated like the list may have changed after it was recorded: read the list again.
    for (const auto& [name, age] : it->second.Files)
        if (age == listAge || DependencyFileAge(name) != age) {
            SendDebugMessage("Dependency check failed : " + name + " " + listName);
            memo.erase(it);
            return false;
        }
    return true;
}

// What a rejected stream named and nothing holds any more (a shared buffer or part whose asset
// was never made): a later read must find none of its names taken. Names of the cache's own
// kind exist only while a read or a write runs.
void ReleaseStrayCacheNames() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    TNewList* all = db->ListAllObjects();
    // The meshes go first: each gives back its counted reference to a buffer, which must still
    // be there; a buffer no mesh took with it goes after them.
    std::vector<TSuperXalObject*> strays, buffers;
    for (int i = 0; i < all->GetCount(); ++i) {
        TSuperXalObject* o = all->GetItem(i);
        const std::string name = db->GetObjectName(o);
        if (name.rfind(kReferenceMeshName, 0) == 0) strays.push_back(o);
        else if (name.rfind(kIndexBufferName, 0) == 0) buffers.push_back(o);
    }
    strays.insert(strays.end(), buffers.begin(), buffers.end());
    XalFree(all);
    for (TSuperXalObject* o : strays) Forget(o);
    XalFreeEachOnce(strays);
}

bool SaveListWithAnySaver(const std::string& path, TNewList* objects) {
    if (TQDLDatabase_Save* saver = TQDLDatabase_Save::Global()) return saver->SaveObjects(path, objects);
    auto* saver = XalNew<TQDLDatabase_Save>();
    try {
        const bool saved = saver->SaveObjects(path, objects);
        XalFree(saver);
        return saved;
    } catch (...) {
        XalFree(saver);
        throw;
    }
}

}  // namespace

TNewXalXFile* ReadKvo2Image(const TXalMemoryStream* image, const std::string& generatedPath) {
    // A damaged cache (or one of the older format, without a seal) is rebuilt; nothing of it
    // is read.
    if (!image || !GeneratedSealHolds(image->Memory(), size_t(image->GetSize()))) {
        SendDebugMessage("KVO2 endommage ou sans somme de controle, regeneration : [" + generatedPath + "]");
        return nullptr;
    }
    bool invalid = false;
    TQDLLoadInstance* instance = nullptr;
    TNewXalXFile* asset = nullptr;
    try {
        TQDLDatabase* db = TQDLDatabase::Global();
        instance = TXalFileLoaderQDL::DefaultKind()->LoadGenerated(image, invalid, generatedPath, generatedPath,
                                                                   db ? db->GetCurrentNamespace() : std::string(), false);
    } catch (const EXalException& e) {
        SendDebugMessage("KVO2 illisible [" + generatedPath + "] : " + e.what());
        invalid = true;
    }
    // A stream that reads but whose objects refuse their links or their load notification
    // still hands its objects back through the instance, to be released below.
    bool notified = true;
    if (instance) try {
            instance->ResolveReferences();
            instance->SendLoadNotifications();
        } catch (const EXalException& e) {
            SendDebugMessage("KVO2 illisible [" + generatedPath + "] : " + e.what());
            invalid = true;
            notified = false;
        }
    std::vector<TSuperXalObject*> shared;
    if (instance) {
        asset = TakeAsset(instance, shared);
        XalFree(instance);
    }
    if (asset && !notified) asset->ForgetBuffersUnlessNotified();
    if (!asset || asset->Damaged) invalid = true;
    if (invalid) {
        // What the stream shared and its asset dropped (a part listed as a buffer, say) goes
        // after the asset, parts before the buffers they count a reference to, each once.
        std::vector<std::unique_ptr<TXalReleaseSpy>> spies;
        for (TSuperXalObject* o : shared) spies.push_back(std::make_unique<TXalReleaseSpy>(o));
        if (asset) XalFree(asset);
        for (bool buffers : {false, true})
            for (size_t i = 0; i < shared.size(); ++i)
                if (!spies[i]->Released() && (dynamic_cast<TNewXalIndexBuffer*>(shared[i]) != nullptr) == buffers) {
                    XalFree(shared[i]);
                }
        ReleaseStrayCacheNames();
        return nullptr;
    }
    return asset;
}

TNewXalXFile* TXalFileLoaderXFile::LoadXFile(TNewXalFileLoaderXFile* job, bool checkDependencies) {
    // Names in the cached stream resolve from the root; the caller's state comes back on every
    // exit, exceptions included.
    TQDLDatabaseContexteScope context(TQDLDatabase::Global());
    TNewXalXFile* built = nullptr;  // the asset this request generated, one reference
    struct TReleaseBuilt {
        TNewXalXFile*& Asset;
        ~TReleaseBuilt() {
            if (Asset) Asset->ReleaseRef();
        }
    } releaseBuilt{built};
    for (;;) {
        if (!job->MustGenerate() && TTextureGrouperManager::Global()->ChoiceNumber != TTextureGrouperManager::kNoChoice &&
            checkDependencies && !job->FromPack &&
            !DependenciesHold(job->GeneratedPath))
            job->NeedsRegeneration = 1;
        checkDependencies = false;
        if (job->MustGenerate()) {
            if (built) {
                // Generated once already and still not readable: the built asset serves this
                // request; generating again would loop.
                SendDebugMessage("KVO2 inutilisable apres generation, maillage genere utilise : [" + job->GeneratedPath +
                                 "]");
                TNewXalXFile* asset = built;
                built = nullptr;
                asset->SetNamer(job->Namer);
                asset->SetScale(job->Namer ? job->Namer->GetScale() : nullptr);
                return asset;
            }
            SendDebugMessage("Generation : [" + job->SourcePath + job->GeneratedPath + "]");
            auto* asset = XalNew<TNewXalXFile>();
            asset->AddRef();
            built = asset;
            asset->SetNamer(job->Namer);
            bool intermediate = false;
            asset->BuildFromSource(job->SourcePath, intermediate);
            ++job->Generations;
            try {
                SaveGenerated(asset, job, intermediate);
            } catch (const EXalException& e) {
                SendDebugMessage("KVO2 non ecrit [" + job->GeneratedPath + "] : " + e.what());
            }
            // Read back from the file just written; a file that could not be written leaves the
            // job marked, and the built asset serves.
            Load(job->RequestedName, job);
            continue;
        }
        TNewXalXFile* asset = ReadKvo2Image(job->Stream, job->GeneratedPath);
        if (!asset) {
            if (!built) {
                // Rejected: rebuilt at once, from the source.
                if (!job->FromPack) {
                    const std::string path = platform::ResolvePath(DiskPathOf(job->GeneratedPath));
                    ClearReadOnly(path);
                    platform::DeleteFileAt(path);
                    platform::ClearFolderCache();
                }
                Load(job->RequestedName, job);
            }
            job->NeedsRegeneration = 1;
            continue;
        }
        asset->AddRef();
        asset->SetScale(job->Namer ? job->Namer->GetScale() : nullptr);
        asset->SetNamer(job->Namer);
        asset->GeneratedFileName = job->GeneratedPath;
        if (TDirectoryManager* dm = DirectoryManager()) asset->GeneratedFileDate = dm->FileAge(job->GeneratedPath);
        return asset;
    }
}

void TXalFileLoaderXFile::SaveGenerated(TNewXalXFile* asset, TNewXalFileLoaderXFile* job, bool intermediateRegenerated) {
    TScaleXFile* scale = job->Namer ? job->Namer->GetScale() : nullptr;
    const float factor = scale ? scale->Scale : 1.0f;
    if (scale) asset->ScaleFrames(scale->Scale);
    if (intermediateRegenerated) {
        const std::string folder = MeshFolderOf(MeshNameWithoutLeadingSlash(job->SourcePath));
        std::string file = MeshBaseNameOf(job->SourcePath);
        file = WithoutExtension(file);
        asset->WriteStatistics((folder.empty() ? std::string() : folder + "\\") + "zzGenInter\\" + file +
                                   "_infoBeforeTexGroup.QDL",
                               factor);
    }
    asset->WriteQDLInfo(WithoutExtension(job->GeneratedPath) + "_info.QDL", factor);
    asset->CleanUp(job->GeneratedPath);
    asset->ComputeBoundsAndDifferences();
    // Vertices reach the file only as frame differences: an asset with parts and none would
    // read back as an empty mesh, so it is not written and the built asset serves.
    if (!asset->AllParts().empty() && asset->Published_XalXFileDifferenceList->GetCount() == 0)
        XalRaiseWriteError("pas de differences d'images");

    TSaveNamesScope names;
    for (int i = 0; i < asset->Published_IndexBufferList->GetCount(); ++i)
        names.Add(asset->Published_IndexBufferList->GetItem(i), kIndexBufferName + std::to_string(i + 1));
    asset->BuildMeshList();
    for (int i = 0; i < asset->Published_ImMeshForXFileList->GetCount(); ++i)
        names.Add(asset->Published_ImMeshForXFileList->GetItem(i), kReferenceMeshName + std::to_string(i + 1));
    names.Add(asset, {});
    TXalMemoryStream* binary = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream(names.Objects);
    try {
        const std::vector<uint8_t> header = MakeSealedGeneratedHeader();
        TXalFileLoader::SaveGenerated(job, header.data(), int32_t(binary->GetSize()), binary->Memory(),
                                      int32_t(header.size()));
    } catch (...) {
        XalFree(binary);
        throw;
    }
    XalFree(binary);

    // The source first, the textures the mesh uses, and the scale table that sized it: a
    // change to any of them rebuilds the cache.
    std::vector<std::string> files = {job->SourcePath};
    for (const std::string& t : MeshAssetTextureFiles(asset)) files.push_back(t);
    // The generated table is rebuilt whenever its patterns change.
    if (scale || DicoScale()) files.push_back(TScaleTableFiles().Table);
    auto* list = XalNew<TNewList>();
    std::unordered_set<std::string> seen;
    for (const std::string& f : files)
        if (seen.insert(f).second) list->Add(XalNew<TDependencyFile>(LoaderDataRoot() + f));
    const std::string depPath = DiskPathOf(TXalFileLoader_Utils::DependencyFileName(job->GeneratedPath));
    // The list just written is remembered as read: the read-back of the asset needs no parse.
    auto& memo = MeshCache().DependencyLists;
    const std::string key = XalUpperAZ(platform::ResolvePath(depPath));
    memo.erase(key);
    try {
        ForceFolderOf(depPath);
        if (SaveListWithAnySaver(depPath, list)) {
            TMeshCacheContext::TDependencyMemo entry;
            entry.ListAge = GetFileDate(platform::ResolvePath(depPath));
            for (int i = 0; i < list->GetCount(); ++i)
                if (auto* f = dynamic_cast<TDependencyFile*>(list->GetItem(i)))
                    entry.Files.emplace_back(f->FullFileName, f->GetFileAge());
            if (entry.ListAge != -1) memo[key] = std::move(entry);
        }
    } catch (const std::exception& e) {
        SendDebugMessage("Liste de dependances non ecrite [" + depPath + "] : " + e.what());
    }
    for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    XalFree(list);
}

TNewXalXFile* LoadMeshAsset(TNamerXalXFile* namer) {
    TDirectoryManager* dm = DirectoryManager();
    const bool plugIn = dm && dm->FileExists(namer->FileName_WithLOD_NoGroup + ".ASE2qdlbin");
    TXalFileLoaderXFile* kind = plugIn ? TXalFileLoaderXFilePlugIn::Global() : TXalFileLoaderXFile::Global();
    auto* job = XalNew<TNewXalFileLoaderXFile>(namer);
    struct TRelease {
        TXalFileLoaderXFile* Kind;
        TNewXalFileLoaderXFile* Job;
        ~TRelease() {
            Kind->ReleaseJob(Job);
            XalFree(Job);
        }
    } release{kind, job};
    kind->Load(namer->FileName_WithLod, job);
    TNewXalXFile* asset = kind->LoadXFile(job, true);
    if (asset->FrameList) MeshAssetPrepareBuiltFrames(asset);
    asset->NewXalXFileVide = !asset->Published_IndexBufferList || asset->Published_IndexBufferList->GetCount() == 0;
    if (!namer->GetModifior()) {
        XalFree(asset->ReloadPacket);
        asset->ReloadPacket = XalNew<TNewXalXFile_ReloadPacket>();
        asset->ReloadPacket->FileName = namer->FileName_WithLod;
        asset->ReloadPacket->Scale = namer->GetScale();
    }
    // A pack made from this tree needs the marker that stands for the source.
    if (!DataPackMode() && !job->DefaultUsed) {
        try {
            TXalFileLoader_Utils::Global()->EnsureExistMarker(kind->GetExistMarkerName(job->SourcePath));
        } catch (const EXalException& e) {
            SendDebugMessage(e.what());
        }
    }
    return asset;
}
