#pragma once
// How the interface marks a unit of a type: the effects shown while it is selected or under the
// mouse, its selection box and its look on the minimap.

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
