/*
 * Drives the program turn by turn: Step runs the hooks, drawing, the layers in a fixed order and
 * the idle wait, then turns the measured length into clock movement and statistics. Lengths are
 * held as ratios to a nominal turn, so 1 is a turn that lasted exactly as planned. The first part
 * publishes properties and holds the global controller and standard layers, which are set on
 * construction and withdrawn on release. RestoreClocks moves the clocks outside the normal step.
 */
#include "app/tasks/TaskControler.h"

#include <cmath>
#include <utility>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "app/tasks/TimeInfoStatistique.h"
#include "app/tasks/UltraRapideTaskControler.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/XalUtils.h"
#include "platform/Application.h"
#include "platform/Clock.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperTaskControler)
void TSuperTaskControler::BindProperties(TPropertyBinder<TSuperTaskControler>& b) {
    b.prop("NoTour", &TSuperTaskControler::GetNoTour, &TSuperTaskControler::SetNoTour);
}
XAL_MARK_INTERNAL(TSuperTaskControler)

namespace {
// The display statistics by name, in the order of TTaskControler::TStat.
constexpr const char* kAffichNames[TTaskControler::StatCount] = {
    "AffichDureeDuTour",      "AffichDureeDuTourInfo",    "AffichDureeDuRender", "AffichDureeDuReseau",
    "AffichDureeDuPrior",     "AffichDureeDuNonPausable", "AffichDureeDuSystem", "AffichDureeAutre",
    "AffichDureeDuVeryFast",  "AffichDureeDuIA",          "AffichDureeDuFreeSound", "AffichDureeDuFreeD1",
    "AffichDureeDuFreeD2",    "AffichDureeDuFreeD3"};
// Must keep the order of TStat too: each name is paired with its getter by index alone.
constexpr const char* kAffichMaxNames[TTaskControler::StatCount] = {
    "AffichMaxDureeDuTour",     "AffichMaxDureeDuTourInfo",    "AffichMaxDureeDuRender",
    "AffichMaxDureeDuReseau",   "AffichMaxDureeDuPrior",       "AffichMaxDureeDuNonPausable",
    "AffichMaxDureeDuSystem",   "AffichMaxDureeAutre",         "AffichMaxDureeDuVeryFast",
    "AffichMaxDureeDuIA",       "AffichMaxDureeDuFreeSound",   "AffichMaxDureeDuFreeD1",
    "AffichMaxDureeDuFreeD2",   "AffichMaxDureeDuFreeD3"};

// Expands to one read-only property per TStat value, each bound to the getter instantiated for
// that value; a runtime loop could not supply the template argument.
template <size_t... I> void BindStatistics(TPropertyBinder<TTaskControler>& b, std::index_sequence<I...>) {
    using T = TTaskControler;
    (b.readonly(kAffichNames[I], &T::GetStatOf<T::TStat(I)>), ...);
    b.readonly("AffichMaxNombreRunParTour", &T::GetAffichMaxNombreRunParTour);
    (b.readonly(kAffichMaxNames[I], &T::GetStatMaxOf<T::TStat(I)>), ...);
}
}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTaskControler)
void TTaskControler::BindProperties(TPropertyBinder<TTaskControler>& b) {
    using T = TTaskControler;
    b.prop("UseIntelligentDureeTour", &T::GetUseIntelligentDureeTour, &T::SetUseIntelligentDureeTour);
    b.prop("ProportionMargeDureeTour", &T::GetProportionMargeDureeTour, &T::SetProportionMargeDureeTour);
    b.prop("DureeTourPrecedentEnSec", &T::GetDureeTourPrecedentEnSec, &T::SetDureeTourPrecedentEnSec);
    b.prop("PauseMode", &T::GetPauseMode, &T::SetPauseMode);
    // Writes pass through the setters, so setting SleepMode also changes the process priority, and
    // VitesseDuJeu is clamped.
    b.prop("SleepMode", &T::GetSleepMode, &T::SetSleepMode);
    b.prop("VitesseDuJeu", &T::GetVitesseDuJeu, &T::SetVitesseDuJeu);
    b.readonly("RefreshRate", &T::GetRefreshRate);
    b.prop("DebitEntrant_OctetsParSecondes", &T::GetDebitEntrant, &T::SetDebitEntrant);
    b.prop("DebitSortant_OctetsParSecondes", &T::GetDebitSortant, &T::SetDebitSortant);
    b.readonly("AffichNombreRunParTour", &T::GetAffichNombreRunParTour);
    BindStatistics(b, std::make_index_sequence<StatCount>());
    b.readonly("TimeInfoStatistique", &T::GetTimeInfoStatistique);
}
XAL_MARK_INTERNAL(TTaskControler)

namespace {
TTaskControler* gControler = nullptr;
TCalqueTask* gReseau = nullptr;
TCalqueTask* gMain = nullptr;
TCalqueTask* gDivers = nullptr;
TCalqueTask* gNonPausable = nullptr;
TCalqueTask* gSystem = nullptr;
TCalqueTask* gEffets = nullptr;

// A slot without a profile reads as 0 ms, so the statistics work without it.
float TurnMs(TTaskProfileSlot s) {
    const TXalProfile* p = GetTaskProfile(s);
    return p ? p->GetDureeTourEnMs() : 0.0f;
}
}  // namespace

TTaskControler* TaskControler() { return gControler; }
// With no controller, the caller's variable is left untouched.
bool TaskControlerTurn(int32_t& turn) {
    if (!gControler) return false;
    turn = gControler->GetNoTour();
    return true;
}
TTaskControler* TTaskControler::Global() { return gControler; }
TCalqueTask* CalqueReseau() { return gReseau; }
TCalqueTask* CalqueMain() { return gMain; }
TCalqueTask* CalqueDivers() { return gDivers; }
TCalqueTask* CalqueNonPausable() { return gNonPausable; }
TCalqueTask* CalqueSystem() { return gSystem; }
TCalqueTask* CalqueEffets() { return gEffets; }

TTaskControler::TTaskControler(int32_t turnMicroseconds) {
    // A zero or negative length falls back to 50000, which gives 1000000 / 50000 = 20 turns a
    // second.
    FTurnMicroseconds = turnMicroseconds > 0 ? turnMicroseconds : 50000;
    FTurnsPerSecond = int32_t(std::lround(1000000.0 / FTurnMicroseconds));
    // A turn longer than two seconds rounds to 0 turns a second, and this rate is a divisor in all
    // the clock sums.
    if (FTurnsPerSecond < 1) FTurnsPerSecond = 1;
    FTicksPerTurn = int64_t(double(FTurnMicroseconds) * CycleTicksPerMicrosecond());
    // Until the first step is measured, a turn is taken to last its nominal time.
    FDureeTourPrecedentEnSec = 1.0f / float(FTurnsPerSecond);
}

void TTaskControler::RegisterVarGlobal() { gControler = this; }

void TTaskControler::AfterConstruction() {
    inherited::AfterConstruction();
    // Set before CreateLayers, because layers join the controller's list while they are being
    // constructed.
    gControler = this;
    CreateLayers();
    FNoIdleProfile = XalNew<TXalProfileTour>("NoIdleProfile");
    FTimeInfo = XalNew<TTimeInfoStatistique>("RefreshRate", "MS", 10, 0.0f, 40.0f, 0.001f);
    FNoIdleInfo = XalNew<TTimeInfoStatistique>("RefreshRate", "MS", 10, 0.0f, 40.0f, 0.001f);
    XalRegisterInQDLDatabase(this, "SYSTEM/TaskControler");
}

void TTaskControler::CreateLayers() {
    gReseau = FCalqueReseau = XalNew<TCalqueTaskNonPausable>(nullptr, "DARE Reseau");
    // Has to exist before the two layers below that take it as parent; they run inside its Run and
    // are not called by Step.
    gMain = FCalqueMain = XalNew<TCalqueTask>(nullptr, "ZODOZ Main");
    gDivers = FCalqueDivers = XalNew<TCalqueTask>(FCalqueMain, "ZODOZ Divers");
    gNonPausable = FCalqueNonPausable = XalNew<TCalqueTaskNonPausable>(nullptr, "DARE Non Pausable");
    gSystem = FCalqueSystem = XalNew<TCalqueTaskNonPausable>(nullptr, "DARE System");
    gEffets = FCalqueEffets = XalNew<TCalqueTask>(FCalqueMain, "DARE Effets");
    SetNonPausableTaskLayer(FCalqueNonPausable);
    // An ultra-rapid controller that already exists is adopted, so a second one is not made.
    if (!TUltraRapideTaskControler::Global()) FUltraRapide = XalNew<TUltraRapideTaskControler>();
    else FUltraRapide = TUltraRapideTaskControler::Global();
}

void TTaskControler::ReleaseResources() {
    // Another controller may have taken the globals since; they are then left to it.
    if (gControler == this) {
        SetNonPausableTaskLayer(nullptr);
        // The layer globals go first, while gControler stays set until the end: code run by the
        // freed layers and tasks still finds the controller, but no standard layer.
        gReseau = gMain = gDivers = gNonPausable = gSystem = gEffets = nullptr;
    }
    // Newest first: a layer made by another subsystem may have run tasks of the standard ones.
    for (auto it = FLayers.rbegin(); it != FLayers.rend(); ++it) XalFree(*it);
    FLayers.clear();
    XalFreeAndNil(FUltraRapide);
    XalFreeAndNil(FTimeInfo);
    XalFreeAndNil(FNoIdleInfo);
    XalFreeAndNil(FNoIdleProfile);
    if (FStatList) FStatList->ClearAndFree();
    XalFreeAndNil(FStatList);
    if (gControler == this) gControler = nullptr;
    inherited::ReleaseResources();
}

void TTaskControler::ResetStatList() {
    if (FStatList) FStatList->ClearAndFree();
    else FStatList = XalNew<TNewList>();
}

// Returns the first layer made when several share the name, and nil when none has it.
TCalqueTask* TTaskControler::FindLayer(const std::string& name) const {
    for (TCalqueTask* l : FLayers)
        if (l->GetName() == name) return l;
    return nullptr;
}

void TTaskControler::SetSleepMode(bool on) {
    // Setting the same value again does not reach the platform call.
    if (on == FSleepMode) return;
    FSleepMode = on;
    platform::SetIdlePriority(on);
}

void TTaskControler::SetVitesseDuJeu(float speed) {
    if (!(speed >= 0.1f)) speed = 0.1f;  // NaN too
    if (speed > 10.0f) speed = 10.0f;
    FVitesseDuJeu = speed;
}

void TTaskControler::RunLayer(TCalqueTask* layer, TXalProfile* profile) {
    if (!layer) return;
    // The profile stays current after the layer returns; the next RunLayer replaces it, and Step
    // clears it after the last layer.
    SetCurrentLayerProfile(profile);
    TXalProfile::Start(profile);
    layer->Run();
    TXalProfile::Stop(profile);
}

// The order matters: the previous turn's profiles are closed, the counters advance, drawing comes
// before the layers, and the length is taken after the idle wait. Drawing thus shows the state as
// it stands before this turn's layers have run.
void TTaskControler::Step() {
    TXalProfile* autre = GetTaskProfile(TTaskProfileSlot::Autre);
    TXalProfile* tour = GetTaskProfile(TTaskProfileSlot::Tour);
    TCFFlags* flags = CFFlags();

    TXalProfile::Start(autre);
    if (FNoIdleProfile) {
        // Closes the measure of the step before, so the sample added here is one step late; the
        // profile starts again further down.
        FNoIdleProfile->EndTour();
        FNoIdleInfo->AddSample(1, FNoIdleProfile->GetDureeTourEnMs());
    }
    // A pause holds the turn number while the step count goes on, so the statistics windows keep
    // closing during a pause.
    if (!FPauseMode) {
        ++FNoTour;
        if (flags) flags->FTurnNumber = FNoTour;
    }
    ++FStepCount;
    if (flags) flags->FStepCount = FStepCount;
    if (tour) {
        tour->EndTour();
        FTimeInfo->AddSample(1, tour->GetDureeTourEnMs());
    }
    TXalProfile::Start(FNoIdleProfile);
    TXalProfile::Start(tour);
    const int64_t tourStart = ReadCycleCounterInt();
    // Reset before anything in the step can run tasks, since CountExecutedTask adds to it and
    // UpdateStatistics reads it at the end.
    FExecutedThisStep = 0;
    FlushXalGCIfRequested();

    // The sleep falls after tourStart, so it counts in the measured turn.
    if (FSleepMode) platform::SleepMs(500);
    BeforeStep();
    PrepareInput();
    TXalProfile::Stop(autre);

    UpdateAndDraw();
    Present();

    RunLayer(FCalqueReseau, GetTaskProfile(TTaskProfileSlot::Reseau));
    RunLayer(FCalqueMain, GetTaskProfile(TTaskProfileSlot::Prior));
    RunLayer(FCalqueNonPausable, GetTaskProfile(TTaskProfileSlot::NonPausable));
    RunLayer(FCalqueSystem, GetTaskProfile(TTaskProfileSlot::System));
    // Otherwise the System layer's profile would remain the current one during the idle part.
    SetCurrentLayerProfile(nullptr);

    TXalProfile::Start(autre);
    // Stopped before the idle part, so this profile holds the working time while the turn profile
    // also holds the wait.
    TXalProfile::Stop(FNoIdleProfile);
    RunIdle(tourStart);
    TXalProfile::Stop(tour);
    // Read after RunIdle: a step that finished early and slept measures close to one nominal turn,
    // not just its working time.
    const int64_t tourTicks = ReadCycleCounterInt() - tourStart;

    UpdateTurnDuration(tourTicks);
    TXalProfile::Stop(autre);
    UpdateStatistics();
}

void TTaskControler::RunIdle(int64_t tourStart) {
    TXalProfile* idle = GetTaskProfile(TTaskProfileSlot::Idle);
    TXalProfile::Start(idle);
    if (FExactTurns) {
        if (FUltraRapide) FUltraRapide->Run();
        // Unpaced exact turns leave here without sleeping; paced ones go on to the sleep below.
        if (!FPacedTurns) {
            TXalProfile::Stop(idle);
            return;
        }
    } else if (FUseIntelligentDureeTour && FUltraRapide) {
        // The deadline was set at the end of the previous step. If it has already passed, the
        // ultra-rapid tasks do not run in this step.
        for (int64_t now = ReadCycleCounterInt(); now < FUltraDeadline;) {
            FUltraRapide->Run();
            platform::SleepMs(1);
            const int64_t later = ReadCycleCounterInt();
            if (later == now) break;  // a clock that does not move (tests) would never reach it
            now = later;
        }
    }
    // A turn lasts at least its nominal length: the rest of it is slept, never spun, so a
    // loop with little to do leaves the processor alone.
    const int64_t left = tourStart + FTicksPerTurn - ReadCycleCounterInt();
    const double ticksPerNs = CycleTicksPerMicrosecond() / 1000.0;
    // A turn that has overrun leaves nothing to sleep. At 1000 ticks per microsecond, 20000000
    // ticks left give 20000000 ns, or 20 ms.
    if (left > 0 && ticksPerNs > 0) platform::Clock().SleepNs(int64_t(double(left) / ticksPerNs));
    TXalProfile::Stop(idle);
}

// Turns the measured ticks into a ratio s of the nominal turn, then applies the limits, slow
// motion and game speed one after another. Each clock takes s at a different stage, so moving a
// line changes which of these effects that clock feels.
void TTaskControler::UpdateTurnDuration(int64_t tourTicks) {
    TCFFlags* flags = CFFlags();
    const double tps = double(FTurnsPerSecond);
    const double tpu = CycleTicksPerMicrosecond();
    // Two nominal turns of ticks give 2; a zero nominal length counts as an exact turn and avoids
    // the division.
    const float r = FTicksPerTurn > 0 ? float(double(tourTicks) / double(FTicksPerTurn)) : 1.0f;
    // An exact turn is one nominal turn, not smoothed towards it.
    float s = FExactTurns ? 1.0f : 0.8f * FSmoothedRatio + 0.2f * r;
    // The stored ratio is not cut to r as the clocks are. From 1, a step of 3 nominal turns gives
    // 0.8 + 0.6 = 1.4; a normal step after it gives 1.12 + 0.2 = 1.32, which is stored, while the
    // clocks move by 1.
    FSmoothedRatio = s > 2.0f ? 2.0f : s;
    // The clocks never move further than the step lasted: after a long step (a load, a stall)
    // the smoothed length stays high for a few steps, and the clocks would run ahead of the
    // wall clock to catch up the time the long step spent.
    if (!FExactTurns && s > r) s = r > 0 ? r : 0.0f;
    FUltraDeadline = ReadCycleCounterInt() + int64_t(s / tps * 1000.0 * tpu);
    FSecondsAccumulator += float(s / tps);
    if (FSecondsAccumulator >= 1.0f) {
        // The refresh rate is the number of steps counted since the last whole second was crossed.
        FRefreshRate = FTurnsThisSecond;
        FTurnsThisSecond = 0;
        // Keeps the fraction, so 1.03 carries 0.03 into the next second; a stall of several
        // seconds drops all its whole seconds at once.
        FSecondsAccumulator -= std::floor(FSecondsAccumulator);
    }
    // Counted after the test, so the step that crosses the second belongs to the next one.
    ++FTurnsThisSecond;
    FUltraDeadline = ReadCycleCounterInt() + int64_t(s / tps * 1000.0 * tpu);
    // The real clock moves before the limit of 2 and before slow motion and game speed, so none of
    // them affects it.
    FRealTime += s / tps;
    if (s > 2.0f) s = 2.0f;
    // Kept before slow motion and game speed, because the turn statistic shows how long the turn
    // took and not how far the game moved.
    FClampedRatio = s;
    if (flags && flags->FSlowMotion) s /= 8.0f;
    s *= FVitesseDuJeu;
    // With s = 1, slow motion and speed 2 give 0.25, which is 0.0125 s at 20 turns a second. It is
    // updated during a pause as well.
    FDureeTourPrecedentEnSec = float(s / tps);
    if (!FPauseMode) {
        FGameTurnAccumulator += s;
        // Game time is derived from the accumulated turns rather than summed on its own: 45 turns
        // at 20 a second are 2.25 s.
        FGameTime = FGameTurnAccumulator / tps;
    }
    // Goes on during a pause, but s has been scaled by now, so slow motion and game speed change
    // its pace too.
    FNonPausableTime += s / tps;
    if (flags) {
        flags->FRealTime = FRealTime;
        flags->FGameTime = FGameTime;
        flags->FGameTimeAccumulator = FGameTurnAccumulator;
        flags->FNonPausableTime = FNonPausableTime;
    }
}

void TTaskControler::RestoreClocks(int32_t turnNumber, double gameTime, double nonPausableTime) {
    // Rounded to float like the member it will be stored in, so the delta below matches the game
    // clock as it will really be set.
    const float accumulator = float(gameTime * double(FTurnsPerSecond));
    // Both deltas need the old clocks, so they are taken before the assignments at the end. Going
    // back from 100 s to 40 s gives -60.
    const double gameDelta = accumulator / double(FTurnsPerSecond) - FGameTime;
    const double nonPausableDelta = nonPausableTime - FNonPausableTime;
    std::vector<TCalqueTask*> layers = FLayers;
    for (size_t k = 0; k < layers.size(); ++k) {
        TCalqueTask* layer = layers[k];
        if (!layer) continue;
        layers.insert(layers.end(), layer->Children().begin(), layer->Children().end());
        if (TTaskMicroControler* micro = layer->GetMicroControler(); micro && micro->GetSorter())
            micro->GetSorter()->ShiftDueTimes(layer->IsPausable() ? gameDelta : nonPausableDelta);
    }
    // The real clock is not restored; it runs on from where it was.
    FNoTour = turnNumber;
    FGameTurnAccumulator = accumulator;
    FGameTime = accumulator / double(FTurnsPerSecond);
    FNonPausableTime = nonPausableTime;
    // Published at once, because the next step runs its hooks and layers before UpdateTurnDuration
    // copies the clocks again.
    if (TCFFlags* flags = CFFlags()) {
        flags->FTurnNumber = FNoTour;
        flags->FGameTime = FGameTime;
        flags->FGameTimeAccumulator = FGameTurnAccumulator;
        flags->FNonPausableTime = FNonPausableTime;
    }
}

// Gathers one step's figures, and every 20 steps publishes the averages and maxima and starts a
// new window. The getters therefore keep the last full window's values in between.
void TTaskControler::UpdateStatistics() {
    float now[StatCount] = {};
    // A ratio of 1 at 20 turns a second shows as 50 ms. The ratio is limited to 2, so a stall
    // shows as 100 ms at most.
    now[StatTour] = FClampedRatio * 1000.0f / float(FTurnsPerSecond);
    now[StatTourInfo] = TurnMs(TTaskProfileSlot::TourInfo);
    now[StatRender] = TurnMs(TTaskProfileSlot::Affich);
    now[StatReseau] = TurnMs(TTaskProfileSlot::Reseau);
    now[StatPrior] = TurnMs(TTaskProfileSlot::Prior);
    now[StatNonPausable] = TurnMs(TTaskProfileSlot::NonPausable);
    now[StatSystem] = TurnMs(TTaskProfileSlot::System);
    now[StatAutre] = TurnMs(TTaskProfileSlot::Autre);
    now[StatVeryFast] = TurnMs(TTaskProfileSlot::VeryFast);
    // Sums run up to and including StatVeryFast; the sums of the later statistics are fed through
    // AddToStat.
    for (int i = 0; i < StatVeryFast + 1; ++i) FStatSum[i] += now[i];
    for (int i = 0; i < StatCount; ++i)
        if (now[i] > FStatMax[i]) FStatMax[i] = now[i];
    FRunsSum += FExecutedThisStep;
    if (FExecutedThisStep > FMaxRuns) FMaxRuns = FExecutedThisStep;
    if (FStepCount % 20 != 0) return;
    for (int i = 0; i < StatCount; ++i) {
        FStatShown[i] = FStatSum[i] / 20.0f;
        FStatMaxShown[i] = FStatMax[i];
        // Sums and maxima are cleared together, so both cover the same 20 steps.
        FStatSum[i] = FStatMax[i] = 0;
    }
    // Converted to float before dividing, so 30 runs in 20 steps show as 1.5.
    FRunsShown = float(FRunsSum) / 20.0f;
    FMaxRunsShown = FMaxRuns;
    FRunsSum = 0;
    FMaxRuns = 0;
}
