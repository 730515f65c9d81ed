#pragma once
// A data pack's file table: the records of its entries, found by name without regard to the
// case of a to z and walked by position, and the file-source operations through which the
// file-source list reads the pack.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qdl/files/DataFatComponent.h"
#include "qdl/packs/FileInfo.h"

class TDataBigFile;
class TNewList;
class TNewStringList;
class TStream;
class TVirtualFileStream;
class TXalMemoryStream;

// Size of the enciphered header at the start of every pack.
constexpr int32_t kDataPackHeaderSize = 52;

class TDataFatComponent : public TSuperDataFatComponent {
    XAL_CLASS(TDataFatComponent, TSuperDataFatComponent)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    const std::string& GetVersion() const { return FVersion; }
    void SetVersion(const std::string& v) { FVersion = v; }
    TNewList* GetFileInfoList() const { return FFileInfoList; }
    void SetFileInfoList(TNewList* list);
    int Count() const;
    TFileInfo* Record(int i) const;

    TDataBigFile* GetOwner() const { return FOwner; }
    void SetOwner(TDataBigFile* owner) { FOwner = owner; }
    // The table takes its pack with it when it is released: a pack opened only to serve as a
    // file source lives as long as the file-source list holds its table.
    void SetOwnsPack(bool owns) { FOwnsPack = owns; }

    // The name as the table looks it up: one leading "\" dropped, "\\" made "\", "/" made "\".
    static std::string NormalizeName(std::string_view name);
    // The record of the name, looked up as given (the file-source form) or nil.
    TFileInfo* Find(std::string_view name) const;

    // ---- records and positions ----
    // Appends a record (the table owns it) and enters it in the index and the position walk.
    void AddRecord(TFileInfo* record);
    // Out of the list, the index and the position walk, then released.
    void RemoveEntry(TFileInfo* record);
    // Upper-cases the stored names when asked, and builds the index and the position walk
    // again. EDataPackError when two records have one name.
    void RebuildIndex(bool upperCaseNames);
    // The end of the entries: the largest position + size over all records (52 when none).
    // Not the end of the last record by position: an empty record may share its position
    // with a longer one and sort after it.
    int64_t EndOfEntries() const;
    // The first hole between records (or before the first) longer than size, with strict
    // comparisons, that `usable` accepts; only with two records or more. `exclude` is
    // walked as if absent.
    bool FindGap(int64_t size, int64_t& position, const TFileInfo* exclude = nullptr,
                 const std::function<bool(int64_t, int64_t)>& usable = nullptr) const;
    const std::vector<TFileInfo*>& ByPosition() const { return FByPosition; }

    // ---- file source ----
    bool FileExists(std::string_view name, TFileInfo*& info) const;
    int32_t FileAge(const TFileInfo* info) const { return info ? info->XalFichierAge : 0; }
    int32_t FileSize(const TFileInfo* info) const { return info ? info->SizeNonCompressed : 0; }
    // The plain content in a new stream; the caller owns it.
    TXalMemoryStream* OpenStream(std::string_view name) const;
    // A streamed view of one entry that never reads past it; the caller owns it.
    TStream* OpenVirtualStream(std::string_view name) const;

    // The same, as the file-source list asks: names and masks in any case, with "\" or "/",
    // a leading "\" or doubled separators (NormalizeName); the entry information is the
    // TFileInfo. Opening a name the pack lacks raises
    // EDataFileNotFound, as the disk does.
    bool FileExists(std::string_view name, void*& entryInfo) override;
    int32_t FileAge(std::string_view name, void* entryInfo) override;
    int32_t FileSize(std::string_view name, void* entryInfo) override;
    TXalMemoryStream* OpenStream(std::string_view name, void* entryInfo) override;
    bool DirectoryExists(std::string_view name) override;
    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) override;
    void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) override;
    // The data-language files of a mask as the loader enumerates them: each generated binary
    // "<folder>\ZZGEN\<name>.QDLBin" stands for "<folder>\<name>.QDL"; the text files the pack
    // holds itself are listed too (a pack made straight from a data tree has no binaries).
    // Each name once.
    void FindLoaderFiles(TNewStringList* list, std::string_view mask, bool recursive);
    bool IsDataPack() const override { return true; }
    // Eight hex digits: the CRC of every record's name, checksum, plain size and date, in
    // table order.
    std::string ContentTag() const override;
    std::string GetRootFolder() const override;
    TVirtualFileStream* OpenVirtualStream(std::string_view name, void* entryInfo) override;

private:
    static std::string Key(std::string_view name);
    void SortByPosition();

    std::string FVersion;
    TNewList* FFileInfoList = nullptr;
    std::unordered_map<std::string, TFileInfo*> FIndex;
    std::vector<TFileInfo*> FByPosition;
    TDataBigFile* FOwner = nullptr;
    bool FOwnsPack = false;
    // A table the data-language loader builds leaves its records to the load, as every
    // loaded list does; the pack's own tables own theirs.
    bool FOwnsRecords = true;
};
