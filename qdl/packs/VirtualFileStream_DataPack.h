#pragma once
// A streamed view of one data-pack entry. Entries stored plain or byte-substituted and not
// compressed are read from the pack file as they are asked for; the others are decoded whole
// first. The view never reads past its entry: positions and the size are the entry's.

#include "qdl/files/VirtualFileStream.h"

class TDataFatComponent;
class TFileInfo;

class TVirtualFileStream_DataPack : public TVirtualFileStream {
    XAL_CLASS(TVirtualFileStream_DataPack, TVirtualFileStream)
public:
    // EDataPackError when the table has no pack, or the entry lies outside it.
    static TVirtualFileStream_DataPack* CreateOn(TDataFatComponent* source, TFileInfo* entryInfo, std::string_view name);
    void ReleaseResources() override;
    size_t Read(void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetPosition() override;
    int64_t GetSize() override;

private:
    TStream* FStream = nullptr;  // owned
};
