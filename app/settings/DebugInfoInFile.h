#pragma once
// Developer debug files: numbered text lines collected during a run and written, on a key
// command, under the per-user data folder (never beside the program).

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TDebugInfoInFileContainer;

class TDebugInfoInFile : public TSuperXalObject {
    XAL_CLASS(TDebugInfoInFile, TSuperXalObject)
public:
    TDebugInfoInFile() = default;
    // `fileName` is relative to the per-user data folder ("\" or "/" between folders). With a
    // container, the file joins its list.
    TDebugInfoInFile(std::string fileName, TDebugInfoInFileContainer* container, std::string title);
    void AfterConstruction() override;

    // ---- virtual operations ----
    // The dashed line, the title, the dashed line.
    virtual void WriteHeader();
    virtual void Prepare() {}

    // When enabled: the line count, " : " and the text (lines are numbered from 0).
    void AddLine(const std::string& text);
    void AddSeparator();
    // Writes the lines to the file; a failure shows an error box and the program goes on.
    // False then.
    bool Save();
    std::string FullPath() const;

    const std::vector<std::string>& Lines() const { return FLines; }
    std::string FFileName;
    std::string FTitle;
    bool FEnabled = true;

private:
    std::vector<std::string> FLines;
};

// The line of 78 dashes.
const std::string& DebugSeparatorLine();
