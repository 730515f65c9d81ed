#pragma once
// The key-help window: one tab per modifier combination, each with the keys on the left and
// what they do on the right. The tab strip is a choice of pages; only the chosen page shows.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Form.h"

class TfmSkullRingHelp : public platform::forms::TForm {
public:
    TfmSkullRingHelp();

    // One binding shown: its slot in the key table and its help text.
    struct THelpLine {
        int32_t Slot = 0;
        std::string Help;
    };
    // Both memos of every tab cleared, then each line in slot order goes to the tab of its slot
    // (Normal 0 – 259, Shift 260 – 519, Ctrl 520 – 779, Alt 780 – 1039, Ctrl + Shift 1040 – 1299;
    // others are dropped): the text before the first ":" to the key memo, the rest to the help
    // memo; without a colon the key memo gets an empty line and the help memo the whole text.
    void FillHelp(std::vector<THelpLine> lines);

    // The page shown: 0 Normal, 1 Shift, 2 Ctrl, 3 Alt, 4 Ctrl + Shift.
    void ShowPage(int page);
    int Page() const { return PageControl1.ItemIndex(); }

    using B = platform::forms::TButton;
    using G = platform::forms::TGroupBox;
    using M = platform::forms::TMemo;
    using R = platform::forms::TModalResult;

    platform::forms::TRadioGroup& PageControl1 = Add<platform::forms::TRadioGroup>(
        "PageControl1", "", std::vector<std::string>{"Normal", "Shift", "Ctrl", "Alt", "Ctrl + Shift"});
    G& TabSheet3 = Add<G>("TabSheet3", "Normal");
    M& MemoTouchesNormal = TabSheet3.Add<M>("MemoTouchesNormal", "");
    M& MemoHelpNormal = TabSheet3.Add<M>("MemoHelpNormal", "");
    G& TabSheet1 = Add<G>("TabSheet1", "Shift");
    M& MemoTouchesShift = TabSheet1.Add<M>("MemoTouchesShift", "");
    M& MemoHelpShift = TabSheet1.Add<M>("MemoHelpShift", "");
    G& TabSheet2 = Add<G>("TabSheet2", "Ctrl");
    M& MemoTouchesCtrl = TabSheet2.Add<M>("MemoTouchesCtrl", "");
    M& MemoHelpCtrl = TabSheet2.Add<M>("MemoHelpCtrl", "");
    G& TabSheet4 = Add<G>("TabSheet4", "Alt");
    M& MemoTouchesAlt = TabSheet4.Add<M>("MemoTouchesAlt", "");
    M& MemoHelpAlt = TabSheet4.Add<M>("MemoHelpAlt", "");
    G& TabSheet5 = Add<G>("TabSheet5", "Ctrl + Shift");
    M& MemoTouchesCtrlShift = TabSheet5.Add<M>("MemoTouchesCtrlShift", "");
    M& MemoHelpCtrlShift = TabSheet5.Add<M>("MemoHelpCtrlShift", "");
    B& Button1 = Add<B>("Button1", "OK", R::Ok);

    // By page: the sheet and its key and help memos.
    struct TPage {
        G* Sheet;
        M* Keys;
        M* Help;
    };
    std::array<TPage, 5> Pages() {
        return {{{&TabSheet3, &MemoTouchesNormal, &MemoHelpNormal},
                 {&TabSheet1, &MemoTouchesShift, &MemoHelpShift},
                 {&TabSheet2, &MemoTouchesCtrl, &MemoHelpCtrl},
                 {&TabSheet4, &MemoTouchesAlt, &MemoHelpAlt},
                 {&TabSheet5, &MemoTouchesCtrlShift, &MemoHelpCtrlShift}}};
    }
};
