#pragma once
// The disk operations of the real-disk source, with a stack of current folders. The current
// folder here is the object's own: relative paths are taken from it, and the process's
// current folder is never changed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TNewStringList;
class TXalMemoryStream;

class TPileCurrentDir : public TSuperXalObjectSingleton {
    XAL_CLASS(TPileCurrentDir, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The instance in the global slot, created on first use.
    static TPileCurrentDir* Global();
    static TPileCurrentDir* GlobalIfAny();

    // Saves the current folder and makes `folder` current (relative to the current one).
    void PushDir(std::string_view folder);
    // Makes the last saved folder current again; nothing when none is saved.
    void PopDir();
    const std::string& GetCurrentDir() const { return FCurrent; }
    int GetDepth() const;

    // The native path of `path`: ".." steps resolved, taken from the current folder when
    // relative, each component found without regard to case.
    std::string Resolve(std::string_view path) const;

    // The whole file; EDataFileNotFound when it cannot be read.
    TXalMemoryStream* LoadToStream(std::string_view path) const;
    bool FileExists(std::string_view path) const;
    bool DirectoryExists(std::string_view path) const;
    // Packed DOS date-time; -1 when the file is missing.
    int32_t FileAge(std::string_view path) const;
    // -1 when the file is missing.
    int32_t FileSize(std::string_view path) const;
    // False when the source cannot be read or the destination written.
    bool CopyFile(std::string_view source, std::string_view destination) const;
    // A new file for writing (its folders made, an existing file emptied even when it was
    // read-only); nil for an empty path or when it cannot be created.
    std::FILE* CreateFileStream(std::string_view path) const;
    void ForceDirectories(std::string_view path) const;

private:
    TNewStringList* FStack = nullptr;
    std::string FCurrent;
};
