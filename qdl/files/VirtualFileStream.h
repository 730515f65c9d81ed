#pragma once
// A streamed view of one data file, for readers that consume a file piece by piece. Positions
// and sizes are those of the file's data, from 0. A seek from the end lands at size + offset
// for every kind.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"
#include "platform/Stream.h"

class TSuperDataFatComponent;
class TXalMemoryStream;

class TVirtualFileStream : public TSuperXalObject {
    XAL_CLASS(TVirtualFileStream, TSuperXalObject)
public:
    virtual size_t Read(void* buffer, size_t count) { (void)buffer; (void)count; return 0; }
    // The new position; a target before 0 or an unknown origin leaves the position unchanged.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) { (void)offset; (void)origin; return 0; }
    virtual int64_t GetPosition() { return 0; }
    virtual int64_t GetSize() { return 0; }

    const std::string& GetFileName() const { return FFileName; }
    TSuperDataFatComponent* GetSource() const { return FSource; }
    void* GetEntryInfo() const { return FEntryInfo; }

protected:
    void SetUp(TSuperDataFatComponent* source, void* entryInfo, std::string_view name);

    std::string FFileName;
    TSuperDataFatComponent* FSource = nullptr;
    void* FEntryInfo = nullptr;
};

// The disk file itself, open read-only for the view's lifetime.
class TVirtualFileStream_RealDisk : public TVirtualFileStream {
    XAL_CLASS(TVirtualFileStream_RealDisk, TVirtualFileStream)
public:
    // EDataFileNotFound when the file cannot be opened.
    static TVirtualFileStream_RealDisk* CreateOn(TSuperDataFatComponent* source, void* entryInfo,
                                                 std::string_view name, const std::string& diskPath);
    void ReleaseResources() override;
    size_t Read(void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    int64_t GetSize() override;

private:
    std::FILE* FFile = nullptr;
    int64_t FSize = 0;
};

// A memory stream the view owns (a RAM-disk file's copy).
class TVirtualFileStream_RamDisk : public TVirtualFileStream {
    XAL_CLASS(TVirtualFileStream_RamDisk, TVirtualFileStream)
public:
    // Takes ownership of `stream`.
    static TVirtualFileStream_RamDisk* CreateOn(TSuperDataFatComponent* source, void* entryInfo,
                                                std::string_view name, TXalMemoryStream* stream);
    void ReleaseResources() override;
    size_t Read(void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    int64_t GetSize() override;

private:
    TXalMemoryStream* FStream = nullptr;
};
