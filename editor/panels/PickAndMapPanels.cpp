/*
 * Fills and drives three editor groups whose widgets are found by name: BuildControls creates them
 * under fixed names, and the panels look the same names up later, so it has to run first. The pick
 * labels flow from Init, which binds them, through Refresh to ShowPoint. The map group reaches the
 * game through a set of hooks, and its load buttons stay disabled until the list has been filled.
 * The speed menu turns a table entry into one factor handed to the task controller.
 */
#include "editor/panels/PickAndMapPanels.h"

#include <cmath>

#include "app/tasks/TaskControler.h"
#include "editor/panels/EditorPanelSupport.h"
#include "effects/EffectsImports.h"
#include "effects/rules/GameModeRules.h"
#include "effects/sequencers/SequencerClasses.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/TextCase.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"
#include "session/params/ParamJeu.h"
#include "ui/pick/TourInfoPick.h"

using namespace platform::forms;

XAL_IMPLEMENT_CLASS(TTournamentEditor_GB_Pick)
XAL_IMPLEMENT_CLASS(TTournamentEditor_ChangerMap)
XAL_IMPLEMENT_CLASS(TTournamentEditor_MenuVitesse)

namespace {

// trunc(coordinate / case size), toward zero; empty without a case size (no world).
std::string PickCaseText(float coordinate, float caseSize) {
    // Written as !(caseSize > 0) so that a NaN size is refused along with zero and negative ones.
    if (!(caseSize > 0) || !std::isfinite(caseSize) || !std::isfinite(coordinate)) return {};
    // + 0.0 turns the −0 of a small negative coordinate into 0.
    const double q = std::trunc(double(coordinate) / double(caseSize)) + 0.0;
    // With a case of 680, 1500 gives 2 and -1500 gives -2, while both 679 and -679 give 0: case 0
    // spans both sides of the origin.
    return std::to_string(static_cast<long long>(q));
}

}  // namespace

// ---- pick ----

void TTournamentEditor_GB_Pick::BuildControls(TGroupBox& group) {
    group.Add<TLabel>("Pick_X", "X : ");
    group.Add<TLabel>("Pick_Y", "Y : ");
    group.Add<TLabel>("Pick_Z", "Z : ");
    group.Add<TLabel>("PickCaseX", "CX : ");
    group.Add<TLabel>("PickCaseY", "CY : ");
}

// Only stores its arguments; the labels stay nil until Init. The decimal point is read once here
// and kept for every later refresh.
TTournamentEditor_GB_Pick::TTournamentEditor_GB_Pick(TGroupBox& group, float caseSize, TTourInfoPick* pick)
    : TTournamentEditor_GroupBox(&group), FCaseSize(caseSize), FPick(pick), FDecimal(UserDecimalPoint()) {}

void TTournamentEditor_GB_Pick::Init() {
    FX = &GetPanelControl<TLabel>(*FGroupBox, "Pick_X");
    FY = &GetPanelControl<TLabel>(*FGroupBox, "Pick_Y");
    FZ = &GetPanelControl<TLabel>(*FGroupBox, "Pick_Z");
    FCaseX = &GetPanelControl<TLabel>(*FGroupBox, "PickCaseX");
    FCaseY = &GetPanelControl<TLabel>(*FGroupBox, "PickCaseY");
    SetRefreshPeriod(1);
}

// A pick given at construction wins; otherwise the global one is looked up each time, so it may
// appear or be replaced after the panel. With neither, the labels keep their last text.
void TTournamentEditor_GB_Pick::Refresh() {
    TTourInfoPick* pick = FPick ? FPick : TTourInfoPick::Global();
    if (pick) ShowPoint(pick->GetPickPoint());
}

// Each text repeats the caption prefix given in BuildControls, because the whole label is
// replaced. Without a usable case size the two case labels show their prefix alone.
void TTournamentEditor_GB_Pick::ShowPoint(const TD3DVector& point) {
    if (!FX) return;  // not initialised yet
    SetPanelLabel(FX, "X : " + FormatPanelNumber(point.x, 1, 6, FDecimal));
    SetPanelLabel(FY, "Y : " + FormatPanelNumber(point.y, 1, 6, FDecimal));
    SetPanelLabel(FZ, "Z : " + FormatPanelNumber(point.z, 1, 6, FDecimal));
    SetPanelLabel(FCaseX, "CX : " + PickCaseText(point.x, FCaseSize));
    SetPanelLabel(FCaseY, "CY : " + PickCaseText(point.y, FCaseSize));
}

// ---- map change ----

TChangerMapHooks GameChangerMapHooks(std::function<void()> hideEditor) {
    // The lambdas look the game's globals up at each call, so the hooks can be made before a game
    // exists. Shell is left nil, which makes the panel use the shell installed by the effects.
    TChangerMapHooks hooks;
    hooks.MapNames = [] {
        std::vector<std::string> names;
        TParamJeuSolo* params = TParamJeuSolo::Global();
        if (!params) return names;
        params->ScanMaps();
        // Entries that are not a TCarteInfo are skipped, so a position in the returned names may
        // differ from the position in the game's own list.
        if (TNewList* maps = params->GetCarteList())
            for (int i = 0; i < maps->GetCount(); ++i)
                if (auto* carte = dynamic_cast<TCarteInfo*>(static_cast<TSuperXalObject*>(maps->GetItem(i))))
                    names.push_back(carte->NomCarteDev);
        return names;
    };
    hooks.CurrentMap = [] {
        IIGameModeServices* game = EffectsImports().GameMode;
        return game ? game->GetMapAJouer() : std::string();
    };
    hooks.HideEditor = std::move(hideEditor);
    return hooks;
}

void TTournamentEditor_ChangerMap::BuildControls(TGroupBox& group) {
    group.Add<TComboBox>("ChangerMapMapListCB", "Carte");
    group.Add<TButton>("ChangerMapRaffraichirBtn", "Raffraichir");
    group.Add<TButton>("ChangerMapEditeurBtn", "Charger carte en mode editeur");
    group.Add<TButton>("ChangerMapJeuBtn", "Charger carte en mode Jeu");
    group.Add<TButton>("ChangerMapRejouerBtn", "Rejouer carte courante");
}

// Refresh and replay need no chosen map and start enabled. The list and both load buttons wait for
// FillMapList.
TTournamentEditor_ChangerMap::TTournamentEditor_ChangerMap(TGroupBox& group, TChangerMapHooks hooks)
    : TTournamentEditor_Control(&group),
      FHooks(std::move(hooks)),
      FMapList(&GetPanelControl<TComboBox>(group, "ChangerMapMapListCB")),
      FRefresh(&GetPanelControl<TButton>(group, "ChangerMapRaffraichirBtn")),
      FLoadEditor(&GetPanelControl<TButton>(group, "ChangerMapEditeurBtn")),
      FLoadGame(&GetPanelControl<TButton>(group, "ChangerMapJeuBtn")),
      FReplay(&GetPanelControl<TButton>(group, "ChangerMapRejouerBtn")) {
    FRefresh->Enabled = true;
    FReplay->Enabled = true;
    FLoadEditor->Enabled = false;
    FLoadGame->Enabled = false;
    FMapList->Enabled = false;
    FRefresh->OnClick = [this](TControl&) { FillMapList(); };
    FLoadEditor->OnClick = [this](TControl&) { LoadInEditor(); };
    FLoadGame->OnClick = [this](TControl&) { LoadInGame(); };
    FReplay->OnClick = [this](TControl&) { ReplayCurrent(); };
}

TEffetShellServices* TTournamentEditor_ChangerMap::Shell() const {
    return FHooks.Shell ? FHooks.Shell : EffectsImports().Shell;
}

// Runs once: FFilled blocks later calls and the button is disabled as well. An empty result also
// counts as filled.
void TTournamentEditor_ChangerMap::FillMapList() {
    if (FFilled) return;
    FMapList->Items = FHooks.MapNames ? FHooks.MapNames() : std::vector<std::string>{};
    const std::string current = FHooks.CurrentMap ? FHooks.CurrentMap() : std::string();
    // The first map is the fallback when the current one is unknown or not listed, and -1 means no
    // maps at all. With three maps and the current one second, the index becomes 1.
    int index = FMapList->Items.empty() ? -1 : 0;
    for (size_t i = 0; i < FMapList->Items.size() && !current.empty(); ++i)
        if (XalSameTextAZ(FMapList->Items[i], current)) {
            index = int(i);
            break;
        }
    FMapList->SetItemIndex(index);
    // ChosenMap reads Text instead of the selection when the list is editable, so both must name
    // the same map.
    FMapList->Text = FMapList->Selected();
    FFilled = true;
    FRefresh->Enabled = false;
    FLoadEditor->Enabled = true;
    FLoadGame->Enabled = true;
    FMapList->Enabled = true;
}

std::string TTournamentEditor_ChangerMap::ChosenMap() const {
    // Only a map of the list: a name typed into an editable list may name no map at all.
    const std::string name = FMapList->Editable ? FMapList->Text : FMapList->Selected();
    return FMapList->IndexOf(name) >= 0 ? name : std::string();
}

// Differs from LoadInGame only in leaving the editor window as it is.
void TTournamentEditor_ChangerMap::LoadInEditor() {
    const std::string map = ChosenMap();
    TEffetShellServices* shell = Shell();
    if (map.empty() || !shell) return;
    shell->ChangeMap(map);
}

void TTournamentEditor_ChangerMap::LoadInGame() {
    const std::string map = ChosenMap();
    TEffetShellServices* shell = Shell();
    // Checked before hiding the editor; otherwise a missing map or shell would close the window
    // with nothing loaded.
    if (map.empty() || !shell) return;
    if (FHooks.HideEditor) FHooks.HideEditor();
    shell->ChangeMap(map);
}

// Uses no entry of the list, so it works before the list has been filled.
void TTournamentEditor_ChangerMap::ReplayCurrent() {
    TEffetShellServices* shell = Shell();
    if (!shell) return;
    if (FHooks.HideEditor) FHooks.HideEditor();
    // Ending the match replays the map being played.
    shell->EndMatch();
}

// ---- speed ----

const std::vector<TTournamentEditor_MenuVitesse::TSpeedItem>& TTournamentEditor_MenuVitesse::SpeedItems() {
    // Static because the menu handlers keep references to these entries, which must stay valid
    // after the constructor returns. Tag is a whole number; Divides makes it the denominator.
    static const std::vector<TSpeedItem> items = {
        {"VitesseDiv10", "x1/10", 10, true}, {"VitesseDiv5", "x1/5", 5, true}, {"VitesseDiv2", "x1/2", 2, true},
        {"VitesseX1", "x1", 1, false},       {"VitesseX2", "x2", 2, false},    {"VitesseX5", "x5", 5, false},
        {"VitesseX10", "x10", 10, false}};
    return items;
}

void TTournamentEditor_MenuVitesse::BuildControls(TMenuItem& vitesse) {
    for (const TSpeedItem& item : SpeedItems()) vitesse.Add(item.Name, item.Caption);
}

TTournamentEditor_MenuVitesse::TTournamentEditor_MenuVitesse(TForm* form, TMenuItem& vitesse, TTaskControler* tasks)
    : TTournamentEditor_Control(form), FTasks(tasks) {
    // Entries are paired by Name, not by position, so other items in the same menu are left alone.
    for (const TSpeedItem& item : SpeedItems())
        for (const auto& m : vitesse.Items())
            if (m->Name == item.Name) m->OnClick = [this, &item](TMenuItem&) { Choose(item); };
}

// Tag 5 gives 0.2 when Divides is set and 5 when it is not. The factor does not build on the
// current speed, so choosing x2 twice still asks for 2. The Tag test keeps zero out of the
// division.
void TTournamentEditor_MenuVitesse::Choose(const TSpeedItem& item) {
    TTaskControler* tasks = FTasks ? FTasks : TTaskControler::Global();
    if (!tasks || item.Tag <= 0) return;
    tasks->SetVitesseDuJeu(item.Divides ? 1.0f / float(item.Tag) : float(item.Tag));
}
