#pragma once
#include <string>

// Loads level `lod` of the mesh `name` (a data name) through the mesh cache and prints what it
// holds; 0 when it loaded, 1 with the error.
int LoadMeshLevel(const std::string& name, int lod);
