#pragma once
// What the effects and the editor ask of the game shell: a map change and the end of the match,
// which the in-and-out-of-game module carries out. The RAM disk and preloads keep the effects'
// defaults.

#include "effects/sequencers/SequencerClasses.h"

class TGameShellServices : public TEffetShellServices {
public:
    // Refused, and reported, unless the name is an installed map.
    void ChangeMap(const std::string& mapName) override;
    void EndMatch() override;
};

TGameShellServices& GameShellServices();
