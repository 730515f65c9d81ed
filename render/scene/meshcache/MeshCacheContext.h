#pragma once
// The mesh cache's shared state: its loader kinds, dictionaries, manager and counters, held in
// the scene library's context.

#include <cstdint>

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
};

TMeshCacheContext& MeshCache();

// The memory held by the meshes' system buffers and frame differences, compared with the
// budget SizeCacheVertexAndIndex.
int64_t MeshSystemBytesInUse();
