#pragma once
// One file a generated binary was built from, with the age the file had then. A dependency
// list (".dependency.Q$D$L" beside the binary) is a QDL file of these, the source first: the
// binary stays valid while every listed file keeps its age.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/files/DataFatComponent.h"

// One file of a dependency list as recorded: its name, its age and, when its file system
// dates finely, its size and precise time.
struct TDependencyRecord {
    std::string FullFileName;
    int32_t Age = -1;
    TDataFileStatus Stamp;
};

// Whether the file still is as recorded (or no file is named). `listAge`, the age of the list
// itself when known: a file recorded with that age may have changed after it was recorded,
// within the same two seconds, and is taken as up to date only when its size and precise time
// still are the recorded ones. `current`: the file's status when the caller has it. `context`
// leads the debug messages.
bool DependencyRecordUpToDate(const TDependencyRecord& r, const std::string& context, int32_t listAge,
                              const TDataFileStatus* current = nullptr);

class TDependencyFile : public TSuperXalObject {
    XAL_CLASS(TDependencyFile, TSuperXalObject)
public:
    TDependencyFile() = default;
    // Takes the file's current age.
    explicit TDependencyFile(const std::string& fileName);
    // The file as it was when `status` was taken.
    TDependencyFile(const std::string& fileName, const TDataFileStatus& status);
    void XalLoaded() override;
    // True when the file still has the recorded age (or no file is named). `context` leads the
    // debug messages. `listAge`, the age of the list itself when known: a file recorded with
    // that age may have changed after it was recorded, within the same two seconds, and is
    // not taken as up to date.
    bool IsUpToDate(const std::string& context, int32_t listAge = -1);
    int32_t GetFileAge() const { return FFileAge; }
    TDependencyRecord Record();

    // Published: what a dependency list holds.
    std::string FullFileName;
    std::string FileAgeIntegerString;
    std::string FileAgeString;
    // "size:nanoseconds" when the file system dates finely; empty otherwise (and in older lists).
    std::string FileStamp;

private:
    void ConvertAge();
    int32_t FFileAge = -1;
    uint8_t FConverted = 0;
};

// The age of a file as the dependency lists record it: the packed DOS date-time of its last
// write, -1 when it does not exist.
int32_t DependencyFileAge(const std::string& fullFileName);
// The same with its size and precise time, in one question.
TDataFileStatus DependencyFileStatus(const std::string& fullFileName);
std::string FormatDependencyStamp(const TDataFileStatus& s);
TDataFileStatus ParseDependencyStamp(const std::string& text);
// "dd/mm/yy hh:nn:ss:zzz" of a packed age.
std::string FormatDependencyAge(int32_t age);

// The QDL text of a dependency list: one TDependencyFile object per file, in order.
std::string DependencyListText(const std::vector<TDependencyFile*>& files);
// Reads a dependency list written by WriteDependencyFiles: the TDependencyFile objects of the
// file, in order, now the caller's. False (and nothing) when it cannot be read or parsed.
bool ReadDependencyList(const std::string& path, std::vector<TDependencyFile*>& files);
// The records of the files of a list, in order.
std::vector<TDependencyRecord> DependencyRecords(const std::vector<TDependencyFile*>& files);

// Checks that the loaded list was not given the same object twice: one setting, 0 by default.
class TAssertQDLLoadedListNoDoublon : public TSuperXalObjectSingleton {
    XAL_CLASS(TAssertQDLLoadedListNoDoublon, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TAssertQDLLoadedListNoDoublon* Global();
    int32_t Setting = 0;
};
