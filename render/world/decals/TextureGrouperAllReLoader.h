#pragma once
// Reloads, while the game runs, the texture groups and what depends on them, so that edited
// textures and regrouped atlases show without a restart (a developer key command).

#include "foundation/object/SuperXalObject.h"

class TTextureGrouperAllReLoader : public TSuperXalObjectSingleton {
    XAL_CLASS(TTextureGrouperAllReLoader, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // Made when missing.
    static TTextureGrouperAllReLoader* Global();

    // The group handler emptied and its group files read again (the dictionary's textures
    // registered with it again, as at start-up); every texture whose bitmap changed read again;
    // every mesh takes its textures anew. Without a group handler only the textures and meshes.
    void ReloadAll();

    // What the last ReloadAll did.
    int32_t TexturesReloaded = 0;
    int32_t MeshesRefreshed = 0;
};
