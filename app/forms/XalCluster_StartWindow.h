#pragma once
// The start-window module: when the start-window switch is on, the start window replaces the
// splash and start-up waits until a choice lets it go on. Closing the window ends the process
// with status 0, the video settings stored as after a clean end.

#include "app/modules/XalCluster.h"

class TXalCluster_StartWindow : public TXalCluster {
    XAL_CLASS(TXalCluster_StartWindow, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_StartWindow* Global();
    void Initialise() override;

    bool Done = false;
    // Where the start window's read-me comes from ("" the program's folder; tests).
    std::string ReadMeFolder;
};
