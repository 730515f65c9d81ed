#include "editor/panels/GeneralFileGB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/panels/EditorPanelSupport.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/forms/Controls.h"
#include "platform/forms/FileDialogs.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "units/factories/WarriorKreator.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TTournamentEditor_GeneralFileGB)
// The editor makes its panels itself; data never names it.
XAL_MARK_INTERNAL(TTournamentEditor_GeneralFileGB)

namespace forms = platform::forms;
namespace fs = std::filesystem;

namespace {
constexpr const char* kGeneralFileExtension = "qdl";

std::string GeneralFileDataRoot() {
    TDirectoryManager* dm = DirectoryManager();
    return dm ? dm->GetRoot() : std::string();
}

// Without trailing separators, "\" made "/".
std::string GeneralFileTrimmed(const std::string& path) {
    std::string s = platform::ToSlashes(path);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string GeneralFileJoin(const std::string& folder, const std::string& name) {
    const std::string f = GeneralFileTrimmed(folder);
    return f.empty() ? name : f + "/" + name;
}

// Lifts and camp units stay through a save: their makers mark them as part of the map.
bool IsPermanentUnit(TunitBalise* u) {
    TSuperXalObject* k = u->GetKreator();
    return u->GetKeep() || dynamic_cast<TWarriorKreatorAscenseur*>(k) || dynamic_cast<TWarriorKreatorUnitBaliseCamp*>(k);
}

// A group name made only of plain components ("Arbres", "3\Arbres_3"): it stays inside the
// folder it is written in.
bool IsGeneralFileGroupName(const std::string& name) {
    const std::string s = platform::ToSlashes(name);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        if (!platform::IsPlainComponent(s.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::string LayerGroup(const std::string& category, int32_t layer) {
    if (layer == 0) return category;
    const std::string n = std::to_string(layer);
    return n + "\\" + category + "_" + n;
}

void GeneralFileError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// An empty file, made or emptied through a file beside it renamed over it, as every write
// into the data tree: a file the save cannot replace keeps what it held.
bool WriteEmptyGeneralFile(const std::string& path) {
    if (platform::WriteWholeFile(path, "")) return true;
    SendDebugMessage("Editor save : " + path + " not written");
    return false;
}

// A heading in whole degrees, 0 to 359, as the logs of saves and loads tell it.
int WholeHeadingDeg(const TD3DVector& facing) {
    const int h = int(std::lround(VecHeadingDeg(facing))) % 360;
    return h < 0 ? h + 360 : h;
}

// What a save writes, told as the map's loading tells what it rebuilt ("Map object ..."), so a
// save and the next load can be set side by side.
void LogSavedObjects(const std::string& folder) {
    std::vector<std::string> lines;
    for (TunitBalise* u : LiveUnitsSnapshot()) {
        auto* e = dynamic_cast<IIEditable*>(u);
        if (!e || u->IsDying() || u->IsXalDead()) continue;
        TD3DVector p{};
        u->GetPosition(p);
        std::string type;
        e->GetEditTypeName(type);
        TD3DVector scale{1, 1, 1};
        e->GetEditScale(scale);
        TD3DVector facing{1, 0, 0};
        e->GetEditOrientation(facing);
        lines.push_back("Editor save : object " + u->ClassName() + " [" + e->GetEditName() + "] type " + type + " at " +
                        VecToText(p) + " heading " + std::to_string(WholeHeadingDeg(facing)) + " scale " + VecToText(scale));
    }
    SendDebugMessage("Editor save : " + std::to_string(lines.size()) + " editable object(s) into " + folder);
    for (const std::string& l : lines) SendDebugMessage(l);
}

void UnhookGeneralFileControl(forms::TControl* c) {
    if (c) c->OnClick = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void TTournamentEditor_GeneralFileGB::BuildControls(forms::TGroupBox& group) {
    group.Add<forms::TButton>("ChargerBtn", "Charger");
    group.Add<forms::TButton>("QuickLoadBtn", "QuickLoad").SameLine = true;
    group.Add<forms::TButton>("EnregistrerBtn", "Enregistrer");
    group.Add<forms::TButton>("QuickSaveBtn", "QuickSave").SameLine = true;
}

TTournamentEditor_GeneralFileGB::TTournamentEditor_GeneralFileGB(forms::TGroupBox& group,
                                                                 TRectangleSelectionHandler_TournamentEditor* selection,
                                                                 TMapToPlayFn mapToPlay)
    : TTournamentEditor_GroupBox(&group), FSelection(selection), FMapToPlay(std::move(mapToPlay)) {
    auto bind = [&group](const char* name, std::function<void()> fn) {
        forms::TButton* b = FindPanelControl<forms::TButton>(group, name);
        if (b) b->OnClick = [fn = std::move(fn)](forms::TControl&) { fn(); };
        return b;
    };
    FLoad = bind("ChargerBtn", [this] { Load(); });
    FQuickLoad = bind("QuickLoadBtn", [this] { QuickLoad(); });
    FSave = bind("EnregistrerBtn", [this] { Save(); });
    FQuickSave = bind("QuickSaveBtn", [this] { QuickSave(); });
}

void TTournamentEditor_GeneralFileGB::ReleaseResources() {
    for (forms::TButton* b : {FLoad, FQuickLoad, FSave, FQuickSave}) UnhookGeneralFileControl(b);
    FSelection = nullptr;
    TTournamentEditor_GroupBox::ReleaseResources();
}

std::string TTournamentEditor_GeneralFileGB::QuickSaveFolder() const {
    return GeneralFileJoin(GeneralFileDataRoot(), "Data/TaskHistory/NoCVs/QuickSaveIEditable");
}

std::string TTournamentEditor_GeneralFileGB::MapObjectsFolder() const {
    const std::string map = FMapToPlay ? FMapToPlay() : std::string();
    if (map.empty()) return GeneralFileJoin(GeneralFileDataRoot(), "Data/Cartes");
    return GeneralFileJoin(GeneralFileDataRoot(), "Data/Cartes/Map" + map + "/Objets3D");
}

void TTournamentEditor_GeneralFileGB::Save() {
    forms::TFolderDialog dialog("Sauvegarder objets3D");
    dialog.InitialDir = FLastFolder.empty() ? MapObjectsFolder() : FLastFolder;
    // The folder saved to is made when it does not exist yet.
    dialog.MustExist = false;
    if (!dialog.Execute()) return;
    SaveTo(dialog.Path(), true);
    FLastFolder = dialog.Path();
}

void TTournamentEditor_GeneralFileGB::Load() {
    forms::TFolderDialog dialog("Charger objets3D");
    dialog.InitialDir = FLastFolder.empty() ? MapObjectsFolder() : FLastFolder;
    dialog.InitialPath = dialog.InitialDir;
    if (!dialog.Execute()) return;
    LoadFrom(dialog.Path(), true);
    FLastFolder = dialog.Path();
}

bool TTournamentEditor_GeneralFileGB::SaveAgain() {
    if (FLastFolder.empty()) return false;
    SaveTo(FLastFolder, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving

std::string TTournamentEditor_GeneralFileGB::GroupOf(TSuperXalObject* record) {
    const std::string category = TSaveKardun_Kardun::GroupOf(record);
    int32_t layer = 0;
    if (auto* m = dynamic_cast<TNWSaveKardunVignette*>(record)) layer = m->EditionCalque;
    else if (auto* d = dynamic_cast<TNWSaveKardunDecors*>(record)) layer = d->EditionCalque;
    return LayerGroup(category, EditionCalqueInRange(layer));
}

namespace {
// The category of every unit type once (without regard to case), "Objets3D" for none; a
// category that would leave the folder names no file.
std::vector<std::string> GeneralFileCategories() {
    std::vector<std::string> categories;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return categories;
    TNewList* types = db->ListNamespace("TypeWarrior", true);
    for (int i = 0; i < types->GetCount(); ++i) {
        auto* t = dynamic_cast<TTypeWarrior*>(static_cast<TSuperXalObject*>(types->GetItem(i)));
        if (!t) continue;
        const std::string c = t->Categorie.empty() ? std::string("Objets3D") : t->Categorie;
        if (std::any_of(categories.begin(), categories.end(), [&](const std::string& x) { return SameTextCI(x, c); }))
            continue;
        if (!IsGeneralFileGroupName(c)) {
            SendDebugMessage("Editor save : no file for the category [" + c + "]");
            continue;
        }
        categories.push_back(c);
    }
    XalFree(types);
    return categories;
}

std::string GeneralFileOfGroup(const std::string& folder, const std::string& group) {
    return GeneralFileJoin(folder, platform::ToSlashes(group) + "." + kGeneralFileExtension);
}

// The files of a category and layer that this save did not write still hold what an earlier
// save put there, which a load would bring back beside the objects saved now: they are emptied,
// after their backups. False when one could not be.
bool EmptyStaleGroupFiles(const std::string& folder, const std::vector<std::string>& written) {
    std::vector<std::string> stale;
    for (const std::string& c : GeneralFileCategories())
        for (int32_t k = 0; k <= 9; ++k) {
            const std::string g = LayerGroup(c, k);
            if (std::any_of(written.begin(), written.end(), [&](const std::string& w) { return SameTextCI(w, g); }))
                continue;
            if (platform::FileSize(GeneralFileOfGroup(folder, g)) > 0) stale.push_back(g + "." + kGeneralFileExtension);
        }
    if (stale.empty()) return true;
    if (TQDLDatabase_Save* saver = TQDLDatabase_Save::Global()) {
        std::string messages;
        if (!saver->RotateBackups(GeneralFileTrimmed(folder), stale, messages)) SendDebugMessage(messages);
    }
    bool ok = true;
    for (const std::string& f : stale) ok = WriteEmptyGeneralFile(GeneralFileJoin(folder, platform::ToSlashes(f))) && ok;
    return ok;
}
}  // namespace

bool TTournamentEditor_GeneralFileGB::CreatePlaceholders(const std::string& folder) {
    bool ok = true;
    for (const std::string& c : GeneralFileCategories())
        for (int32_t k = 0; k <= 9; ++k) {
            const std::string path = GeneralFileOfGroup(folder, LayerGroup(c, k));
            if (platform::FileExists(path)) continue;
            const std::string parent = fs::path(path).parent_path().string();
            if (!parent.empty()) platform::CreateFolders(parent);
            ok = WriteEmptyGeneralFile(path) && ok;
        }
    return ok;
}

int32_t TTournamentEditor_GeneralFileGB::SaveTo(const std::string& folder, bool report) {
    // No folder would write into whatever the current one is.
    if (GeneralFileTrimmed(folder).empty()) {
        GeneralFileError("Une erreur s'est produite pendant la sauvegarde dans le repertoire [" + folder + "]");
        return -1;
    }
    // Only decors and markers are saved: what they made goes back to them first.
    TLoadObjets3D::DisappearAll();
    for (TunitBalise* u : LiveUnitsSnapshot())
        // A unit killed with another one earlier in the walk is passed over.
        if (!u->IsDying() && !u->IsXalDead() && !dynamic_cast<IIEditable*>(u) && !IsPermanentUnit(u)) u->Kill();
    platform::CreateFolders(GeneralFileTrimmed(folder));
    LogSavedObjects(folder);

    // One record per editable object, filed under the saved-objects namespace.
    TNWSaveKardunObject::KillAll();
    auto* records = XalNew<TNewList>();
    const int32_t pass = NextSequenceNumber();
    for (TunitBalise* u : LiveUnitsSnapshot())
        if (auto* e = dynamic_cast<IIEditable*>(u)) e->CollectSaveRecords(pass, records);
    const int32_t count = records->GetCount();
    XalFree(records);
    std::vector<std::string> groups;
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        TNewList* saved = db->ListNamespace(TNWSaveKardunObject::GetNameSpace(), true);
        for (int i = 0; i < saved->GetCount(); ++i) {
            const std::string g = GroupOf(static_cast<TSuperXalObject*>(saved->GetItem(i)));
            if (std::none_of(groups.begin(), groups.end(), [&](const std::string& x) { return SameTextCI(x, g); }))
                groups.push_back(g);
        }
        XalFree(saved);
    }

    // A save that wrote less than every file (a folder that cannot be written, the question
    // after a failed backup answered No) is said to have failed, never to be done.
    bool saved = false;
    try {
        TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
        if (!saver) saver = XalNew<TQDLDatabase_Save>();
        saved = saver->SaveNamespaceByFile(GeneralFileTrimmed(folder), TNWSaveKardunObject::GetNameSpace(), nullptr,
                                           kGeneralFileExtension,
                                           [](TSuperXalObject* o, const std::string&) { return GroupOf(o); });
        saved = saved && EmptyStaleGroupFiles(folder, groups);
        saved = saved && CreatePlaceholders(folder);
    } catch (const EQuitGame&) {
        TNWSaveKardunObject::KillAll();
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage(std::string("Editor save : ") + e.what());
        saved = false;
    }

    if (!saved) {
        SendDebugMessage("Editor save : NOT saved into " + folder);
        GeneralFileError("Une erreur s'est produite pendant la sauvegarde dans le repertoire [" + folder + "]");
    } else if (report) {
        platform::ShowDialog(platform::TDialogIcon::Information, platform::TDialogButtons::Ok, "",
                             "[" + std::to_string(count) + "]  IEditable sauvegardé dans  [" + folder + "].");
    }
    TNWSaveKardunObject::KillAll();
    return saved ? count : -1;
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {
// The folder's path below the data root once its "." and ".." are resolved ("Data/Cartes"), or
// "" when it does not lie below the root.
std::string GeneralFileBelowRoot(const std::string& folder) {
    const std::string root = GeneralFileTrimmed(GeneralFileDataRoot());
    const std::string given = GeneralFileTrimmed(folder);
    if (root.empty() || given.empty() || given.find('\0') != std::string::npos) return {};
    const fs::path r = fs::path(root).lexically_normal();
    const fs::path p = fs::path(given).lexically_normal();
    if (!p.is_absolute()) return {};
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri) {
        // A trailing separator leaves an empty last element: it names nothing.
        if (ri->empty()) continue;
        if (pi == p.end() || !SameTextCI(ri->string(), pi->string())) return {};
        ++pi;
    }
    std::string below;
    for (; pi != p.end(); ++pi) {
        if (pi->empty()) continue;
        if (pi->string() == "..") return {};
        below += (below.empty() ? "" : "/") + pi->string();
    }
    return below;
}
}  // namespace

std::string TTournamentEditor_GeneralFileGB::FolderBelowRoot(const std::string& folder) {
    const std::string below = GeneralFileBelowRoot(folder);
    return below.empty() ? std::string() : platform::ResolvePath(GeneralFileJoin(GeneralFileDataRoot(), below));
}

int32_t TTournamentEditor_GeneralFileGB::LoadFrom(const std::string& folder, bool confirm) {
    const std::string root = GeneralFileDataRoot();
    const std::string relative = GeneralFileBelowRoot(folder);
    if (relative.empty() || !platform::FolderExists(FolderBelowRoot(folder))) {
        GeneralFileError("Chemin de fichier incorrect [" + folder + "]. \r\nPas dans un sous répertoire de :[" + root + "] ");
        return 0;
    }
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) return 0;
    TNWSaveKardunObject::KillAll();
    std::vector<TSuperXalObject*> loaded;
    try {
        loader->LoadFilesCollect(relative + "/*." + kGeneralFileExtension, true, &loaded);
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        TNWSaveKardunObject::KillAll();
        GeneralFileError("Chargement impossible du repertoire [" + folder + "] : " + e.what());
        return 0;
    }
    std::vector<IIEditableSave*> records;
    for (TSuperXalObject* o : loaded)
        if (auto* r = dynamic_cast<IIEditableSave*>(o); r && std::find(records.begin(), records.end(), r) == records.end())
            records.push_back(r);

    int32_t rebuilt = 0;
    const bool go = !confirm || platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo, "",
                                                     "La sauvegarde contient [" + std::to_string(records.size()) +
                                                         "] objets. Voulez vous continuer ?") ==
                                    platform::TDialogAnswer::Yes;
    if (go) {
        for (TunitBalise* u : LiveUnitsSnapshot())
            if (auto* e = dynamic_cast<IIEditable*>(u); e && !u->IsDying() && !u->IsXalDead()) e->EditKill();
        // As saved: the same identifiers and developer names.
        for (IIEditableSave* r : records) r->ResolveObject();
        for (IIEditableSave* r : records) r->LinkReferences();
        for (IIEditableSave* r : records)
            if (r->GetEditable()) ++rebuilt;
    } else {
        // The records read go with the answer.
        TNWSaveKardunObject::KillAll();
    }
    if (FSelection) FSelection->ClearAll();
    return rebuilt;
}
