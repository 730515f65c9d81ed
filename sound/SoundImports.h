#pragma once
// What the sound engine asks of the program: the output its device opens and the ground point
// the view looks at. Every empty slot gives the answer of a program that says nothing (the SDL
// output; the listener's own point). The program fills the table at start-up
// (game/startup/LibraryImports.cpp); tests set a slot they observe (an output that mixes into
// memory or fails on purpose).

#include <functional>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/services/ImportTable.h"

class TDirectSound;

struct TSoundImports {
    // Opens the device's output; false with the reason when it fails. Nil: the SDL output.
    std::function<bool(TDirectSound& device, std::string& error)> OpenOutput;
    // The ground point at the centre of the view when picking found a floor there; false or nil:
    // none (distant sounds are measured from the listener).
    std::function<bool(TD3DVector& point)> GroundAtScreenCenter;
};

// The table in the sound's context.
TSoundImports& SoundImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots SoundImportSlots();
// The ground the view's centre shows, from the interface's pick (false when it shows no floor).
bool GroundPickedAtScreenCenter(TD3DVector& point);
