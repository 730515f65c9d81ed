#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/modules/ModuleSteps.h"
#include "app/modules/ProgramRun.h"
#include "app/modules/QuitGame.h"
#include "app/modules/XalCluster_GameBigModeSkullRing.h"
#include "app/settings/XalAssertHandler.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskControlerKardun.h"
#include "app/tasks/TourInfo.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalProfile.h"
#include "game/startup/TopLevelModules.h"
#include "game/modules/XalCluster_SkullRing.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "platform/TempFolder.h"
#include "platform/forms/FormService.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "foundation/services/XalLigneCommande.h"
#include "qdl/model/XALBObjects.h"
#include "ui/cursor/MouseCursorRequestors.h"
#include "tests/game/ProgramRunCleanup.h"

extern char** environ;

namespace {

// The root, then each filled slot depth first (the 2D module runs its two sub-modules).
std::vector<std::string> RootRunOrder() {
    std::vector<std::string> r = {"TXalCluster_SkullRing"};
    for (const TTopLevelModule& m : TopLevelModules()) {
        if (!m.Create) continue;
        r.push_back(m.ClassName);
        // The game: the mouse cursors, then the intro, whose loop the window closes.
        if (std::string(m.ClassName) == "TXalCluster_InAndOutGame")
            r.insert(r.end(), {"TXalCluster_LoadQDL", "TXalCluster_FreeInterface2D", "TXalCluster_LoadQDL"});
        if (std::string(m.ClassName) == "TXalCluster_2D") {
            r.push_back("TXalCluster_XalWinControl");
            r.push_back("TXalCluster_2D_GraphicScene");
        }
    }
    return r;
}

// Runs the program's root with a manual clock, the debug messages collected, and frees what
// the program never frees (its modules, controller and mode) afterwards.
class VargantsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine base reads these: developer messages stay on, and the per-user files
        // go to a folder of the test's own.
        platform::SetProcessArguments(3, Args);
        platform::SetClock(&Clock);
        platform::Application().Reset();
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<VargantsRoot*>(ctx)->Messages.emplace_back(text);
            },
            this);
        Flags = XalNew<TCFFlags>();
    }
    void TearDown() override {
        FreeWhatAProgramRunLeaves(TXalCluster_SkullRing::Global());
        XalFreeAndNil(Flags);
        ResetPlatformAfterAProgramRun();
    }
    // Closes the window after `steps` steps.
    void CloseAfter(int steps) {
        StepHooks().SwapInput = [this, steps] {
            if (++Steps == steps) platform::Application().PostWindowClose();
        };
    }
    std::vector<std::string> MessagesStartingWith(const std::string& prefix) const {
        std::vector<std::string> r;
        for (const auto& m : Messages)
            if (m.rfind(prefix, 0) == 0) r.push_back(m.substr(prefix.size()));
        return r;
    }

    TTempFolder Home;
    TScopedEnv Config{"XDG_CONFIG_HOME", Home / "config"};
    TScopedEnv Data{"XDG_DATA_HOME", Home / "data"};
    const char* Args[4] = {"vargants", "-directx=1", "-noxaldebug=0", nullptr};
    platform::TManualClock Clock;
    TCFFlags* Flags = nullptr;
    std::vector<std::string> Messages;
    int Steps = 0;
};

TEST(VargantsRootSeed, TheCommandLinesSeedSeedsTheStartUpDraws) {
    using R = TXalCluster_SkullRing;
    EXPECT_EQ(R::SeedArgument({"vargants", "-map=Duel", "-SEED=7"}), 7u);
    EXPECT_EQ(R::SeedArgument({"vargants", "-seed=7", "-seed=4294967295"}), 4294967295u);  // the last one
    // None, or nothing a 32-bit seed can be: the clock seeds.
    for (const char* bad : {"-seed=", "-seed=abc", "-seed=-3", "-seed=4294967296", "-seed=7x", "-seedy=7"})
        EXPECT_EQ(R::SeedArgument({"vargants", bad}), 0u) << bad;
    EXPECT_EQ(R::SeedArgument({"-seed=9"}), 0u);  // the first is the program
}

TEST_F(VargantsRoot, TopLevelModulesAreATableInRunOrder) {
    const auto& table = TopLevelModules();
    std::vector<int> filled;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].Slot, int(i) + 1);
        if (table[i].Create) filled.push_back(table[i].Slot);
    }
    EXPECT_EQ(filled, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_STREQ(table[0].ClassName, "TXalCluster_XalvorBase_SkullRing");
    EXPECT_STREQ(table[24].ClassName, "TXalCluster_InAndOutGame");
}

TEST_F(VargantsRoot, BuildingTheRootDeclaresTheFilledSlotsAndListsTheEmptyOnes) {
    auto* root = XalNew<TXalCluster_SkullRing>();
    std::vector<std::string> names;
    for (TXalCluster* m : root->SubClusters()) names.push_back(m->ClassName());
    std::vector<std::string> filled;
    for (const TTopLevelModule& m : TopLevelModules())
        if (m.Create) filled.push_back(m.ClassName);
    EXPECT_EQ(names, filled);
    EXPECT_TRUE(MessagesStartingWith("Empty slot ").empty());
    EXPECT_TRUE(MessagesStartingWith("Run : ").empty());
    EXPECT_EQ(root->GetTitle(), kVargantsTitle);
    EXPECT_TRUE(root->GetSeveralInstancesAllowed());
}

TEST_F(VargantsRoot, RunsTheModulesInOrderStepsAndQuitsWithZeroWhenTheWindowCloses) {
    CloseAfter(3);
    EXPECT_EQ(RunVargants(), 0);
    EXPECT_EQ(MessagesStartingWith("Run : "), RootRunOrder());
    // The language module loaded the version and the dictionary of the demo data.
    const auto loaded = MessagesStartingWith("loaded ");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_NE(loaded[1].find("\"Jouer\" reads \"Play\""), std::string::npos) << loaded[1];
    EXPECT_EQ(Steps, 3);  // the fourth step found the application terminated before the input
    ASSERT_NE(TTaskControlerKardun::Global(), nullptr);
    EXPECT_EQ(TTaskControlerKardun::Global()->GetNoTour(), 4);
    EXPECT_EQ(CurrentBigMode(), TXalCluster_GameBigModeSkullRing::InGameMode());
    EXPECT_NE(TTourInfo::Global(), nullptr);
    EXPECT_EQ(platform::Application().Title(), kVargantsTitle);
    // The 3D device start-up made its owner on the null graphics system and named its adapter.
    EXPECT_EQ(MessagesStartingWith("DirectX8Init - Adapter 0 : ").size(), 1u);
    EXPECT_EQ(MessagesStartingWith("Quit : ").back(), "process ends with status 0");
    // The cursor arbiter outlives the quit; releasing the run frees it (its timer killed in a
    // layer still there), and no later run inherits it.
    ASSERT_NE(TMouseCursorAnimationPrioritizer::Global(), nullptr);
    ReleaseProgramRun(TXalCluster_SkullRing::Global());
    EXPECT_EQ(TMouseCursorAnimationPrioritizer::Global(), nullptr);
}

// The object database, the data tree and the options a run made go with the program's root,
// after every module; one that was there before the run stays.
TEST_F(VargantsRoot, ReleasingTheRootFreesTheDatabaseDataTreeAndOptionsTheRunMade) {
    TQDLDatabase* const database = TQDLDatabase::Global();
    TDirectoryManager* const directories = DirectoryManager();
    TXalLigneCommande* const options = XalLigneCommande();
    CloseAfter(1);
    EXPECT_EQ(RunVargants(), 0);
    ASSERT_NE(TQDLDatabase::Global(), nullptr);
    ASSERT_NE(DirectoryManager(), nullptr);
    ASSERT_NE(XalLigneCommande(), nullptr);
    StepHooks() = {};
    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    FreeClusterTree(TXalCluster_SkullRing::Global());
    EXPECT_EQ(TXalCluster_SkullRing::Global(), nullptr);
    EXPECT_EQ(TQDLDatabase::Global(), database);
    EXPECT_EQ(DirectoryManager(), directories);
    EXPECT_EQ(XalLigneCommande(), options);
}

TEST_F(VargantsRoot, RunningTheRootAgainUndoesTheConstantsAndKeepsTheOnceOnlyModules) {
    platform::TScopedDialogs dialogs;
    auto* root = XalNew<TXalCluster_SkullRing>();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Messages.clear();
        // The last module runs the game's loop and never returns: the others run as the root
        // would run them.
        const auto& modules = root->SubClusters();
        for (size_t m = 0; m + 1 < modules.size(); ++m) modules[m]->Run();
        TQDLDatabase* db = TQDLDatabase::Global();
        ASSERT_NE(db, nullptr);
        auto* numpad0 = dynamic_cast<TXALBInteger*>(db->FindObject("DefaultConst/VK_NUMPAD_0"));
        ASSERT_NE(numpad0, nullptr);
        EXPECT_EQ(numpad0->FValue, 96);
        EXPECT_EQ(MessagesStartingWith("DefaultConst : "), std::vector<std::string>{"27 objects loaded"});
        // The once-only modules did their work on the first run only.
        EXPECT_EQ(MessagesStartingWith("Default3D : ").size(), run == 0 ? 1u : 0u);
        // The terrain library makes the reflection and shadow scenes.
        EXPECT_EQ(MessagesStartingWith("Pending step : TXalCluster_3D_GraphicScene : ").size(), 0u);
        for (size_t m = modules.size() - 1; m-- > 0;) modules[m]->Shutdown();
        // Every step logged as waiting, at run or shutdown, is in the listing; on the first run
        // all of those of the modules that ran are logged.
        const auto pending = PendingModuleSteps();
        const auto logged = MessagesStartingWith("Pending step : ");
        for (const std::string& m : logged)
            EXPECT_EQ(std::count(pending.begin(), pending.end(), "Pending step : " + m), 1) << m;
        if (run == 0) {
            auto order = RootRunOrder();
            order.erase(std::find(order.begin(), order.end(), "TXalCluster_InAndOutGame"), order.end());
            const auto ran = std::count_if(pending.begin(), pending.end(), [&](const std::string& p) {
                const size_t from = std::string("Pending step : ").size();
                const std::string module = p.substr(from, p.find(" : ", from) - from);
                return std::find(order.begin(), order.end(), module) != order.end();
            });
            EXPECT_EQ(ptrdiff_t(logged.size()), ran);
        }
        TNewList* left = db->ListNamespace("DefaultConst", true);
        EXPECT_EQ(left->GetCount(), 0);
        XalFree(left);
    }
    // No data error (a name twice, a parse error); the settings question of an earlier test's
    // quit may come.
    for (const auto& d : dialogs.Headless.Shown())
        EXPECT_TRUE(d.Text.find("[Phase") == std::string::npos && d.Text.find("Erreur") == std::string::npos)
            << d.Text;
}

// A root whose run phase or loop fails as the test says. The game runs inside the run phase
// (the last module never returns), so the failures come before the modules run.
class TFailingRoot : public TXalCluster_SkullRing {
    XAL_CLASS(TFailingRoot, TXalCluster_SkullRing)
public:
    void BeforeSubClusters() override {
        inherited::BeforeSubClusters();
        if (Fail == "run") throw std::runtime_error("run phase broke");
        if (Fail == "quit") throw EQuitGame("Exit to windows", 0);
        // Every step fails: the intro drops it, the menus' loop takes the critical failure.
        if (Fail == "step")
            StepHooks().SwapInput = [] { throw std::runtime_error("step broke"); };
    }
    static inline std::string Fail;
};
XAL_IMPLEMENT_CLASS(TFailingRoot)

TEST_F(VargantsRoot, NothingEscapesAndOnlyTheUsersQuitEndsWithZero) {
    struct TCase {
        const char* Fail;
        int Status;
        bool CriticalBox;
    };
    const TCase cases[] = {{"run", 1, true}, {"quit", 0, false}, {"step", 1, true}};
    for (const TCase& c : cases) {
        platform::TScopedDialogs dialogs;
        TFailingRoot::Fail = c.Fail;
        const int status = RunProgramInOrder([] { return XalNew<TFailingRoot>(); });
        EXPECT_EQ(status, c.Status) << c.Fail;
        const bool box = !dialogs.Headless.Shown().empty() &&
                         dialogs.Headless.Last().Text.rfind("Critical Failure with message : ", 0) == 0;
        EXPECT_EQ(box, c.CriticalBox) << c.Fail;
        TearDown();
        SetUp();
    }
    TFailingRoot::Fail.clear();
}

// ---- the real window, under a virtual display ----

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

TEST_F(VargantsRoot, WindowChildOpensTheTitledWindowAndQuitsWithZeroWhenClosed) {
    if (!std::getenv("VARGANTS_XVFB_CHILD")) GTEST_SKIP() << "runs only inside the virtual display test";
    ASSERT_TRUE(platform::HasDisplay());
    // The start window and the splash are answered here: this test is about the main window.
    platform::forms::TScopedForms forms;
    StepHooks().SwapInput = [this] {
        if (++Steps == 1) {
            ASSERT_TRUE(platform::Application().HasMainWindow());
            EXPECT_EQ(platform::Application().MainWindowCaption(), kVargantsTitle);
        }
        if (Steps == 3) {
            // The OpenGL device's window is the main window: the 3D frame draws it, never the
            // shell's clearing.
            EXPECT_EQ(platform::Application().MainWindowFrames(), 0);
            platform::Application().PostWindowClose();
        }
    };
    EXPECT_EQ(RunVargants(), 0);
    EXPECT_EQ(Steps, 3);
}

TEST(VargantsWindow, OpensAndClosesUnderAVirtualDisplay) {
    const std::string xvfb = FindOnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {xvfb, "-a", self,
                                     "--gtest_filter=VargantsRoot.WindowChildOpensTheTitledWindowAndQuitsWithZeroWhenClosed"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The display's client libraries keep buffers until exit: not ours to free.
    const std::string supp = std::filesystem::temp_directory_path() / ("xal_display_leaks_" + std::to_string(getpid()));
    {
        std::FILE* f = std::fopen(supp.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("leak:libdbus\nleak:libX11\nleak:libxcb\n", f);
        std::fclose(f);
    }
    // The child sees a display: no headless switch, and a mark that it is the child.
    std::vector<std::string> env = {"VARGANTS_XVFB_CHILD=1", "LSAN_OPTIONS=suppressions=" + supp};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("VARGANTS_HEADLESS=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 && v.rfind("LSAN_OPTIONS=", 0) != 0)
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, xvfb.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove(supp);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// ---- the program itself, ended by a signal ----

#ifdef XAL_VARGANTS_EXE
namespace {

std::string ReadFile(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

TEST(VargantsProgram, InterruptOrTerminateQuitsInOrderWithZero) {
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string out = std::filesystem::temp_directory_path() /
                                ("xal_vargants_out_" + std::to_string(getpid()) + "_" + std::to_string(sig));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string exe = XAL_VARGANTS_EXE, directx = "-directx=1", opt = "-noxaldebug=0";
        char* argv[] = {exe.data(), directx.data(), opt.data(), nullptr};
        std::vector<std::string> env = {"VARGANTS_HEADLESS=1"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("VARGANTS_HEADLESS=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Wait until it steps in the intro's loop, then interrupt it.
        bool stepping = false;
        for (int i = 0; i < 600 && !stepping; ++i) {
            stepping = ReadFile(out).find("Loop : M3D/INTRO") != std::string::npos;
            if (!stepping) ::usleep(50000);
        }
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string text = ReadFile(out);
        std::filesystem::remove(out);
        EXPECT_TRUE(stepping) << text;
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), 0) << text;
        std::vector<std::string> runs;
        for (size_t p = 0; (p = text.find("Run : ", p)) != std::string::npos; p += 6)
            runs.push_back(text.substr(p + 6, text.find('\n', p) - p - 6));
        EXPECT_EQ(runs, RootRunOrder());
        // Every start-up step up to the intro is filled: none is logged as waiting.
        EXPECT_EQ(text.find("Pending step : "), std::string::npos) << text;
        const size_t quit = text.find("Quit : Application.Terminated in UserInputEvent_Prepare (code 1)");
        EXPECT_NE(quit, std::string::npos) << text;
        EXPECT_NE(text.find("Quit : process ends with status 0", quit), std::string::npos) << text;
    }
}


// Runs the program with `args` and with `extra` in its environment (replacing the same names),
// its output to a file; once the output shows `interruptAt` (when given) the program gets SIGINT.
// Its exit status, or -1 when it had to be killed after two minutes.
int RunProgram(const std::vector<std::string>& extra, std::vector<std::string> args, std::string& text,
               const char* interruptAt = nullptr) {
    const std::string out = std::filesystem::temp_directory_path() / ("xal_vargants_run_" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string exe = XAL_VARGANTS_EXE;
    std::vector<char*> argv = {exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = extra;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return v.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        });
        if (!replaced) env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    pid_t done = 0;
    bool interrupted = false;
    for (int i = 0; i < 2400 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i) {
        if (interruptAt && !interrupted && ReadFile(out).find(interruptAt) != std::string::npos) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
        ::usleep(50000);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    text = ReadFile(out);
    std::filesystem::remove(out);
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// No sound card and the user's Abort at the sound box: an orderly end with its reason on
// stderr and a non-zero status, but no crash: the graphics came up and are recorded as working,
// so the next start does not offer the last settings that worked. The box's text is the demo
// data's translation.
TEST(VargantsProgram, AbortAtTheSoundBoxEndsInOrderAndIsNoCrash) {
    TTempFolder home;
    std::vector<std::string> env = {"VARGANTS_HEADLESS=1", "HOME=" + home / "home",
                                    "XDG_CONFIG_HOME=" + home / "config", "XDG_DATA_HOME=" + home / "data",
                                    "XDG_CACHE_HOME=" + home / "cache", "SDL_AUDIODRIVER=dummy"};
    const std::vector<std::string> args = {"-directx=1", "-noxaldebug=0"};
    // A game played and quit cleanly first: its settings are the last that worked.
    std::string text;
    ASSERT_EQ(RunProgram(env, args, text, "Loop : M3D/INTRO"), 0) << text;
    env.back() = "SDL_AUDIODRIVER=nosuchdriver";
    env.push_back("VARGANTS_DIALOG_ANSWER=abort");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(RunProgram(env, args, text), 1) << text;
        EXPECT_NE(text.find("[dialog] \nNo sound device could be opened."), std::string::npos) << text;
        EXPECT_NE(text.find("[dialog answer] Abort"), std::string::npos) << text;
        EXPECT_NE(text.find("Vargants Arena: Error initializing DirectSound. Check your DirectSound installation. ("),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("did not shutdown properly"), std::string::npos) << text;
        EXPECT_EQ(text.find("ERROR: AddressSanitizer"), std::string::npos) << text;
    }
}

// A headless start with no map, input script or save: nobody is at the menus to choose, so the
// run ends after -MenuWait seconds there, naming -map, instead of waiting for ever.
TEST(VargantsProgram, AHeadlessStartWithoutAMapEndsInTheMenusNamingMap) {
    TTempFolder home;
    const std::vector<std::string> env = {"VARGANTS_HEADLESS=1", "HOME=" + home / "home",
                                          "XDG_CONFIG_HOME=" + home / "config", "XDG_DATA_HOME=" + home / "data",
                                          "XDG_CACHE_HOME=" + home / "cache", "SDL_AUDIODRIVER=dummy"};
    std::string text;
    EXPECT_EQ(RunProgram(env, {"-directx=1", "-son=0", "-intro=0", "-MenuWait=1"}, text), 1) << text;
    EXPECT_NE(text.find("-map names the map to play (for instance -map=Duel); the menus waited 1 s (-MenuWait)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("ERROR: AddressSanitizer"), std::string::npos) << text;
}

}  // namespace
#endif
