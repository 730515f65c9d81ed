#pragma once
// devicecheck's textures scene: the demo textures (opaque, cut out, half transparent, and one
// member of a texture group) found by name through the texture dictionary, made resident by
// the texture manager and drawn over a coloured band through caches of objects to render.
// Their cache files are generated beside a copy of the demo pictures on the first run and read
// back on the next ones.

#include <string>

class TXalDirectX8Init;

// The data root the scene works on, `data` or else a folder of the temporary folder, with a
// copy of the demo pictures made once and kept, so that a later run finds the cache files the
// first one left (the checkout's data is never written).
std::string TexturesSceneDataRoot(const std::string& data);

// 0 when the frame was drawn.
int DrawTexturesScene(TXalDirectX8Init* init, const std::string& dataRoot, bool stats);
