#pragma once
// The real disk below a root folder. Names are joined below the root and may not leave it.

#include <string>

#include "platform/FileSystem.h"
#include "qdl/files/DataFatComponent.h"

class TDataFatComponent_RealDisk : public TSuperDataFatComponent {
    XAL_CLASS(TDataFatComponent_RealDisk, TSuperDataFatComponent)
public:
    static TDataFatComponent_RealDisk* CreateOnFolder(std::string_view folder);

    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) override;
    void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) override;
    bool FileExists(std::string_view name, void*& entryInfo) override;
    int32_t FileAge(std::string_view name, void* entryInfo) override;
    bool FindFileAge(std::string_view name, int32_t& age) override;
    bool FindFileStatus(std::string_view name, TDataFileStatus& status) override;
    int32_t FileSize(std::string_view name, void* entryInfo) override;
    TXalMemoryStream* OpenStream(std::string_view name, void* entryInfo) override;
    bool DirectoryExists(std::string_view name) override;
    std::string GetRootFolder() const override { return FRootFolder; }
    TVirtualFileStream* OpenVirtualStream(std::string_view name, void* entryInfo) override;

    // The disk path of a data name (its case as found on disk); false when the name leaves
    // the root. A full path that begins with the root is taken as the name after it.
    bool DiskPathOf(std::string_view name, std::string& path) const;

protected:
    void InitRoot(std::string_view folder);

private:
    // DiskPathOf and the status of what it names, from one status read where the name is
    // spelt as on disk (the usual case); false when the name leaves the root.
    bool FindOnDisk(std::string_view name, std::string& path, platform::TFileStatus& status) const;

    std::string FRootFolder;  // native, ending in "/"
    // The file the last FileExists found, handed to OpenStream and FileSize as the entry's
    // info so that they read no status again: a loader asks whether a file is there, then
    // opens it.
    struct TFound {
        std::string Name;
        std::string Path;
        int64_t Size = 0;
    } FLastFound;
};
