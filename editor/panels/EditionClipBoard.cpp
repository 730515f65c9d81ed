/*
 * Copies, pastes, cuts and deletes the editor's selected objects by way of their save records. A
 * copy collects the records of the selection and writes them as text into FStream; a paste drops
 * the old records, reads new ones from that text, renews their identity and turns them into
 * objects that join the selection. FRecords and the published list hold the same records for two
 * uses, typed access and text output, and own none of them. Panels and clipboard know each other,
 * and whichever is released first detaches itself from the other.
 */
#include "editor/panels/EditionClipBoard.h"

#include <algorithm>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/panels/EditorPanelSupport.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/XalUtils.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Views.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "units/records/MapRecords.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTournamentEditor_ClipBoard)
void TTournamentEditor_ClipBoard::BindProperties(TPropertyBinder<TTournamentEditor_ClipBoard>& b) {
    b.prop("Description", &TTournamentEditor_ClipBoard::Description);
    // The list object belongs to the clipboard but its items do not, so releasing the owned
    // properties frees the list and leaves the records alone.
    b.prop("_NewListObjectOfIIEditableSave", &TTournamentEditor_ClipBoard::_NewListObjectOfIIEditableSave)
        .owned()
        .items(TXalItemOwnership::Refers);
}
XAL_IMPLEMENT_CLASS(TTournamentEditor_EditionClipBoardGB)

// ---- the clipboard ----

void TTournamentEditor_ClipBoard::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (!_NewListObjectOfIIEditableSave) _NewListObjectOfIIEditableSave = XalNew<TNewList>();
    // XalLoaded and TakeRecords use FRecords without testing it, so it has to be made here, before
    // either runs.
    FRecords = XalNew<TNewListIIEditableSave>();
}

TTournamentEditor_ClipBoard* TTournamentEditor_ClipBoard::CreateNamed(const std::string& name) {
    auto* c = XalNew<TTournamentEditor_ClipBoard>();
    c->Description = name;
    return c;
}

void TTournamentEditor_ClipBoard::ReleaseResources() {
    Clear();
    // Panels outliving their clipboard no longer reach it.
    for (TTournamentEditor_EditionClipBoardGB* p : FPanels) p->FClipBoard = nullptr;
    FPanels.clear();
    XalFreeAndNil(FRecords);
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TTournamentEditor_ClipBoard::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (!_NewListObjectOfIIEditableSave) _NewListObjectOfIIEditableSave = XalNew<TNewList>();
    // FRecords is not published, so after a load it is filled again from the list that is. Items
    // that are not save records stay in the published list but do not enter the typed one.
    FRecords->Clear();
    for (int i = 0; i < _NewListObjectOfIIEditableSave->GetCount(); ++i) {
        auto* o = static_cast<TSuperXalObject*>(_NewListObjectOfIIEditableSave->GetItem(i));
        if (auto* r = dynamic_cast<IIEditableSave*>(o)) AddIIEditable(FRecords, r);
    }
}

int TTournamentEditor_ClipBoard::Count() const { return FRecords ? FRecords->GetCount() : 0; }

// FStream is left as it is: PasteCopies calls this and then reads the text.
void TTournamentEditor_ClipBoard::Clear() {
    // Only the lists: the records may be gone already (a save frees the namespace's).
    if (FRecords) FRecords->Clear();
    if (_NewListObjectOfIIEditableSave) _NewListObjectOfIIEditableSave->Clear();
}

void TTournamentEditor_ClipBoard::TakeRecords(const std::vector<TSuperXalObject*>& objects) {
    Clear();
    for (TSuperXalObject* o : objects)
        if (auto* r = dynamic_cast<IIEditableSave*>(o)) {
            AddIIEditable(FRecords, r);
            _NewListObjectOfIIEditableSave->Add(o);
        }
}

void TTournamentEditor_ClipBoard::CopyFrom(TNewList* editables) {
    Clear();
    // Emptied before the tests below, so that copying nothing leaves nothing to paste, rather than
    // the text of an earlier copy.
    FStream.clear();
    if (!editables) return;
    // One number is drawn for the whole copy and given to each object with the shared list, so
    // that calls belonging to the same copy can be recognised.
    const int32_t pass = NextSequenceNumber();
    auto* collected = XalNew<TNewList>();
    for (int i = 0; i < editables->GetCount(); ++i) {
        auto* o = static_cast<TSuperXalObject*>(editables->GetItem(i));
        if (auto* e = dynamic_cast<IIEditable*>(o)) e->CollectSaveRecords(pass, collected);
    }
    std::vector<TSuperXalObject*> records;
    for (int i = 0; i < collected->GetCount(); ++i) records.push_back(static_cast<TSuperXalObject*>(collected->GetItem(i)));
    TakeRecords(records);
    if (!records.empty()) {
        // The writer takes the published list, which TakeRecords has just filled; the order of
        // these two steps matters.
        auto* writer = XalNew<TQDLDatabase_Save>();
        writer->ObjectsToText(_NewListObjectOfIIEditableSave, nullptr, FStream);
        XalFree(writer);
    }
    XalFree(collected);
}

void TTournamentEditor_ClipBoard::CopySelection(TRectangleSelectionHandler_TournamentEditor* handler) {
    if (handler) CopyFrom(handler->GetSelection());
}

void TTournamentEditor_ClipBoard::PasteCopies(TRectangleSelectionHandler_TournamentEditor* handler) {
    if (FStream.empty()) return;
    // The records of the copy may have been freed since (a map save, a load, a saved game, a
    // game-state snapshot all free the namespace's records): fresh ones are read from the text.
    // Records are the units' passing caches, so the namespace is emptied first and the text's
    // names are free again.
    Clear();
    // The lists were emptied just before, so nothing here still points to the records this kills.
    TNWSaveKardunObject::KillAll();
    TQDLLoadInstance* instance = TQDLDatabase_Load::Global()->LoadText(FStream);
    std::vector<TSuperXalObject*> loaded;
    if (instance) {
        // The objects are taken out before the load instance is freed. A failed load leaves the
        // vector empty, and the paste then ends at the count test with an empty clipboard.
        loaded = instance->TopLevelObjects;
        XalFree(instance);
    }
    TakeRecords(loaded);
    const int n = FRecords->GetCount();
    if (n == 0) return;
    // Four full passes rather than one loop: LinkReferences must find the other records resolved,
    // including those later in the list, and ResolveObject must see the new identifiers and names
    // instead of those of the copied originals.
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->RenewUnitID();
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->RenewDevName();
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->ResolveObject();
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->LinkReferences();
    if (!handler) {
        // Without a handler the objects are still made; GetEditable is called for that effect and
        // its result is dropped.
        for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->GetEditable();
        return;
    }
    // The batch brackets the additions, so the handler takes the pasted objects as one change of
    // selection.
    handler->BeginBatch();
    for (int i = 0; i < n; ++i) handler->AddSelected(FRecords->GetEditableSave(i)->GetEditable());
    handler->EndBatch();
}

void TTournamentEditor_ClipBoard::RestoreAsSaved() {
    const int n = Count();
    if (n == 0) return;
    // The same last steps as a paste, without the two renewals and without touching the selection.
    // The records come from the last LoadFromFolder or copy, and must still exist.
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->ResolveObject();
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->LinkReferences();
    for (int i = 0; i < n; ++i) FRecords->GetEditableSave(i)->GetEditable();
}

void TTournamentEditor_ClipBoard::LoadFromFolder(const std::string& folder) {
    std::string relative = folder;
    if (TDirectoryManager* dm = DirectoryManager()) relative = dm->MakeRelative(folder);
    // The old records leave the namespace before the files are read, so names in the files do not
    // meet their earlier versions. The lists still hold the old pointers until TakeRecords empties
    // them, which it does without reading them.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->RemoveNamespace(TNWSaveKardunObject::GetNameSpace());
    std::vector<TSuperXalObject*> loaded;
    std::string mask = relative;
    // "Maps\A" becomes "Maps\A\*.QDL", and a folder that already ends in a separator gets no
    // second one. An empty path gives "*.QDL", the data root itself.
    if (!mask.empty() && mask.back() != '\\' && mask.back() != '/') mask += '\\';
    TQDLDatabase_Load::Global()->LoadFilesCollect(mask + "*.QDL", true, &loaded);
    // FStream is not changed by a load: a later paste still gives the last copy, not the loaded
    // objects.
    TakeRecords(loaded);
}

// ---- the panel ----

TTournamentEditor_EditionClipBoardGB::TTournamentEditor_EditionClipBoardGB(
    platform::forms::TGroupBox* group, TTournamentEditor_ClipBoard* clipboard,
    TRectangleSelectionHandler_TournamentEditor* handler, platform::forms::TMenuItem* cutItem,
    platform::forms::TMenuItem* copyItem, platform::forms::TMenuItem* pasteItem)
    : TTournamentEditor_GroupBox(group), FClipBoard(clipboard), FHandler(handler) {
    // Joining comes before the group test, so a panel without a group is still listed; it binds
    // neither buttons nor menu items.
    if (FClipBoard) FClipBoard->FPanels.push_back(this);
    if (!group) return;
    // A button that is missing from the group is passed over, and its command stays reachable
    // through the menu item or a direct call.
    auto bind = [&](const char* name, void (TTournamentEditor_EditionClipBoardGB::*fn)()) {
        if (platform::forms::TControl* c = FindPanelControl(*group, name))
            c->OnClick = [this, fn](platform::forms::TControl&) { (this->*fn)(); };
    };
    bind("EditionSupprimerBtn", &TTournamentEditor_EditionClipBoardGB::Delete);
    bind("EditionCouperBtn", &TTournamentEditor_EditionClipBoardGB::Cut);
    bind("EditionCollerBtn", &TTournamentEditor_EditionClipBoardGB::Paste);
    bind("EditionCopierBtn", &TTournamentEditor_EditionClipBoardGB::Copy);
    if (cutItem) cutItem->OnClick = [this](platform::forms::TMenuItem&) { Cut(); };
    if (copyItem) copyItem->OnClick = [this](platform::forms::TMenuItem&) { Copy(); };
    if (pasteItem) pasteItem->OnClick = [this](platform::forms::TMenuItem&) { Paste(); };
}

void TTournamentEditor_EditionClipBoardGB::ReleaseResources() {
    if (FClipBoard) {
        auto& panels = FClipBoard->FPanels;
        // The clipboard keeps plain pointers, so the panel must leave the list before it goes.
        panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
        FClipBoard = nullptr;
    }
    TTournamentEditor_GroupBox::ReleaseResources();
}

void TTournamentEditor_EditionClipBoardGB::BuildControls(platform::forms::TGroupBox& group) {
    using platform::forms::TButton;
    // The constructor finds the buttons by these names; a name changed here must change there too.
    group.Add<TButton>("EditionSupprimerBtn", "Supprimer");
    group.Add<TButton>("EditionCouperBtn", "Couper").SameLine = true;
    group.Add<TButton>("EditionCollerBtn", "Coller").SameLine = true;
    group.Add<TButton>("EditionCopierBtn", "Copier").SameLine = true;
}

void TTournamentEditor_EditionClipBoardGB::Delete() {
    if (!FHandler) return;
    // The selection empties itself as its members die: kill from a copy.
    TNewListIIEditable* selection = FHandler->GetSelection();
    auto* keep = XalNew<TNewListIIEditable>();
    for (int i = 0; i < selection->GetCount(); ++i)
        if (IIEditable* e = selection->GetEditable(i)) keep->Add(e);
    for (int i = 0; i < keep->GetCount(); ++i)
        if (IIEditable* e = keep->GetEditable(i)) e->EditKill();
    XalFree(keep);
    // Clears what the handler may still hold once the kills are done.
    FHandler->ClearAll();
}

void TTournamentEditor_EditionClipBoardGB::Copy() {
    if (!FClipBoard) return;
    // Old records go first, so the collection starts from an empty namespace. CopyFrom then
    // empties the clipboard's lists without reading the killed entries.
    TNWSaveKardunObject::KillAll();
    FClipBoard->CopySelection(FHandler);
}

void TTournamentEditor_EditionClipBoardGB::Paste() {
    if (!FClipBoard) return;
    // Runs while the records still exist, since PasteCopies kills them when it has text to read.
    ClearUnitSaveRecords();
    FClipBoard->PasteCopies(FHandler);
}

void TTournamentEditor_EditionClipBoardGB::Cut() {
    // Copying comes first because the records are collected from the live objects that Delete
    // kills.
    Copy();
    Delete();
}

void CopyInShowingClipBoards(TTournamentEditor_ClipBoard* clipboard) {
    if (!clipboard) return;
    // Iterates over a copy, so a panel that joins or leaves during the loop does not invalidate
    // the iterators. The clipboard holds one copy: with two shown panels, the later selection
    // replaces the earlier one.
    const std::vector<TTournamentEditor_EditionClipBoardGB*> panels = clipboard->Panels();
    for (TTournamentEditor_EditionClipBoardGB* p : panels)
        if (p->IsShowing()) p->Copy();
}

void PasteInShowingClipBoards(TTournamentEditor_ClipBoard* clipboard) {
    if (!clipboard) return;
    const std::vector<TTournamentEditor_EditionClipBoardGB*> panels = clipboard->Panels();
    for (TTournamentEditor_EditionClipBoardGB* p : panels)
        if (p->IsShowing()) p->Paste();
}
