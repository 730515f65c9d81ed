#pragma once
// The mesh cache's shared state: its loader kinds, dictionaries, manager and counters, held in
// the scene library's context.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TNewXalXFile_Dico;
class TNewXalXFile_LodContainer_Dico;
class TNewXalXFile_LodContainer_Managor;
class TTextureGrouperExcluder;
class TXalFileLoaderQDL_Special;
class TXalFileLoaderQDL_ZZGenInter;
class TXalFileLoaderXFile;
class TXalFileLoaderXFilePlugIn;
class TXalFileLoaderXFile_BoundingBox;
class TXalFileLoader_AseToQDL;
class TXalXFileData3DS;

struct TMeshCacheContext {
    // Loader kinds (nil until made).
    TXalFileLoaderXFile* LoaderXFile = nullptr;
    TXalFileLoaderXFilePlugIn* LoaderXFilePlugIn = nullptr;
    TXalFileLoaderXFile_BoundingBox* LoaderBoundingBox = nullptr;
    TXalFileLoaderQDL_ZZGenInter* LoaderZZGenInter = nullptr;
    TXalFileLoader_AseToQDL* LoaderAseToQDL = nullptr;
    TXalFileLoaderQDL_Special* LoaderQDLSpecial = nullptr;
    TXalXFileData3DS* XFileData3DS = nullptr;
    TTextureGrouperExcluder* Excluder = nullptr;
    // Dictionaries and the memory manager (nil until first used).
    TNewXalXFile_LodContainer_Dico* ContainerDico = nullptr;
    TNewXalXFile_LodContainer_Managor* ContainerManagor = nullptr;
    TNewXalXFile_Dico* AssetDico = nullptr;
    // The dependency lists of KVO2 files read in this run (key: the list's upper-cased disk path): a
    // mesh loaded again compares its files' dates without reading its list anew, while the
    // list keeps its own date.
    struct TDependencyMemo {
        int32_t ListAge = -1;
        std::vector<std::pair<std::string, int32_t>> Files;  // full name, recorded age
    };
    std::unordered_map<std::string, TDependencyMemo> DependencyLists;
};

TMeshCacheContext& MeshCache();

// The memory held by the meshes' system buffers and frame differences, compared with the
// budget SizeCacheVertexAndIndex.
int64_t MeshSystemBytesInUse();
