#pragma once
// The editor's clipboard and its panel. Copying stores the save record of every selected object
// and the records' text; pasting rebuilds fresh objects (new identifiers and developer names)
// from that text, so a paste never reads a record that a save, a load or a snapshot has freed
// since the copy. The same clipboard object serves the file panel to save and load the map's
// editable objects.

#include <string>
#include <vector>

#include "editor/form/TournamentEditorControl.h"

class IIEditable;
class TNewList;
class TNewListIIEditable;
class TNewListIIEditableSave;
class TRectangleSelectionHandler_TournamentEditor;
class TTournamentEditor_EditionClipBoardGB;

namespace platform::forms {
class TMenuItem;
}

class TTournamentEditor_ClipBoard : public TSuperXalObject {
    XAL_CLASS(TTournamentEditor_ClipBoard, TSuperXalObject)
public:
    // The loaded form (from QDL) makes its lists in AfterConstruction too.
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Rebuilds the record view from the published list.
    void XalLoaded() override;

    static TTournamentEditor_ClipBoard* CreateNamed(const std::string& name);

    int Count() const;
    // Forgets the records (they are the records' namespace's, never freed here).
    void Clear();
    // The records of the objects (each once), and their text.
    void CopyFrom(TNewList* editables);
    void CopySelection(TRectangleSelectionHandler_TournamentEditor* handler);
    // Fresh objects from the text of the last copy, which become the selection.
    void PasteCopies(TRectangleSelectionHandler_TournamentEditor* handler);
    // The records' objects rebuilt as they were saved (same identifiers and names).
    void RestoreAsSaved();
    // Every record file of a folder (relative to the data root, sub-folders too); the objects
    // that are not save records are ignored.
    void LoadFromFolder(const std::string& folder);

    const std::string& GetStreamText() const { return FStream; }
    TNewListIIEditableSave* GetRecords() const { return FRecords; }

    // ---- published ----
    std::string Description;
    TNewList* _NewListObjectOfIIEditableSave = nullptr;  // owned list; the records are referred to

    // The clipboard panels working on this clipboard, in creation order (the key commands run
    // the shown ones).
    const std::vector<TTournamentEditor_EditionClipBoardGB*>& Panels() const { return FPanels; }

private:
    friend class TTournamentEditor_EditionClipBoardGB;
    void TakeRecords(const std::vector<TSuperXalObject*>& objects);
    TNewListIIEditableSave* FRecords = nullptr;
    // The records' QDL text at the last copy, kept until the next one.
    std::string FStream;
    std::vector<TTournamentEditor_EditionClipBoardGB*> FPanels;
};

// "Supprimer", "Couper", "Coller", "Copier" of the Edition tab, and the Edit menu's three items.
class TTournamentEditor_EditionClipBoardGB : public TTournamentEditor_GroupBox {
    XAL_CLASS(TTournamentEditor_EditionClipBoardGB, TTournamentEditor_GroupBox)
public:
    TTournamentEditor_EditionClipBoardGB() = default;
    // The menu items may be nil; the panel joins the clipboard's panels.
    TTournamentEditor_EditionClipBoardGB(platform::forms::TGroupBox* group, TTournamentEditor_ClipBoard* clipboard,
                                         TRectangleSelectionHandler_TournamentEditor* handler,
                                         platform::forms::TMenuItem* cutItem, platform::forms::TMenuItem* copyItem,
                                         platform::forms::TMenuItem* pasteItem);
    void ReleaseResources() override;

    // The group's buttons: EditionSupprimerBtn, EditionCouperBtn, EditionCollerBtn, EditionCopierBtn.
    static void BuildControls(platform::forms::TGroupBox& group);

    // Kills the selected objects (no confirmation).
    void Delete();
    void Copy();
    void Paste();
    void Cut();

    TTournamentEditor_ClipBoard* GetClipBoard() const { return FClipBoard; }
    // The window makes its selection handler after some panels.
    void SetSelectionHandler(TRectangleSelectionHandler_TournamentEditor* handler) { FHandler = handler; }

private:
    friend class TTournamentEditor_ClipBoard;
    TTournamentEditor_ClipBoard* FClipBoard = nullptr;
    TRectangleSelectionHandler_TournamentEditor* FHandler = nullptr;
};

// The key commands Ctrl+C and Ctrl+V: Copy (Paste) on every panel of the clipboard that is shown.
void CopyInShowingClipBoards(TTournamentEditor_ClipBoard* clipboard);
void PasteInShowingClipBoards(TTournamentEditor_ClipBoard* clipboard);
