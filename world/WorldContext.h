#pragma once
// The shared state of the game world, its floors, mobiles, orders and path finding, in one place.

// orders, mobiles and units group
class TXalList;

struct TWorldContext {
    TWorldContext();
    ~TWorldContext();

    // orders, mobiles and units group
    // The visible-list nodes of the mobiles that work every frame while visible, and the
    // visibility managers whose mobile is in view. Made on first use or by the start-up rows.
    TXalList* VisibleMobileList = nullptr;
    TXalList* VisibilityManagerList = nullptr;
};

TWorldContext& WorldContext();
