#pragma once
// What the effects ask of the game shell: here the end of the match, which the in-and-out-of-game
// module carries out. Map changes, the RAM disk and preloads keep the effects' defaults until the
// sessions offer them.

#include "effects/sequencers/SequencerClasses.h"

class TGameShellServices : public TEffetShellServices {
public:
    void EndMatch() override;
};

TGameShellServices& GameShellServices();
