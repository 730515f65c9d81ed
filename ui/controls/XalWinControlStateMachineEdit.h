#pragma once
// The edit box's machine: instead of button states it edits a line of text from the key-down
// messages of the input snapshots and writes it, with a blinking caret, into the string object
// that the control's text box shows. Every visible edit box hears every key: there is no focus.

#include <cstdint>
#include <string>

#include "foundation/services/MicroTimer.h"
#include "ui/controls/XalWinControlStateMachine.h"

class TXALBString;
class TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes;

class TXalWinControlStateMachineEdit : public TXalWinControlStateMachine,
                                       public IIOnTimer,
                                       public IIGetTimerWaitEnSecondes {
    XAL_CLASS(TXalWinControlStateMachineEdit, TXalWinControlStateMachine)
public:
    // The message id of a key press.
    static constexpr uint32_t kKeyDownMessage = 256;

    // Becomes the control's machine; the edited text is the caption's value now. The blink timer
    // runs on the non-pausable layer when there is one.
    static TXalWinControlStateMachineEdit* CreateEdit(TXalWinControl* control, TXALBString* caption,
                                                      TEffetDescriptor* effetDisable, TEffetDescriptor* effetEnable,
                                                      bool onlyAlphaNumeric);
    // The character a key gives without modifiers on the keyboard layout (letters as capitals);
    // 0 when it gives none.
    static char KeyToChar(int32_t virtualKey);

    void Update() override;
    void OnKill() override;
    void ReleaseResources() override;

    void HandleKey(int32_t virtualKey);
    void TypeChar(char ch);
    // The caption shows the text, and the cursor escape at the caret while it is visible.
    void Refresh();
    // Caret at the start and hidden.
    void SetText(const std::string& text);
    void SetMaxCharCount(int32_t n);

    // ---- the blink ----
    double GetTimerWaitEnSecondes() override { return 0.5; }
    void OnTimer() override;

    // The text as typed, never with the caret's escape.
    const std::string& GetText() const { return FText; }
    int32_t GetCaret() const { return FCaret; }
    bool IsCaretVisible() const { return FCaretVisible; }
    TXALBString* GetCaption() const { return FCaption; }
    TEffetDescriptor* EffetDisable = nullptr;  // kept for the data; never played
    TEffetDescriptor* EffetEnable = nullptr;

private:
    void KillTimer();

    std::string FText;
    TXALBString* FCaption = nullptr;  // not owned: the look's
    int32_t FMaxCharCount = 0;
    bool FHasMax = false;
    bool FOnlyAlphaNumeric = false;
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* FTimer = nullptr;  // owned
    int32_t FCaret = 0;
    bool FCaretVisible = false;
};
