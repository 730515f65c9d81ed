#pragma once
// A recorded input script played through the input recorder: each turn is one frame of the
// script, and its events (keys, mouse moves, buttons, wheel, focus) become the window messages
// the window would have received, handled before the turn's snapshots are swapped and replayed.
// Everything that reads the dispatched input (the camera, the interface) sees them alike.
// "-InputScript=FILE" plays one in the game; the format is the camera replay's. Its form
// commands click the controls of the windows the game lists (the interface's import FormsForInputScript)
// by name; the forms and message boxes a click opens are answered without waiting, by the
// script's "answer" lines, else as in a headless run: no one is there to answer them. Its
// positions may be written in the design space of the frame on screen, so that one script
// clicks the same buttons at any screen size; its "quit" ends the game in order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/input/InputState.h"

class TCameraInputScript;
namespace platform {
class THeadlessDialogs;
namespace forms {
class TForm;
class THeadlessForms;
}  // namespace forms
}  // namespace platform

// The window messages of one script event; `mouseX`, `mouseY` is the last known mouse position
// (a wheel turn and a focus change carry none of their own), updated by moves and buttons.
// A lost focus releases the keys and buttons `held` says are down.
std::vector<platform::TAppMessage> MessagesFromInputEvent(const platform::TInputEvent& event, float& mouseX,
                                                          float& mouseY, platform::TInputState& held);

// A press at `frame` within TUserInputScriptPlayer::kDoubleClickFrames frames of the previous
// press of the same button becomes that button's double click; `lastPress` keeps each button's
// last press that counts (left, right, middle; -1 none).
void MakeDoubleClicks(std::vector<platform::TAppMessage>& messages, int frame, int (&lastPress)[3]);

// A script's click: `words` are a window (caption or name), a control (name, else caption) and
// an optional item. Without an item the control is clicked (a tab sheet: its tab); with one, the
// item is chosen in a list, radio group or combo box (its text, or the only item starting with
// it), a tree (a node's path or text, or the only text ending with it as a last step after a
// '/'), a page control (a page's name or caption), a list view
// (a row's first cell) or a menu (an item path of names). False, with the reason in `error`,
// when something is missing or cannot be used.
bool ClickFormControl(const std::vector<platform::forms::TForm*>& windows, const std::vector<std::string>& words,
                      std::string& error);

// The scale the interface frame on screen is drawn at: the modal frame's while one is open, else
// the main frame's; 1 without either.
float ShownFrameScale();

class TUserInputScriptPlayer {
public:
    TUserInputScriptPlayer();
    ~TUserInputScriptPlayer();
    TUserInputScriptPlayer(const TUserInputScriptPlayer&) = delete;
    TUserInputScriptPlayer& operator=(const TUserInputScriptPlayer&) = delete;
    // False with the file, the line and the reason in `error`; nothing is kept then.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // The frame's events as messages through the window procedure of the input recorder.
    void PlayFrame(int frame);
    // One turn: once StartWhen has answered true (at once without it), the next frame plays.
    void Tick();
    std::function<bool()> StartWhen;
    bool Started() const { return FStarted; }
    // The turn after each frame that held events (the game has handled them): what the game
    // wants told then (the camera, the selection), logged with the frame's number. Nil: nothing.
    std::function<std::string()> Describe;
    // The scale from the design space of the frame on screen to pixels (ShownFrameScale unless
    // replaced): "positions frame" events are multiplied by it.
    std::function<float()> FrameScale;
    // A press of a mouse button this many frames or fewer after the previous press of the same
    // button is a double click, as the window would make it (500 ms at a frame a turn of 50 ms).
    static constexpr int kDoubleClickFrames = 10;
    // Plays the next frame at each turn's input step, before the swap.
    void Install();
    void Uninstall();
    int NextFrame() const { return FNext; }
    int LastFrame() const;
    // Form commands that failed so far (each was logged with its reason).
    int FormCommandsFailed() const { return FFormFailures; }

private:
    void PlayFormCommand(int frame, const std::string& command, const std::vector<std::string>& words);
    std::unique_ptr<TCameraInputScript> FScript;
    // What answers the forms and boxes a scripted click opens.
    std::unique_ptr<platform::forms::THeadlessForms> FForms;
    std::unique_ptr<platform::THeadlessDialogs> FDialogs;
    int FFormFailures = 0;
    int FNext = 0;
    float FMouseX = 0, FMouseY = 0;
    platform::TInputState FHeld;
    // The frame of each button's last press that counts for a double click (left, right,
    // middle); -1: none, or the last one made a double click already.
    int FLastPress[3] = {-1, -1, -1};
    int FToDescribe = -1;
    bool FInstalled = false;
    bool FStarted = false;
};

// The switch naming the script ("-InputScript=FILE", the name's case aside; the last one
// given counts). A developer switch of this program, read from the arguments themselves.
inline constexpr const char* kInputScriptOption = "-InputScript";
std::string InputScriptArgument(const std::vector<std::string>& args);
// Reads the switch and, when it names a script, loads it and plays it from the first turn the
// arena is drawn (its frame 0 is the match's first turn); a script that cannot be read is
// reported and nothing plays.
void StartInputScriptFromCommandLine();
void StopInputScript();
