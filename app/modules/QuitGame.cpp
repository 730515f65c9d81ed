/*
 * Ends the process in a fixed order: the reason is logged, sound, device and input are released,
 * the graphic settings are recorded, pending messages are processed, and the process halts with a
 * status. Other subsystems take part by filling the shared hooks beforehand; an empty hook is
 * logged and passed over. A quit before the game takes a shorter path that only keeps the
 * settings.
 */
#include "app/modules/QuitGame.h"

#include <cstdio>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/Dialog.h"

TQuitHooks& QuitHooks() {
    static TQuitHooks hooks;
    return hooks;
}

// Depends on the failure flag alone; the quit code instead decides how the settings are recorded.
int ExitStatusOf(const EQuitGame& e) { return e.IsFailure() ? 1 : 0; }

namespace {
// Logs before it calls, so if a hook hangs or throws, the last message names it.
void Step(const char* what, const std::function<void()>& hook) {
    SendDebugMessage(std::string("Quit : ") + what + (hook ? "" : " (nothing to do)"));
    if (hook) hook();
}
}  // namespace

void ReleaseForQuit() {
    const TQuitHooks& h = QuitHooks();
    Step("sound controller released", h.ReleaseSound);
    Step("3D device released", h.ReleaseDevice);
    Step("user input stopped", h.StopUserInput);
}

void QuitGameInOrder(const EQuitGame& e) {
    SendDebugMessage("Quit : " + std::string(e.what()) + " (code " + std::to_string(e.Code()) +
                     (e.IsFailure() ? ", after a failure)" : ")"));
    // A non-zero status always comes with its reason, developer messages on or off.
    if (e.IsFailure()) {
        std::fprintf(stderr, "%s: %s\n", platform::kProgramTitle, e.what());
        // Flushed at once, so the reason is written out before any hook runs.
        std::fflush(stderr);
    }
    ReleaseForQuit();
    const TQuitHooks& h = QuitHooks();
    // Code 1 records the settings as working. A failure quit built with code 0, as
    // RunProgramInOrder does, makes the next start ask.
    const bool worked = e.Code() != 0;
    if (!h.StoreGraphicSettings) {
        SendDebugMessage("Quit : graphic settings (nothing to do)");
    } else if (h.StoreGraphicSettings(worked)) {
        SendDebugMessage(worked ? "Quit : graphic settings recorded as working"
                                : "Quit : next start asks about the last working settings");
    } else {
        // The quit goes on: the settings of the previous run stay in force.
        const std::string failure = "Quit : the graphic settings could not be recorded";
        SendDebugMessage(failure);
        if (TXalLogger* log = XalLogger()) log->Log(failure);
    }
    platform::TApplication& app = platform::Application();
    // The 0 here is only the message's argument; the exit status goes through Halt below.
    app.PostQuitMessage(0);
    app.ProcessMessages();
    const int status = ExitStatusOf(e);
    SendDebugMessage("Quit : process ends with status " + std::to_string(status));
    platform::Halt(status);
}

// Skips ReleaseForQuit and the message pump, and ends with status 0 whatever the reason text says.
void QuitBeforeTheGame(const std::string& why) {
    SendDebugMessage("Quit : " + why);
    const TQuitHooks& h = QuitHooks();
    Step("graphic settings kept, the next start asks nothing", h.KeepGraphicSettings);
    SendDebugMessage("Quit : process ends with status 0");
    platform::Halt(0);
}

void ShowCriticalFailure(const std::string& message) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "Critical Failure",
                         "Critical Failure with message : " + message);
}
