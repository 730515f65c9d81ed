#pragma once
// Mesh names. A source name designates an ASE file at a level of detail ("LOD" and the level
// before the selector), optionally narrowed by "$" and a group name or "£" and an object name,
// optionally transformed by a mesh modifier. The namer derives from it every name the mesh
// cache needs: the level files that exist, the level in use, the selectors, the KVO2 file and
// the keys of the container and asset dictionaries. Names are UTF-8: "£" and "§" are two bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TNewStringList;
class TScaleXFile;
class TXalXFile;

// A mesh modifier, implemented by other subsystems: its name is part of the keys, and it
// transforms each frame of a copy of the unmodified mesh.
class IIXalXFileModifior {
public:
    virtual ~IIXalXFileModifior() = default;
    virtual std::string GetModifiorName() const = 0;
    virtual void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                             const std::string& geomObjectName, const std::string& groupName) = 0;
};

inline constexpr std::string_view kGroupSelector = "$";
inline constexpr std::string_view kObjectSelector = "\xC2\xA3";    // "£"
inline constexpr std::string_view kModifierSelector = "\xC2\xA7";  // "§"

class TNamerXalXFile : public TSuperXalObject {
    XAL_CLASS(TNamerXalXFile, TSuperXalObject)
public:
    TNamerXalXFile();
    TNamerXalXFile(std::string_view sourceName, int32_t lod, IIXalXFileModifior* modifior, TScaleXFile* scale);
    void ReleaseResources() override;

    // A copy of every name, the scale datum, the asset key and the modifier.
    TNamerXalXFile* CloneNamer() const;
    // The same without the modifier and its name.
    TNamerXalXFile* CloneWithoutModifior() const;

    // Computes the derived names once. A selector holding "\", "/" or ".." would lead the
    // cache files out of the mesh's folder: EXalError naming the source.
    void Parse();
    // The asset dictionary's key: the level name of the source at the requested level, then
    // ";§" and the modifier's name. Computed once.
    const std::string& GetAssetKey();
    // The container dictionary's key: the source, "lod" and the requested level, then ";" and
    // the modifier's name.
    std::string GetContainerKey() const;

    IIXalXFileModifior* GetModifior() const { return FModifior; }
    const std::string& GetModifiorName() const { return FModifiorName; }
    TScaleXFile* GetScale() const { return FScale; }
    void SetScale(TScaleXFile* s) { FScale = s; }
    int GetLodCount() const;

    // ---- published ----
    bool Parsed = false;
    int32_t OriginalLod = 0;
    int32_t Lod = 0;
    TNewStringList* LodFileNameList = nullptr;  // owned
    std::string FileName_SansGroup;
    std::string FileName_ASEPoint;
    std::string FileName_WithLod;
    std::string FileName_WithLOD_NoGroup;
    std::string GeomObjectName;
    std::string GroupName;
    std::string Kvo2FileName;

private:
    void CopyTo(TNamerXalXFile* to, bool withModifior) const;

    TScaleXFile* FScale = nullptr;  // the scale table's entry, not owned
    std::string FModifiorName;
    std::string FAssetKey;
    IIXalXFileModifior* FModifior = nullptr;  // not owned
};

// ---- the naming rules, usable without a namer ----
// The name without a leading "\".
std::string MeshNameWithoutLeadingSlash(std::string_view name);
// The position of the selector that counts (at the second character or later), npos when none.
size_t MeshSelectorPos(std::string_view name, std::string_view selector);
// The name cut before its "$" selector, then before its "£" selector.
std::string MeshNameWithoutSelectors(std::string_view name);
// "LOD" and the level inserted before the "$" selector, else before the "£" one, else appended.
std::string MeshLevelName(std::string_view name, int level);
// Folder (without trailing separator, empty when none) and file name of a data name.
std::string MeshFolderOf(std::string_view name);
std::string MeshBaseNameOf(std::string_view name);
// Whether level `level` of a name without selectors exists (see the namer), deleting an
// existence marker whose level source is gone.
bool MeshLevelExists(const std::string& nameWithoutSelectors, int level);
// A pack start whose pack holds the level's source but not the forms generated from it (the
// pack was made without loading the meshes first): the level cannot be made here.
bool MeshSourceOnlyInPack(const std::string& nameWithoutSelectors, int level);
