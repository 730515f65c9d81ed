#pragma once
// What the scenes and cameras ask of the libraries above them (the game world, the picking, the
// input). An empty slot gives the answer of a program without them.

#include <memory>

#include "foundation/services/ImportTable.h"

class IICameraEnvironment;
class TCameraNavigator;
class TSuperXalObject;

// A camera navigator's registration with the input dispatch: while it lives, the dispatch
// calls the navigator's OnUserInput once per input snapshot; destroying it unregisters.
class IICameraInputRegistration {
public:
    virtual ~IICameraInputRegistration() = default;
};

struct TRenderSceneImports {
    // What the game world, the picking and the input give the cameras (not owned; nil: the
    // defaults of IICameraEnvironment: flat ground, no pick, no input).
    IICameraEnvironment* CameraEnvironment = nullptr;
    // Registers a navigator with the interface's input dispatch (nil, or answering nil: the
    // navigator takes no input sample by itself; tools call OnUserInput).
    std::unique_ptr<IICameraInputRegistration> (*RegisterCameraInput)(TCameraNavigator* navigator) = nullptr;
    // The free position that carries a map's additional graphics: a mobile at the origin,
    // without unit, its visibility updated (nil when not filled: the map goes without them).
    TSuperXalObject* (*CreateMapMobilePosition)() = nullptr;
    // Builds a graphic carac of the map on that mobile; false when `carac` is not one.
    bool (*BuildGraphicCaracOn)(TSuperXalObject* carac, TSuperXalObject* mobile) = nullptr;
    // Ends that mobile and what was built on it.
    void (*KillMapMobilePosition)(TSuperXalObject* mobile) = nullptr;
};

// The table in the render-scene context.
TRenderSceneImports& RenderSceneImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots RenderSceneImportSlots();
