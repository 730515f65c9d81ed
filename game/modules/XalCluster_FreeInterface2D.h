#pragma once
// A screen of the interface that runs a main loop of its own until it asks to quit (the
// intro): the first run loads its mask into its namespace; every run opens its main frame,
// loops, and closes what it opened.

#include <string>

#include "app/modules/XalClusterWithApplicationRun_Vargants.h"

class TXalCluster_LoadQDL;
class TXalNotifyEventObject_WithEvent;

class TXalCluster_FreeInterface2D : public TXalClusterWithApplicationRun_Vargants {
    XAL_CLASS(TXalCluster_FreeInterface2D, TXalClusterWithApplicationRun_Vargants)
public:
    TXalCluster_FreeInterface2D() = default;
    TXalCluster_FreeInterface2D(std::string ns, std::string mask) : FNamespace(std::move(ns)), FMask(std::move(mask)) {}
    void ReleaseResources() override;

    void DeclareSubClusters() override;
    void Initialise() override;
    // A quit asked, a key or a click (when the screen ends on them), or the screen's duration
    // gone by.
    bool ShouldStopLoop() override;

    // The screen ends after `seconds` of its loop (0: only when asked) and, when `byInput`, at
    // the first key or mouse button pressed.
    void SetEnding(double seconds, bool byInput) {
        FDuration = seconds;
        FEndsByInput = byInput;
    }

    // Interface data fires it to end the screen's loop at the next step.
    TXalNotifyEventObject_WithEvent* GetRequestQuitASAP() const { return FRequestQuitASAP; }
    void RequestQuit() { FQuitRequested = true; }
    const std::string& GetNamespace() const { return FNamespace; }
    // The interface scene's frame count when the screen opened.
    int GetFrameCountAtOpen() const { return FFrameCountAtOpen; }
    void SetFrameCountAtOpen(int count) { FFrameCountAtOpen = count; }

private:
    void OnRequestQuitASAP(TSuperXalObject* sender, int32_t value);

    std::string FNamespace;
    std::string FMask;
    TXalCluster_LoadQDL* FLoad = nullptr;
    TXalNotifyEventObject_WithEvent* FRequestQuitASAP = nullptr;
    bool FQuitRequested = false;
    double FDuration = 0;
    bool FEndsByInput = false;
    double FLoopStart = 0;
    int FFrameCountAtOpen = 0;
};
