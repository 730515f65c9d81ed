#pragma once
// The sound engine's classes that data may name, in registration order (after those of the
// libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& SoundClassList();
const std::vector<TXalClassRef>& SoundInternalClassList();
// Registers SoundClassList; registering again adds nothing.
void RegisterSoundClasses();
