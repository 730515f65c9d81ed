#pragma once
#include <string>

// Loads level `lod` of the mesh `name` (a data name) through the mesh cache and prints what it
// holds; 0 when it loaded, 1 with the error.
int LoadMeshLevel(const std::string& name, int lod);

// Loads every level of every mesh source of the data tree, so that the files a pack needs
// beside the sources (existence markers, box files, parse caches) are in the tree before
// it is packed; 0 when every level loaded.
int PrepareMeshesForPack();
