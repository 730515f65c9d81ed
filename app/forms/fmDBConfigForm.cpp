/*
 * Builds the launcher window and turns its buttons into start-up choices. The constructor lists
 * the installed maps, preselects one, disables buttons whose hook is empty and attaches the
 * handlers. Go, an accepted network game and the start-window button end in SetDone, which lets
 * start-up continue; the others open something and leave the launcher waiting. Go and the
 * start-window button pass their choice on through the command-line options, written before
 * SetDone so that OnDone already finds them.
 */
#include "app/forms/fmDBConfigForm.h"

#include "app/forms/ShellWindowHooks.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVersionInfo.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include <algorithm>

#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

namespace {
TButton& Action(TForm& form, const char* caption, bool sameLine = false) {
    auto& b = form.Add<TButton>(caption, caption);
    b.Width = 150;
    b.SameLine = sameLine;
    return b;
}
}  // namespace

std::vector<std::string> TfmDBConfigForm::InstalledMaps() {
    std::vector<std::string> maps;
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) return maps;
    TNewStringList* files = dm->ListFiles("Data\\Cartes\\*.QDL", true);
    for (int i = 0; i < files->GetCount(); ++i) {
        const std::string name = platform::ToSlashes(files->GetString(i));
        // Data/Cartes/Map<name>/Map.QDL
        const size_t file = name.rfind('/'), folder = file == std::string::npos ? file : name.rfind('/', file - 1);
        if (folder == std::string::npos || !XalSameTextAZ(name.substr(0, folder + 1), "Data/Cartes/") ||
            !XalSameTextAZ(name.substr(file + 1), "Map.QDL"))
            continue;
        // "Data/Cartes/MapTest/Map.QDL" has its last two slashes at 11 and 19, so this takes the 7
        // characters from 12, "MapTest", and the list receives "Test". A folder called just "Map"
        // is skipped, as no name would remain.
        const std::string map = name.substr(folder + 1, file - folder - 1);
        if (map.size() > 3 && XalSameTextAZ(map.substr(0, 3), "Map")) maps.push_back(map.substr(3));
    }
    // The list returned by ListFiles is released here, after its strings have been copied.
    XalFree(files);
    // Sorting comes first because std::unique removes only neighbouring duplicates.
    std::sort(maps.begin(), maps.end());
    maps.erase(std::unique(maps.begin(), maps.end()), maps.end());
    return maps;
}

TfmDBConfigForm::TfmDBConfigForm()
    : TForm("DBConfigForm", platform::Application().Title()),
      Maps(Add<TRadioGroup>("Maps", "Maps", InstalledMaps())),
      GoButton(Action(*this, "Go")),
      SoundButton(Action(*this, "Son", true)),
      OldVideoButton(Action(*this, "Old vidéo")),
      NetworkButton(Action(*this, "Réseau", true)),
      VersionButton(Action(*this, "Version Info")),
      StartWindowButton(Action(*this, "Vargants Start Window", true)),
      VideoButton(Action(*this, "Vidéo")) {
    Width = 340;
    Height = 260;
    // Must have the same order as the items of Maps, because the chosen item index is used to look
    // up the name here.
    FMapNames = InstalledMaps();
    // The map the options name, when the data has it; else the first.
    std::string current;
    if (TXalLigneCommande* o = XalLigneCommande()) o->GetValue("-map", current);
    int chosen = FMapNames.empty() ? -1 : 0;
    for (size_t i = 0; i < FMapNames.size(); ++i)
        if (XalSameTextAZ(FMapNames[i], current)) chosen = int(i);
    // With no "-map" value, current stays empty and matches no name, so the first map is kept; -1
    // means there are no maps.
    Maps.SetItemIndex(chosen);
    GoButton.Default = true;
    HeadlessAnswers = {"Go"};
    const TShellWindowHooks& hooks = ShellWindowHooks();
    // These states are set once, so a hook filled after construction does not enable its button.
    SoundButton.Enabled = hooks.SoundSettings != nullptr;
    OldVideoButton.Enabled = bool(hooks.ShowOldOptionsWindow);
    NetworkButton.Enabled = bool(hooks.ChooseIdentity);

    GoButton.OnClick = [this](TControl&) {
        const int i = Maps.ItemIndex();
        // Without a valid selection the "-map" option stays as it was, and start-up still goes on.
        if (i >= 0 && size_t(i) < FMapNames.size())
            if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue("-map", FMapNames[size_t(i)]);
        SetDone();
    };
    SoundButton.OnClick = [](TControl&) { ShowSoundDialog(); };
    OldVideoButton.OnClick = [](TControl&) {
        if (ShellWindowHooks().ShowOldOptionsWindow) ShellWindowHooks().ShowOldOptionsWindow();
    };
    NetworkButton.OnClick = [this](TControl&) {
        // When no network game results, the launcher stays up for another choice.
        if (ChooseNetworkGame(*this)) SetDone();
    };
    VersionButton.OnClick = [](TControl&) {
        TfmVersionInfo info;
        ShowModal(info);
    };
    StartWindowButton.OnClick = [this](TControl&) {
        if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue(kStartWindowOption, "1");
        SetDone();
    };
    VideoButton.OnClick = [](TControl&) { TMainOptionGraphicStaticInformation::ShowVideoSettings(false); };
    OnClose = [](TForm&) { platform::Application().Terminate(); };
}

void TfmDBConfigForm::SetDone() {
    // Set before the callback, so that code called through OnDone already sees Done() as true.
    FDone = true;
    if (OnDone) OnDone();
}
