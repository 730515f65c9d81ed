#pragma once
// Choosing a folder or a file, as forms: a path edit, the entries of the folder shown, OK and
// Cancel. Shown through the form service like any form, so a headless run answers them by its
// policy (VARGANTS_FORM_ANSWERS, "FolderDialog=OK") or else cancels: nothing is written or
// read where no one chose it.

#include <string>
#include <vector>

#include "platform/forms/Form.h"

namespace platform::forms {

class TPathDialog : public TForm {
public:
    // Shows the dialog; true when a path was accepted (then in Path()).
    bool Execute();
    // The folder listed first, and the path proposed (the folder when empty).
    std::string InitialDir;
    std::string InitialPath;
    const std::string& Path() const { return FPath; }
    // Refuses OK while the path does not name an existing folder (folders) or file (files).
    bool MustExist = true;
    // Lists the folder shown: ".." first when it has a parent, then folders ("name/"), then
    // files matching the filter when files are chosen, each sorted.
    void ListFolder(const std::string& folder);
    const std::string& ShownFolder() const { return FShown; }
    // Why the last OK was refused ("" when it was not).
    const std::string& Refusal() const { return FRefusal; }

protected:
    TPathDialog(std::string name, std::string title, bool files);
    // The path the OK button would take, or "" with the reason.
    std::string Accepted(std::string& why) const;

private:
    void Prepare();
    void EntryChosen();
    bool FFiles;
    std::string FPath;
    std::string FShown;
    std::string FRefusal;
};

class TFolderDialog : public TPathDialog {
public:
    explicit TFolderDialog(std::string title = "Choisir un dossier") : TPathDialog("FolderDialog", std::move(title), false) {}
};

class TFileDialog : public TPathDialog {
public:
    explicit TFileDialog(std::string title = "Choisir un fichier") : TPathDialog("FileDialog", std::move(title), true) {}
    // Extensions listed, with their dot (".qdl"); empty: every file.
    std::vector<std::string> Filter;
    // A default extension added to a name typed without one.
    std::string DefaultExt;
};

}  // namespace platform::forms
