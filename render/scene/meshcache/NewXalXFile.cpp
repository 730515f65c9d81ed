#include "render/scene/meshcache/NewXalXFile.h"

#include <cmath>
#include <unordered_set>

#include "foundation/object/XalTypeInfo.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/mesh/XalXFileDifference.h"
#include "render/scene/meshcache/NamerXalXFile.h"

XAL_IMPLEMENT_CLASS(TNewXalXFile_XalXFileList)
XAL_MARK_INTERNAL(TNewXalXFile_XalXFileList)
XAL_IMPLEMENT_CLASS(TNewXalXFile_ReloadPacket)
XAL_MARK_INTERNAL(TNewXalXFile_ReloadPacket)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewXalXFile)
XAL_IMPLEMENT_CLASS(TNewXalXFile_Dico)
XAL_MARK_INTERNAL(TNewXalXFile_Dico)

void TNewXalXFile_XalXFileList::AddFrame(TXalXFile* frame) {
    frame->AddRef();
    Add(frame);
}

void TNewXalXFile_XalXFileList::ReleaseResources() {
    // Carriers may still hold a frame: the list gives its own reference back.
    for (int i = 0; i < GetCount(); ++i)
        if (TSuperXalObject* f = GetItem(i)) f->ReleaseRef();
    Clear();
    inherited::ReleaseResources();
}

// ---- the asset ----

void TNewXalXFile::BindProperties(TPropertyBinder<TNewXalXFile>& b) {
    b.prop("NewXalXFileVide", &TNewXalXFile::NewXalXFileVide);
    b.prop("Published_XalXFileDifferenceList", &TNewXalXFile::Published_XalXFileDifferenceList)
        .owned()
        .items(TXalItemOwnership::Owns);
    // Both lists name objects written before the asset: the asset keeps them itself (below).
    b.prop("Published_IndexBufferList", &TNewXalXFile::Published_IndexBufferList).owned();
    b.prop("Published_ImMeshForXFileList", &TNewXalXFile::Published_ImMeshForXFileList).owned();
}

void TNewXalXFile::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TNewXalXFile>()
        .field("AmplitudeVector", TXalExtraKind::Vector, &TNewXalXFile::AmplitudeVector)
        .field("OrigineVector", TXalExtraKind::Vector, &TNewXalXFile::OrigineVector)
        .field("BoundingBoxMinPoint", TXalExtraKind::Vector, &TNewXalXFile::BoundingBoxMinPoint)
        .field("BoundingBoxMaxPoint", TXalExtraKind::Vector, &TNewXalXFile::BoundingBoxMaxPoint)
        .field("BoundingUVMaxPoint", TXalExtraKind::Vector, &TNewXalXFile::BoundingUVMaxPoint)
        .field("BoundingUVMinPoint", TXalExtraKind::Vector, &TNewXalXFile::BoundingUVMinPoint);
}

TNewXalXFile::TNewXalXFile() {
    if (IsCreatingForLoad()) return;
    Published_ImMeshForXFileList = XalNew<TNewList>();
    Published_IndexBufferList = XalNew<TNewList>();
    Published_XalXFileDifferenceList = XalNew<TNewList>();
}

void TNewXalXFile::ReleaseResources() {
    if (!AssetKey.empty())
        if (TNewXalXFile_Dico* dico = MeshCache().AssetDico) dico->RemoveAsset(this);
    // Differences first: they use the reference parts, which use the index buffers.
    // The list owns the differences it adopted (made or read), and releases them itself.
    XalFreeAndNil(Published_XalXFileDifferenceList);
    // A loaded asset owns its reference parts; a generated one's belong to its key parts.
    if (Published_ImMeshForXFileList) {
        if (FOwnsReferenceMeshes)
            for (int i = 0; i < Published_ImMeshForXFileList->GetCount(); ++i)
                XalFree(Published_ImMeshForXFileList->GetItem(i));
        XalFreeAndNil(Published_ImMeshForXFileList);
    }
    if (Published_IndexBufferList) {
        for (int i = 0; FHoldsIndexBuffers && i < Published_IndexBufferList->GetCount(); ++i)
            if (TSuperXalObject* ib = Published_IndexBufferList->GetItem(i)) ib->ReleaseRef();
        XalFreeAndNil(Published_IndexBufferList);
    }
    XalFreeAndNil(FrameList);
    XalFreeAndNil(ReloadPacket);
    XalFreeAndNil(FNamer);
    inherited::ReleaseResources();
}

namespace {
// Keeps the entries of `cls`, each once; answers whether anything had to go. A file that lists
// one object twice would have it released twice.
bool KeepDistinctOfClass(TNewList* list, TXalClassRef cls) {
    std::unordered_set<TSuperXalObject*> seen;
    bool dropped = false;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        TSuperXalObject* o = list->GetItem(i);
        if (!o || !o->GetClassType()->InheritsFrom(cls) || !seen.insert(o).second) {
            list->Delete(i);
            dropped = true;
        }
    }
    // A part listed as a buffer, or the reverse, is dropped from both by the class test.
    return dropped;
}
}  // namespace

void TNewXalXFile::XalLoaded() {
    inherited::XalLoaded();
    if (!Published_ImMeshForXFileList) Published_ImMeshForXFileList = XalNew<TNewList>();
    if (!Published_IndexBufferList) Published_IndexBufferList = XalNew<TNewList>();
    if (!Published_XalXFileDifferenceList) Published_XalXFileDifferenceList = XalNew<TNewList>();
    FOwnsReferenceMeshes = true;
    Damaged = KeepDistinctOfClass(Published_IndexBufferList, TNewXalIndexBuffer::StaticClass());
    Damaged = KeepDistinctOfClass(Published_ImMeshForXFileList, ZIDMeshForXFile::StaticClass()) || Damaged;
    for (int i = 0; i < Published_IndexBufferList->GetCount(); ++i)
        if (TSuperXalObject* ib = Published_IndexBufferList->GetItem(i)) ib->AddRef();
}

int32_t TNewXalXFile::GetFrameCount() const {
    const int32_t differences = Published_XalXFileDifferenceList ? Published_XalXFileDifferenceList->GetCount() : 0;
    // An asset just generated holds its frames themselves until they become differences.
    return differences > 0 || !FrameList ? differences : FrameList->GetCount();
}

void TNewXalXFile::SetNamer(const TNamerXalXFile* namer) {
    TNamerXalXFile* copy = namer ? namer->CloneNamer() : nullptr;
    XalFree(FNamer);
    FNamer = copy;
}

int32_t FrameIndexAtPhase(float phase, int32_t frameCount, int32_t divisor, bool empty) {
    if (frameCount <= 0) return -1;
    // NaN and phases outside 0 … 1 would index outside the frames.
    if (!(phase >= 0.0f)) phase = 0.0f;
    if (phase > 1.0f) phase = 1.0f;
    if (divisor < 1) divisor = 1;
    const double span = double(frameCount) - 1.01;
    int32_t index = 0;
    if (span > 0) {
        if (empty) index = int32_t(std::trunc(double(phase) * span));
        else index = int32_t(std::trunc(double(phase) * span / divisor)) * divisor;
    }
    if (index < 0) index = 0;
    if (index >= frameCount) index = frameCount - 1;
    return index;
}

// ---- the dictionary ----

TNewXalXFile_Dico::TNewXalXFile_Dico() : TXalDico(DicoHashSizeFor(150)) { MeshCache().AssetDico = this; }

TNewXalXFile_Dico* TNewXalXFile_Dico::Global() {
    if (!MeshCache().AssetDico) XalNew<TNewXalXFile_Dico>();
    return MeshCache().AssetDico;
}

void TNewXalXFile_Dico::ReleaseResources() {
    if (MeshCache().AssetDico == this) MeshCache().AssetDico = nullptr;
    // The assets belong to their containers; they only forget the dictionary.
    TNewList* all = GetObjectList();
    for (int i = 0; i < all->GetCount(); ++i) static_cast<TNewXalXFile*>(all->GetItem(i))->AssetKey.clear();
    XalFree(all);
    inherited::ReleaseResources();
}

void TNewXalXFile_Dico::AddAsset(const std::string& key, TNewXalXFile* asset) {
    Store(key, asset);
    asset->AssetKey = key;
}

void TNewXalXFile_Dico::RemoveAsset(TNewXalXFile* asset) {
    if (asset->AssetKey.empty()) return;
    if (Find(asset->AssetKey) == asset) Store(asset->AssetKey, nullptr);
    asset->AssetKey.clear();
}

TNewXalXFile* TNewXalXFile_Dico::GetAsset(TNamerXalXFile* namer) {
    const std::string& key = namer->GetAssetKey();
    if (TNewXalXFile* found = FindAsset(key)) return found;
    TNewXalXFile* asset = LoadMeshAsset(namer);
    AddAsset(key, asset);
    // The loader's reference passes to the first container, which takes its own.
    asset->DecRef();
    return asset;
}

int32_t TNewXalXFile::RefreshTextureReferences() {
    std::unordered_set<TXalXFile*> frames;
    for (int i = 0; i < (FrameList ? FrameList->GetCount() : 0); ++i)
        if (TXalXFile* f = FrameList->GetFrame(i)) frames.insert(f);
    for (int i = 0; i < (Published_XalXFileDifferenceList ? Published_XalXFileDifferenceList->GetCount() : 0); ++i)
        if (auto* d = dynamic_cast<TXalXFile_Difference*>(Published_XalXFileDifferenceList->GetItem(i)))
            if (TXalXFile* f = d->BuiltXFile()) frames.insert(f);
    int32_t changed = 0;
    for (TXalXFile* f : frames) changed += f->RefreshTextureReferences();
    return changed;
}

int32_t RefreshAllMeshTextureReferences() {
    // An asset that left the dictionary on a reload may still be held by a container.
    std::vector<TNewXalXFile*> assets;
    std::unordered_set<TNewXalXFile*> seen;
    auto take = [&](TNewXalXFile* a) {
        if (a && seen.insert(a).second) assets.push_back(a);
    };
    if (TNewXalXFile_Dico* dico = MeshCache().AssetDico) {
        TNewList* all = dico->GetObjectList();
        for (int i = 0; i < all->GetCount(); ++i) take(static_cast<TNewXalXFile*>(all->GetItem(i)));
        XalFree(all);
    }
    if (TNewXalXFile_LodContainer_Dico* containers = MeshCache().ContainerDico) {
        TNewList* all = containers->GetContainerList();
        for (int i = 0; i < all->GetCount(); ++i)
            if (auto* c = static_cast<TNewXalXFile_LodContainer*>(all->GetItem(i))) take(c->GetLoadedXFile());
        XalFree(all);
    }
    for (TNewXalXFile* a : assets) a->RefreshTextureReferences();
    return int32_t(assets.size());
}
