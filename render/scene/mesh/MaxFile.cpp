/*
 * Holds animation keys whose meshes point into one common list of index buffers, and runs the
 * stages that rewrite those meshes. A stage that gives a mesh another index buffer does not free
 * the old one, since other keys may still use it; it notes the buffer in a `replaced` list.
 * RebuildSharedIndexBuffers then makes the common list anew from what the meshes hold and frees
 * the noted buffers that are no longer in it. Vertex buffers belong to one mesh each and are freed
 * or changed on the spot. Stripify walks the common list itself, so it relies on the earlier
 * stages having rebuilt it.
 */
#include "render/scene/mesh/MaxFile.h"

#include <vector>

#include "foundation/object/SuperXalContainer.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/NVStripifier.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaxFMesh)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaxFMaterial)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaxFMesh_And_Material)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaxFCleAnim)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaxFile)

void TMaxFMesh::BindProperties(TPropertyBinder<TMaxFMesh>& b) { b.prop("TextureName", &TMaxFMesh::TextureName); }
void TMaxFMaterial::BindProperties(TPropertyBinder<TMaxFMaterial>& b) {
    b.prop("XFileMaterial", &TMaxFMaterial::XFileMaterial).owned();
    b.prop("SemiTransparent", &TMaxFMaterial::SemiTransparent);
}
void TMaxFMesh_And_Material::BindProperties(TPropertyBinder<TMaxFMesh_And_Material>& b) {
    b.prop("MaxFMesh", &TMaxFMesh_And_Material::MaxFMesh).owned();
    b.prop("MaxFMaterial", &TMaxFMesh_And_Material::MaxFMaterial).owned();
}
void TMaxFCleAnim::BindProperties(TPropertyBinder<TMaxFCleAnim>& b) {
    b.prop("No", &TMaxFCleAnim::No);
    b.prop("MeshList", &TMaxFCleAnim::MeshList).owned().items(TXalItemOwnership::Owns);
}
void TMaxFCleAnim::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMaxFCleAnim>().field("RepereLocal", TXalExtraKind::Matrix, &TMaxFCleAnim::RepereLocal);
}
void TMaxFile::BindProperties(TPropertyBinder<TMaxFile>& b) {
    b.prop("SharedIndexBufferList", &TMaxFile::SharedIndexBufferList).owned().items(TXalItemOwnership::Owns);
    b.prop("CleAnimList", &TMaxFile::CleAnimList).owned().items(TXalItemOwnership::Owns);
}

namespace {
TVertexAndIndexBuffer* Buffer(TNewList* l, int i) { return static_cast<TVertexAndIndexBuffer*>(l->GetItem(i)); }
// Frees the list and every item in it (adopted by a loader or added by code alike).
void FreeList(TNewList*& list) {
    TSuperXalContainer::FreeWithItems(list);
    list = nullptr;
}
}  // namespace

void TMaxFMesh::ReleaseResources() {
    XalFreeAndNil(VertexBuffer);
    // Dropped without freeing: meshes of other keys may point to the same buffer, and TMaxFile
    // frees it once through its shared list.
    IndexBuffer = nullptr;
    inherited::ReleaseResources();
}

TMaxFMaterial::TMaxFMaterial() {
    // An object made for a load keeps a null pointer here until the bound property is filled, so
    // code that reads the material has to allow for null, as PrepareAll does.
    if (!IsCreatingForLoad()) XFileMaterial = XalNew<TXFileMaterial>();
}
void TMaxFMaterial::ReleaseResources() {
    XalFreeAndNil(XFileMaterial);
    inherited::ReleaseResources();
}

void TMaxFMesh_And_Material::ReleaseResources() {
    XalFreeAndNil(MaxFMesh);
    XalFreeAndNil(MaxFMaterial);
    inherited::ReleaseResources();
}

TMaxFCleAnim::TMaxFCleAnim() {
    if (!IsCreatingForLoad()) MeshList = XalNew<TNewList>();
}
void TMaxFCleAnim::ReleaseResources() {
    FreeList(MeshList);
    inherited::ReleaseResources();
}

TMaxFile::TMaxFile() {
    if (IsCreatingForLoad()) return;
    SharedIndexBufferList = XalNew<TNewList>();
    CleAnimList = XalNew<TNewList>();
}

void TMaxFile::ReleaseResources() {
    // The names are found by walking the shared list, so they must go while the list and its
    // buffers still exist. The keys follow, and the buffers their meshes point to go last.
    ForgetSharedIndexBufferNames();
    FreeList(CleAnimList);
    FreeList(SharedIndexBufferList);
    inherited::ReleaseResources();
}

void TMaxFile::XalLoaded() {
    inherited::XalLoaded();
    // A file may come without either list, and the stages use both without testing them.
    if (!SharedIndexBufferList) SharedIndexBufferList = XalNew<TNewList>();
    if (!CleAnimList) CleAnimList = XalNew<TNewList>();
    // The names served the keys of this file only; left registered, the next Max file's
    // buffers would be found under them.
    ForgetSharedIndexBufferNames();
    // This comes after the names are gone: it can free duplicates and drop them from the list, and
    // ForgetSharedIndexBufferNames reaches only buffers still in the list.
    ShareEqualIndexBuffers();
}

// Visits meshes key by key, in entry order, and skips gaps at each level, so `f` gets a mesh that
// is not null. The mesh's own buffers may still be null.
template <class F> void TMaxFile::ForEachMesh(F f) const {
    for (int k = 0; CleAnimList && k < CleAnimList->GetCount(); ++k) {
        TMaxFCleAnim* key = GetKey(k);
        for (int e = 0; key && key->MeshList && e < key->MeshList->GetCount(); ++e)
            if (TMaxFMesh_And_Material* entry = key->GetEntry(e); entry && entry->MaxFMesh) f(entry->MaxFMesh);
    }
}

// Returns true when the mesh was moved to an equal buffer met earlier. Otherwise its own buffer
// joins `shared` as a candidate for the meshes after it.
bool TMaxFile::ShareIndexBufferOf(TMaxFMesh* mesh, TNewList* shared, TNewList* replaced) {
    if (!mesh || !mesh->IndexBuffer) return false;
    for (int i = 0; i < shared->GetCount(); ++i) {
        TVertexAndIndexBuffer* b = Buffer(shared, i);
        if (b != mesh->IndexBuffer && b->SameContent(*mesh->IndexBuffer)) {
            // Meshes not yet visited may still hold the old buffer, so it is noted, not freed.
            // With meshes on A, B, B and B equal to A, all end on A and `replaced` holds B twice.
            replaced->Add(mesh->IndexBuffer);
            mesh->IndexBuffer = b;
            return true;
        }
    }
    shared->Add(mesh->IndexBuffer);
    return false;
}

void TMaxFile::RebuildSharedIndexBuffers(TNewList* replaced) {
    SharedIndexBufferList->Clear();
    ForEachMesh([&](TMaxFMesh* m) {
        if (m->IndexBuffer) SharedIndexBufferList->Add(m->IndexBuffer);
    });
    // A buffer was added once for each mesh that uses it; one entry is kept.
    RemoveDuplicates(SharedIndexBufferList);
    // Without a `replaced` list the call only refreshes the shared list and frees nothing.
    if (!replaced) return;
    // A buffer noted twice would otherwise be freed twice. The next step then spares those that
    // some mesh still uses, and what remains has no user.
    RemoveDuplicates(replaced);
    RemoveItemsOf(replaced, SharedIndexBufferList);
    for (int i = 0; i < replaced->GetCount(); ++i) XalFree(Buffer(replaced, i));
    replaced->Clear();
}

void TMaxFile::ShareEqualIndexBuffers() {
    TNewList* shared = XalNew<TNewList>();
    TNewList* replaced = XalNew<TNewList>();
    ForEachMesh([&](TMaxFMesh* m) { ShareIndexBufferOf(m, shared, replaced); });
    XalFree(shared);
    RebuildSharedIndexBuffers(replaced);
    XalFree(replaced);
}

void TMaxFile::CorrectTiles() {
    auto* corrector = XalNew<TMesh2_TileCorrector_Brutal>();
    // The flag turns on splitting and pairing in the clippers, here only for a file with a single
    // key. It must be set before the first mesh, because a clipper takes it when it is made.
    corrector->Flag = CleAnimList->GetCount() == 1;
    TNewList* replaced = XalNew<TNewList>();
    ForEachMesh([&](TMaxFMesh* m) {
        // The wrapper borrows the mesh's two buffers. Freeing it, or the result, gives back only
        // the shell, which is why the buffers can be handed over below without clearing the
        // pointers.
        TMesh2* wrapper = TMesh2::CreateWith(m->VertexBuffer, m->IndexBuffer);
        TMesh2* result = nullptr;
        bool corrected = false;
        corrector->CorrectIfNeeded(wrapper, result, corrected);
        // Without a correction `result` is the wrapper itself and must not be freed as a second
        // object. With one it may be null, when no tile kept any vertices, and the mesh is then
        // left without buffers.
        if (corrected) {
            XalFree(m->VertexBuffer);
            if (m->IndexBuffer) replaced->Add(m->IndexBuffer);
            m->VertexBuffer = result ? result->VertexBuffer : nullptr;
            m->IndexBuffer = result ? result->IndexBuffer : nullptr;
            if (result) XalFree(result);
        }
        XalFree(wrapper);
    });
    XalFree(corrector);
    RebuildSharedIndexBuffers(replaced);
    XalFree(replaced);
}

void TMaxFile::PrepareAll() {
    TNewList* replaced = XalNew<TNewList>();
    for (int k = 0; k < CleAnimList->GetCount(); ++k) {
        TMaxFCleAnim* key = GetKey(k);
        if (!key || !key->MeshList) continue;
        TCompTextureGrouperHandler* grouper = TextureGrouperHandler();
        for (int e = 0; e < key->MeshList->GetCount(); ++e) {
            TMaxFMesh* m = key->GetEntry(e)->MaxFMesh;
            TTSEncaps* holder = grouper && m ? grouper->FindTextureSmall(m->TextureName) : nullptr;
            TTextureSmall* small = holder ? holder->GetTextureSmall() : nullptr;
            if (!small || !m->VertexBuffer) continue;
            // Name and vertices change together, and before the merge below, which compares the
            // new names. Changing the vertices in place touches no other mesh, as the buffer is
            // this mesh's own.
            m->TextureName = TTSEncaps::GetBitmapFile(holder, m->TextureName);
            auto* mover = XalNew<TVIBModifior_ZIDMeshForXfile>();
            mover->TypeVertex = m->GetTypeVertex();
            mover->Grouped = small;
            mover->ModifyInPlace(m->VertexBuffer);
            XalFree(mover);
        }
        for (int i = 0; i < key->MeshList->GetCount(); ++i) {
            // Folds later entries into entry i when texture name (ignoring case), transparency and
            // material agree. After a merge j stays put, because the next entry has slid into its
            // place: if 1 and 2 both match 0, both are taken at j = 1.
            int j = i + 1;
            while (j < key->MeshList->GetCount()) {
                TMaxFMesh_And_Material* a = key->GetEntry(i);
                TMaxFMesh_And_Material* b = key->GetEntry(j);
                const bool same = a->MaxFMesh && b->MaxFMesh && a->MaxFMaterial && b->MaxFMaterial &&
                                  XalUpperAZ(a->MaxFMesh->TextureName) == XalUpperAZ(b->MaxFMesh->TextureName) &&
                                  a->MaxFMaterial->SemiTransparent == b->MaxFMaterial->SemiTransparent &&
                                  a->MaxFMaterial->XFileMaterial && b->MaxFMaterial->XFileMaterial &&
                                  a->MaxFMaterial->XFileMaterial->SameAs(*b->MaxFMaterial->XFileMaterial);
                // Both index buffers may still be shared with other keys: they go to the
                // replaced list, which frees only those no mesh uses any more.
                if (same && a->MaxFMesh->Append(*b->MaxFMesh, replaced)) {
                    if (b->MaxFMesh->IndexBuffer) replaced->Add(b->MaxFMesh->IndexBuffer);
                    // The list has to let go of the entry, both as an item and as something it
                    // owns, before the entry is freed. Freeing it releases its vertex buffer and
                    // material, while its index buffer lives on in `replaced`.
                    key->MeshList->Delete(j);
                    key->MeshList->ForgetOwnedItem(b);
                    XalFree(b);
                } else {
                    // Reached also when Append refuses a matching pair, for instance for too many
                    // vertices; both entries then stay as they were.
                    ++j;
                }
            }
        }
    }
    // Done once after the last key, since a buffer replaced in one key may still serve a later
    // one.
    RebuildSharedIndexBuffers(replaced);
    XalFree(replaced);
}

void TMaxFile::Stripify() {
    TNVStripifier stripifier;
    for (int s = 0; s < SharedIndexBufferList->GetCount(); ++s) {
        TVertexAndIndexBuffer* ib = GetShared(s);
        // Buffers at the limit are left as they are: 7499 indices are processed, 7500 are not.
        if (!ib || ib->NbIndexUsed >= kStripifyLimit) continue;
        std::vector<int32_t> indices(ib->GetIndices(), ib->GetIndices() + ib->NbIndexUsed);
        TXalIndiceSwaper swaper;
        int leftover = 0;
        if (stripifier.Stripify(indices, swaper, leftover) == TNVStripifier::kOk) {
            // The swaper renumbers vertices, so each mesh drawing with this buffer must have its
            // vertices moved the same way, or the new indices would pick the wrong ones. On any
            // other result neither vertices nor indices are touched.
            ForEachMesh([&](TMaxFMesh* m) {
                if (m->IndexBuffer == ib && m->VertexBuffer)
                    TNewXalXFileStripifierMachine::SwapBufferVertices(m->VertexBuffer, ib, swaper);
            });
            // Written back only after the vertex swaps, which are given the buffer with its old
            // indices. The loop stops at the shorter length, so it never writes past the used
            // indices.
            const std::vector<int32_t> mapped = swaper.MapList(indices);
            for (size_t i = 0; i < mapped.size() && int32_t(i) < ib->NbIndexUsed; ++i)
                ib->GetIndices()[i] = uint16_t(mapped[i]);
        }
        stripifier.ReleaseRun();
    }
}

void TMaxFile::NameSharedIndexBuffers() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    for (int i = 0; i < SharedIndexBufferList->GetCount(); ++i)
        db->AddObject(kIndexBufferPrefix + std::to_string(i + 1), GetShared(i));
}

void TMaxFile::ForgetSharedIndexBufferNames() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || !SharedIndexBufferList) return;
    // Buffers without a name are passed over, so a second call does no harm.
    for (int i = 0; i < SharedIndexBufferList->GetCount(); ++i)
        if (TVertexAndIndexBuffer* b = GetShared(i); b && b->IsInQDLDatabase()) XalForgetFromDatabase(b);
}

// The action must not change the shared list, because the names are removed by walking it
// afterwards.
void TMaxFile::WithSharedIndexBufferNames(const std::function<void()>& action) {
    NameSharedIndexBuffers();
    try {
        action();
    } catch (...) {
        ForgetSharedIndexBufferNames();
        throw;
    }
    ForgetSharedIndexBufferNames();
}
