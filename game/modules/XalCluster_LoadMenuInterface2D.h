#pragma once
// The interfaces every menu and match shares (dialog boxes, messages, load, save and quit
// menus), loaded once into their namespaces.

#include "app/modules/XalCluster.h"
#include "qdl/db/QDLDatabase_Load.h"

class TXalCluster_LoadMenuInterface2D : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadMenuInterface2D, TXalCluster)
public:
    void Initialise() override;
    void ReleaseResources() override;

private:
    // What the menus' files made, released with the module: no other holder frees them.
    TObjectVector FLoaded;
};
