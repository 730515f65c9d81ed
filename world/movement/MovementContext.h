#pragma once
// The movement layer's shared state: the altitude helper, the free-position helper, the layer
// the way-path handlers step on, the developer path display, the game-world iterators, the
// firing-range helper and the scanner tree.

#include "foundation/containers/PointerIndexMap.h"

class IITaskLayer;
class THelperAltitude;
class THelperSpiraleGameWorld;
class THelperPorteeDeTir;
class TScannerTreeRoot;
class TIterator_SelectCommon;

struct TMovementContext {
    // Set by their constructors, cleared by their release.
    THelperAltitude* Altitude = nullptr;
    THelperSpiraleGameWorld* Spirale = nullptr;
    // The layer of the handlers' timers and the collision detectors when no task controller
    // gives "ZODOZ OrderMoveWithPilote" (tools and tests); not owned.
    IITaskLayer* MoveLayer = nullptr;
    // Developers' path display: markers where searches fail or succeed.
    bool ShowPath = false;
    // The game-world iterators by role, in the order of TGameWorldIteratorRole; made at start-up.
    TIterator_SelectCommon* Iterators[10] = {};
    THelperPorteeDeTir* PorteeDeTir = nullptr;
    TScannerTreeRoot* ScannerTreeRoot = nullptr;
    // A facade list's items by member while a scan refiles the list (one at a time); kept for
    // its room.
    TPointerMap ScanListItems;
};
