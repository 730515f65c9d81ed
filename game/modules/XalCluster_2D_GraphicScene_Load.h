/*
 * Loads the files matched by one mask into one namespace, keeps the objects in a list, and
 * releases that list after shutdown or, when a run skips the shutdown, with the module's
 * resources.
 */
#pragma once
// The interface of a map, loaded for every map and released with it.

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_2D_GraphicScene_Load : public TXalCluster {
    XAL_CLASS(TXalCluster_2D_GraphicScene_Load, TXalCluster)
public:
    static constexpr const char* kNamespace = "M3D/INTERFACE2D";
    static constexpr const char* kMask = "DataLight\\Interface2D\\Terrien\\*.qdl";

    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_2D_GraphicScene_Load* Global();

    void Initialise() override;
    // Releases the loaded objects before their namespace is forgotten.
    void AfterShutdown() override;
    const TObjectVector& GetLoaded() const { return FLoaded; }

private:
    void ReleaseScreens();
    TObjectVector FLoaded;
};
