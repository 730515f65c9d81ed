#pragma once
// Folders whose meshes are never texture-grouped: their existence markers live in the folder of
// the choice that means no grouping.

#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TNewStringList;

class TTextureGrouperExcluder : public TSuperXalObjectSingleton {
    XAL_CLASS(TTextureGrouperExcluder, TSuperXalObjectSingleton)
public:
    static constexpr const char* kListFile = "TextureGrouperConfiguration\\TextureGrouperExcluder.qdl";
    static TTextureGrouperExcluder* Global();  // made, and its list loaded, on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // Reads the list file: its string list, sorted without regard to case. A missing file
    // excludes nothing.
    void LoadList();
    // The folder of the path (no file name, no trailing "\") is in the list.
    bool IsExcluded(std::string_view sourcePath) const;
    const TNewStringList* GetList() const { return FList; }

private:
    TNewStringList* FList = nullptr;  // owned
};
