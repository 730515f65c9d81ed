#pragma once
// The interface descriptor of the game's unit types: beside the marks, the selection box and the
// minimap look, the small and large icons a selected unit of the type shows in the match
// interface's unit lists. The icons are interface definitions, so the class lives here, above
// the unit library that declares its base.

#include "units/types/InterfaceDescriptor.h"

class TIFControl;

class TInterfaceDescriptor_SkullRing : public TInterfaceDescriptor {
    XAL_CLASS(TInterfaceDescriptor_SkullRing, TInterfaceDescriptor)
public:
    // The inherited resources, then the two icons (nil ones skipped).
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;

    TIFControl* Selection_PetiteIcone = nullptr;
    TIFControl* Selection_GrandeIcone = nullptr;
};
