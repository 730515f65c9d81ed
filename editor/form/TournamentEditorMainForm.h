#pragma once
// The tournament editor's main window: its panels, driven through one life cycle (Init once,
// OnEditorShow / OnEditorHide as the window shows and hides, Refresh every FRefreshPeriod
// frames while the panel is on screen), and the handlers of the tabs the window carries itself
// (Simulation, Inspector, Database, DB2, EffetMap, Réseau). The window refreshes its panels from
// a per-frame timer on the non-pausable layer, so they stay live while the game is paused.

#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "editor/form/TournamentEditorWindow.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TEffetDescriptor;
class TfmTournamentEditorVisibilityForm;
class TLauncher_EffetQDL_ToutEnUn;
class TMicroTimer_IIOnTimer;
class TRectangleSelectionHandler_TournamentEditor;
class TSuperCameraNavigator;
class TSurfaceDeSelection;
class TTournamentEditor_Control;
class TVirtualDrawer_Handler;
class TXalReleaseSpy;
class TXalViewport;
class TXalZPropList;
class TfmNewPropFrm;

// What the window is built over: the arena scene's camera and viewport (no selection handler
// without them), the 2D layer drawing the rectangle, the world's case size and the terrain's
// tile size (0 when there is none), the game window's width and the screen.
struct TTournamentEditorEnvironment {
    TSuperCameraNavigator* Camera = nullptr;
    TXalViewport* Viewport = nullptr;
    TVirtualDrawer_Handler* Drawers = nullptr;
    int32_t DrawLevel = 0;
    float CaseSize = 0;
    float TileSize = 0;
    int GameWindowWidth = 0;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};

// The file panel's quick save, which the save shortcut reaches without knowing the panel.
class IITournamentEditorQuickSave : public virtual IIXalUnknown {
public:
    // The folder of the last save made through the panel; empty before the first.
    virtual std::string GetLastSaveFolder() = 0;
    // Saves the editable objects there again, with the report box.
    virtual void SaveAgainWithReport() = 0;
};

// The network session the Réseau tab drives (hosting, searching, joining, chat, scripts). The
// game gives one over its session manager; without one the tab's buttons say so.
class IITournamentEditorNetwork {
public:
    virtual ~IITournamentEditorNetwork() = default;
    // Result codes: 0 is success.
    virtual int32_t Host(const std::string& session, const std::string& player, int32_t port) = 0;
    virtual int32_t StartClient(const std::string& host, int32_t port) = 0;
    // Found sessions come back through the list given (name, ping, remote server per row).
    virtual int32_t EnumerateHosts(std::vector<std::vector<std::string>>& sessions) = 0;
    virtual int32_t JoinGame(int32_t session, const std::string& player) = 0;
    virtual void SendChat(const std::string& text) = 0;
    // Peer mode: the local player's name (the chat line is shown here, as nobody echoes it).
    virtual bool IsPeerMode() = 0;
    virtual std::string LocalPlayerName() = 0;
    // A parsed effect descriptor sent to the other players with no target unit.
    virtual void SendEffet(TSuperXalObject* effet) = 0;
};

class TTournamentEditorMainForm : public TSuperXalObject, public IIOnTimer {
    XAL_CLASS(TTournamentEditorMainForm, TSuperXalObject)
public:
    TTournamentEditorMainForm();
    ~TTournamentEditorMainForm() override;
    void ReleaseResources() override;

    // Builds the panels, in the order that fixes the panel list, then Init on each.
    void FormCreate(const TTournamentEditorEnvironment& environment);

    TTournamentEditorWindow& Window() const { return *FWindow; }
    const TTournamentEditorEnvironment& Environment() const { return FEnvironment; }

    // ---- the panel life cycle ----
    // The window owns the panel from now on.
    void AddControl(TTournamentEditor_Control* panel);
    const std::vector<TTournamentEditor_Control*>& Controls() const { return FControls; }
    void InitControls();
    void ShowControls();
    void HideControls();
    // Every frame while shown: each panel on screen and due at the step counter refreshes,
    // then the selection handler's frame.
    void OnTimer() override;
    bool HasTimer() const { return FTimer != nullptr; }
    TRectangleSelectionHandler_TournamentEditor* SelectionHandler() const { return FSelectionHandler; }
    TTournamentEditor_Control* GeneralFileGB() const { return FGeneralFileGB; }
    // The file panel, the clipboard and the visibility window belong to their own panels' code,
    // which hands them over here (the window frees the clipboard; the others are panels' own).
    void SetGeneralFileGB(TTournamentEditor_Control* panel);
    void SetClipBoard(TSuperXalObject* clipBoard);
    TSuperXalObject* ClipBoard() const { return FClipBoard; }
    void SetVisibilityForm(platform::forms::TForm* form) { FVisibilityForm = form; }
    platform::forms::TForm* VisibilityForm() const { return FVisibilityForm; }

    // ---- what other panels and the game give ----
    // Whether a numbered layer is shown (the layer panel's answer); nil: every layer is.
    std::function<bool(int32_t layer)> LayerShown;
    // The numbered layer panel's answer (every layer without one).
    bool IsLayerShown(int32_t layer) const;
    // Realises the markers of the shown layers (the layer helpers'); nil: each marker on a shown
    // layer realises.
    std::function<void()> RealiseVignettesOfVisibleLayers;
    // Shows a window of the editor (over the game when there is one); nil: the model shows.
    std::function<void(platform::forms::TForm&)> ShowWindow;
    // Run once a frame while the editor is shown, after the panels' refresh (nil: nothing).
    std::function<void()> AfterFrame;

    // ---- tabs ----
    void AddChatLine(const std::string& message);
    // The port searching uses: the host port when typed, else the default, overridden by the
    // remote port when typed.
    int32_t SearchPort() const;
    int32_t DefaultPort() const { return FDefaultPort; }
    void SetDefaultPort(int32_t port);
    IITournamentEditorNetwork* Network = nullptr;
    // The port of the last search (0 before the first).
    int32_t LastSearchPort = 0;
    // The window of the Inspector tab, made on its first use.
    TfmNewPropFrm* InspectForm() const { return FInspectForm; }
    // The inspector window on the one editable object selected (Ctrl+F11); with none or several
    // it says so in the log and shows nothing.
    void InspectSelectedEditable();
    TXalZPropList* PropList1() const { return FPropList1; }
    TXalZPropList* PropList2() const { return FPropList2; }
    // The regular expression of a DB2 mask: upper case, "*" any run of name characters, and
    // every other character that means something to an expression taken as itself.
    static std::string MaskToRegex(const std::string& mask);
    // Presses the refresh buttons whose auto-refresh is on (the tabs' one-second timer).
    void RefreshTimerTick();

private:
    void BindMenus();
    void BindSimulation();
    void BindGeneral();
    void BindInspector();
    void BindDatabase();
    void BindDB2();
    void BindEffetMap();
    void BindReseau();
    void CreateSelectionHandler();
    void FormShow();
    void FormHide();
    void KillTimer();

    // Simulation
    void KillRunningMains();
    void DisappearSelectedUnits();
    void RealiseVisibleLayers();
    bool ConfirmIrreversible();
    void KillUnitsOfClass(TXalClassRef cls);
    // General
    void ShowDecors(bool shown);
    void ShowVignettes(bool shown);
    // Inspector
    void Inspect();
    // The inspector window, made at that size on first use, shown.
    TfmNewPropFrm& ShowInspectForm(int width, int height);
    // Database and DB2
    void RefreshDatabaseTree();
    void ShowInPropList(TXalZPropList* list, platform::forms::TEdit& nameEdit, platform::forms::TComboBox& history,
                        std::vector<TSuperXalObject*>& objects, TSuperXalObject* object, const std::string& name);
    bool ProfileThreshold(double& threshold);
    bool MaskExpression(std::regex& re);
    void AddToDB2(const std::string& name, TSuperXalObject* object);
    void AddProfiles();
    void FilterProfiles();
    void AddRegex();
    void FilterRegex();
    void DeleteDB2(bool selected);
    void SaveDB2();
    void LoadDB2();
    // EffetMap
    void ReloadEffetMap(const std::string& folder);
    // Réseau
    void HostSession();
    void SearchSessions();
    void JoinSession();
    void SendChatLine();
    bool PortOf(const platform::forms::TEdit& edit, int32_t& port);
    TEffetDescriptor* ParseScriptEffet();
    void SendScript();
    void RunScriptLocally();

    std::unique_ptr<TTournamentEditorWindow> FWindow;
    TTournamentEditorEnvironment FEnvironment;
    std::vector<TTournamentEditor_Control*> FControls;
    TSuperXalObject* FClipBoard = nullptr;
    TRectangleSelectionHandler_TournamentEditor* FSelectionHandler = nullptr;
    TSurfaceDeSelection* FSurface = nullptr;
    TTournamentEditor_Control* FGeneralFileGB = nullptr;
    TfmNewPropFrm* FInspectForm = nullptr;
    TXalZPropList* FPropList1 = nullptr;
    TXalZPropList* FPropList2 = nullptr;
    // The objects the history boxes and the DB2 list hold, by row.
    std::vector<TSuperXalObject*> FHistory1, FHistory2;
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    std::unique_ptr<TXalReleaseSpy> FTimerSpy;
    platform::forms::TForm* FVisibilityForm = nullptr;
    std::unique_ptr<TfmTournamentEditorVisibilityForm> FOwnedVisibilityForm;
    // The type boxes' panel: linked to the numbered layers, not in the panel list.
    TTournamentEditor_Control* FTypeObjetGB = nullptr;
    // What the console parsed: effects launched from them may still read them.
    std::vector<TSuperXalObject*> FScriptObjects;
    TLauncher_EffetQDL_ToutEnUn* FLauncher = nullptr;
    double FLastRefreshTick = 0;
    int FActivePage = -1;
    int32_t FDefaultPort = 0;
    bool FCreated = false;
    bool FShownControls = false;
};
