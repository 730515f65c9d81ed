// The edit box: key presses of the input snapshots edit a line of text that the caption object
// shows, with the caret's escape while it blinks on.
#include <gtest/gtest.h>

#include <string>

#include "ControlFixture.h"
#include "qdl/model/XALBObjects.h"
#include "ui/controls/XalWinControlStateMachineEdit.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"
#include "ui/text/TextBox.h"

namespace {

class EditBox : public ControlFixture {
protected:
    void TearDown() override {
        ControlFixture::TearDown();
        XalFreeAndNil(Caption);
    }
    TXalWinControlStateMachineEdit* NewEdit(const std::string& initial = "", int32_t max = 0, bool alnum = false) {
        Caption = TXALBString::CreateValue(initial);
        TXalWinControl* c = NewControl(nullptr, 10, 10, 200, 20);
        auto* m = TXalWinControlStateMachineEdit::CreateEdit(c, Caption, nullptr, nullptr, alnum);
        if (max > 0) m->SetMaxCharCount(max);
        return m;
    }
    // One snapshot made from a window message.
    void Message(uint32_t id, int32_t key) {
        SetInput(false, false, false);
        State->SetMessage({id, key, 0});
        Roots->First();
        static_cast<TXalWinControl*>(Roots->GetCurrent())->UpdateTree();
    }
    // Capitals and digits are their own keys; '<' '>' the arrows, '^' home, '$' end, '#'
    // backspace, '~' delete, '-' the minus key, '\\' the backslash key.
    void Type(const char* keys) {
        for (const char* p = keys; *p; ++p) {
            int32_t vk = *p;
            switch (*p) {
                case '<': vk = platform::kVkLeft; break;
                case '>': vk = platform::kVkRight; break;
                case '^': vk = platform::kVkHome; break;
                case '$': vk = platform::kVkEnd; break;
                case '#': vk = platform::kVkBack; break;
                case '~': vk = platform::kVkDelete; break;
                case '-': vk = 0xBD; break;
                case '\\': vk = 0xDC; break;
                default: break;
            }
            Message(TXalWinControlStateMachineEdit::kKeyDownMessage, vk);
        }
    }
    TXALBString* Caption = nullptr;
};

TEST_F(EditBox, KeysEditTheTextAtTheCaret) {
    struct TCase {
        const char* Keys;
        int32_t Max;
        bool AlphaNumeric;
        const char* Text;
        int32_t Caret;
    } cases[] = {
        {"AB<C", 0, false, "ACB", 2},
        {"A B<C", 3, false, "A B", 2},  // the fourth letter refused
        {"ABC D ", 3, false, "ABC  ", 5},  // blanks pass the maximum
        {"A-1 ", 0, true, "A1 ", 3},  // the minus refused, the blank kept
        {"A-", 0, false, "A-", 2},
        {"AB^#$~", 0, false, "AB", 2},  // backspace at the start, delete at the end
        {"ABC^~>#", 0, false, "C", 0},
        {"AB<<<>>>", 0, false, "AB", 2},  // the caret stays within the text
        {"\\A", 0, false, "\\A", 2},
    };
    for (const TCase& k : cases) {
        TXalWinControlStateMachineEdit* m = NewEdit("", k.Max, k.AlphaNumeric);
        Type(k.Keys);
        EXPECT_EQ(m->GetText(), k.Text) << k.Keys;
        EXPECT_EQ(m->GetCaret(), k.Caret) << k.Keys;
        Roots->First();
        Roots->GetCurrent()->Kill();
        Collect();
        XalFreeAndNil(Caption);
    }
}

TEST_F(EditBox, TheCaptionShowsTheTextAndTheBlinkingCaret) {
    TXalWinControlStateMachineEdit* m = NewEdit("X");
    EXPECT_EQ(m->GetText(), "X") << "the caption's value at creation";
    EXPECT_EQ(m->GetCaret(), 0);
    Type("$AB<");
    EXPECT_EQ(Caption->FValue, "XAB");
    m->OnTimer();
    EXPECT_EQ(Caption->FValue, "XA\\|B");
    EXPECT_EQ(m->GetText(), "XAB") << "the typed text never holds the caret";
    m->OnTimer();
    EXPECT_EQ(Caption->FValue, "XAB");
    EXPECT_EQ(m->GetTimerWaitEnSecondes(), 0.5);

    // A typed backslash would escape the letter after it: it is shown doubled, kept single.
    Type("\\");
    EXPECT_EQ(m->GetText(), "XA\\B");
    EXPECT_EQ(Caption->FValue, "XA\\\\B");
    m->OnTimer();
    EXPECT_EQ(Caption->FValue, "XA\\\\\\|B");

    // Only key presses edit: a key release does nothing.
    Message(257, 'Q');
    EXPECT_EQ(m->GetText(), "XA\\B");

    m->SetText("NOM");
    EXPECT_EQ(m->GetCaret(), 0);
    EXPECT_FALSE(m->IsCaretVisible());
    EXPECT_EQ(Caption->FValue, "NOM");
}

// The look is a text box: it shows what the caption holds, letter for letter.
TEST_F(EditBox, TheLooksTextBoxShowsTheCaption) {
    auto* letters = XalNew<TLetterContainer>();
    for (char16_t c = u'A'; c <= u'Z'; ++c) letters->AddLetter(c, 10, 10, 0);
    letters->AddLetter(u'\\', 10, 10, 0);
    letters->FinishLetters();
    auto* renderer = XalNew<TLetterRenderer>();
    renderer->LetterContainer = letters;
    auto* panel = Unit->GetMobilePosition()->CreateSon<TTestPanelMobile>();
    panel->Root = true;
    auto* look = panel->CreateSon<TMobileSonTextBox>();
    look->Configure(renderer, nullptr, 200, 20, 0, 0, 0, 0);
    TXalWinControl* c = TXalWinControl::New(nullptr, nullptr, panel, look);
    Roots->Add(c);
    Caption = TXALBString::CreateValue("");
    TXalWinControlStateMachineEdit::CreateEdit(c, Caption, nullptr, nullptr, false);
    Type("AB\\");
    ASSERT_EQ(look->GetTextBox()->GetLineCount(), 1);
    EXPECT_EQ(look->GetTextBox()->GetLine(0)->Letters.size(), 3u) << "the backslash shown once";
    c->Kill();
    Collect();
    XalFree(renderer);
    XalFree(letters);
}

}  // namespace
