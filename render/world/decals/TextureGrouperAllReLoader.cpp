/*
 * Rereads texture groups, then changed textures, then mesh references, and keeps the last two
 * counts for the caller. The instance is reached through the render world context, where it
 * registers itself.
 */
#include "render/world/decals/TextureGrouperAllReLoader.h"

#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/RenderWorldContext.h"

XAL_IMPLEMENT_CLASS(TTextureGrouperAllReLoader)
XAL_MARK_INTERNAL(TTextureGrouperAllReLoader)

void TTextureGrouperAllReLoader::RegisterVarGlobal() { RenderWorldContext().TextureGrouperAllReLoader = this; }

void TTextureGrouperAllReLoader::ReleaseResources() {
    // Clears the global pointer just when it still names this instance, so that a later one stays
    // registered.
    if (RenderWorldContext().TextureGrouperAllReLoader == this) RenderWorldContext().TextureGrouperAllReLoader = nullptr;
    inherited::ReleaseResources();
}

TTextureGrouperAllReLoader* TTextureGrouperAllReLoader::Global() {
    // The result of XalNew is dropped: the new object is found through the pointer that
    // RegisterVarGlobal stores.
    if (!RenderWorldContext().TextureGrouperAllReLoader) XalNew<TTextureGrouperAllReLoader>();
    return RenderWorldContext().TextureGrouperAllReLoader;
}

void TTextureGrouperAllReLoader::ReloadAll() {
    TDXSurfaceForTextureImDico* textures = TextureDico();
    if (TCompTextureGrouperHandler* h = TextureGrouperHandler()) {
        h->ClearForReload();
        h->LoadGroups();
        if (textures) textures->ForEachTexture([h](TDXSurfaceForTextureIm* t) { h->RegisterTexture(t); });
    }
    TexturesReloaded = textures ? textures->ReloadChangedTextures() : 0;
    // Comes last so that meshes pick up the textures already reloaded above.
    MeshesRefreshed = RefreshAllMeshTextureReferences();
}
