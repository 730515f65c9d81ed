/*
 * Edits one line of text from key presses and writes the result into the caption string. Update
 * passes a key-down code to HandleKey, which moves the caret, erases, or hands the key's character
 * to TypeChar; Refresh then rebuilds the caption from the raw text. The timer flips the caret's
 * visibility and ends in the same Refresh. The caret is an index into the unescaped text and stays
 * between 0 and its length.
 */
#include "ui/controls/XalWinControlStateMachineEdit.h"

#include <algorithm>

#include "foundation/services/TaskLayer.h"
#include "platform/input/InputState.h"
#include "foundation/text/WideStringList.h"
#include "qdl/model/XALBObjects.h"
#include "ui/controls/XalWinControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/text/GraphicCaracTextBox.h"

XAL_IMPLEMENT_CLASS(TXalWinControlStateMachineEdit)
XAL_MARK_INTERNAL(TXalWinControlStateMachineEdit)

TXalWinControlStateMachineEdit* TXalWinControlStateMachineEdit::CreateEdit(TXalWinControl* control,
                                                                           TXALBString* caption,
                                                                           TEffetDescriptor* effetDisable,
                                                                           TEffetDescriptor* effetEnable,
                                                                           bool onlyAlphaNumeric) {
    auto* m = XalNew<TXalWinControlStateMachineEdit>();
    m->Create(control);
    m->FCaption = caption;
    m->FText = caption ? caption->FValue : std::string();
    m->EffetDisable = effetDisable;
    m->EffetEnable = effetEnable;
    m->FOnlyAlphaNumeric = onlyAlphaNumeric;
    // Without a layer FTimer stays null and the caret is never shown, since OnTimer is what
    // switches it on.
    if (IITaskLayer* layer = NonPausableTaskLayer())
        m->FTimer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(m, layer, m);
    // What the caption shows is the escaped form of the text.
    m->Refresh();
    return m;
}

char TXalWinControlStateMachineEdit::KeyToChar(int32_t vk) {
    // The unshifted characters of the US layout, as the keyboard reports them.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return char(vk);
    if (vk >= platform::kVkNumpad0 && vk <= platform::kVkNumpad0 + 9) return char('0' + vk - platform::kVkNumpad0);
    switch (vk) {
        // Tab, Return and Escape give control codes here, which TypeChar refuses; HandleKey deals
        // with Backspace before it would ask for a character.
        case platform::kVkBack: return 8;
        case platform::kVkTab: return 9;
        case platform::kVkReturn: return 13;
        case platform::kVkEscape: return 27;
        case platform::kVkSpace: return ' ';
        case platform::kVkMultiply: return '*';
        case platform::kVkAdd: return '+';
        case platform::kVkSubtract: return '-';
        case platform::kVkDecimal: return '.';
        case platform::kVkDivide: return '/';
        case 0xBA: return ';';
        case 0xBB: return '=';
        case 0xBC: return ',';
        case 0xBD: return '-';
        case 0xBE: return '.';
        case 0xBF: return '/';
        case 0xC0: return '`';
        case 0xDB: return '[';
        case 0xDC: return '\\';
        case 0xDD: return ']';
        case 0xDE: return '\'';
        default: return 0;
    }
}

void TXalWinControlStateMachineEdit::Update() {
    TVirtualUserInputState* state = CurrentUserInputState();
    if (!state || state->Message().Id != kKeyDownMessage) return;
    HandleKey(int32_t(state->Message().WParam));
}

void TXalWinControlStateMachineEdit::HandleKey(int32_t vk) {
    const int32_t length = int32_t(FText.size());
    switch (vk) {
        case platform::kVkBack:
            // The character before the caret goes: "ABC" with the caret at 2 loses index 1 and
            // becomes "AC" with the caret at 1.
            if (FCaret > 0 && length > 0) {
                FText.erase(size_t(FCaret - 1), 1);
                --FCaret;
            }
            break;
        case platform::kVkEnd: FCaret = length; break;
        case platform::kVkHome: FCaret = 0; break;
        case platform::kVkLeft: FCaret = std::clamp(FCaret - 1, 0, length); break;
        case platform::kVkRight: FCaret = std::clamp(FCaret + 1, 0, length); break;
        case platform::kVkDelete:
            if (FCaret < length) FText.erase(size_t(FCaret), 1);
            break;
        default:
            if (const char ch = KeyToChar(vk)) TypeChar(ch);
            break;
    }
    Refresh();
}

void TXalWinControlStateMachineEdit::TypeChar(char ch) {
    // Taken as unsigned, a byte above 127 cannot turn negative and be mistaken for a control code
    // below.
    const auto code = static_cast<unsigned char>(ch);
    if (ch != ' ') {
        if (code <= 32) return;
        // FHasMax keeps the initial FMaxCharCount of 0 from meaning that nothing fits. With a
        // maximum of 3, a D typed after "ABC" is dropped.
        if (FHasMax && int32_t(FText.size()) >= FMaxCharCount) return;
    }
    const bool alphaNumeric = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (FOnlyAlphaNumeric && !alphaNumeric && ch != ' ') return;
    // The string's insert throws for a position beyond the end, so the caret is brought into range
    // first.
    FCaret = std::clamp(FCaret, 0, int32_t(FText.size()));
    FText.insert(size_t(FCaret), 1, ch);
    ++FCaret;
    Refresh();
}

void TXalWinControlStateMachineEdit::Refresh() {
    if (!FCaption) return;
    // The text box reads a backslash as an escape: a typed one is shown doubled, so that it
    // stands for itself instead of changing the letter after it.
    auto escaped = [](const std::string& s) {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            out += c;
            if (c == '\\') out += '\\';
        }
        return out;
    };
    // The raw text is split before it is escaped, because the caret counts unescaped characters; a
    // cut in the escaped form could separate a doubled backslash. For a\b with the caret at 2, the
    // caption becomes a\\\|b.
    const size_t caret = size_t(std::clamp(FCaret, 0, int32_t(FText.size())));
    if (FCaretVisible)
        FCaption->FValue = escaped(FText.substr(0, caret)) + "\\|" + escaped(FText.substr(caret));
    else
        FCaption->FValue = escaped(FText);
    // The look's text box lays its lines out once: it is given the caption's new value.
    if (auto* look = dynamic_cast<TMobileSonTextBox*>(FControl ? FControl->GetMobile() : nullptr))
        look->SetLines({Utf8ToWide(FCaption->FValue)});
}

// The text is taken whole: the length limit and the alphanumeric rule are applied in TypeChar.
void TXalWinControlStateMachineEdit::SetText(const std::string& text) {
    FText = text;
    FCaret = 0;
    FCaretVisible = false;
    Refresh();
}

void TXalWinControlStateMachineEdit::SetMaxCharCount(int32_t n) {
    // The present text is not shortened; the limit is checked as characters are typed.
    FMaxCharCount = n;
    FHasMax = true;
}

void TXalWinControlStateMachineEdit::OnTimer() {
    FCaretVisible = !FCaretVisible;
    Refresh();
}

// The pointer is cleared, so OnKill and ReleaseResources can both come here in either order; the
// second call finds nothing to do.
void TXalWinControlStateMachineEdit::KillTimer() {
    if (!FTimer) return;
    if (!FTimer->IsTaskDead()) FTimer->Kill();
    FTimer = nullptr;
}

void TXalWinControlStateMachineEdit::OnKill() {
    // The timer calls back into this object, so it is stopped before the base class shuts down.
    KillTimer();
    TXalWinControlStateMachine::OnKill();
}

void TXalWinControlStateMachineEdit::ReleaseResources() {
    KillTimer();
    TXalWinControlStateMachine::ReleaseResources();
}
