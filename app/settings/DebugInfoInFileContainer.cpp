/*
 * Owns a list of debug files, saves them together and keeps the program's own list in a global. A
 * file joins the list through its constructor, so CreateFiles need not add it.
 */
#include "app/settings/DebugInfoInFileContainer.h"

#include "app/settings/DebugInfoInFile.h"

XAL_IMPLEMENT_CLASS(TDebugInfoInFileContainer)
XAL_IMPLEMENT_CLASS(TDebugFileKardun)

namespace {
TDebugFileKardun* gDebugFileKardun = nullptr;
}  // namespace

void TDebugInfoInFileContainer::AfterConstruction() {
    inherited::AfterConstruction();
    // Called here and not from a constructor, where a derived CreateFiles would not be reached.
    CreateFiles();
}

void TDebugInfoInFileContainer::ReleaseResources() {
    for (TDebugInfoInFile* f : FFiles) XalFree(f);
    FFiles.clear();
    inherited::ReleaseResources();
}

void TDebugInfoInFileContainer::SaveAll() {
    for (TDebugInfoInFile* f : FFiles) f->Save();
}

TDebugFileKardun::TDebugFileKardun() { gDebugFileKardun = this; }

void TDebugFileKardun::ReleaseResources() {
    if (gDebugFileKardun == this) gDebugFileKardun = nullptr;
    inherited::ReleaseResources();
}

void TDebugFileKardun::CreateFiles() {
    FXalXFile = XalNew<TDebugInfoInFile>("TaskHistory\\DebugXalXFile.txt", this, "- XalXFile -");
}

TDebugFileKardun* DebugFileKardun() { return gDebugFileKardun; }

void SaveDebugFiles() {
    if (TDebugFileKardun* k = DebugFileKardun()) k->SaveAll();
}
