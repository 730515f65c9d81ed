/*
 * Plays a parsed input script one frame per turn, turning its events into window messages, form
 * clicks, screenshots or a quit. Tick, called from the SwapInput hook, asks PlayFrame for the next
 * frame; mouse and key events pass through MessagesFromInputEvent and MakeDoubleClicks and then
 * straight into UserInputWindowProc. The mouse position, held keys and last presses live in the
 * player, so a later frame builds on earlier ones. UiContext owns the running player and the hook
 * finds it there, so it must be stored before Install and uninstalled before it is destroyed.
 */
#include "ui/input/UserInputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/object/XalException.h"
#include "foundation/text/TextCase.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "platform/forms/FormService.h"
#include "platform/forms/Views.h"
#include "platform/input/InputMessages.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/movers/CameraReplay.h"
#include "ui/UiContext.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/keys/XalKeyEventHandler.h"

namespace {
platform::TAppMessage Message(uint32_t id, intptr_t wParam, intptr_t lParam) { return {id, wParam, lParam}; }

// Zero means the code is no mouse button. Callers rely on it: a button event with another code is
// dropped, and a focus loss sends a key release instead.
uint32_t ButtonMessage(int32_t vk, bool down) {
    switch (vk) {
        case platform::kVkLButton: return down ? platform::kMsgLButtonDown : platform::kMsgLButtonUp;
        case platform::kVkRButton: return down ? platform::kMsgRButtonDown : platform::kMsgRButtonUp;
        case platform::kVkMButton: return down ? platform::kMsgMButtonDown : platform::kMsgMButtonUp;
        default: return 0;
    }
}

// A message carries 16-bit coordinates: a script's position beyond them (or not a number) is
// held at the edge rather than converted out of range.
int32_t Coordinate(float v) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0, as -3
    // does.
    if (!(v > 0)) return 0;
    // The fraction is cut, not rounded: 12.9 gives 12, and 70000 gives 65535.
    return v < 65535.0f ? int32_t(v) : 65535;
}
intptr_t Point(float x, float y) { return platform::MakePointParam(Coordinate(x), Coordinate(y)); }

// A wheel message carries a signed 16-bit delta, 120 a notch.
int32_t WheelDelta(int32_t notches) { return std::clamp(notches, -273, 273) * 120; }
}  // namespace

std::vector<platform::TAppMessage> MessagesFromInputEvent(const platform::TInputEvent& e, float& mouseX, float& mouseY,
                                                          platform::TInputState& held) {
    using K = platform::TInputEvent::TKind;
    std::vector<platform::TAppMessage> out;
    switch (e.Kind) {
        case K::KeyDown:
        case K::KeyUp:
            // Codes outside 1 to 255 give no message and leave the held keys as they were.
            if (e.Code <= 0 || e.Code > 255) break;
            held.SetKeyDown(e.Code, e.Kind == K::KeyDown);
            out.push_back(Message(e.Kind == K::KeyDown ? platform::kMsgKeyDown : platform::kMsgKeyUp, e.Code, 0));
            break;
        case K::MouseMove:
            mouseX = e.X, mouseY = e.Y;
            out.push_back(Message(platform::kMsgMouseMove, 0, Point(mouseX, mouseY)));
            break;
        case K::ButtonDown:
        case K::ButtonUp:
            // The position and the held state change only for a known button, so an ignored event
            // leaves no trace.
            if (const uint32_t id = ButtonMessage(e.Code, e.Kind == K::ButtonDown)) {
                mouseX = e.X, mouseY = e.Y;
                held.SetKeyDown(e.Code, e.Kind == K::ButtonDown);
                out.push_back(Message(id, 0, Point(mouseX, mouseY)));
            }
            break;
        case K::Wheel:
            // WheelDelta stops at 273 notches either way because 273 * 120 = 32760 still fits a
            // signed 16-bit value, while 274 * 120 = 32880 does not. The point is the last one a
            // move or button left.
            out.push_back(Message(platform::kMsgMouseWheel, platform::MakeWheelParam(WheelDelta(e.Notches)), Point(mouseX, mouseY)));
            break;
        case K::FocusLost:
            // What was down goes up: the releases go to another window.
            for (int32_t vk = 1; vk < 256; ++vk) {
                if (!held.IsKeyDown(vk)) continue;
                // Cleared as it is released, so a second focus loss in a row sends nothing.
                held.SetKeyDown(vk, false);
                // Mouse buttons share the key table; a code without a button message goes out as a
                // key release.
                if (const uint32_t id = ButtonMessage(vk, false)) out.push_back(Message(id, 0, Point(mouseX, mouseY)));
                else out.push_back(Message(platform::kMsgKeyUp, vk, 0));
            }
            break;
        // Nothing is pressed again on return: a key held before the loss stays up until the script
        // presses it anew.
        case K::FocusGained: break;
    }
    return out;
}

// ---- form commands ----

namespace {
namespace forms = platform::forms;

// Stores the reason and returns false, so a caller can refuse in a single return statement.
bool Refuse(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// A click on the control can be taken: a tab sheet's tab with its page control, else the control.
bool CanTake(const forms::TControl& c) {
    // A sheet without a parent is judged like an ordinary control.
    if (c.Kind() == forms::TControlKind::TabSheet && c.Parent()) return c.Parent()->IsUsable();
    return c.IsUsable();
}

// By name, else the first control of that caption that can be used, else the first of it.
forms::TControl* FindControl(const forms::TForm& form, const std::string& text) {
    // A match by name wins even when that control is unusable; captions are then not searched.
    if (forms::TControl* c = form.Find(text)) return c;
    forms::TControl* first = nullptr;
    forms::TControl* usable = nullptr;
    form.ForEach([&](forms::TControl& c) {
        if (c.Caption != text) return;
        if (!first) first = &c;
        if (!usable && CanTake(c)) usable = &c;
    });
    // Returning an unusable match lets the caller report a control that cannot be used rather than
    // one that does not exist.
    return usable ? usable : first;
}

// The item of that text, else the only one starting with it; -1 none (or several).
int FindItem(const std::vector<std::string>& items, const std::string& text) {
    // Holds -1 for no prefix match yet, an index for exactly one, and -2 for several.
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) return int(i);
        // With items "Cat" and "Car", the text "Ca" sets 0 and then -2, which further matches
        // cannot undo. The loop still goes on, since a later exact match returns at once.
        if (items[i].compare(0, text.size(), text) == 0) found = found == -1 ? int(i) : -2;
    }
    return found < 0 ? -1 : found;
}

// Picks the way to choose by the control's actual type. When the item is found but the control
// refuses the input, `why` stays empty and ClickFormControl supplies a general reason.
bool ChooseItem(forms::TControl& c, const std::string& item, std::string& why) {
    if (auto* ic = dynamic_cast<forms::TItemControl*>(&c)) {
        const int i = FindItem(ic->Items, item);
        if (i < 0) return Refuse(why, "no single item " + QuoteScriptWord(item));
        return ic->InputIndex(i);
    }
    if (auto* tree = dynamic_cast<forms::TTreeView*>(&c)) {
        // The path, else the first node of that text, else the only one whose text ends with
        // it as a last step ("Arbre" for "Decors/Arbre").
        forms::TTreeNode* node = tree->FindPath(item);
        forms::TTreeNode* byStep = nullptr;
        int steps = 0;
        if (!node)
            tree->ForEach([&](forms::TTreeNode& n) {
                if (!node && n.Text == item) node = &n;
                const std::string& t = n.Text;
                // The strict size test keeps the index of the preceding character in range. For
                // "Arbre" in "Decors/Arbre" it is 12 - 5 - 1 = 6, the slash; "GrandArbre" has a
                // letter there and does not count.
                if (t.size() > item.size() && t[t.size() - item.size() - 1] == '/' &&
                    t.compare(t.size() - item.size(), item.size(), item) == 0) {
                    byStep = &n;
                    ++steps;
                }
            });
        // The last-step match is used only when it is unique; two nodes ending in the same step
        // are refused as ambiguous.
        if (!node && steps == 1) node = byStep;
        if (!node) return Refuse(why, "no single node " + QuoteScriptWord(item));
        return tree->InputSelect(*node);
    }
    if (auto* pages = dynamic_cast<forms::TPageControl*>(&c)) {
        for (int i = 0; i < pages->PageCount(); ++i)
            if (pages->Page(i).Name() == item || pages->Page(i).Caption == item) return pages->InputPage(i);
        return Refuse(why, "no page " + QuoteScriptWord(item));
    }
    if (auto* list = dynamic_cast<forms::TListView*>(&c)) {
        // Cells must match in full, and the first matching row wins; there is no prefix search as
        // for item controls.
        for (int i = 0; i < int(list->Items().size()); ++i)
            if (list->Cell(i, 0) == item) return list->InputSelect(i);
        return Refuse(why, "no row " + QuoteScriptWord(item));
    }
    if (auto* menu = dynamic_cast<forms::TMenu*>(&c)) {
        if (menu->InputClick(item)) return true;
        return Refuse(why, "no usable menu item " + QuoteScriptWord(item));
    }
    return Refuse(why, std::string(forms::ControlKindName(c.Kind())) + " has no items");
}
}  // namespace

// Finds the window, then the control, then acts on it, stopping at the first step that fails with
// the reason in `error`. Null entries in `windows` are skipped.
bool ClickFormControl(const std::vector<forms::TForm*>& windows, const std::vector<std::string>& words,
                      std::string& error) {
    if (words.size() < 2 || words.size() > 3) return Refuse(error, "a window, a control and at most an item");
    forms::TForm* form = nullptr;
    // The first match is kept unless it is hidden and a later match is visible, so a hidden window
    // does not mask a shown one of the same caption.
    for (forms::TForm* f : windows)
        if (f && (f->Caption == words[0] || f->Name() == words[0]) && (!form || (f->Visible() && !form->Visible())))
            form = f;
    if (!form) return Refuse(error, "no window " + QuoteScriptWord(words[0]));
    if (!form->Visible()) return Refuse(error, "window " + QuoteScriptWord(words[0]) + " is hidden");
    forms::TControl* c = FindControl(*form, words[1]);
    if (!c) return Refuse(error, "no control " + QuoteScriptWord(words[1]) + " in " + QuoteScriptWord(words[0]));
    std::string why;
    bool done;
    if (words.size() == 3) {
        done = ChooseItem(*c, words[2], why);
    } else if (auto* sheet = dynamic_cast<forms::TTabSheet*>(c); sheet && c->Parent()) {
        // The page control does the switching, by the sheet's name. A parent of another type
        // leaves `done` false.
        auto* pages = dynamic_cast<forms::TPageControl*>(c->Parent());
        done = pages && pages->InputPage(sheet->Name());
    } else {
        done = c->Click();
    }
    if (done) return true;
    // An empty `why` means the control was found but did not accept the input.
    error = QuoteScriptWord(words[1]) + " " + (why.empty() ? std::string("cannot be used") : why);
    return false;
}

// The owned types are only forward declared in the header, so construction and destruction both
// have to sit here, where they are complete. FScript exists from the start, which lets Parse and
// LastFrame use it without a null test.
TUserInputScriptPlayer::TUserInputScriptPlayer()
    : FrameScale(&ShownFrameScale),
      FScript(std::make_unique<TCameraInputScript>()),
      FForms(std::make_unique<forms::THeadlessForms>()),
      FDialogs(std::make_unique<platform::THeadlessDialogs>()) {}

// StopInputScript uninstalls it: the hooks may be gone when the context is.
TUserInputScriptPlayer::~TUserInputScriptPlayer() = default;

bool TUserInputScriptPlayer::Parse(const std::string& text, std::string& error) {
    return FScript->Parse(text, error);
}

bool TUserInputScriptPlayer::Load(const std::string& path, std::string& error) {
    // Binary mode hands Parse the file's bytes unchanged, including any carriage returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input script " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

int TUserInputScriptPlayer::LastFrame() const { return FScript->LastFrame(); }

namespace {
// The button a press message is for (0 left, 1 right, 2 middle); -1 when it is no press.
int PressedButton(uint32_t id) {
    switch (id) {
        case platform::kMsgLButtonDown: return 0;
        case platform::kMsgRButtonDown: return 1;
        case platform::kMsgMButtonDown: return 2;
        default: return -1;
    }
}
constexpr uint32_t kDoubleClickOf[3] = {platform::kMsgLButtonDblClk, platform::kMsgRButtonDblClk,
                                        platform::kMsgMButtonDblClk};
}  // namespace

// Rewrites ids in place, in message order. Presses of one button at frames 3, 13 and 14 give a
// press, a double click (13 - 3 = 10) and a plain press again. Two presses within one frame also
// pair up, and each button is tracked on its own.
void MakeDoubleClicks(std::vector<platform::TAppMessage>& messages, int frame, int (&lastPress)[3]) {
    for (platform::TAppMessage& m : messages) {
        const int b = PressedButton(m.Id);
        if (b < 0) continue;
        // A third press after a double click starts again, as the window does.
        if (lastPress[b] >= 0 && frame - lastPress[b] <= TUserInputScriptPlayer::kDoubleClickFrames) {
            m.Id = kDoubleClickOf[b];
            lastPress[b] = -1;
        } else {
            lastPress[b] = frame;
        }
    }
}

// Queues an answer or performs a click; a command other than "answer" is taken as a click. A
// failed click is counted and logged, and the script goes on.
void TUserInputScriptPlayer::PlayFormCommand(int frame, const std::string& command,
                                             const std::vector<std::string>& words) {
    std::string line = command;
    for (const std::string& w : words) line += " " + QuoteScriptWord(w);
    if (command == "answer") {
        forms::TFormAnswer answer;
        // at() throws when words are lacking, so an incomplete answer is not queued.
        answer.Form = words.at(0);
        answer.Click = words.at(1);
        // An answer has to come before the click that opens its form, because that click runs to
        // its end in one call.
        FForms->Script(std::move(answer));
        SendDebugMessage("Input script : frame " + std::to_string(frame) + " : " + line);
        return;
    }
    // Without the import the list stays empty, and the click fails with "no window".
    std::vector<forms::TForm*> windows;
    if (const auto& list = UiImports().FormsForInputScript) windows = list();
    // What the click opens is answered here and now: the turn waits for it.
    forms::TFormService* formsBefore = &forms::Forms();
    platform::TDialogService* dialogsBefore = &platform::Dialogs();
    forms::SetFormService(FForms.get());
    platform::SetDialogService(FDialogs.get());
    std::string error;
    bool done = false;
    try {
        done = ClickFormControl(windows, words, error);
    } catch (...) {
        // Both services have to be put back on this path too. Otherwise the player's own would
        // keep answering the game's forms, and their pointers would dangle once the player is
        // destroyed.
        forms::SetFormService(formsBefore);
        platform::SetDialogService(dialogsBefore);
        throw;
    }
    forms::SetFormService(formsBefore);
    platform::SetDialogService(dialogsBefore);
    if (done) {
        SendDebugMessage("Input script : frame " + std::to_string(frame) + " : " + line);
        return;
    }
    ++FFormFailures;
    SendDebugMessage("Input script : frame " + std::to_string(frame) + " : " + line + " failed: " + error);
    std::fprintf(stderr, "Input script : frame %d : %s failed: %s\n", frame, line.c_str(), error.c_str());
}

float ShownFrameScale() {
    const TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene) return 1.0f;
    // While a modal control is open, only the modal frame counts: if it is null the scale is 1,
    // not the main frame's.
    const TIFNewFrame* frame = scene->GetXalWinControlModal() ? scene->GetCurrentModalFrame() : scene->GetCurrentFrame();
    return frame ? frame->ScaleFor(scene->ViewportWidth(), scene->ViewportHeight()) : 1.0f;
}

void TUserInputScriptPlayer::PlayFrame(int frame) {
    bool played = false;
    for (const TCameraScriptEvent& e : FScript->Events()) {
        // The whole list is scanned for each frame, so events need not be sorted by frame; those
        // of one frame play in list order.
        if (e.Frame != frame) continue;
        played = true;
        if (e.Quit) {
            // The way a player closes the window: the game ends in order after this turn.
            SendDebugMessage("Input script : frame " + std::to_string(frame) + " : quit");
            platform::Application().Terminate();
            // Later events of the same frame are still played after a quit.
            continue;
        }
        if (!e.FormCommand.empty()) {
            PlayFormCommand(frame, e.FormCommand, e.FormWords);
            continue;
        }
        // Print Screen's picture without its key, which only developers have.
        if (e.Shot) {
            if (TXalKeyEventHandler* keys = TXalKeyEventHandler::Global()) keys->ScreenShot(nullptr);
            SendDebugMessage("Input script : frame " + std::to_string(frame) + " : shot");
            continue;
        }
        // Scaled as a copy, so the script keeps its design coordinates.
        platform::TInputEvent event = e.Event;
        // A point of the frame's design space lands where the frame is drawn at this screen's size.
        if (e.InFrame) {
            const float scale = FrameScale ? FrameScale() : 1.0f;
            // At a scale of 1.25, a design x of 101 becomes 126.25 and lands on pixel 126.
            event.X = std::round(event.X * scale);
            event.Y = std::round(event.Y * scale);
        }
        std::vector<platform::TAppMessage> messages = MessagesFromInputEvent(event, FMouseX, FMouseY, FHeld);
        MakeDoubleClicks(messages, frame, FLastPress);
        for (const platform::TAppMessage& m : messages) UserInputWindowProc(m);
    }
    if (played) FToDescribe = frame;
}

// The order matters: the previous frame is described before the next one plays, so the text shows
// the state that frame left behind.
void TUserInputScriptPlayer::Tick() {
    // The turn after a frame's events: the game has handled them.
    if (FToDescribe >= 0 && Describe)
        SendDebugMessage("Input script : frame " + std::to_string(FToDescribe) + " : " + Describe());
    FToDescribe = -1;
    // StartWhen is asked each turn until it first answers true, and not again after that.
    if (!FStarted) FStarted = !StartWhen || StartWhen();
    // FNext has already advanced while PlayFrame runs, and it keeps counting past the last frame,
    // where no event matches.
    if (FStarted) PlayFrame(FNext++);
}

void TUserInputScriptPlayer::Install() {
    if (FInstalled) return;
    FInstalled = true;
    std::function<void()> previous = StepHooks().SwapInput;
    // Kept in the context because the hook captures nothing: it looks up both the player and the
    // earlier hook on each call, so it holds no pointer to a player.
    UiContext().PreviousScriptSwapInput = previous;
    StepHooks().SwapInput = [] {
        if (TUserInputScriptPlayer* p = UiContext().InputScript.get()) p->Tick();
        if (UiContext().PreviousScriptSwapInput) UiContext().PreviousScriptSwapInput();
    };
}

// Puts the earlier hook back over whatever is installed now, so a hook added after Install has to
// be removed first.
void TUserInputScriptPlayer::Uninstall() {
    if (!FInstalled) return;
    FInstalled = false;
    StepHooks().SwapInput = std::move(UiContext().PreviousScriptSwapInput);
    UiContext().PreviousScriptSwapInput = nullptr;
}

std::string InputScriptArgument(const std::vector<std::string>& args) {
    // Only the option name is compared in upper case; the file name is cut from the original
    // argument. "-inputscript=Run.txt" gives "Run.txt".
    const std::string prefix = XalUpperAZ(std::string(kInputScriptOption) + "=");
    std::string file;
    // Starts at 1 to pass over the program's own name.
    for (size_t k = 1; k < args.size(); ++k)
        if (XalUpperAZ(args[k].substr(0, prefix.size())) == prefix) file = args[k].substr(prefix.size());
    return file;
}

void StartInputScriptFromCommandLine() {
    const std::string file = InputScriptArgument(platform::ProcessArguments());
    if (file.empty()) return;
    auto player = std::make_unique<TUserInputScriptPlayer>();
    std::string error;
    // Loading comes before StopInputScript, so a script that fails to load leaves one already
    // running untouched.
    if (!player->Load(file, error)) {
        // Told on the console as well: the run goes on without the script.
        SendDebugMessage("Input script : " + error);
        std::fprintf(stderr, "Input script : %s\n", error.c_str());
        return;
    }
    // The old hook has to go before Install saves the current one. Otherwise the shared hook would
    // be saved as its own predecessor and call itself without end.
    StopInputScript();
    player->StartWhen = [] {
        const TXalGraphicScene_3D_PrincipaleTournament* arena = TXalGraphicScene_3D_PrincipaleTournament::Global();
        return arena && !arena->DoNotRender;
    };
    player->Describe = [] {
        // Looked up at each call, so an import set after the script starts is still used.
        const std::function<std::string()>& describe = UiImports().DescribeForInputScript;
        return describe ? describe() : std::string("played");
    };
    // Frames count from 0, so a last frame of 40 means 41 turns.
    SendDebugMessage("Input script : " + file + ", " + std::to_string(player->LastFrame() + 1) + " turns");
    UiContext().InputScript = std::move(player);
    UiContext().InputScript->Install();
}

void StopInputScript() {
    std::unique_ptr<TUserInputScriptPlayer>& p = UiContext().InputScript;
    if (!p) return;
    // The destructor does not unhook, so this has to come before the reset.
    p->Uninstall();
    p.reset();
}
