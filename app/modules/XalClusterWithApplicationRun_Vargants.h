#pragma once
// The game's loop modules: an EQuitGame ends the program in order.

#include "app/modules/XalClusterWithApplicationRun.h"

class TXalClusterWithApplicationRun_Vargants : public TXalClusterWithApplicationRun {
    XAL_CLASS(TXalClusterWithApplicationRun_Vargants, TXalClusterWithApplicationRun)
public:
    void OnQuitGame(const EQuitGame& e) override;
};
