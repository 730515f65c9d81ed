#pragma once
// A module whose class global is valid while its sub-modules are being declared: the
// sub-modules of the main-window module look it up from their own constructors.

#include "app/modules/XalCluster.h"

class TSuperXalCluster_PrimaryForms : public TXalCluster {
    XAL_CLASS(TSuperXalCluster_PrimaryForms, TXalCluster)
public:
    TSuperXalCluster_PrimaryForms();
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TSuperXalCluster_PrimaryForms* Global();
};
