#include "editor/form/TournamentEditorWindow.h"

#include <algorithm>

#include "platform/forms/FormLayout.h"

TTournamentEditorWindow::TTournamentEditorWindow() : TForm("TournamentEditorMainForm", "Tournament Editor") {
    Width = kWidth;
    Height = kHeight;
    Resizable = true;
    for (MI* item : {&Ouvrir1, &Enregistrer1, &Annuler1, &Refaire1}) item->Enabled = false;

    CalquesNumerotesGB.Enabled = false;
    for (int i = 0; i <= 9; ++i) {
        auto& box = CalquesNumerotesGB.Add<CB>("CalqueNumeroteCB" + std::to_string(i), std::to_string(i), true);
        box.SameLine = i > 0;
    }

    DatabaseAutoRefreshRG.SetItemIndex(0);
    DB2AutoRefreshRG.SetItemIndex(0);
    ProfSelectorEdit.Hint = "1,3 (ex)";
    RegexEdit.Hint = "*texture* (ex)";
    for (B* b : {&ProfSelectorAddBtn, &ProfSelectorLBBtn, &RegexAddBtn, &RegexLBBtn}) b->SameLine = true;
    ListBoxQDLObjects.MultiSelect = true;
    ListBoxQDLObjects.Columns = {{"Nom", 0}};
    DatabaseHistoryCB.Editable = false;
    DB2HistoryCB.Editable = false;
    RootDirectoryBtn.SameLine = true;

    SessionsLV.Columns = {{"Nom de session", 0}, {"Ping", 0}, {"server distant", 0}};
    RejoindreBtn.Enabled = false;
    EnvoyerAuxAutresBtn.Enabled = false;
    ChatMemo.ReadOnly = true;
    ScriptMemo.ReadOnly = false;
    EnvoyerBtn.SameLine = true;

    SelectionGroupBox.SameLine = true;
    DiversGroupBox.SameLine = true;
    // As wide as its three columns: left to take the room it likes, the list ran under the pick
    // group beside it and hid its first line.
    SelectionListExtView.Width = 340;
}

void TTournamentEditorWindow::FitToScreen(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const platform::forms::TFormSize room = platform::forms::RoomOnScreen(*this, {screenWidth, screenHeight});
    Width = std::clamp(kWidth, 1, std::max(1, room.Width));
    // As tall as its tallest tab when the screen has room: at the design height the Edition tab's
    // scale, orientation, clipboard and altitude buttons lay below the window's edge.
    constexpr int kTitleBar = 24;
    const int content = platform::forms::LayOutForm(*this, {screenWidth, screenHeight}).Content.Height + kTitleBar;
    Height = std::clamp(std::max(kHeight, content), 1, std::max(1, room.Height));
}
