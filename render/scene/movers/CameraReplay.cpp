/*
 * Turns the text of an input script into camera movement, one frame at a time. Parse fills a list
 * sorted by frame, ApplyFrame looks up one frame's events in it and feeds them to a tracker, and
 * ReplayCameraScript joins the two with the navigator's own calls. The navigator is not handed the
 * environment here: the link between them is the tracker's state, which the environment returns as
 * its input. A script has to be parsed before it is replayed, since an empty one runs no frames by
 * itself.
 */
#include "render/scene/movers/CameraReplay.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"

namespace {

// The cast matters: std::tolower is undefined for a negative char, which a byte of UTF-8 text can
// be.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives 0 for an unknown name, which Parse reports as an error.
int32_t ButtonCode(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "left") return platform::kVkLButton;
    if (n == "right") return platform::kVkRButton;
    if (n == "middle") return platform::kVkMButton;
    return 0;
}

}  // namespace

// The 16 bytes of slack keep a word only slightly over the limit whole: 56 bytes are shown in
// full, while 57 plain letters become the first 40 and "(57 bytes)".
std::string QuoteScriptWord(const std::string& word) {
    constexpr size_t kShown = 40;
    if (word.size() <= kShown + 16) return "\"" + word + "\"";
    // cut is the index of the first byte left out. If that byte continues a character, the loop
    // below moves back until the whole character is left out.
    size_t cut = kShown;
    // Not inside a UTF-8 sequence: back to the byte that starts a character.
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + word.substr(0, cut) + "...\" (" + std::to_string(word.size()) + " bytes)";
}

// Events gather in a local list that replaces FEvents only after the last line, so a failed parse
// leaves the earlier events of this object as they were.
bool TCameraInputScript::Parse(const std::string& text, std::string& error) {
    std::vector<TCameraScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inFrame = false;
    using K = platform::TInputEvent::TKind;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that a message gives the line's
        // true place in the text.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string frameText;
        if (!(words >> frameText)) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // The mode follows the order of the lines, not of the frames: each event copies inFrame as
        // it is read, so the later sort cannot change it.
        if (Lower(frameText) == "positions") {
            std::string space, extra;
            if (!(words >> space) || (Lower(space) != "frame" && Lower(space) != "pixels"))
                return fail("positions frame or positions pixels expected");
            if (words >> extra) return fail("unexpected \"" + extra + "\"");
            inFrame = Lower(space) == "frame";
            continue;
        }
        char* end = nullptr;
        const long frame = std::strtol(frameText.c_str(), &end, 10);
        // A non-zero *end means that characters were left after the number, as in "12a". The upper
        // bound also catches the value strtol returns on overflow, and keeps the cast to int and
        // LastFrame() + 1 in range.
        if (*end != 0 || frame < 0 || frame > 10000000)
            return fail("frame number expected, got " + QuoteScriptWord(frameText));
        std::string kind;
        if (!(words >> kind)) return fail("event expected");
        kind = Lower(kind);
        TCameraScriptEvent e;
        e.Frame = int(frame);
        e.InFrame = inFrame;
        if (kind == "quit") {
            e.Quit = true;
        } else if (kind == "shot") {
            e.Shot = true;
        } else if (kind == "move") {
            e.Event.Kind = K::MouseMove;
            if (!(words >> e.Event.X >> e.Event.Y)) return fail("move needs x and y");
        } else if (kind == "key" || kind == "button") {
            std::string way, name;
            if (!(words >> way >> name)) return fail(kind + " needs down or up and a name");
            way = Lower(way);
            if (way != "down" && way != "up") return fail("down or up expected, got " + QuoteScriptWord(way));
            const bool down = way == "down";
            if (kind == "key") {
                e.Event.Kind = down ? K::KeyDown : K::KeyUp;
                e.Event.Code = platform::VirtualKeyFromName(name);
                if (e.Event.Code == 0) return fail("unknown key " + QuoteScriptWord(name));
            } else {
                e.Event.Kind = down ? K::ButtonDown : K::ButtonUp;
                e.Event.Code = ButtonCode(name);
                if (e.Event.Code == 0) return fail("unknown button " + QuoteScriptWord(name));
                if (!(words >> e.Event.X >> e.Event.Y)) return fail("button needs x and y");
            }
        } else if (kind == "wheel") {
            e.Event.Kind = K::Wheel;
            if (!(words >> e.Event.Notches) || e.Event.Notches < -1000 || e.Event.Notches > 1000)
                return fail("wheel needs a number of notches");
        } else if (kind == "focus") {
            std::string what;
            // A missing word leaves the string empty, and the check below then rejects it.
            words >> what;
            what = Lower(what);
            if (what != "lost" && what != "gained") return fail("focus lost or gained expected");
            e.Event.Kind = what == "lost" ? K::FocusLost : K::FocusGained;
        } else if (kind == "click" || kind == "answer") {
            e.FormCommand = kind;
            // The rest of the line: words, or texts in double quotes (no escapes).
            std::string rest;
            std::getline(words, rest);
            size_t at = 0;
            // Each turn takes one word and leaves `at` just past it. For ` "Main Window" OK` the
            // quote opens at 1 and closes at 13, which gives Main Window; the search then goes on
            // from 14 and finds OK at 15. The '\r' in the sets keeps a Windows line end out of the
            // last word.
            while ((at = rest.find_first_not_of(" \t\r", at)) != std::string::npos) {
                size_t end;
                if (rest[at] == '"') {
                    end = rest.find('"', at + 1);
                    if (end == std::string::npos) return fail("unclosed quote");
                    e.FormWords.push_back(rest.substr(at + 1, end - at - 1));
                    ++end;
                } else {
                    end = rest.find_first_of(" \t\r", at);
                    if (end == std::string::npos) end = rest.size();
                    e.FormWords.push_back(rest.substr(at, end - at));
                }
                at = end;
            }
            const size_t least = 2, most = kind == "click" ? 3 : 2;
            if (e.FormWords.size() < least || e.FormWords.size() > most)
                return fail(kind == "click" ? "click needs a window, a control and at most an item"
                                            : "answer needs a form and a control");
            // Only a pair of quotes with nothing between them can give an empty word.
            if (std::any_of(e.FormWords.begin(), e.FormWords.end(), [](const std::string& w) { return w.empty(); }))
                return fail(kind + " with an empty name");
        } else {
            return fail("unknown event " + QuoteScriptWord(kind));
        }
        std::string extra;
        // Catches words left over after any event; click and answer have already used up their
        // line.
        if (words >> extra) return fail("unexpected " + QuoteScriptWord(extra));
        events.push_back(e);
    }
    // Lines may come in any frame order. The sort has to be stable so that a key pressed and
    // released in one frame keeps that order, and ApplyFrame's binary search relies on it.
    std::stable_sort(events.begin(), events.end(),
                     [](const TCameraScriptEvent& a, const TCameraScriptEvent& b) { return a.Frame < b.Frame; });
    FEvents = std::move(events);
    return true;
}

int TCameraInputScript::LastFrame() const { return FEvents.empty() ? -1 : FEvents.back().Frame; }

void TCameraInputScript::ApplyFrame(int frame, platform::TInputStateTracker& tracker) const {
    auto it = std::lower_bound(FEvents.begin(), FEvents.end(), frame,
                               [](const TCameraScriptEvent& e, int f) { return e.Frame < f; });
    // Form commands, quits and shots hold a default Event that was never filled in, so it must not
    // reach the tracker.
    for (; it != FEvents.end() && it->Frame == frame; ++it)
        if (it->FormCommand.empty() && !it->Quit && !it->Shot) tracker.Replay(it->Event);
}

TCameraReplayEnvironment::TCameraReplayEnvironment(float framesPerSecond)
    : FTurns(framesPerSecond > 0 ? 20.0f / framesPerSecond : 1.0f) {}

// The ray is cut with the plane z = 0, and only the height of the hit comes from Ground. From (0,
// 0, 10) along (1, 0, -2), t is 5 and the hit is (5, 0) at the ground's height there. `hit` is
// left alone when the result is false.
bool TCameraReplayEnvironment::PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) {
    // A ray that is level or nearly so would make the division below blow up.
    if (direction.z >= -1e-6f) return false;
    const float t = -origin.z / direction.z;
    if (t < 0) return false;
    hit = {origin.x + direction.x * t, origin.y + direction.y * t, 0};
    hit.z = GetAltitude(hit);
    return true;
}

// The events go in before OnUserInput so that the sample sees them in their own frame. The clock
// moves after BeforeRender, so frame 0 runs at the time the caller set and afterFrame sees the
// advanced one. A count below the script's length leaves its later events unplayed.
void ReplayCameraScript(const TCameraInputScript& script, TCameraNavigator* navigator, TCameraReplayEnvironment& env,
                        int frames, const std::function<void(int)>& afterFrame) {
    if (!navigator) return;
    if (frames <= 0) frames = script.LastFrame() + 1;
    for (int f = 0; f < frames; ++f) {
        script.ApplyFrame(f, env.Tracker);
        navigator->OnUserInput();
        navigator->BeforeRender();
        env.Clock += env.StepInSeconds();
        if (afterFrame) afterFrame(f);
    }
}

// Case does not matter, and two of the names lead to the same mover. A null navigator gives null,
// as an unknown name does.
TSuperCameraMover* CameraMoverByName(TCameraNavigator* n, const std::string& name) {
    if (!n) return nullptr;
    const std::string k = Lower(name);
    if (k == "standard" || k == "tournament") return n->GetStandardCameraMover();
    if (k == "topview") return n->GetVuDuDessusCameraMover();
    if (k == "follow") return n->GetSuiveurCameraMover();
    if (k == "freefly") return n->GetFreeflyLikeCameraMover();
    if (k == "curve") return n->GetCurveCameraMover();
    if (k == "play") return n->GetAnimCameraPlayer();
    return nullptr;
}
