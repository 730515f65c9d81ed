#pragma once
// The developer keys that kill: every woundable warrior of the map (Ctrl+Shift+B), or those
// around the ground point under the mouse (Ctrl+U). Fields already filled are kept.

#include <vector>

class TunitBalise;
struct TD3DVector;

void FillKeyCommandKillHooks();
// The living warriors with woundable soldier characteristics, within `radius` of `centre` on the
// ground plane when a centre is given (radius < 0: all of them), in the map's unit order.
std::vector<TunitBalise*> WoundableWarriors(const TD3DVector* centre, float radius);
