#pragma once
// The main-window module: the platform opens the main window, captioned with the program's
// title (a window only when a display exists).

#include "app/modules/SuperXalCluster_PrimaryForms.h"

class TXalCluster_PrimaryForms : public TSuperXalCluster_PrimaryForms {
    XAL_CLASS(TXalCluster_PrimaryForms, TSuperXalCluster_PrimaryForms)
public:
    void Initialise() override;
    virtual void CreateMainForm();
    bool HasMainForm() const { return FMainForm; }

private:
    bool FMainForm = false;
};
