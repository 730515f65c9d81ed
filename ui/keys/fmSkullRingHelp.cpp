/*
 * Shows key bindings as help text, sorted by slot and split over five tabs. FillHelp only writes
 * the memos and ShowPage only switches the sheets, so either can be called without the other.
 */
#include "ui/keys/fmSkullRingHelp.h"

#include <algorithm>

namespace {
// Has to equal the step between the modifier offsets of TXalKeyHandler, whose 1300 slots are 5 *
// 260.
constexpr int32_t kSlotsPerTab = 260;
constexpr int kTabCount = 5;
}  // namespace

TfmSkullRingHelp::TfmSkullRingHelp() : TForm("fmSkullRingHelp", "Help") {
    Width = 640;
    Height = 480;
    Resizable = true;
    Button1.Default = true;
    Button1.Cancel = true;
    HeadlessAnswers = {"Button1"};
    PageControl1.Columns = kTabCount;
    PageControl1.OnChange = [this](auto&) { ShowPage(PageControl1.ItemIndex()); };
    for (const TPage& p : Pages()) {
        p.Keys->Width = 200;
        p.Help->Width = 400;
        p.Help->SameLine = true;
        p.Keys->Height = p.Help->Height = 360;
    }
    // The Shift page is the one shown first.
    ShowPage(1);
}

void TfmSkullRingHelp::ShowPage(int page) {
    if (page < 0 || page >= kTabCount) page = 0;
    PageControl1.SetItemIndex(page);
    const std::array<TPage, 5> pages = Pages();
    for (int i = 0; i < kTabCount; ++i) pages[size_t(i)].Sheet->Visible = i == page;
}

void TfmSkullRingHelp::FillHelp(std::vector<THelpLine> lines) {
    const std::array<TPage, 5> pages = Pages();
    for (const TPage& p : pages) p.Keys->Text.clear(), p.Help->Text.clear();
    std::stable_sort(lines.begin(), lines.end(),
                     [](const THelpLine& a, const THelpLine& b) { return a.Slot < b.Slot; });
    for (const THelpLine& line : lines) {
        // Without the test for negatives, slot -5 would land on the first tab, as -5 / 260
        // truncates to 0.
        if (line.Slot < 0 || line.Slot >= kSlotsPerTab * kTabCount) continue;
        // Slot 341 gives 341 / 260 = 1, the Shift tab.
        const TPage& p = pages[size_t(line.Slot / kSlotsPerTab)];
        const size_t colon = line.Help.find(':');
        const std::string keys = colon == std::string::npos ? std::string() : line.Help.substr(0, colon);
        const std::string help = colon == std::string::npos ? line.Help : line.Help.substr(colon + 1);
        // Both memos get a line each time, even an empty one, so that their rows stay level.
        p.Keys->Text += keys + "\n";
        p.Help->Text += help + "\n";
    }
}
