#pragma once
// The recorder of the files a run opens, used to prepare a data pack: every file opened is
// noted once with its size, and the list is saved per mode as a QDL string list.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TSuperDataFatComponent;

class TSuperVargantsRessourcePreCharger : public TSuperXalObjectSingleton {
    XAL_CLASS(TSuperVargantsRessourcePreCharger, TSuperXalObjectSingleton)
public:
    // The start-up switch that turns recording on.
    static constexpr const char* kRecordOption = "-enregistrePreCharger";

    // Recording starts as the switch says; the recorder listens to every file opened.
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TSuperVargantsRessourcePreCharger* Global();  // nil when none was made

    // Records a file opened, while recording or when it came from the folders: once per name
    // (the first size stays), never a dependency list.
    void NoteFile(std::string_view name, int64_t size, TSuperDataFatComponent* source);
    // Keeps the mode name; while recording, saves the recorded names, sorted without regard to
    // case, as "name @ size" lines of a QDL string list in
    // UserDataFolder()/Mode Generation PreCharger/<mode>.qdl, then forgets them. Answers the
    // file written (empty when none). A mode name that is not one plain file name writes
    // nothing.
    std::string SaveList(const std::string& modeName);

    void SetRecording(bool on) { FRecording = on ? 1 : 0; }
    bool IsRecording() const { return FRecording != 0; }
    int RecordedCount() const { return int(FFiles.size()); }
    const std::string& ModeName() const { return FModeName; }

private:
    std::string FModeName;
    uint8_t FRecording = 0;
    std::vector<std::pair<std::string, int64_t>> FFiles;
    std::unordered_set<std::string> FKeys;  // upper-cased names
};
