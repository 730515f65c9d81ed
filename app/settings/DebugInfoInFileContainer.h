#pragma once
// A list of debug files saved together, and the program's own list.

#include <vector>

#include "foundation/object/SuperXalObject.h"

class TDebugInfoInFile;

class TDebugInfoInFileContainer : public TSuperXalObject {
    XAL_CLASS(TDebugInfoInFileContainer, TSuperXalObject)
public:
    void AfterConstruction() override;
    // Frees its files.
    void ReleaseResources() override;
    virtual void CreateFiles() {}
    // Save on every file, in order.
    void SaveAll();
    std::vector<TDebugInfoInFile*>& Files() { return FFiles; }

private:
    std::vector<TDebugInfoInFile*> FFiles;
};

// The program's container: "TaskHistory\DebugXalXFile.txt" titled "- XalXFile -".
class TDebugFileKardun : public TDebugInfoInFileContainer {
    XAL_CLASS(TDebugFileKardun, TDebugInfoInFileContainer)
public:
    TDebugFileKardun();
    void ReleaseResources() override;
    void CreateFiles() override;
    TDebugInfoInFile* FXalXFile = nullptr;
};
TDebugFileKardun* DebugFileKardun();
// What the developer key "Save DebugInfoInFile" runs: SaveAll on the program's container, when
// there is one.
void SaveDebugFiles();
