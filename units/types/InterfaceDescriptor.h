#pragma once
// How the interface marks a unit of a type: the effects shown while it is selected or under the
// mouse, its selection box and its look on the minimap; the game's kind adds the type's icons.

#include "foundation/object/SuperXalObject.h"

class TBoundingBoxDescriptor;
class TEffetDescriptor;
class TMinimapDescriptor;

class TInterfaceDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TInterfaceDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // The selection effect, the highlight effect and the selection box, nil ones skipped.
    void EnumerateRessources(TNewList* list) override;

    TEffetDescriptor* EffetSelection = nullptr;
    TEffetDescriptor* EffetHighlight = nullptr;
    TBoundingBoxDescriptor* BoundingBoxDescriptor = nullptr;
    TMinimapDescriptor* MinimapDescriptor = nullptr;
};

// The game's interface descriptor: beside the marks, the box and the minimap look, the small and
// large icons a selected unit of the type shows in the match interface's unit lists. The icons
// are interface control definitions, of the interface library above this one: they are held as
// objects here and that library takes them as its definitions.
class TInterfaceDescriptor_SkullRing : public TInterfaceDescriptor {
    XAL_CLASS(TInterfaceDescriptor_SkullRing, TInterfaceDescriptor)
public:
    // The inherited resources, then the two icons (nil ones skipped).
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;

    TSuperXalObject* Selection_PetiteIcone = nullptr;
    TSuperXalObject* Selection_GrandeIcone = nullptr;
};
