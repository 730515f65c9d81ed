#pragma once
// Texture groups (atlases): small textures of the data tree packed off-line into group
// bitmaps. A grouped look-up of a texture path gives the group bitmap to load and the rectangle
// to map into; a texture that is in no group gives itself with the rectangle its picture covers
// inside its padded texture.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalEnum.h"

class TDXSurfaceForTextureIm;
class TNewStringList;
class TIntegerList;

class TTextureSmallContainer : public TSuperXalObject {
    XAL_CLASS(TTextureSmallContainer, TSuperXalObject)
public:
    std::string BitmapFile;
    int32_t Width = 0, Height = 0;
};

class TTextureSmall : public TSuperXalObject {
    XAL_CLASS(TTextureSmall, TSuperXalObject)
public:
    float GetLeftMargin() const { return WidthPixel != 0 ? XPixelOptimMin / WidthPixel : 0; }
    float GetRightMargin() const { return WidthPixel != 0 ? (WidthPixel - 1 - XPixelOptimMax) / WidthPixel : 0; }
    float GetTopMargin() const { return HeightPixel != 0 ? YPixelOptimMin / HeightPixel : 0; }
    float GetBottomMargin() const { return HeightPixel != 0 ? (HeightPixel - 1 - YPixelOptimMax) / HeightPixel : 0; }
    // (u, v) of the source texture in the group bitmap's coordinates.
    void Map(float u, float v, float& gu, float& gv) const {
        gu = minU + u * (maxU - minU);
        gv = minV + v * (maxV - minV);
    }

    std::string BitmapFile;
    TTextureSmallContainer* Container = nullptr;  // not owned: a named object of the group file
    float minU = 0, minV = 0, maxU = 1, maxV = 1;
    int32_t OriginalTGAWidth = 0, OriginalTGAHeight = 0;
    float WidthPixel = 0, HeightPixel = 0;
    float WidthPixelOptim = 0, HeightPixelOptim = 0, XPixelOptimMin = 0, XPixelOptimMax = 0, YPixelOptimMin = 0,
          YPixelOptimMax = 0;
    float RatioWidth = 1, RatioHeight = 1;
    bool Hide = false;
    float absX = 0, absY = 0;
};

// Small textures of a group file gathered in a list; loading the group takes them out.
class TQDLTextureSmallList : public TNewList {
    XAL_CLASS(TQDLTextureSmallList, TNewList)
public:
    using TNewList::TNewList;
};

class TTextureSmallComposedPart : public TSuperXalObject {
    XAL_CLASS(TTextureSmallComposedPart, TSuperXalObject)
public:
    TTextureSmall* TextureSmall = nullptr;  // not owned
    int32_t PositionX = 0, PositionY = 0;
};

// A picture made of small textures placed at pixel positions.
class TTextureSmallComposed : public TSuperXalObject {
    XAL_CLASS(TTextureSmallComposed, TSuperXalObject)
public:
    void ReleaseResources() override;
    std::string Nom;
    TNewList* TexturePartCollection = nullptr;  // owned, with its parts
};

XAL_ENUM(TGDEnumComportement, gdeNormal, gdeLOD0, gdeNotLOD0)

// How the off-line packer made a group; the game reads it with the group files and drops it.
class TGGroupDescription : public TSuperXalObject {
    XAL_CLASS(TGGroupDescription, TSuperXalObject)
public:
    void ReleaseResources() override;
    std::string GroupName;
    int32_t Width = 0, Height = 0;
    bool Fonte = false;
    TNewStringList* MiniGroupList = nullptr;  // owned
    TGDEnumComportement Comportement = TGDEnumComportement::gdeNormal;
    TNewStringList* FileList = nullptr;           // owned
    TIntegerList* FileMiniGroupIndexList = nullptr;  // owned
    bool UseContraste = false;
    float Contraste = 0;
    bool UseReduction = false;
    float Reduction = 0;
    bool Force254Max = false;
    float PourcentageReduction = 0;
};

// A holder of a small texture, resolved on first use; the base resolves to its own default
// (the whole rectangle, 256 x 256).
class TTSEncaps : public TSuperXalObject {
    XAL_CLASS(TTSEncaps, TSuperXalObject)
public:
    TTSEncaps() = default;
    // Holds a small texture of the group files (not owned).
    explicit TTSEncaps(TTextureSmall* small) : FSmall(small) {}
    void ReleaseResources() override;
    // A holder with a small texture of its own of that rectangle, every other field zero.
    static TTSEncaps* CreateUV(float minU, float minV, float maxU, float maxV);

    TTextureSmall* GetTextureSmall();
    // The group bitmap when the small texture lies in one, else its own file; `fallback` for nil.
    static std::string GetBitmapFile(TTSEncaps* holder, const std::string& fallback);

protected:
    virtual void Resolve();
    TTextureSmall* FSmall = nullptr;
    bool FOwnsSmall = false;
};

// The holder of a whole texture (one reference kept on it).
class TTSEncapsWithPath : public TTSEncaps {
    XAL_CLASS(TTSEncapsWithPath, TTSEncaps)
public:
    TTSEncapsWithPath() = default;
    explicit TTSEncapsWithPath(TDXSurfaceForTextureIm* texture);
    void ReleaseResources() override;
    TDXSurfaceForTextureIm* Texture() const { return FTexture; }

protected:
    void Resolve() override;

private:
    TDXSurfaceForTextureIm* FTexture = nullptr;
};

// File masks that keep a path out of its group (mode b).
class TTexGrouperFilter : public TSuperXalObject {
    XAL_CLASS(TTexGrouperFilter, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The masks data gives (RegExSL) become the filter's.
    void XalLoaded() override;
    void AddMask(const std::string& mask);
    TNewStringList* RegExSL = nullptr;  // owned
    // Some mask matches the upper-cased path (* any run, ? one character).
    bool Matches(const std::string& path) const;
    const std::vector<std::string>& Masks() const { return FMasks; }

private:
    std::vector<std::string> FMasks;  // upper case
};

class TTextureGrouperManager : public TSuperXalObjectSingleton {
    XAL_CLASS(TTextureGrouperManager, TSuperXalObjectSingleton)
public:
    static constexpr int32_t kNoChoice = 999;
    // The choice and mode from the command line (-ChoixForKVO, -texgroupmode).
    TTextureGrouperManager();
    void ReleaseResources() override;
    static TTextureGrouperManager* Global();  // made on first use

    bool IsNotFiltered(const std::string& path) const { return !Filter || !Filter->Matches(path); }
    std::string GetChoiceFolderName() const { return "Choix_" + std::to_string(ChoiceNumber); }
    std::string GeneratedFolderName() const { return "zzGen_" + std::to_string(ChoiceNumber) + (ModeB ? "b" : ""); }
    // "Data\IMTexture\NewGT_RMTexture\Choix_n\"
    std::string GroupFolder() const { return "Data\\IMTexture\\NewGT_RMTexture\\" + GetChoiceFolderName() + "\\"; }
    // In mode b, the filter of "DataLight\GlobalParam\XFiles\TexGrouperFilter_ModeB.qdl" takes
    // the place of the empty one (a missing or unusable file leaves it empty, reported).
    void LoadModeBFilter();
    static constexpr const char* kModeBFilterFile = "DataLight\\GlobalParam\\XFiles\\TexGrouperFilter_ModeB.qdl";

    int32_t ChoiceNumber = 0;
    bool ModeB = false;
    TTexGrouperFilter* Filter = nullptr;  // owned
};

class TCompTextureGrouperHandler : public TSuperXalObject {
    XAL_CLASS(TCompTextureGrouperHandler, TSuperXalObject)
public:
    // Becomes the global handler.
    TCompTextureGrouperHandler();
    void ReleaseResources() override;

    // "InfoTextureGrouper\Groups.qdl" of the group folder names the group files; each is loaded.
    void LoadGroups();
    void LoadGroupFile(const std::string& file);
    // A small texture goes in under its file (a holder made for it); other objects are ignored.
    void RegisterEntry(TSuperXalObject* object);
    // Called by the texture dictionary for every texture it adds.
    void RegisterTexture(TDXSurfaceForTextureIm* texture);
    bool Contains(TDXSurfaceForTextureIm* texture) const;
    // The references the handler's holders keep on the texture, earlier readings' included.
    int CountTextureHolders(TDXSurfaceForTextureIm* texture) const;
    // Frees the texture's holder, and those earlier readings left.
    void Remove(TDXSurfaceForTextureIm* texture);
    void Clear();
    // Empties both dictionaries for the groups to be read again. Users keep the holders they
    // were given (decals, caches of objects to render), so the holders and the small textures
    // they point into stay until the handler goes.
    void ClearForReload();
    TTSEncaps* FindTextureSmall(const std::string& path) const;
    TTextureSmallComposed* FindTextureSmallComposed(const std::string& name) const;
    static std::string Key(const std::string& path);

    std::string Prefix;

private:
    void Put(const std::string& path, TTSEncaps* holder, bool replace);
    // Several holders may share a key: the first added answers.
    std::unordered_map<std::string, std::vector<TTSEncaps*>> FSmall;
    // Composed pictures by name (the first added answers); owned through FLoaded.
    std::unordered_map<std::string, TTextureSmallComposed*> FComposed;
    // The loaded small textures and containers the holders point into (owned).
    std::vector<TSuperXalObject*> FLoaded;
    // What earlier group readings left (owned).
    std::vector<TSuperXalObject*> FRetired;
};

TCompTextureGrouperHandler* TextureGrouperHandler();

// The small-texture classes that data names, and the default holder and small texture.
void RegisterTextureSmallClasses();
void ReleaseTextureSmallDefaults();
// The global handler with the groups of the packing choice loaded.
TCompTextureGrouperHandler* CreateTextureGrouperHandler();
