#pragma once
#include <string>

// Loads level `lod` of the mesh `name` (a data name) through the mesh cache and prints what it
// holds; 0 when it loaded, 1 with the error.
int LoadMeshLevel(const std::string& name, int lod);

// Loads every level of every mesh source of the data tree, so that the files a pack needs
// beside the sources (existence markers, box files, parse caches) are in the tree before
// it is packed; 0 when every level loaded.
int PrepareMeshesForPack();

// Loads level `lod` of the mesh `name` as LoadMeshLevel does, builds from its frames a Max file
// (one key per frame, one entry per display part), runs the Max-file stages in their order
// (equal index buffers shared, tiles corrected, entries moved to grouped textures and merged,
// buffers stripified), prints the counts after each, and saves the file as QDL text to `out`
// with its shared buffers named; 0 when it was written, 1 with the error.
int BuildMaxFile(const std::string& name, int lod, const std::string& out);
