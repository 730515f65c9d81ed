/*
 * Builds a modal form for picking a folder or file and checks the choice against the disk. Execute
 * resets the state, lists the first folder and shows the form; clicks on entries then rewrite the
 * Path edit and may list another folder. OK reads that edit, not the list selection, so typed and
 * clicked paths pass the same checks. FShown ties the two together: entry names are joined to the
 * folder last listed.
 */
#include "platform/forms/FileDialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/forms/FormService.h"

namespace fs = std::filesystem;

namespace platform::forms {

TPathDialog::TPathDialog(std::string name, std::string title, bool files) : TForm(std::move(name), std::move(title)), FFiles(files) {
    Width = 480;
    Height = 360;
    Add<TLabel>("Folder", "");
    auto& entries = Add<TListBox>("Entries", "");
    entries.Rows = 12;
    entries.Width = 440;
    auto& path = Add<TEdit>("Path", files ? "Fichier" : "Dossier");
    path.Width = 360;
    auto& ok = Add<TButton>("OK", "OK");
    ok.Default = true;
    auto& cancel = Add<TButton>("Cancel", "Annuler", TModalResult::Cancel);
    cancel.Cancel = true;
    cancel.SameLine = true;
    // No one to ask: cancel unless a script or the policy says otherwise.
    HeadlessAnswers = {"Cancel"};
    // OK has no modal result of its own, so a refused path leaves the form open with the reason in
    // FRefusal. Setting the form's result here is what ends it.
    ok.OnClick = [this](TControl&) {
        std::string why;
        const std::string accepted = Accepted(why);
        FRefusal = why;
        if (accepted.empty()) return;
        FPath = accepted;
        ModalResult = TModalResult::Ok;
    };
    entries.OnClick = [this](TControl&) { EntryChosen(); };
}

void TPathDialog::Prepare() {
    // A dialog object can be executed again, so the previous path, reason and result must go
    // first.
    FPath.clear();
    FRefusal.clear();
    ModalResult = TModalResult::None;
    Get<TEdit>("Path").Text = InitialPath.empty() ? InitialDir : InitialPath;
    ListFolder(InitialDir);
}

bool TPathDialog::Execute() {
    Prepare();
    return ShowModal(*this) == TModalResult::Ok && !FPath.empty();
}

void TPathDialog::ListFolder(const std::string& folder) {
    auto& entries = Get<TListBox>("Entries");
    entries.Items.clear();
    entries.SetItemIndex(-1);
    FShown = folder;
    Get<TLabel>("Folder").Caption = folder;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return;
    // A root such as "/" is its own parent and gets no ".."; neither does a bare relative name
    // like "maps", whose parent path is empty.
    if (fs::path(folder).has_parent_path() && fs::path(folder).parent_path() != fs::path(folder)) entries.Items.push_back("..");
    std::vector<std::string> dirs, files;
    // The downcast relies on TFileDialog being the class that passes files = true; the pointer
    // stays null for folders and is not read then.
    const auto* filter = FFiles ? &static_cast<TFileDialog*>(this)->Filter : nullptr;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A separate error code keeps one unreadable entry from ending the loop, which stops on
        // ec.
        std::error_code e2;
        if (it->is_directory(e2)) {
            // The trailing slash is how EntryChosen tells a folder from a file.
            dirs.push_back(name + "/");
        } else if (FFiles) {
            const std::string ext = it->path().extension().string();
            if (filter->empty() || std::find(filter->begin(), filter->end(), ext) != filter->end()) files.push_back(name);
        }
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    entries.Items.insert(entries.Items.end(), dirs.begin(), dirs.end());
    entries.Items.insert(entries.Items.end(), files.begin(), files.end());
}

// A folder entry opens it; a file entry (or a folder, choosing folders) goes into the path.
void TPathDialog::EntryChosen() {
    const std::string item = Get<TListBox>("Entries").Selected();
    if (item.empty()) return;
    const fs::path here(FShown);
    if (item == "..") {
        const std::string up = here.parent_path().string();
        Get<TEdit>("Path").Text = up;
        ListFolder(up);
        return;
    }
    if (item.back() == '/') {
        const std::string sub = (here / item.substr(0, item.size() - 1)).string();
        Get<TEdit>("Path").Text = sub;
        ListFolder(sub);
        return;
    }
    Get<TEdit>("Path").Text = (here / item).string();
}

std::string TPathDialog::Accepted(std::string& why) const {
    std::string path = Get<TEdit>("Path").Text;
    if (path.empty()) {
        why = "aucun chemin";
        return {};
    }
    std::error_code ec;
    if (FFiles) {
        const auto& dlg = static_cast<const TFileDialog&>(*this);
        if (fs::is_directory(path, ec)) {
            why = path + " est un dossier";
            return {};
        }
        // Added before the existence test, so the name checked is the name returned: with ".qdl",
        // "map" becomes "map.qdl" while "map.txt" stays.
        if (!dlg.DefaultExt.empty() && fs::path(path).extension().empty()) path += dlg.DefaultExt;
        if (MustExist && !fs::is_regular_file(path, ec)) {
            why = path + " n'existe pas";
            return {};
        }
    } else if (MustExist && !fs::is_directory(path, ec)) {
        why = path + " n'est pas un dossier";
        // A folder that does not exist yet is accepted here; an existing non-folder is not.
        return {};
    } else if (!MustExist && fs::exists(path, ec) && !fs::is_directory(path, ec)) {
        why = path + " est un fichier";
        return {};
    }
    return path;
}

}  // namespace platform::forms
