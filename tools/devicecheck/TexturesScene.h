#pragma once
// devicecheck's textures scene: the demo textures (opaque, cut out, half transparent, and one
// member of a texture group) found by name through the texture dictionary, made resident by
// the texture manager and drawn over a coloured band through caches of objects to render.
// Their cache files are generated beside a copy of the demo pictures on the first run and read
// back on the next ones.

#include <string>

class TXalDirectX8Init;

// The data root the scene works on, with a copy of the demo pictures: `data` (a copy there is
// kept, so that a later run finds the cache files the first one left), or else a new private
// folder of the temporary folder (mkdtemp), which the caller removes (RemovePrivateDataRoot).
// The checkout's data is never written. Empty when no folder could be made.
std::string TexturesSceneDataRoot(const std::string& data);

// Removes the private folder TexturesSceneDataRoot made for an empty `data`.
void RemovePrivateDataRoot(const std::string& data, const std::string& root);

// 0 when the frame was drawn.
int DrawTexturesScene(TXalDirectX8Init* init, const std::string& dataRoot, bool stats);
