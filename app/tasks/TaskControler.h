#pragma once
// The task controller: the single scheduler of the program. One step runs the input and
// drawing hooks, then the layers in a fixed order ("DARE Reseau", "ZODOZ Main" with its
// children, "DARE Non Pausable", "DARE System"), measures the step, smooths that measure and
// advances the three clocks (game, real, non-pausable) that the flags object publishes.
// A turn is one step; its nominal length is fixed at creation (50 000 microseconds: 20 a
// second), and every duration the game uses is scaled from DureeTourPrecedentEnSec. A step
// that ends early sleeps to its nominal length, inside the measured turn; no clock moves further
// in a step than the step lasted, so after a wait the clocks go on at the wall clock's pace
// and never catch the wait up. With exact turns
// (a match nobody watches) a step is one nominal turn whatever it lasted, and never sleeps.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TCalqueTask;
class TNewList;
class TTimeInfoStatistique;
class TUltraRapideTaskControler;
class TXalProfile;

class TSuperTaskControler : public TSuperXalObjectSingleton {
    XAL_CLASS(TSuperTaskControler, TSuperXalObjectSingleton)
public:
    virtual void UpdateAndDraw() {}
    virtual void Present() {}
    int32_t GetNoTour() const { return FNoTour; }
    void SetNoTour(int32_t v) { FNoTour = v; }

protected:
    int32_t FNoTour = 0;
};

class TTaskControler : public TSuperTaskControler {
    XAL_CLASS(TTaskControler, TSuperTaskControler)
public:
    // Display statistics, averaged over 20 steps.
    enum TStat {
        StatTour, StatTourInfo, StatRender, StatReseau, StatPrior, StatNonPausable, StatSystem, StatAutre,
        StatVeryFast, StatIA, StatFreeSound, StatFreeD1, StatFreeD2, StatFreeD3, StatCount
    };

    TTaskControler() : TTaskControler(50000) {}
    explicit TTaskControler(int32_t turnMicroseconds);
    // Takes the global, creates the layers, the statistics and "NoIdleProfile", and registers
    // as "SYSTEM/TaskControler".
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    // Releases the layers and their tasks, and gives the globals back.
    void ReleaseResources() override;
    static TTaskControler* Global();

    // ---- hooks of the step ----
    virtual void PrepareInput() {}
    virtual void RunTourInfo() {}
    virtual void BeforeStep() {}
    // The standard layers and the ultra-rapid controller.
    virtual void CreateLayers();

    // One turn.
    void Step();

    // ---- settings and state ----
    int32_t GetTurnMicroseconds() const { return FTurnMicroseconds; }
    int32_t GetTurnsPerSecond() const { return FTurnsPerSecond; }
    int64_t GetTicksPerTurn() const { return FTicksPerTurn; }
    bool GetUseIntelligentDureeTour() const { return FUseIntelligentDureeTour; }
    void SetUseIntelligentDureeTour(bool v) { FUseIntelligentDureeTour = v; }
    float GetProportionMargeDureeTour() const { return FProportionMargeDureeTour; }
    void SetProportionMargeDureeTour(float v) { FProportionMargeDureeTour = v; }
    float GetDureeTourPrecedentEnSec() const { return FDureeTourPrecedentEnSec; }
    void SetDureeTourPrecedentEnSec(float v) { FDureeTourPrecedentEnSec = v; }
    bool GetPauseMode() const { return FPauseMode; }
    // Task faults the layers mended (see ReportTaskFault).
    void CountTaskFault() { ++FTaskFaults; }
    int32_t GetTaskFaultCount() const { return FTaskFaults; }
    void SetPauseMode(bool v) { FPauseMode = v; }
    bool GetSleepMode() const { return FSleepMode; }
    // Idle priority while on; every step then sleeps 500 ms.
    void SetSleepMode(bool on);
    // Exact turns: every step counts as one nominal turn on every clock (so the same seed
    // plays the same match however fast the machine is) and the idle part of the step runs
    // the ultra-rapid tasks once instead of sleeping to the turn's end.
    bool GetExactTurns() const { return FExactTurns; }
    void SetExactTurns(bool on) { FExactTurns = on; }
    // Paced exact turns still count one nominal turn a step, but sleep to the turn's end as
    // clocked turns do: peers over a network play at the clock's pace, whoever watches.
    bool GetPacedTurns() const { return FPacedTurns; }
    void SetPacedTurns(bool on) { FPacedTurns = on; }
    float GetVitesseDuJeu() const { return FVitesseDuJeu; }
    // Clamped to 0.1 .. 10.
    void SetVitesseDuJeu(float speed);
    float GetSmoothedRatio() const { return FSmoothedRatio; }
    float GetClampedRatio() const { return FClampedRatio; }
    int32_t GetRefreshRate() const { return FRefreshRate; }
    float GetDebitEntrant() const { return FDebitEntrant; }
    void SetDebitEntrant(float v) { FDebitEntrant = v; }
    float GetDebitSortant() const { return FDebitSortant; }
    void SetDebitSortant(float v) { FDebitSortant = v; }
    int64_t GetExecutedTaskCount() const { return FExecutedTasks; }
    void CountExecutedTask() { ++FExecutedTasks; ++FExecutedThisStep; }
    float GetStat(TStat s) const { return FStatShown[s]; }
    float GetStatMax(TStat s) const { return FStatMaxShown[s]; }
    // One getter per statistic, for its published property.
    template <TStat S> float GetStatOf() const { return FStatShown[S]; }
    template <TStat S> float GetStatMaxOf() const { return FStatMaxShown[S]; }
    float GetAffichNombreRunParTour() const { return FRunsShown; }
    int32_t GetAffichMaxNombreRunParTour() const { return FMaxRunsShown; }
    // Other code may add to the AI, sound and free accumulators.
    void AddToStat(TStat s, float ms) { FStatSum[s] += ms; }

    // ---- clocks (also copied into the flags object) ----
    double GetGameTime() const { return FGameTime; }
    double GetRealTime() const { return FRealTime; }
    double GetNonPausableTime() const { return FNonPausableTime; }
    int32_t GetStepCount() const { return FStepCount; }
    // Sets the turn number and the game and non-pausable clocks where a saved match had them
    // (the turn number the one before its next turn): the tasks timed in seconds keep what
    // they had left to wait on their layer's clock.
    void RestoreClocks(int32_t turnNumber, double gameTime, double nonPausableTime);

    // ---- layers ----
    const std::vector<TCalqueTask*>& Layers() const { return FLayers; }
    void AddLayer(TCalqueTask* layer) { FLayers.push_back(layer); }
    TCalqueTask* FindLayer(const std::string& name) const;
    TTimeInfoStatistique* GetTimeInfoStatistique() const { return FTimeInfo; }
    TUltraRapideTaskControler* GetUltraRapide() const { return FUltraRapide; }

    // ---- debug statistics ----
    // The controller's statistics list (owned with its items); nil until first reset.
    TNewList* GetStatList() const { return FStatList; }
    // Creates the list empty, or empties it and frees its items.
    void ResetStatList();
    // How the profiler collects: 0 every task, 1 only those past the threshold.
    int32_t GetDebugStatMode() const { return FDebugStatMode; }
    void SetDebugStatMode(int32_t mode) { FDebugStatMode = mode; }
    // Raised by a reset of the statistics; the statistics display lowers it once read.
    bool GetStatisticsReset() const { return FStatisticsReset; }
    void SetStatisticsReset(bool on) { FStatisticsReset = on; }

protected:
    // Runs a layer inside its profile, which is the current layer profile meanwhile.
    void RunLayer(TCalqueTask* layer, TXalProfile* profile);

    TCalqueTask* FCalqueReseau = nullptr;
    TCalqueTask* FCalqueMain = nullptr;
    TCalqueTask* FCalqueDivers = nullptr;
    TCalqueTask* FCalqueNonPausable = nullptr;
    TCalqueTask* FCalqueSystem = nullptr;
    TCalqueTask* FCalqueEffets = nullptr;

private:
    void UpdateTurnDuration(int64_t tourTicks);
    void UpdateStatistics();
    // The idle part of the turn that began at `tourStart` (cycle ticks): the ultra-rapid tasks in
    // intelligent mode, then a sleep to the turn's nominal end.
    void RunIdle(int64_t tourStart);

    int32_t FTurnMicroseconds = 50000;
    int32_t FTurnsPerSecond = 20;
    int64_t FTicksPerTurn = 50000000;
    bool FUseIntelligentDureeTour = false;
    float FProportionMargeDureeTour = 0.1f;
    int64_t FUltraDeadline = 0;
    float FDureeTourPrecedentEnSec = 0.05f;
    bool FPauseMode = false;
    bool FSleepMode = false;
    bool FExactTurns = false;
    bool FPacedTurns = false;
    float FVitesseDuJeu = 1.0f;
    float FSmoothedRatio = 0;
    float FClampedRatio = 0;
    int32_t FTurnsThisSecond = 0;
    float FSecondsAccumulator = 0;
    int32_t FRefreshRate = 0;
    float FDebitEntrant = 0;
    float FDebitSortant = 0;
    int64_t FExecutedTasks = 0;
    int32_t FTaskFaults = 0;
    int32_t FExecutedThisStep = 0;
    int32_t FStepCount = 0;
    float FGameTurnAccumulator = 0;
    double FGameTime = 0;
    double FRealTime = 0;
    double FNonPausableTime = 0;
    float FStatSum[StatCount] = {};
    float FStatMax[StatCount] = {};
    float FStatShown[StatCount] = {};
    float FStatMaxShown[StatCount] = {};
    int64_t FRunsSum = 0;
    int32_t FMaxRuns = 0;
    float FRunsShown = 0;
    int32_t FMaxRunsShown = 0;
    std::vector<TCalqueTask*> FLayers;
    TTimeInfoStatistique* FTimeInfo = nullptr;
    TTimeInfoStatistique* FNoIdleInfo = nullptr;
    TXalProfile* FNoIdleProfile = nullptr;
    TUltraRapideTaskControler* FUltraRapide = nullptr;
    TNewList* FStatList = nullptr;
    int32_t FDebugStatMode = 0;
    bool FStatisticsReset = false;
};

// The controller (nil when there is none) and its standard layers by role.
TTaskControler* TaskControler();
// The controller's turn number; false when there is none (the profiles' turn).
bool TaskControlerTurn(int32_t& turn);
TCalqueTask* CalqueReseau();
TCalqueTask* CalqueMain();
TCalqueTask* CalqueDivers();
TCalqueTask* CalqueNonPausable();
TCalqueTask* CalqueSystem();
TCalqueTask* CalqueEffets();
