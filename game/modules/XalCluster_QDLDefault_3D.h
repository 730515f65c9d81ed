#pragma once
// Default 3D data: the files of "DataLight\DefaultQDL\3D" and "...\2D" in namespace
// "Default3D", loaded on the first run only. The data stays through shutdowns, for the runs
// that will not load it again, and goes with the module.

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_QDLDefault_3D : public TXalCluster {
    XAL_CLASS(TXalCluster_QDLDefault_3D, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_QDLDefault_3D* Global();
    bool InitialiseOnce() const override { return true; }
    void Initialise() override;
    static constexpr const char* kNamespace = "Default3D";
    void LoadDefaults();
    const TObjectVector& GetLoaded() const { return FLoaded; }

private:
    TObjectVector FLoaded;
};
