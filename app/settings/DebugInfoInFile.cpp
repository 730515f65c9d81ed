/*
 * Collects numbered text lines in memory and writes them out in one go when Save is called.
 * Construction already adds the titled header, and a disabled file collects nothing.
 */
#include "app/settings/DebugInfoInFile.h"

#include <cstdio>

#include "app/settings/DebugInfoInFileContainer.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"

XAL_IMPLEMENT_CLASS(TDebugInfoInFile)

const std::string& DebugSeparatorLine() {
    static const std::string line(78, '-');
    return line;
}

TDebugInfoInFile::TDebugInfoInFile(std::string fileName, TDebugInfoInFileContainer* container, std::string title)
    : FFileName(std::move(fileName)), FTitle(std::move(title)) {
    // The container frees the file from here on, in its own ReleaseResources.
    if (container) container->Files().push_back(this);
}

void TDebugInfoInFile::AfterConstruction() {
    inherited::AfterConstruction();
    // Runs first, so an override can still change the title or the enabled flag that WriteHeader
    // depends on.
    Prepare();
    WriteHeader();
}

void TDebugInfoInFile::WriteHeader() {
    AddSeparator();
    AddLine(FTitle);
    AddSeparator();
}

void TDebugInfoInFile::AddLine(const std::string& text) {
    // The standard header takes numbers 0 to 2, so the first line added after it reads "3 : text".
    if (FEnabled) FLines.push_back(std::to_string(FLines.size()) + " : " + text);
}

void TDebugInfoInFile::AddSeparator() { AddLine(DebugSeparatorLine()); }

std::string TDebugInfoInFile::FullPath() const {
    std::string name = FFileName;
    for (char& c : name)
        if (c == '\\') c = '/';
    return platform::UserDataFolder() + name;
}

bool TDebugInfoInFile::Save() {
    const std::string path = FullPath();
    // The folders are not made here: a missing one is the developer's to create.
    std::string text;
    for (const std::string& line : FLines) text += line + "\r\n";
    const bool ok = platform::WriteWholeFile(path, text);
    if (!ok) platform::ShowMessage("Erreur d\"ecriture du fichier : " + path);
    return ok;
}
