/*
 * Copies a named mesh's first node matrix while holding a counted reference on its container, so
 * the caller has nothing to release.
 */
#include "world/HelperMesh.h"

#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"

bool FindHelperMeshMatrix(const std::string& name, TD3DMatrix& out) {
    if (name.empty()) return false;
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico ? dico->GetContainer(name) : nullptr;
    if (!c) return false;
    c->AddRef();
    TNewXalXFile* mesh = c->GetXFile();
    // Without a mesh, out keeps its earlier content.
    if (mesh) out = MeshAssetFirstMatrix(mesh);
    c->ReleaseRef();
    return mesh != nullptr;
}
