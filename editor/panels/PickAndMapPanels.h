#pragma once
// Three small panels of the editor's window: the ground point under the mouse and its world
// case, the change of map (reload the current one, or load another with the editor kept open
// or in game mode), and the "Vitesse" menu that sets the game speed.

#include <functional>
#include <string>
#include <vector>

#include "editor/form/TournamentEditorControl.h"
#include "foundation/math/D3DVector.h"

namespace platform::forms {
class TButton;
class TComboBox;
class TLabel;
class TMenuItem;
}  // namespace platform::forms

class TEffetShellServices;
class TTaskControler;
class TTourInfoPick;

class TTournamentEditor_GB_Pick : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_GB_Pick, TTournamentEditor_GroupBox)
public:
    // The labels Pick_X, Pick_Y, Pick_Z, PickCaseX and PickCaseY.
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_GB_Pick() = default;
    // `pick` nil: the game's pick, looked up at each refresh.
    TTournamentEditor_GB_Pick(platform::forms::TGroupBox& group, float caseSize, TTourInfoPick* pick = nullptr);

    // Binds the labels; refreshed every frame.
    void Init() override;
    void Refresh() override;
    // The labels for a ground point.
    void ShowPoint(const TD3DVector& point);

private:
    float FCaseSize = 0;
    TTourInfoPick* FPick = nullptr;
    platform::forms::TLabel* FX = nullptr;
    platform::forms::TLabel* FY = nullptr;
    platform::forms::TLabel* FZ = nullptr;
    platform::forms::TLabel* FCaseX = nullptr;
    platform::forms::TLabel* FCaseY = nullptr;
    char FDecimal = '.';
};

// What the map-change group asks of the game. Empty hooks do nothing (no map offered).
struct TChangerMapHooks {
    // Refreshes the solo game's map list and names its maps, in order.
    std::function<std::vector<std::string>()> MapNames;
    // The map the game plays now; empty without a game.
    std::function<std::string()> CurrentMap;
    // Hides the editor's window before a load in game mode or a replay.
    std::function<void()> HideEditor;
    // The shell that changes and replays maps; nil: the one the effects have installed.
    TEffetShellServices* Shell = nullptr;
};

// The hooks over the solo game's parameters and the effects' game services; `hideEditor` is the
// editor window's own.
TChangerMapHooks GameChangerMapHooks(std::function<void()> hideEditor);

class TTournamentEditor_ChangerMap : public TTournamentEditor_Control {
    XAL_CLASS(TTournamentEditor_ChangerMap, TTournamentEditor_Control)
public:
    // The map list and the buttons "Raffraichir", "Charger carte en mode editeur", "Charger carte
    // en mode Jeu" and "Rejouer carte courante".
    static void BuildControls(platform::forms::TGroupBox& group);
    TTournamentEditor_ChangerMap() = default;
    TTournamentEditor_ChangerMap(platform::forms::TGroupBox& group, TChangerMapHooks hooks);

    // "Raffraichir": fills the list once.
    void FillMapList();
    void LoadInEditor();
    void LoadInGame();
    void ReplayCurrent();

    bool IsFilled() const { return FFilled; }
    // The map chosen in the list; empty when none is (or the text is not one of the list's).
    std::string ChosenMap() const;

private:
    TEffetShellServices* Shell() const;

    TChangerMapHooks FHooks;
    platform::forms::TComboBox* FMapList = nullptr;
    platform::forms::TButton* FRefresh = nullptr;
    platform::forms::TButton* FLoadEditor = nullptr;
    platform::forms::TButton* FLoadGame = nullptr;
    platform::forms::TButton* FReplay = nullptr;
    bool FFilled = false;
};

class TTournamentEditor_MenuVitesse : public TTournamentEditor_Control {
    XAL_CLASS(TTournamentEditor_MenuVitesse, TTournamentEditor_Control)
public:
    // One item of the menu: its factor, and whether it divides the normal speed.
    struct TSpeedItem {
        const char* Name;
        const char* Caption;
        int Tag;
        bool Divides;
    };
    static const std::vector<TSpeedItem>& SpeedItems();

    // "x1/10", "x1/5", "x1/2", "x1", "x2", "x5", "x10" under the menu item given.
    static void BuildControls(platform::forms::TMenuItem& vitesse);
    TTournamentEditor_MenuVitesse() = default;
    // `tasks` nil: the game's task controller, looked up at each click.
    TTournamentEditor_MenuVitesse(platform::forms::TForm* form, platform::forms::TMenuItem& vitesse,
                                  TTaskControler* tasks = nullptr);

    void Choose(const TSpeedItem& item);

private:
    TTaskControler* FTasks = nullptr;
};
