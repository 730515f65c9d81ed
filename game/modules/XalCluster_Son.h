#pragma once
// Sound: the sound layer's lists, its configuration class, the controller on the main
// window, the stream cache and the WAV-information loader kind.

#include "app/modules/XalCluster.h"

class TXalCluster_Son : public TXalCluster {
    XAL_CLASS(TXalCluster_Son, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_Son* Global();
    void Initialise() override;
};
