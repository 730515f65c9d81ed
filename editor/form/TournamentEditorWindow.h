/*
 * Builds the whole control tree through default member initializers: a parent's Add or AddPage
 * creates a control and returns the reference that the member keeps. C++ runs these initializers
 * in declaration order, after the TForm base and before the constructor's body, so a parent must
 * stand above its children. That same order is the order of tabs and of controls within a group.
 * The constructor's body then sets what Add does not take, such as disabled states, hints, columns
 * and same-line placement, and FitToScreen may change the size later, once the tree can be
 * measured.
 */
#pragma once
// The editor's window as a form model: the menus, the page control and its ten tabs, the
// selection and pick groups beside it. It holds controls only; the editor's main form binds
// the handlers and its panels fill the groups named here (each panel adds its own controls
// into the group it is given). Stands on the forms alone, so a window test can draw it.

#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/Views.h"

// The reference members are bound once and cannot be reseated, so a window cannot be assigned to.
// Binding code can reach a control through its member or look it up by the name given to Add, so
// member and string should be renamed together.
class TTournamentEditorWindow : public platform::forms::TForm {
public:
    // Preferred width, and also the largest one FitToScreen gives: with room for 1920 the window
    // stays at 1036, with room for 800 it becomes 800.
    static constexpr int kWidth = 1036;
    // Starting height, which FitToScreen treats as a floor when the screen allows it. Content of
    // 500 plus a title bar of 24 gives 524; content of 300 gives 324 and so stays at 383. The room
    // on the screen has the last word: with room for 350 the height is 350.
    static constexpr int kHeight = 383;
    // Tabs of MainPageControl, in order.
    enum TTab { General, Creation, Edition, Simulation, Inspector, Database, DB2, EffetMap, Reseau, Camera, TabCount };

    // All members below exist when the body runs. It also adds the ten boxes CalqueNumeroteCB0 to
    // CalqueNumeroteCB9, which have no member here and have to be found by name in
    // CalquesNumerotesGB.
    TTournamentEditorWindow();
    // Within the screen's room when one is known (0: kept at the design size).
    void FitToScreen(int screenWidth, int screenHeight);

    // The window's place on the screen (the overlay lets the user move it; kept for the record).
    int Left = 0;
    int Top = 0;

    using B = platform::forms::TButton;
    using CB = platform::forms::TCheckBox;
    using CMB = platform::forms::TComboBox;
    using E = platform::forms::TEdit;
    using G = platform::forms::TGroupBox;
    using L = platform::forms::TLabel;
    using LV = platform::forms::TListView;
    using M = platform::forms::TMemo;
    using MI = platform::forms::TMenuItem;
    using PC = platform::forms::TPageControl;
    using PG = platform::forms::TPropertyGrid;
    using PM = platform::forms::TPopupMenu;
    using RG = platform::forms::TRadioGroup;
    using TS = platform::forms::TTabSheet;
    using TV = platform::forms::TTreeView;

    // ---- menus ----
    platform::forms::TMainMenu& MainMenu1 = Add<platform::forms::TMainMenu>("MainMenu1");
    MI& Fichier1 = MainMenu1.Add("Fichier1", "&Fichier");
    // Starts disabled, as do Enregistrer1, Annuler1 and Refaire1; the code that binds these items
    // has to enable them before they can be used.
    MI& Ouvrir1 = Fichier1.Add("Ouvrir1", "&Ouvrir...");
    MI& Enregistrer1 = Fichier1.Add("Enregistrer1", "&Enregistrer");
    MI& Quitter1 = Fichier1.Add("Quitter1", "&Quitter");
    // The marked letters of this menu's items are all different: A, R, C, P and O. Copier and
    // Coller mark a later letter because Couper has the C; a new item needs a letter still free.
    MI& Edition1 = MainMenu1.Add("Edition1", "&Edition");
    MI& Annuler1 = Edition1.Add("Annuler1", "&Annuler");
    MI& Refaire1 = Edition1.Add("Refaire1", "&Refaire");
    MI& Couper1 = Edition1.Add("Couper1", "&Couper");
    MI& Copier1 = Edition1.Add("Copier1", "Co&pier");
    MI& Coller1 = Edition1.Add("Coller1", "C&oller");
    MI& Selection1 = MainMenu1.Add("Selection1", "Selection");
    MI& ToutSelectionner1 = Selection1.Add("ToutSelectionner1", "Tout Selectionner");
    MI& SelectionnerMemeType1 = Selection1.Add("SelectionnerMemeType1", "Selectionner meme type");
    // Filled by the speed panel.
    MI& Vitesse1 = MainMenu1.Add("Vitesse1", "Vitesse");

    // ---- the page control ----
    PC& MainPageControl = Add<PC>("MainPageControl");

    // General
    TS& GeneralTabSheet = MainPageControl.AddPage("GeneralTabSheet", "General");
    G& GeneralFileGB = GeneralTabSheet.Add<G>("GeneralFileGB", "Fichier");
    G& CalquesGenerauxGB = GeneralTabSheet.Add<G>("CalquesGenerauxGB", "Calques généraux");
    CB& CalqueDecorsCB = CalquesGenerauxGB.Add<CB>("CalqueDecorsCB", "Objets 3D (décors)", true);
    CB& CalqueVignettesCB = CalquesGenerauxGB.Add<CB>("CalqueVignettesCB", "Scripts (vignettes)", true);
    // A disabled copy: the working layer boxes are the visibility window's.
    G& CalquesNumerotesGB = GeneralTabSheet.Add<G>("CalquesNumerotesGB", "Calques numérotés");
    G& ChangerMapGB = GeneralTabSheet.Add<G>("ChangerMapGB", "Changer carte");

    // Creation
    TS& CreationTabSheet = MainPageControl.AddPage("CreationTabSheet", "Creation");
    G& CreationPositionGB = CreationTabSheet.Add<G>("CreationPositionGB", "Position");
    // Created without items, unlike the AutoRefresh groups, which get theirs here; the same goes
    // for EditionPositionModeRG. Whoever fills it also fixes what each index means.
    RG& CreationPositionModeRG = CreationPositionGB.Add<RG>("CreationPositionModeRG", "Mode");
    TV& CreationDecorsTV = CreationTabSheet.Add<TV>("CreationDecorsTV");
    L& CreationDecorsCourantLbl = CreationTabSheet.Add<L>("CreationDecorsCourantLbl", "");

    // Edition
    TS& EditionTabSheet = MainPageControl.AddPage("EditionTabSheet", "Edition");
    G& EditionPositionGB = EditionTabSheet.Add<G>("EditionPositionGB", "Position");
    RG& EditionPositionModeRG = EditionPositionGB.Add<RG>("EditionPositionModeRG", "Mode");
    G& EditionScaleGB = EditionTabSheet.Add<G>("EditionScaleGB", "Echelle");
    G& EditionOrientationGB = EditionTabSheet.Add<G>("EditionOrientationGB", "Orientation");
    G& EditionEditionGB = EditionTabSheet.Add<G>("EditionEditionGB", "Edition");
    G& EditionAltitudeGB = EditionTabSheet.Add<G>("EditionAltitudeGB", "Altitude");

    // Simulation
    TS& SimulationTabSheet = MainPageControl.AddPage("SimulationTabSheet", "Simulation");
    // This group and VersReelsGB mirror each other, one for each direction, and in both the first
    // button is for everything and the second for the selection.
    G& VersVignettesGB = SimulationTabSheet.Add<G>("VersVignettesGB", "Transformation vers VIGNETTES");
    B& ReelsVersVignettesBtn = VersVignettesGB.Add<B>("ReelsVersVignettesBtn", "objets réels      ==>     Vignettes");
    B& SelectionReelsVersVignettesBtn =
        VersVignettesGB.Add<B>("SelectionReelsVersVignettesBtn", "objets réels SELECTIONNES   ===>   Vignettes");
    G& VersReelsGB = SimulationTabSheet.Add<G>("VersReelsGB", "Transformation vers OBJETS REELS");
    B& VignettesVersReelsBtn = VersReelsGB.Add<B>("VignettesVersReelsBtn", "Vignettes      ==>     objets réels");
    B& SelectionVignettesVersReelsBtn =
        VersReelsGB.Add<B>("SelectionVignettesVersReelsBtn", "Vignettes SELECTIONNEES   ===>  objets réels");
    G& VignettesGB = SimulationTabSheet.Add<G>("VignettesGB", "VIGNETTES");
    B& CacherVignettesBtn = VignettesGB.Add<B>("CacherVignettesBtn", "Cacher les vignettes");
    B& MontrerVignettesBtn = VignettesGB.Add<B>("MontrerVignettesBtn", "Faire apparaitre les vignettes");
    B& DetruireVignettesBtn = VignettesGB.Add<B>("DetruireVignettesBtn", "DETRUIRE les vignettes");
    B& DetruireDecorsBtn = VignettesGB.Add<B>("DetruireDecorsBtn", "DETRUIRE les décors");

    // Inspector
    TS& InspectorTabSheet = MainPageControl.AddPage("InspectorTabSheet", "Inspector");
    E& InspectNameEdit = InspectorTabSheet.Add<E>("InspectNameEdit", "Nom de l'objet à inspecter");
    B& InspectBtn = InspectorTabSheet.Add<B>("InspectBtn", "Inspecter");
    E& InspectFoundEdit = InspectorTabSheet.Add<E>("InspectFoundEdit", "Nom de l'objet trouvé");

    // Database
    TS& DatabaseTabSheet = MainPageControl.AddPage("DatabaseTabSheet", "Database");
    TV& DatabaseTV = DatabaseTabSheet.Add<TV>("DatabaseTV");
    // A child of the tab sheet and not of the tree, so it is a sibling of DatabaseTV in the
    // control tree.
    PM& DatabaseTreePopup = DatabaseTabSheet.Add<PM>("DatabaseTreePopup");
    // By its caption this item concerns the list of the DB2 tab, although it sits in the Database
    // tab's menu; its handler needs ListBoxQDLObjects.
    MI& EffacerListBoxDB2Item = DatabaseTreePopup.Add("EffacerListBoxDB2Item", "&Effacer ListBox (DB2)");
    MI& AjouterSelectionneItem = DatabaseTreePopup.Add("AjouterSelectionneItem", "&Ajouter Sélectionné");
    B& DatabaseTreeRefreshBtn = DatabaseTabSheet.Add<B>("DatabaseTreeRefreshBtn", "Raffraichir");
    B& DatabaseExpandBtn = DatabaseTabSheet.Add<B>("DatabaseExpandBtn", "Expandre ( + )");
    B& DatabaseCollapseBtn = DatabaseTabSheet.Add<B>("DatabaseCollapseBtn", "Compresser ( -- )");
    E& DatabaseNameEdit = DatabaseTabSheet.Add<E>("DatabaseNameEdit", "Nom de l'objet en cours d'inspection");
    // The constructor makes it not editable, so the user picks an entry and types none.
    // DB2HistoryCB is set up the same way.
    CMB& DatabaseHistoryCB = DatabaseTabSheet.Add<CMB>("DatabaseHistoryCB", "Liste des objets déjà inspectés");
    B& DatabasePropRefreshBtn = DatabaseTabSheet.Add<B>("DatabasePropRefreshBtn", "Raffraichir");
    // Index 0 is Off and index 1 is On, and the constructor selects 0. Code that reads the index
    // depends on this order of the two strings.
    RG& DatabaseAutoRefreshRG = DatabaseTabSheet.Add<RG>(
        "DatabaseAutoRefreshRG", "", std::vector<std::string>{"AutoRefresh Off", "AutoRefresh On"});
    // Only the grid. The inspector that fills such a grid is a separate TXalZPropList, which takes
    // the grid's address and keeps it, so it must not use the grid once this window is gone.
    PG& XalZPropList1 = DatabaseTabSheet.Add<PG>("XalZPropList1");

    // DB2
    TS& DB2TabSheet = MainPageControl.AddPage("DB2TabSheet", "DB2");
    E& ProfSelectorEdit = DB2TabSheet.Add<E>("ProfSelectorEdit", "Prof. Selector");
    // The constructor puts this button and the next on the line of the control before them, which
    // gives one row: edit, Add, LB. A control declared in between would break the row; the Regex
    // row below works alike.
    B& ProfSelectorAddBtn = DB2TabSheet.Add<B>("ProfSelectorAddBtn", "Add");
    B& ProfSelectorLBBtn = DB2TabSheet.Add<B>("ProfSelectorLBBtn", "LB");
    E& RegexEdit = DB2TabSheet.Add<E>("RegexEdit", "Regex");
    B& RegexAddBtn = DB2TabSheet.Add<B>("RegexAddBtn", "Add");
    B& RegexLBBtn = DB2TabSheet.Add<B>("RegexLBBtn", "LB");
    // The constructor gives it one column and turns on multiple selection, which the popup's items
    // for selected and unselected entries need in order to be useful.
    LV& ListBoxQDLObjects = DB2TabSheet.Add<LV>("ListBoxQDLObjects");
    PM& ListBoxPopup = DB2TabSheet.Add<PM>("ListBoxPopup");
    MI& EffacerTousItem = ListBoxPopup.Add("EffacerTousItem", "&Effacer Tous");
    MI& EffacerSelectionnesItem = ListBoxPopup.Add("EffacerSelectionnesItem", "Effacer &Sélectionnés");
    MI& EffacerNonSelectionnesItem = ListBoxPopup.Add("EffacerNonSelectionnesItem", "Effacer &Non Sélectionnés");
    // A page control inside a tab, with its own page numbering: DB2PageB is the second page here,
    // while the value 1 in TTab is the Creation tab. TTab must not be used for it.
    PC& DB2PageControl = DB2TabSheet.Add<PC>("DB2PageControl");
    TS& DB2PageA = DB2PageControl.AddPage("DB2PageA", "A");
    B& EffacerListBoxBtn = DB2PageA.Add<B>("EffacerListBoxBtn", "Effacer ListBox");
    TS& DB2PageB = DB2PageControl.AddPage("DB2PageB", "B");
    B& SaveListBoxBtn = DB2PageB.Add<B>("SaveListBoxBtn", "Save ListBox to QDL");
    B& LoadListBoxBtn = DB2PageB.Add<B>("LoadListBoxBtn", "Load ListBox from QDL");
    E& DB2NameEdit = DB2TabSheet.Add<E>("DB2NameEdit", "Nom");
    CMB& DB2HistoryCB = DB2TabSheet.Add<CMB>("DB2HistoryCB", "Liste");
    B& DB2PropRefreshBtn = DB2TabSheet.Add<B>("DB2PropRefreshBtn", "Raffraichir");
    // Same items and same order as DatabaseAutoRefreshRG, but a separate choice: either tab can
    // refresh by itself while the other does not.
    RG& DB2AutoRefreshRG =
        DB2TabSheet.Add<RG>("DB2AutoRefreshRG", "", std::vector<std::string>{"AutoRefresh Off", "AutoRefresh On"});
    PG& XalZPropList2 = DB2TabSheet.Add<PG>("XalZPropList2");

    // EffetMap
    TS& EffetMapTabSheet = MainPageControl.AddPage("EffetMapTabSheet", "EffetMap");
    B& RechargerEffetsBtn = EffetMapTabSheet.Add<B>("RechargerEffetsBtn", "Recharger les effets de la carte");
    B& LancerEffetMainBtn = EffetMapTabSheet.Add<B>("LancerEffetMainBtn", "Lancer Effet Main");
    B& StopperEffetMainBtn = EffetMapTabSheet.Add<B>("StopperEffetMainBtn", "Stopper Effet Main");
    B& ChargerEffetMapBtn = EffetMapTabSheet.Add<B>("ChargerEffetMapBtn", "Charger un effet map particulier");
    E& RootDirectoryEdit = EffetMapTabSheet.Add<E>("RootDirectoryEdit", "Dossier");
    // Shares the line of RootDirectoryEdit, so it has to stay declared right after it.
    B& RootDirectoryBtn = EffetMapTabSheet.Add<B>("RootDirectoryBtn", "...");

    // Réseau
    TS& ReseauTabSheet = MainPageControl.AddPage("ReseauTabSheet", "Réseau");
    G& ParametragesGB = ReseauTabSheet.Add<G>("ParametragesGB", "Paramétrages");
    E& PlayerNameEdit = ParametragesGB.Add<E>("PlayerNameEdit", "Nom du joueur", "Joueur");
    // Nested like DB2PageControl: its four pages are not part of TTab.
    PC& ReseauPageControl = ReseauTabSheet.Add<PC>("ReseauPageControl");
    TS& RejoindreTabSheet = ReseauPageControl.AddPage("RejoindreTabSheet", "Rejoindre une session");
    E& RemoteHostEdit = RejoindreTabSheet.Add<E>("RemoteHostEdit", "Hôte distant");
    E& RemotePortEdit = RejoindreTabSheet.Add<E>("RemotePortEdit", "Port distant");
    B& RechercherBtn = RejoindreTabSheet.Add<B>("RechercherBtn", "Rechercher des sessions");
    // The constructor sets three columns, so the cells of a row go in this order: session name,
    // ping, remote server.
    LV& SessionsLV = RejoindreTabSheet.Add<LV>("SessionsLV");
    // Starts disabled; the code that handles the session list decides when joining is possible.
    B& RejoindreBtn = RejoindreTabSheet.Add<B>("RejoindreBtn", "Rejoindre une session");
    TS& HebergerTabSheet = ReseauPageControl.AddPage("HebergerTabSheet", "Héberger une session");
    E& SessionNameEdit = HebergerTabSheet.Add<E>("SessionNameEdit", "Nom de session", "ChatSession1");
    E& HostPortEdit = HebergerTabSheet.Add<E>("HostPortEdit", "Port");
    B& HebergerBtn = HebergerTabSheet.Add<B>("HebergerBtn", "Appuyer ici pour héberger une session");
    TS& ChatTabSheet = ReseauPageControl.AddPage("ChatTabSheet", "Chat");
    G& ChatGB = ChatTabSheet.Add<G>("ChatGB", "Session de chat");
    // Read-only, so it serves as the log, while the user's own text goes through ChatMessageEdit.
    M& ChatMemo = ChatGB.Add<M>("ChatMemo", "");
    E& ChatMessageEdit = ChatGB.Add<E>("ChatMessageEdit", "Message");
    B& EnvoyerBtn = ChatGB.Add<B>("EnvoyerBtn", "Envoyer");
    TS& ConsoleTabSheet = ReseauPageControl.AddPage("ConsoleTabSheet", "Console de script");
    // Left editable, in contrast to ChatMemo, because the user writes the script here.
    M& ScriptMemo = ConsoleTabSheet.Add<M>("ScriptMemo", "");
    // Starts disabled, whereas the local run and the syntax check after it are available from the
    // start.
    B& EnvoyerAuxAutresBtn = ConsoleTabSheet.Add<B>("EnvoyerAuxAutresBtn", "Envoyer aux autres");
    B& ExecuterLocalBtn = ConsoleTabSheet.Add<B>("ExecuterLocalBtn", "Executer en local");
    B& VerifierSyntaxeBtn = ConsoleTabSheet.Add<B>("VerifierSyntaxeBtn", "Vérifier la syntaxe");

    // Camera
    TS& CameraTabSheet = MainPageControl.AddPage("CameraTabSheet", "Camera");
    // The camera groups start empty. A camera panel looks its controls up by name in its
    // constructor, so its BuildControls must have filled the group before the panel is created.
    G& LoadSaveCameraGB = CameraTabSheet.Add<G>("LoadSaveCameraGB", "Enregistrement");
    G& CameraPlayerGB = CameraTabSheet.Add<G>("CameraPlayerGB", "Lecture");
    G& EditionAnimCameraGB = CameraTabSheet.Add<G>("EditionAnimCameraGB", "Edition");
    // A plain group box despite the ending of its name. The mover panel adds its real radio group,
    // CameraMoverItemsRG, to the group box it is given.
    G& CameraMoverRG = CameraTabSheet.Add<G>("CameraMoverRG", "Mover");

    // ---- beside the page control ----
    G& SelectionGroupBox = Add<G>("SelectionGroupBox", "Selection");
    LV& SelectionListExtView = SelectionGroupBox.Add<LV>("SelectionListExtView");
    // Placed on the same line as the selection group, which itself shares the page control's line:
    // the three stand side by side in declaration order.
    G& DiversGroupBox = Add<G>("DiversGroupBox", "Pick");
};
