#pragma once
// A file source: one place where data files live (the real disk below a root folder, a RAM
// disk, a data pack's file table). The file-source list asks its sources in order and the
// first that has a name answers. Names are relative to the data root.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"

class TNewStringList;
class TXalMemoryStream;
class TVirtualFileStream;

// No source has the data file (or the name is refused because it leaves the data root).
class EDataFileNotFound : public EXalError {
public:
    EDataFileNotFound(const std::string& name, const std::string& detail);
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// A generated file's stamp: the 32-bit age (little-endian), the characters of `text`, one zero byte.
std::string FillFileStamp(int32_t age, std::string_view text);

// What a source tells of one of its files in one question. Size and Ns are -1 and 0 when the
// source cannot tell them (a pack, the RAM disk).
struct TDataFileStatus {
    int32_t Age = -1;      // packed DOS date-time
    int64_t Size = -1;
    int64_t Ns = 0;        // last write, nanoseconds since the epoch
    // True when the time has sub-second digits: the file system dates finely enough for a
    // write in the same second to change it.
    bool IsFine() const { return Size >= 0 && Ns % 1000000000 != 0; }
    bool SameContentStamp(const TDataFileStatus& o) const { return IsFine() && Size == o.Size && Ns == o.Ns; }
    // True when two statuses of one file show that its content changed: the sizes whenever both
    // are known; the times to the nanosecond when both are fine, by whole seconds otherwise (a
    // time of whole seconds, as tar, zip or a copy keeping times leave, is a coarse granule).
    bool ShowsChangeFrom(const TDataFileStatus& o) const {
        if (Size >= 0 && o.Size >= 0 && Size != o.Size) return true;
        if (Ns == 0 || o.Ns == 0) return false;  // a source that cannot tell the time
        if (IsFine() && o.IsFine()) return Ns != o.Ns;
        return Ns / 1000000000 != o.Ns / 1000000000;
    }
};

// The base answers nothing: false, 0, nil or an empty text.
class TSuperDataFatComponent : public TSuperXalObject {
    XAL_CLASS(TSuperDataFatComponent, TSuperXalObject)
public:
    // Adds the source's files that match a path mask, as names relative to the data root.
    virtual void FindFiles(TNewStringList* list, std::string_view mask, bool recursive);
    // Adds the source's files named `fileName` (any case) below `folder`.
    virtual void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName);
    // entryInfo: the source's own record of the file (nil for the disk and RAM-disk sources).
    virtual bool FileExists(std::string_view name, void*& entryInfo);
    // Packed DOS date-time; asked only after FileExists said yes.
    virtual int32_t FileAge(std::string_view name, void* entryInfo);
    // FileExists then FileAge in one question; false when the source does not have the file.
    virtual bool FindFileAge(std::string_view name, int32_t& age);
    // FindFileAge, with the size and the precise time where the source keeps them.
    virtual bool FindFileStatus(std::string_view name, TDataFileStatus& status);
    virtual int32_t FileSize(std::string_view name, void* entryInfo);
    // The whole file in a new stream owned by the caller (release it with XalFree);
    // EDataFileNotFound when the source does not have it.
    virtual TXalMemoryStream* OpenStream(std::string_view name, void* entryInfo);
    virtual bool DirectoryExists(std::string_view name);
    virtual bool IsDataPack() const { return false; }
    // A short text that changes whenever the source's contents change (a data pack's table
    // tells it without reading the entries); empty when the source cannot tell.
    virtual std::string ContentTag() const { return {}; }
    virtual std::string GetRootFolder() const { return {}; }
    // A streamed view owned by the caller; nil from the base.
    virtual TVirtualFileStream* OpenVirtualStream(std::string_view name, void* entryInfo);
};
