#pragma once
// A library of its own that fills one start-up step of the game, the way a subsystem does it:
// its routine and its registration function live in its folder, and nothing in game/ changes.
// The tests link it to prove that; it is also the recipe a new subsystem follows.

class TModuleStepRegistry;

// Binds "the sound-stream cache TSoundStreamManagor with 4096 KB" of TXalCluster_Son; the
// routine says "Sound stream cache : 4096 KB for <module>" in the developer messages.
void RegisterExampleSoundSteps(TModuleStepRegistry& steps);
