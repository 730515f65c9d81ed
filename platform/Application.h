#pragma once
// The application object: the program's title, its main window, the window messages and the
// termination flag that the main loop tests before every step. The main window is an SDL
// window when a display exists; headless runs (VARGANTS_HEADLESS=1, no display, the test
// suites) have none and get their messages only from what is posted and from signals.
// Closing the window, SIGINT and SIGTERM terminate the application; nothing else does.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Message ids, with the values the game's input tables name.
enum : uint32_t {
    kMsgClose = 0x0010,  // the main window is being closed
    kMsgQuit = 0x0012,   // posted quit: ends the message loop
};

struct TAppMessage {
    uint32_t Id = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
};

// Thrown by Halt to end the process: the entry point catches it and returns its code, so the
// stack unwinds and the process ends through main.
struct TProcessHalt {
    int Code = 0;
};
[[noreturn]] void Halt(int code);

class TApplication {
public:
    virtual ~TApplication();

    void SetTitle(const std::string& title) { FTitle = title; }
    const std::string& Title() const { return FTitle; }

    // Installs the SIGINT and SIGTERM handlers. Idempotent.
    void Initialize();
    bool IsInitialized() const { return FInitialized; }
    // Opens the titled main window when a display exists; headless, it only records the
    // caption. False when a display exists and the window could not be opened.
    bool CreateMainWindow(const std::string& caption);
    bool HasMainWindow() const { return FWindow != nullptr; }
    // The caption of the main window ("" before it exists); read from the window itself.
    std::string MainWindowCaption() const;
    const std::string& MainFormCaption() const { return FMainFormCaption; }
    void* NativeWindow() const { return FWindow; }
    // Until a renderer draws into the main window, it is cleared and shown each frame, so it
    // never keeps the pixels of the windows that were above it. Nothing without a window, nor
    // once a renderer has said it draws there (its pixels then go through its own context).
    void PresentMainWindow();
    void SetMainWindowRendered(bool rendered) { FMainWindowRendered = rendered; }
    // A renderer's window (an SDL window) takes the place of the main window: the plain one
    // closes, the caption moves over, the renderer draws its pixels, and closing it ends the
    // application as closing the main window did. Nothing when the program opened no main
    // window (tools, headless runs): false then.
    bool AdoptMainWindow(void* window);
    // The renderer closes its window: no main window until the next renderer's is adopted.
    void ReleaseAdoptedWindow(void* window);
    // Frames presented by PresentMainWindow (tests).
    int64_t MainWindowFrames() const { return FMainWindowFrames; }

    // Handles every pending message: window events (unless another loop takes them, as the
    // forms' does), posted messages, signals received. Only the main window's closing, or a
    // quit, closes the application.
    void ProcessMessages(bool windowEvents = true);
    // One message. The base terminates on kMsgClose and kMsgQuit, then hands the message to
    // the handlers installed by other subsystems (input). True when handled.
    virtual bool HandleMessage(const TAppMessage& message);
    // Handlers called for every message after the base work, newest first.
    using THandler = std::function<bool(const TAppMessage&)>;
    int AddHandler(THandler handler);
    void RemoveHandler(int id);

    // ---- forms over the game ----
    // Asked first for each event of the windows (an SDL_Event) but the closing ones: true keeps
    // it from the game's input (a form over the game took it).
    using TEventFilter = std::function<bool(const void* sdlEvent)>;
    void SetEventFilter(TEventFilter filter) { FEventFilter = std::move(filter); }
    // The overlay's frame: the game draws it after its scenes, before the frame is shown.
    void SetOverlay(std::function<void()> draw) { FOverlay = std::move(draw); }
    void DrawOverlay() {
        ++FOverlayCalls;
        if (FOverlay) FOverlay();
    }
    // How many times DrawOverlay ran: whoever draws a frame tells whether the overlay went into
    // it (a frame's screenshot wants the forms in, so the frame draws them before its shot).
    int64_t OverlayCalls() const { return FOverlayCalls; }

    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    void PostMessage(const TAppMessage& message) { FPosted.push_back(message); }
    void PostQuitMessage(int code) { PostMessage({kMsgQuit, code, 0}); }
    // Asks the window to close as a window manager would (tests, developer keys).
    void PostWindowClose();

    // The message loop of a program without a task controller: processes messages until
    // terminated, sleeping briefly between passes (through the clock).
    void Run();

    // Closes the main window and forgets the state (program end; tests).
    void Reset();

private:
    std::string FTitle = "Vargants Arena";
    std::string FMainFormCaption;
    std::deque<TAppMessage> FPosted;
    std::vector<std::pair<int, THandler>> FHandlers;
    TEventFilter FEventFilter;
    std::function<void()> FOverlay;
    int64_t FOverlayCalls = 0;
    int FNextHandlerId = 1;
    void* FWindow = nullptr;
    int64_t FMainWindowFrames = 0;
    bool FMainWindowRendered = false;
    bool FWindowAdopted = false;     // FWindow is a renderer's, not ours
    bool FRendererWindows = false;   // a main window was opened: renderers' windows replace it
    bool FSdlVideo = false;
    bool FInitialized = false;
    bool FTerminated = false;
};

// The one application object.
TApplication& Application();

// Sleeps through the clock: a manual clock (tests) never sleeps, at most moves its time.
void SleepMs(int ms);
// Sleep mode: the process runs at idle priority (SCHED_IDLE) while on; off gives the normal
// policy back. A raised nice value could not be undone without privileges, hence the policy.
bool SetIdlePriority(bool on);
bool IsIdlePriority();

// One instance per user: a lock on a per-user file named after `name`. The lock lasts as long
// as the object; false from Acquire when another process holds it.
class TSingleInstanceLock {
public:
    TSingleInstanceLock() = default;
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const { return FFd >= 0; }
    const std::string& FileName() const { return FFile; }

private:
    int FFd = -1;
    std::string FFile;
};

}  // namespace platform
