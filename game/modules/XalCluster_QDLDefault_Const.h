#pragma once
// Default constants: the files of "DataLight\DefaultQDL\System" in namespace "DefaultConst",
// then the animation actions. Shutdown takes the constants away again.

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_QDLDefault_Const : public TXalCluster {
    XAL_CLASS(TXalCluster_QDLDefault_Const, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_QDLDefault_Const* Global();
    void Initialise() override;
    void AfterShutdown() override;
    static constexpr const char* kNamespace = "DefaultConst";
    void LoadConstants();
    const TObjectVector& GetLoaded() const { return FLoaded; }

private:
    TObjectVector FLoaded;
};
