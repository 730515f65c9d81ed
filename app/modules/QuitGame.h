#pragma once
// The orderly quit and the critical-failure path. The steps that belong to other subsystems
// (sound, the 3D device, the input hand-over, the graphic settings) are hooks they fill; an
// empty hook is skipped. The process ends with status 0 only for a quit the user asked for.

#include <functional>
#include <string>

class EQuitGame;

struct TQuitHooks {
    std::function<void()> ReleaseSound;
    std::function<void()> ReleaseDevice;
    std::function<void()> StopUserInput;
    // true: the settings in use worked (code 1); false: ask at the next start (code 0).
    // Answers whether the settings were written.
    std::function<bool(bool worked)> StoreGraphicSettings;
    // A quit before the game used the settings: they are stored and the next start asks nothing.
    std::function<void()> KeepGraphicSettings;
};
TQuitHooks& QuitHooks();

// The exit status of a quit: 0 for a quit the user asked for, 1 after a failure.
int ExitStatusOf(const EQuitGame& e);
// Sound, device and input hand-over released, settings stored, quit message posted, messages
// processed once, then the process ends (platform::Halt) with ExitStatusOf(e).
[[noreturn]] void QuitGameInOrder(const EQuitGame& e);
// A quit the user asked for before the game began (a start-up window closed, Ctrl-C while it is
// up): the settings are kept as a clean end, then the process ends with status 0.
[[noreturn]] void QuitBeforeTheGame(const std::string& why);
// The releases of the quit without the settings (the handler of the root's second phase).
void ReleaseForQuit();
// "Critical Failure with message : " and the message, in an error box.
void ShowCriticalFailure(const std::string& message);
