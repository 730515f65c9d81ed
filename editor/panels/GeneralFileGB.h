#pragma once
// The editor's file group ("Chargement et sauvegarde"): saves every editable object of the map
// into a folder of QDL files, one file per type category and editor layer, and loads such a
// folder back in place of the map's editable objects; a quick-save folder for one-click save
// and restore, and the last folder used for the save-again key.

#include <cstdint>
#include <functional>
#include <string>

#include "editor/form/TournamentEditorControl.h"
#include "editor/form/TournamentEditorMainForm.h"

namespace platform::forms {
class TButton;
}  // namespace platform::forms

class TRectangleSelectionHandler_TournamentEditor;
class TSuperXalObject;

class TTournamentEditor_GeneralFileGB : public TTournamentEditor_GroupBox, public IITournamentEditorQuickSave {
    XAL_CLASS(TTournamentEditor_GeneralFileGB, TTournamentEditor_GroupBox)
public:
    // The map being played ("Duel"); empty when there is no current match.
    using TMapToPlayFn = std::function<std::string()>;

    // "ChargerBtn" ("Charger"), "QuickLoadBtn", "EnregistrerBtn" ("Enregistrer"), "QuickSaveBtn".
    static void BuildControls(platform::forms::TGroupBox& group);

    TTournamentEditor_GeneralFileGB() = default;
    // Binds to the buttons BuildControls put in `group` (the panel is freed before the group).
    // `selection` (nil allowed) is emptied after a load.
    TTournamentEditor_GeneralFileGB(platform::forms::TGroupBox& group,
                                    TRectangleSelectionHandler_TournamentEditor* selection, TMapToPlayFn mapToPlay);
    void ReleaseResources() override;

    // ---- the buttons ----
    // "Enregistrer": a folder chosen, then saved with the report; it becomes the last folder.
    void Save();
    // "Charger": a folder chosen, then loaded with the question; it becomes the last folder.
    void Load();
    void QuickSave() { SaveTo(QuickSaveFolder(), true); }
    void QuickLoad() { LoadFrom(QuickSaveFolder(), true); }
    // The save-again key: false (nothing done) before a first save or load.
    bool SaveAgain();
    // The save shortcut's view of the panel.
    std::string GetLastSaveFolder() override { return FLastFolder; }
    void SaveAgainWithReport() override { SaveAgain(); }

    // ---- the work ----
    // Units made from markers go back to their markers, units that cannot be edited (and are
    // not kept) are killed, then one record per editable object is written, grouped by file,
    // and the placeholder files of every category and layer are made. Returns the record count,
    // or -1 when any file could not be written (said in an error box, with no report of success).
    int32_t SaveTo(const std::string& folder, bool report);
    // The folder must be an existing folder below the data root (after its "." and ".." are
    // resolved). Its records replace the map's editable objects, after the question when
    // `confirm`. Returns the number of objects rebuilt (0 when refused or answered No).
    int32_t LoadFrom(const std::string& folder, bool confirm);

    // The file, relative to the save folder and without extension, a record goes to: its
    // type's category (else "Objets3D"), and for a decor or marker of layer n > 0, "n\" +
    // category + "_n". A layer outside 0..9 counts as 0.
    static std::string GroupOf(TSuperXalObject* record);
    // The empty file of every type category and layer, made where none exists; false when one
    // could not be.
    static bool CreatePlaceholders(const std::string& folder);
    // The folder resolved and below the data root, or "" when it is not (the root itself is not).
    static std::string FolderBelowRoot(const std::string& folder);

    // The window makes its selection handler after its panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* selection) { FSelection = selection; }
    const std::string& GetLastFolder() const { return FLastFolder; }
    std::string QuickSaveFolder() const;
    // The map's objects folder, or the maps' folder without a current map.
    std::string MapObjectsFolder() const;

private:
    platform::forms::TButton* FLoad = nullptr;
    platform::forms::TButton* FQuickLoad = nullptr;
    platform::forms::TButton* FSave = nullptr;
    platform::forms::TButton* FQuickSave = nullptr;
    TRectangleSelectionHandler_TournamentEditor* FSelection = nullptr;
    TMapToPlayFn FMapToPlay;
    std::string FLastFolder;
};
