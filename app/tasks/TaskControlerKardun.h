#pragma once
// The game's task controller: the step's hooks (message pump and input, per-turn information,
// frame drawing, presentation) and the game's named layers under "ZODOZ Main". The input swap,
// the frame drawing and the present belong to the input, scene and device subsystems: they
// plug into TStepHooks.

#include <array>
#include <functional>
#include <memory>

#include "app/tasks/AllocationTrace.h"
#include "app/tasks/TaskControler.h"

struct TStepHooks {
    // Swaps the double-buffered input snapshots and dispatches the new one.
    std::function<void()> SwapInput;
    // Draws every registered scene between the device's begin and end of scene.
    std::function<void()> DrawFrame;
    std::function<void()> PresentFrame;
};
TStepHooks& StepHooks();

class TTaskControlerKardun : public TTaskControler {
    XAL_CLASS(TTaskControlerKardun, TTaskControler)
public:
    static constexpr int kTimerLayers = 11;
    static constexpr int kNonPausableTimerLayers = 6;

    TTaskControlerKardun() : TTaskControlerKardun(50000) {}
    explicit TTaskControlerKardun(int32_t turnMicroseconds) : TTaskControler(turnMicroseconds) {}
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TTaskControlerKardun* Global();

    void CreateLayers() override;
    // Pumps the messages; a terminated application raises EQuitGame (code 1) and the step
    // goes no further; otherwise the input snapshots swap.
    void PrepareInput() override;
    void UpdateAndDraw() override;
    // The device's present (not while rendering is suspended); without a device the main window
    // is cleared and shown, and the first such turn says on stderr that no match is played yet.
    void Present() override;
    // A requested full collection, "DARE CalqueTourInfo", then the current big mode's layer.
    void RunTourInfo() override;

    bool IsRenderingSuspended() const { return FRenderingSuspended; }
    void SetRenderingSuspended(bool v) { FRenderingSuspended = v; }
    // min(1, previous step in seconds × 20 / 2).
    float GetBlendFactor() const;

    TCalqueTask* CalqueAudit() const { return FAudit; }
    TCalqueTask* CalqueTourInfoLayer() const { return FTourInfo; }
    TCalqueTask* CalqueIAMicroDecideur() const { return FIAMicroDecideur; }
    TCalqueTask* CalqueOdrPatternTimer() const { return FOdrPatternTimer; }
    TCalqueTask* CalqueOrderMoveWithPilote() const { return FOrderMoveWithPilote; }
    TCalqueTask* CalqueAnimLod3D1() const { return FAnimLod1; }
    TCalqueTask* CalqueAnimLod3D2() const { return FAnimLod2; }
    TCalqueTask* CalqueTimer(int i) const { return FTimers[size_t(i)]; }
    TCalqueTask* CalqueTimerNonPausable(int i) const { return FNonPausableTimers[size_t(i)]; }
    TCalqueTask* CalqueOrderTimerEffetPost() const { return FOrderTimerEffetPost; }
    TCalqueTask* CalqueOrderDeplaceUnit() const { return FOrderDeplaceUnit; }
    TCalqueTask* CalquePathControler() const { return FPathControler; }
    TCalqueTask* CalqueNettoyage() const { return FNettoyage; }

private:
    bool FRenderingSuspended = true;
    bool FToldNothingDrawn = false;
    // The main window's cleared frames when this loop first presented: the start window's and the
    // loading forms' frames before the device opened are not this loop's.
    int64_t FClearedFramesBefore = -1;
    // Each turn's allocations, for the benchmark that counts them (nil: not asked).
    std::unique_ptr<TAllocationTrace> FAllocationTrace;
    TCalqueTask* FAudit = nullptr;
    TCalqueTask* FTourInfo = nullptr;
    TCalqueTask* FIAMicroDecideur = nullptr;
    TCalqueTask* FOdrPatternTimer = nullptr;
    TCalqueTask* FOrderMoveWithPilote = nullptr;
    TCalqueTask* FAnimLod1 = nullptr;
    TCalqueTask* FAnimLod2 = nullptr;
    std::array<TCalqueTask*, kTimerLayers> FTimers{};
    std::array<TCalqueTask*, kNonPausableTimerLayers> FNonPausableTimers{};
    TCalqueTask* FOrderTimerEffetPost = nullptr;
    TCalqueTask* FOrderDeplaceUnit = nullptr;
    TCalqueTask* FPathControler = nullptr;
    TCalqueTask* FNettoyage = nullptr;
};
