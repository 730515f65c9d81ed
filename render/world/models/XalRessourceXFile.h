#pragma once
// Mesh resources: the models that loaded objects name, gathered before a map is played and
// loaded level by level (kept referenced, or loaded once and let go), optionally as the variant
// a model modifier makes; and the game's resource list, which adds paths as mesh resources and
// gathers the textures of the meshes it holds.

#include <cstdint>
#include <string>
#include <vector>

#include "qdl/loading/XalRessource.h"

class IIXalXFileModifior;
class TModel3DModifiorCarac;
class TNewXalXFile_LodContainer;

class TXalRessourceXFile : public TXalRessource {
    XAL_CLASS(TXalRessourceXFile, TXalRessource)
public:
    using TXalRessource::TXalRessource;
    // The containers it holds are let go.
    void ReleaseResources() override;
    // Every level's container, kept referenced. A level that fails is reported ("CTRL+Z: PB
    // avec ...") and the levels after it are skipped; the game goes on.
    void Load() override;
    // With CanPreLod: the current level's mesh, loaded and kept.
    void PreLoad() override;
    // The same path and class, and the same generated cache name without regard to case.
    bool SameResource(const TXalRessource* other) const override;
    // The textures of every level's mesh.
    virtual void EnumerateSubRessources(TRessourceList* list);

    // ---- overridable, per level ----
    virtual int32_t LevelCount();
    virtual TNewXalXFile_LodContainer* ContainerForLevel(int32_t level);
    virtual void LoadLevel(TNewXalXFile_LodContainer* container);

    const std::vector<TNewXalXFile_LodContainer*>& Held() const { return FHeld; }
    std::string Kvo2FileName;

protected:
    void Hold(TNewXalXFile_LodContainer* container);
    void LetGo();
    std::vector<TNewXalXFile_LodContainer*> FHeld;  // one counted reference each
};

// Every level's mesh is loaded once and let go again (its files are then warm).
class TXalRessourceXFileAlone : public TXalRessourceXFile {
    XAL_CLASS(TXalRessourceXFileAlone, TXalRessourceXFile)
public:
    using TXalRessourceXFile::TXalRessourceXFile;
    void LoadLevel(TNewXalXFile_LodContainer* container) override;
};

// As the plain resource, then the current level's container is asked for once (its box).
class TXalRessourceXFile_BoundingBox : public TXalRessourceXFile {
    XAL_CLASS(TXalRessourceXFile_BoundingBox, TXalRessourceXFile)
public:
    using TXalRessourceXFile::TXalRessourceXFile;
    void Load() override;
};

// The variant a modifier makes, at the current global level.
class TXalRessourceXFileModifior : public TXalRessourceXFile {
    XAL_CLASS(TXalRessourceXFileModifior, TXalRessourceXFile)
public:
    TXalRessourceXFileModifior() = default;
    // Keeps the modifier (not owned), its name when it is a named one, and its data name.
    TXalRessourceXFileModifior(const std::string& path, TModel3DModifiorCarac* modifior);
    void Load() override;
    bool SameResource(const TXalRessource* other) const override;
    IIXalXFileModifior* GetXFileModifior() const;

    TModel3DModifiorCarac* Modifior = nullptr;
    std::string ModifiorName, ModifiorQDLName;
};

class TXalRessourceXFileAloneModifior : public TXalRessourceXFileModifior {
    XAL_CLASS(TXalRessourceXFileAloneModifior, TXalRessourceXFileModifior)
public:
    using TXalRessourceXFileModifior::TXalRessourceXFileModifior;
    void LoadLevel(TNewXalXFile_LodContainer* container) override;
};

class TRessourceListKardun : public TRessourceList {
    XAL_CLASS(TRessourceListKardun, TRessourceList)
public:
    // Every mesh resource adds the textures of its levels.
    void AddDependencies() override;
    void AddPath(const std::string& path) override;
};
