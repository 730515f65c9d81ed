#pragma once
// The generated-file cache's common part: the stamp that keys a generated file to its source,
// the 48-byte header every generated file starts with, writing such files (compressed) beside
// their sources, dependency lists and existence markers.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/files/DataFatComponent.h"

class TSuperDataFatComponent;
class TXalMemoryStream;

// The source's file age (-1 when unknown) then the loader kind's version tag and its zero.
using TXalLoaderStamp = std::array<uint8_t, 32>;

constexpr int32_t kGeneratedHeaderSize = 48;
constexpr size_t kVersionTagMax = 25;

TXalLoaderStamp MakeLoaderStamp(int32_t sourceDate, const std::string& versionTag);
int32_t LoaderStampDate(const TXalLoaderStamp& stamp);
std::string LoaderStampTag(const TXalLoaderStamp& stamp);

struct TGeneratedHeader {
    int32_t SourceDate = -1;
    std::string VersionTag;
    int32_t LoaderValue = 0;
    int32_t PlainSize = 0;
    int32_t PackedSize = 0;
    int32_t HeaderSize = 0;
};
// False when the bytes cannot be a generated file: shorter than a header, or sizes that are
// negative or reach past the end of the data.
bool ReadGeneratedHeader(const void* data, size_t size, TGeneratedHeader& header);
// Only the stamp part (source date and version tag); false when shorter than 30 bytes.
bool ReadGeneratedStamp(const void* data, size_t size, TGeneratedHeader& header);

// A generated-file header that also records its source's size and precise time: the 48 bytes,
// then a mark and the two 64-bit numbers; then, optionally, a copy of the dependency list
// written with it and the list's status then.
constexpr int32_t kGeneratedHeaderWithSourceSize = 72;
struct TGeneratedDependencies {
    TDataFileStatus List;  // Age -1: none carried
    std::vector<TDependencyRecord> Records;
};
std::vector<uint8_t> MakeGeneratedHeader(const TDataFileStatus& source, const TGeneratedDependencies& dependencies);
// What such a header records (unknown for another header); `header` as ReadGeneratedHeader
// filled it.
TDataFileStatus ReadGeneratedSourceStatus(const void* data, size_t size, const TGeneratedHeader& header);
// The list a header carries; false (nothing) when it carries none or is damaged.
bool ReadGeneratedDependencies(const void* data, size_t size, const TGeneratedHeader& header, TGeneratedDependencies& out);

// A generated-file header that seals its packed data: the 48 bytes, a mark, then the CRC-32 of
// the packed bytes. A kind that wants it passes MakeSealedGeneratedHeader() as its header data;
// the CRC is filled in when the image is built.
constexpr int32_t kGeneratedHeaderWithCrcSize = 56;
std::vector<uint8_t> MakeSealedGeneratedHeader();
// True when the image has that header and its packed bytes still give the recorded CRC; false
// for damaged images and for images of the older, unsealed format.
bool GeneratedSealHolds(const void* image, size_t size);

// Files that the sound kinds keep beside a source: folder\ZZGEN\name.wav.info.qdl and
// folder\zzGen_n\nameLodn.ogg.
std::string WavInfoFileName(const std::string& name);
std::string OggLodFileName(const std::string& name, int n);

class TXalFileLoader_Utils : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalFileLoader_Utils, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoader_Utils* Global();  // made on first use

    // The image of a generated file: the caller's header data (headerSize bytes, at least 48;
    // nil: zeros) with the stamp, loader value and sizes over its first 48 bytes, then the
    // data compressed. Owned by the caller.
    TXalMemoryStream* BuildGeneratedStream(const TXalLoaderStamp& stamp, const void* headerData, int32_t loaderValue,
                                           int32_t plainSize, const void* data, int32_t headerSize);
    // The same image stored under the folder of `source` (the data root when nil) followed by
    // the generated path, or in the target data pack while one is being packed. EXalError
    // when it cannot be written.
    void WriteGeneratedFile(TSuperDataFatComponent* source, const void* headerData, int32_t headerSize, const void* data,
                            int32_t plainSize, int32_t loaderValue, const TXalLoaderStamp& stamp,
                            const std::string& generatedPath);
    // The data of a generated file image, decompressed; nil when the image is damaged.
    static TXalMemoryStream* UnpackGenerated(const void* image, size_t size);

    // The generated path less its extension, + ".dependency.Q$D$L".
    static std::string DependencyFileName(const std::string& generatedPath);
    // True when the dependency list of the generated path exists in `folder` (ending with a
    // separator) and every file it names still has its recorded age.
    bool CheckDependencies(const std::string& folder, const std::string& generatedPath);
    // The same, `known` (a file of the list, as the list names it by disk path; `knownName`,
    // by data name) having `knownStatus` now: the caller asked already.
    // `carried`: the copy of the list the generated file carries, used while the list is as
    // it was then (nil: none).
    bool CheckDependencies(const std::string& folder, const std::string& generatedPath, const std::string& known,
                           const TDataFileStatus& knownStatus, const TGeneratedDependencies* carried = nullptr,
                           const std::string& knownName = std::string());
    // Keeps the records of a list just written (`listName` in `folder`), so that checking it
    // needs no read while it stays as written.
    // Answers the list's status (Age -1 when it cannot be kept).
    TDataFileStatus RememberDependencyList(const std::string& folder, const std::string& listName,
                                           std::vector<TDependencyRecord> records);
    // Forgets every list kept (the next check of each reads it again).
    void ForgetDependencyLists() { FKnownLists.clear(); }
    // Reads a list through its loader kind (its cache, or its text); false when unreadable.
    bool ReadListThroughLoader(const std::string& listName, std::vector<TDependencyRecord>& records);

    // Asks what to do about a missing source: true to load the default file instead, false
    // when the source exists after a retry. Abort (or nothing left to retry without a user)
    // stops the program with exit status 1 (EQuitGame). With -NoWarningDialog an existing
    // default is taken without asking.
    bool AskForDefaultFile(const std::string& sourcePath, const std::string& defaultPath);

    // The 4-byte marker (the int32 999) that stands for a source in data-pack mode.
    void WriteExistMarker(const std::string& markerName);
    void EnsureExistMarker(const std::string& markerName);

private:
    // The lists read or written in this run, by disk path, with the list's status then: a list
    // is read once and kept while its size and precise time stay.
    struct TKnownList {
        TDataFileStatus Status;
        std::vector<TDependencyRecord> Records;
    };
    std::unordered_map<std::string, TKnownList> FKnownLists;
};

// Where a generated file of a data name goes, ending with a separator: the folder of its disk
// source; the user's cache folder for data from a pack (LoaderGeneratedRoot).
std::string GeneratedFolderOf(TSuperDataFatComponent* source);
