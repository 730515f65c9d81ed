#pragma once
// Replaying the player's camera input from a script: each line names a frame and one input event
// (a key, a mouse button, a mouse move, a wheel turn, the window's focus). The events of a frame
// go through the platform's input tracker as window events would; then the game navigator takes
// one input sample and moves. Developer tools replay demos with it.
//
//   # frame  event                      (comments and blank lines are skipped)
//   0   move 400 300                    mouse at (400, 300)
//   5   key down Up                     a key by name (letters, digits, Left, Up, Add, F1, …)
//   30  key up Up
//   40  wheel 2                         two notches away from the user
//   50  button down Middle 400 300      Left, Right or Middle, at a position
//   60  button up Middle 500 300
//   70  focus lost                      or gained
//   80  click "Window" "Control"          a form's control by name or caption (a tab sheet
//   81  click "Window" "Control" "Item"   chooses its page); an item of a list, radio group,
//                                       tree ("Arbre" or the path "Decors/Vegetation/Arbre"),
//                                       page control or menu ("Fichier1/Enregistrer1")
//   82  answer "FolderDialog" "OK"        the control clicked when that dialog next shows
//   90  quit                            the game ends there, in order
//   91  shot                            a picture of the screen, as Print Screen takes it
//   positions frame                     from here on, x and y are in the design space of the
//                                       interface frame on screen (the game scales them as it
//                                       scales the frame); "positions pixels" goes back
// Words of a form command are in double quotes when they hold spaces; the camera replay passes
// form commands, pictures and quits over (the game's script player does them) and takes every position
// as pixels (it shows no frame).

#include <functional>
#include <string>
#include <vector>

#include "platform/input/InputState.h"
#include "render/scene/movers/CameraEnvironment.h"

class TCameraNavigator;

struct TCameraScriptEvent {
    int Frame = 0;
    platform::TInputEvent Event;
    // A command in place of the input event: "click" or "answer" and its words, or "quit"
    // (empty for an input event).
    std::string FormCommand;
    std::vector<std::string> FormWords;
    // The event's position is in the shown frame's design space (after "positions frame").
    bool InFrame = false;
    // "quit": the game ends at this frame.
    bool Quit = false;
    // "shot": a picture of the screen at the next frame drawn.
    bool Shot = false;
};

// A word of a script in double quotes for a message: a long one cut to its first 40 bytes (on
// a character boundary) with its length, so a damaged script cannot flood the console.
std::string QuoteScriptWord(const std::string& word);

class TCameraInputScript {
public:
    // False, with the line and the reason in `error`, on a line it cannot read; nothing is kept then.
    bool Parse(const std::string& text, std::string& error);
    const std::vector<TCameraScriptEvent>& Events() const { return FEvents; }
    // The last frame that has an event (−1 when none).
    int LastFrame() const;
    // Sends the events of one frame to the tracker, in the script's order.
    void ApplyFrame(int frame, platform::TInputStateTracker& tracker) const;

private:
    std::vector<TCameraScriptEvent> FEvents;  // sorted by frame, stable
};

// The cameras' world during a replay: the tracker's state as the input, a fixed step, and a
// ground and a picking of the caller's (flat at 0 and a ray down to it by default).
class TCameraReplayEnvironment : public IICameraEnvironment {
public:
    explicit TCameraReplayEnvironment(float framesPerSecond = 60);
    const platform::TInputState& InputState() const override { return Tracker.State(); }
    float StepInTurns() const override { return FTurns; }
    float StepInSeconds() const override { return FTurns * 0.05f; }
    double NonPausableClock() const override { return Clock; }
    float GetAltitude(const TD3DVector& p) const override { return Ground ? Ground(p) : 0; }
    // Meets the ground plane z = 0 when the ray goes down.
    bool PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) override;

    platform::TInputStateTracker Tracker;
    std::function<float(const TD3DVector&)> Ground;
    double Clock = 0;

private:
    float FTurns;
};

// Runs `frames` frames (the script's length when 0): each frame its events, one input sample,
// the navigator's move, the clock advanced, then `afterFrame`(frame).
void ReplayCameraScript(const TCameraInputScript& script, TCameraNavigator* navigator, TCameraReplayEnvironment& env,
                        int frames, const std::function<void(int)>& afterFrame);

// The game navigator's mover for a tool's option: "standard" or "tournament", "topview",
// "follow", "freefly", "curve", "play"; nil when unknown.
class TSuperCameraMover;
TSuperCameraMover* CameraMoverByName(TCameraNavigator* navigator, const std::string& name);
