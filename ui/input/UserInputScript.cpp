#include "ui/input/UserInputScript.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/text/TextCase.h"
#include "foundation/services/XalLogger.h"
#include "platform/SystemInfo.h"
#include "platform/input/InputMessages.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/movers/CameraReplay.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"

namespace {
platform::TAppMessage Message(uint32_t id, intptr_t wParam, intptr_t lParam) { return {id, wParam, lParam}; }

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
    if (!(v > 0)) return 0;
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
            if (const uint32_t id = ButtonMessage(e.Code, e.Kind == K::ButtonDown)) {
                mouseX = e.X, mouseY = e.Y;
                held.SetKeyDown(e.Code, e.Kind == K::ButtonDown);
                out.push_back(Message(id, 0, Point(mouseX, mouseY)));
            }
            break;
        case K::Wheel:
            out.push_back(Message(platform::kMsgMouseWheel, platform::MakeWheelParam(WheelDelta(e.Notches)), Point(mouseX, mouseY)));
            break;
        case K::FocusLost:
            // What was down goes up: the releases go to another window.
            for (int32_t vk = 1; vk < 256; ++vk) {
                if (!held.IsKeyDown(vk)) continue;
                held.SetKeyDown(vk, false);
                if (const uint32_t id = ButtonMessage(vk, false)) out.push_back(Message(id, 0, Point(mouseX, mouseY)));
                else out.push_back(Message(platform::kMsgKeyUp, vk, 0));
            }
            break;
        case K::FocusGained: break;
    }
    return out;
}

TUserInputScriptPlayer::TUserInputScriptPlayer() : FScript(std::make_unique<TCameraInputScript>()) {}

// StopInputScript uninstalls it: the hooks may be gone when the context is.
TUserInputScriptPlayer::~TUserInputScriptPlayer() = default;

bool TUserInputScriptPlayer::Parse(const std::string& text, std::string& error) {
    return FScript->Parse(text, error);
}

bool TUserInputScriptPlayer::Load(const std::string& path, std::string& error) {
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

void TUserInputScriptPlayer::PlayFrame(int frame) {
    bool played = false;
    for (const TCameraScriptEvent& e : FScript->Events()) {
        if (e.Frame != frame) continue;
        played = true;
        std::vector<platform::TAppMessage> messages = MessagesFromInputEvent(e.Event, FMouseX, FMouseY, FHeld);
        MakeDoubleClicks(messages, frame, FLastPress);
        for (const platform::TAppMessage& m : messages) UserInputWindowProc(m);
    }
    if (played) FToDescribe = frame;
}

void TUserInputScriptPlayer::Tick() {
    // The turn after a frame's events: the game has handled them.
    if (FToDescribe >= 0 && Describe)
        SendDebugMessage("Input script : frame " + std::to_string(FToDescribe) + " : " + Describe());
    FToDescribe = -1;
    if (!FStarted) FStarted = !StartWhen || StartWhen();
    if (FStarted) PlayFrame(FNext++);
}

void TUserInputScriptPlayer::Install() {
    if (FInstalled) return;
    FInstalled = true;
    std::function<void()> previous = StepHooks().SwapInput;
    UiContext().PreviousScriptSwapInput = previous;
    StepHooks().SwapInput = [] {
        if (TUserInputScriptPlayer* p = UiContext().InputScript.get()) p->Tick();
        if (UiContext().PreviousScriptSwapInput) UiContext().PreviousScriptSwapInput();
    };
}

void TUserInputScriptPlayer::Uninstall() {
    if (!FInstalled) return;
    FInstalled = false;
    StepHooks().SwapInput = std::move(UiContext().PreviousScriptSwapInput);
    UiContext().PreviousScriptSwapInput = nullptr;
}

std::string InputScriptArgument(const std::vector<std::string>& args) {
    const std::string prefix = XalUpperAZ(std::string(kInputScriptOption) + "=");
    std::string file;
    for (size_t k = 1; k < args.size(); ++k)
        if (XalUpperAZ(args[k].substr(0, prefix.size())) == prefix) file = args[k].substr(prefix.size());
    return file;
}

void StartInputScriptFromCommandLine() {
    const std::string file = InputScriptArgument(platform::ProcessArguments());
    if (file.empty()) return;
    auto player = std::make_unique<TUserInputScriptPlayer>();
    std::string error;
    if (!player->Load(file, error)) {
        // Told on the console as well: the run goes on without the script.
        SendDebugMessage("Input script : " + error);
        std::fprintf(stderr, "Input script : %s\n", error.c_str());
        return;
    }
    StopInputScript();
    player->StartWhen = [] {
        const TXalGraphicScene_3D_PrincipaleTournament* arena = TXalGraphicScene_3D_PrincipaleTournament::Global();
        return arena && !arena->DoNotRender;
    };
    player->Describe = [] {
        const std::function<std::string()>& describe = UiContext().DescribeForInputScript;
        return describe ? describe() : std::string("played");
    };
    SendDebugMessage("Input script : " + file + ", " + std::to_string(player->LastFrame() + 1) + " turns");
    UiContext().InputScript = std::move(player);
    UiContext().InputScript->Install();
}

void StopInputScript() {
    std::unique_ptr<TUserInputScriptPlayer>& p = UiContext().InputScript;
    if (!p) return;
    p->Uninstall();
    p.reset();
}
