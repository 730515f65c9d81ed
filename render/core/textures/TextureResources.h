#pragma once
// The developer list of textures that no group holds, and how the resource lists load textures.

#include <string>

#include "qdl/loading/XalRessource.h"

class TNewStringList;
class TDXSurfaceForTextureIm;

class TNotTextureGroupedAnalysor : public TSuperXalObjectSingleton {
    XAL_CLASS(TNotTextureGroupedAnalysor, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TNotTextureGroupedAnalysor* Global();  // made on first use

    // With -DetectNotTexGroup and a packing choice: a new path is listed and the list saved.
    void Report(const std::string& path);
    TNewStringList* List() const { return FList; }
    // The per-user data folder + "Mode Generation/TextureNonGrouped.qdl".
    static std::string OutputFile();

private:
    void Save() const;
    TNewStringList* FList = nullptr;
};

// The group bitmap of a texture path; empty, and the path reported as not grouped, when it is
// in no group.
std::string TextureGroupOf(const std::string& path);
// The texture resources' loading (kind "Texture" of the resource lists): through the texture
// dictionary's grouped look-up, the system copy brought up to date; a pre-load only when the
// cache file or the picture exists.
TRessourceHandlers TextureRessourceHandlers();
