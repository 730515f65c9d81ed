/*
 * Runs the application's window, message flow and termination on top of SDL and POSIX calls.
 * Window events, posted messages and signals meet in ProcessMessages; the first two go on to
 * HandleMessage and its handlers, while a signal sets the termination flag directly. The main
 * window is either one opened here or one lent by a renderer, and that difference decides who
 * destroys it. The sleep, priority and single-instance helpers at the end stand apart from the
 * window state.
 */
#include "platform/Application.h"
#include "platform/input/InputMessages.h"

#include <SDL.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/DisplayLoss.h"
#include "platform/TerminatingSignal.h"
#include "platform/UserStore.h"

namespace platform {

namespace {

// A signal handler may do very little, so it only sets this flag; ProcessMessages or
// TakeTerminatingSignal later turns it into a termination, whichever looks first.
volatile std::sig_atomic_t gSignalled = 0;

extern "C" void OnTerminatingSignal(int) { gSignalled = 1; }

SDL_Window* AsWindow(void* w) { return static_cast<SDL_Window*>(w); }

}  // namespace

// Being an exception, this must not leave a noexcept function or a destructor, where it would end
// in std::terminate; a catch-all on the way that does not rethrow would stop it.
void Halt(int code) { throw TProcessHalt{code}; }

TApplication::~TApplication() { Reset(); }

void TApplication::Initialize() {
    if (FInitialized) return;
    FInitialized = true;
    struct sigaction sa {};
    sa.sa_handler = &OnTerminatingSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool TApplication::CreateMainWindow(const std::string& caption) {
    // Stored before any early return, so headless runs still have a caption and AdoptMainWindow
    // can copy it to a renderer's window.
    FMainFormCaption = caption;
    if (FWindow || !HasDisplay()) return true;
    // Our own handlers turn SIGINT and SIGTERM into a termination; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's plain pixels (PresentMainWindow) go through the window system itself: an
    // accelerated framebuffer would bind GL contexts of its own under the forms' ones.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    WatchDisplayConnection();
    // Set as soon as video starts, even if the window then fails to open, so that Reset shuts the
    // subsystem down.
    FSdlVideo = true;
    FWindow = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_SHOWN);
    FRendererWindows = FWindow != nullptr;
    return FWindow != nullptr;
}

bool TApplication::AdoptMainWindow(void* window) {
    if (!FRendererWindows || !window) return false;
    if (FWindow == window) return true;
    // Only the plain window is destroyed here; one adopted earlier still belongs to its renderer.
    if (FWindow && !FWindowAdopted) SDL_DestroyWindow(AsWindow(FWindow));
    FWindow = window;
    FWindowAdopted = true;
    FMainWindowRendered = true;
    if (!FMainFormCaption.empty()) SDL_SetWindowTitle(AsWindow(FWindow), FMainFormCaption.c_str());
    return true;
}

void TApplication::ReleaseAdoptedWindow(void* window) {
    // A late release of a window that has already been replaced is ignored. FRendererWindows stays
    // set, so another window can be adopted afterwards.
    if (!FWindowAdopted || FWindow != window) return;
    FWindow = nullptr;
    FWindowAdopted = false;
}

std::string TApplication::MainWindowCaption() const {
    if (FWindow) return SDL_GetWindowTitle(AsWindow(FWindow));
    return FMainFormCaption;
}

void TApplication::PresentMainWindow() {
    if (!FWindow || FMainWindowRendered) return;
    SDL_Window* w = AsWindow(FWindow);
    if (SDL_GetWindowFlags(w) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
    // Fetched anew for each frame, because SDL invalidates the window surface when the window is
    // resized.
    SDL_Surface* surface = SDL_GetWindowSurface(w);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(w);
    ++FMainWindowFrames;
}

void TApplication::ProcessMessages(bool windowEvents) {
    if (gSignalled) {
        // Cleared before acting, so a signal that arrives after this line is kept for the next
        // check.
        gSignalled = 0;
        Terminate();
    }
    // When another loop takes the window events, SDL's queue is left alone, but signals and posted
    // messages are still handled.
    if (FSdlVideo && windowEvents) {
        SDL_Event e;
        // SDL window ids start at 1, so 0 matches no window's close event.
        const Uint32 main = FWindow ? SDL_GetWindowID(AsWindow(FWindow)) : 0;
        while (SDL_PollEvent(&e)) {
            // Quit and the main window's close are tested ahead of the filter, so a form over the
            // game cannot swallow them.
            if (e.type == SDL_QUIT) HandleMessage({kMsgClose, 0, 0});
            else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == main)
                HandleMessage({kMsgClose, 0, 0});
            else if (FEventFilter && FEventFilter(&e)) continue;
            else if (TAppMessage m; MessageFromSdlEvent(&e, m)) HandleMessage(m);
        }
    }
    // Messages posted while these are handled wait for the next pass.
    std::deque<TAppMessage> posted;
    posted.swap(FPosted);
    for (const TAppMessage& m : posted) HandleMessage(m);
}

bool TApplication::HandleMessage(const TAppMessage& message) {
    bool handled = false;
    if (message.Id == kMsgClose || message.Id == kMsgQuit) {
        Terminate();
        handled = true;
    }
    // A handler may remove itself: walk a copy.
    const auto handlers = FHandlers;
    // Every handler runs, even after one has returned true. One removed during the walk is still
    // called for this message, so what it captured must stay alive until then.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (it->second(message)) handled = true;
    return handled;
}

int TApplication::AddHandler(THandler handler) {
    FHandlers.emplace_back(FNextHandlerId, std::move(handler));
    return FNextHandlerId++;
}

void TApplication::RemoveHandler(int id) {
    FHandlers.erase(std::remove_if(FHandlers.begin(), FHandlers.end(), [id](auto& h) { return h.first == id; }),
                    FHandlers.end());
}

void TApplication::PostWindowClose() {
    if (FWindow) {
        // Goes through SDL's queue to follow the path of a real close, so it takes effect only in
        // a pass that reads window events.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = SDL_GetWindowID(AsWindow(FWindow));
        SDL_PushEvent(&e);
        return;
    }
    PostMessage({kMsgClose, 0, 0});
}

void TApplication::Run() {
    while (!Terminated()) {
        ProcessMessages();
        // Tested again so that a termination during the pass ends the loop without a last sleep.
        if (!Terminated()) SleepMs(10);
    }
}

void TApplication::Reset() {
    // The window goes before the video subsystem that it depends on. FInitialized is left set,
    // since the signal handlers remain installed.
    if (FWindow && !FWindowAdopted) SDL_DestroyWindow(AsWindow(FWindow));
    FWindow = nullptr;
    FWindowAdopted = false;
    FRendererWindows = false;
    FMainWindowFrames = 0;
    FMainWindowRendered = false;
    if (FSdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    FSdlVideo = false;
    FPosted.clear();
    FHandlers.clear();
    FEventFilter = nullptr;
    FOverlay = nullptr;
    FMainFormCaption.clear();
    FTerminated = false;
    gSignalled = 0;
}

TApplication& Application() {
    static TApplication app;
    return app;
}

bool TakeTerminatingSignal() {
    TApplication& app = Application();
    if (gSignalled) {
        gSignalled = 0;
        app.Terminate();
    }
    return app.Terminated();
}

void SleepMs(int ms) {
    // Widened before multiplying: 3000 ms is 3,000,000,000 ns, more than a 32-bit int holds.
    if (ms > 0) Clock().SleepNs(int64_t(ms) * 1000000);
}

bool SetIdlePriority(bool on) {
    sched_param p{};
    // Both policies used here require a static priority of 0.
    p.sched_priority = 0;
    return sched_setscheduler(0, on ? SCHED_IDLE : SCHED_OTHER, &p) == 0;
}

bool IsIdlePriority() { return sched_getscheduler(0) == SCHED_IDLE; }

TSingleInstanceLock::~TSingleInstanceLock() { Release(); }

bool TSingleInstanceLock::Acquire(const std::string& name) {
    // Drops a lock already held by this object; flock would otherwise refuse the new descriptor
    // even within the same process.
    Release();
    std::string safe;
    // Anything but letters and digits becomes an underscore, so "my game" gives "my_game.lock" and
    // a slash cannot lead to another folder. Names such as "a b" and "a-b" therefore share one
    // lock.
    for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    if (safe.empty()) safe = "program";
    std::error_code ec;
    const std::string folder = UserDataFolder();
    std::filesystem::create_directories(folder, ec);
    // The parts are simply joined, so the folder must end in a separator. If it could not be
    // created, the open below fails and Acquire returns false.
    FFile = folder + safe + ".lock";
    // Never through a link planted at the name: the lock file is opened, never written.
    const int fd = ::open(FFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

// May be called repeatedly, as -1 means nothing is held. The lock file stays on disk; the lock is
// what counts, not the file's existence.
void TSingleInstanceLock::Release() {
    if (FFd >= 0) {
        ::flock(FFd, LOCK_UN);
        ::close(FFd);
    }
    FFd = -1;
}

}  // namespace platform
