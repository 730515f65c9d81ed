#pragma once
// Input: the dispatcher, the buffer swapper, the mouse information, the key table and the
// key-command handler, then the default input data in namespace "DefaultInput".

#include "app/modules/XalCluster.h"
#include "game/modules/XalCluster_LoadQDL.h"

class TXalCluster_Input : public TXalCluster {
    XAL_CLASS(TXalCluster_Input, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_Input* Global();
    void Initialise() override;
    static inline const TQDLMaskLoad kDefaultInput{
        "DefaultInput", {"DataLight\\DefaultQDL\\Input\\*.qdl", "DataLight\\DefaultQDL\\Input\\*.qdlZodiGen"}, false};
};
