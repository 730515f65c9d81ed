#pragma once
// The ordered list of file sources. Every question goes to the sources in list order and the
// first source that has the name answers; nothing is merged.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"
#include "qdl/files/DataFatComponent.h"

class TNewList;
class TNewStringList;
class TSuperDataFatComponent;
class TVirtualFileStream;
class TXalMemoryStream;

class TNewMultiDat : public TSuperXalObjectSingleton {
    XAL_CLASS(TNewMultiDat, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The instance in the global slot, created on first use.
    static TNewMultiDat* Global();
    static TNewMultiDat* GlobalIfAny();

    // The list owns its sources: RemoveLastSource and ReleaseAllSources release them.
    void AddSource(TSuperDataFatComponent* source);
    // Removes the first occurrence without releasing it; false when the list did not hold it.
    bool RemoveSource(TSuperDataFatComponent* source);
    void RemoveLastSource();
    void ReleaseAllSources();
    int GetSourceCount() const;
    TSuperDataFatComponent* GetSource(int i) const;

    void SetDataPackMode(bool on) { FDataPackMode = on ? 1 : 0; }
    bool IsDataPackMode() const { return FDataPackMode != 0; }

    // The first source that has the name, with its record of it; nil when none has it.
    TSuperDataFatComponent* FindSource(std::string_view name, void*& entryInfo) const;
    bool FindSourceOf(std::string_view name, TSuperDataFatComponent*& source) const;
    bool FileExists(std::string_view name) const;
    // Packed DOS date-time; -1 when no source has the file.
    int32_t FileAge(std::string_view name) const;
    // FileAge with the size and precise time where the source keeps them; Age -1 when none has it.
    TDataFileStatus FileStatus(std::string_view name) const;
    // -1 when no source has the file.
    int32_t FileSize(std::string_view name) const;
    bool IsInDataPack(std::string_view name) const;
    // The file, or the generated file the data-language loader makes of it.
    bool FileOrGeneratedExists(std::string_view name) const;
    bool DirectoryExists(std::string_view name) const;
    bool FindFolderSource(std::string_view name, TSuperDataFatComponent*& source) const;

    // The whole file from the first source that has it, owned by the caller (XalFree).
    // EDataFileNotFound when no source has it.
    TXalMemoryStream* OpenFileFrom(std::string_view name, TSuperDataFatComponent*& source);
    TXalMemoryStream* OpenFile(std::string_view name);
    // A streamed view owned by the caller; EDataFileNotFound when no source has the file.
    TVirtualFileStream* OpenVirtualStream(std::string_view name);

    // Every source's matches in source order, then no line holding "\CVS\".
    void ListFiles(TNewStringList* list, std::string_view mask, bool recursive) const;
    // The files named `fileName` below `folder`: data-language names come back as their text
    // files even from a data pack's generated binaries.
    void FindFiles(TNewStringList* list, std::string_view folder, std::string_view fileName) const;
    // The data-language files of a mask, then no line holding "\CVS\", "\BAK\" to "\BAK5\" or
    // "\ZZGEN\".
    void FindFilesForLoader(TNewStringList* list, std::string_view mask, bool recursive) const;

    // ---- hooks of the layers that know more ----
    // The generated file name the data-language loader makes of a text file name.
    using TGeneratedNameFn = std::string (*)(std::string_view name);
    static void SetGeneratedNameHook(TGeneratedNameFn fn);
    // The data-language files a data pack's generated binaries stand for.
    using TPackLoaderListFn = void (*)(TSuperDataFatComponent* pack, TNewStringList* list, std::string_view mask,
                                       bool recursive);
    static void SetPackLoaderListHook(TPackLoaderListFn fn);
    // Told of every file opened (the resource pre-loader listens).
    using TOpenObserverFn = void (*)(std::string_view name, int64_t size, TSuperDataFatComponent* source);
    static void SetOpenObserver(TOpenObserverFn fn);

private:
    uint8_t FDataPackMode = 0;
    TNewList* FSources = nullptr;
};

// Removes, last line first, every line that holds the folder step `step` (given as "\NAME\"),
// without regard to case and whichever separator the line uses. A name that begins with the
// step's folder counts too.
void DeleteFolderStep(TNewStringList* list, std::string_view step);
