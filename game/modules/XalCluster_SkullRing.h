#pragma once
// The program's root module: building it declares the top-level modules in their fixed
// order; running it brings the program up, then its second phase runs the main loop.

#include <cstdint>
#include <string>
#include <vector>

#include "app/modules/XalCluster_Application.h"

class TXalCluster_SkullRing : public TXalCluster_Application {
    XAL_CLASS(TXalCluster_SkullRing, TXalCluster_Application)
public:
    TXalCluster_SkullRing();
    // The global, and the random generator seeded with "-seed=N" when given, else from the
    // milliseconds of the time of day. Releasing the root also frees the splash and the build's
    // version.
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_SkullRing* Global();
    // The last "-seed=N" of the arguments (the first is the program), the name's case aside;
    // 0 when none or when N is no unsigned 32-bit number.
    static uint32_t SeedArgument(const std::vector<std::string>& args);

    // The build's version first, then the splash, then the top-level modules.
    void DeclareSubClusters() override;
    // Start-up is over: the splash goes. A turn report in the developer messages once a second.
    void Initialise() override;
    // The application's second phase; whatever escapes it ends the process in order, as a failure.
    void SecondPhase() override;
    // Until the in-and-out-of-game module runs the loops, the root's loop quits in order.
    void OnQuitGame(const EQuitGame& e) override;
    void OnCriticalFailure(const std::exception& e) override;
};

inline constexpr const char* kVargantsTitle = "Vargants Arena";

// Builds and runs the root; the process's exit status.
int RunVargants();

class TXalCluster;
// Frees what a run of a program's root left once it ended: the module tree (and with its root
// the run's database, data tree and options), the task controller, the input dispatcher and
// snapshot swapper, the task profiles and the step hooks. Nothing when nothing was left.
void ReleaseProgramRun(TXalCluster* root);
