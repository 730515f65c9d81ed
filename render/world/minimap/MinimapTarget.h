#pragma once
// The target selector that lets any effect play on the minimap: it makes a mark on the minimap
// at the point of the effect's world position (a flash where a unit is attacked, a ping) and
// selects that mark, which lives as long as the effects launched on it.

#include "effects/targets/EffetDescriptorSurCible.h"

class TMinimapManager;

class TCibleSelectionneurMinimap : public TCibleSelectionneur {
    XAL_CLASS(TCibleSelectionneurMinimap, TCibleSelectionneur)
public:
    // The world position is the launching mobile's (where the effect plays), else the context's
    // target point. Nothing is selected without a minimap to mark.
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    // The manager asked: NonDefaultMinimapManager, else the global one.
    TMinimapManager* Manager() const;

    TMinimapManager* NonDefaultMinimapManager = nullptr;
};
