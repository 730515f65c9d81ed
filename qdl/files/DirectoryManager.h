#pragma once
// The data root and the file operations every loader uses. Data names are relative to the
// root, use "\" or "/" and are found without regard to case; a name may climb with ".." only
// while it stays below the root. Opening a name that no source has raises EDataFileNotFound.

#include <cstdint>
#include <string>
#include <string_view>

#include "qdl/files/DMPath.h"
#include "qdl/files/DataFatComponent.h"

class TNewStringList;
class TXalMemoryStream;
class TDataFatComponent_RamDisk;
class TDataFatComponent_RealDisk;
class TDirectoryManagerData;
class TXalBitmap;
class TXalFastBitmap;

// A path node that is also the data root.
class TSuperDirectoryManager : public TDMPath {
    XAL_CLASS(TSuperDirectoryManager, TDMPath)
public:
    virtual bool DirectoryExists(std::string_view name) { (void)name; return false; }
    // The root folder, native, ending in "/".
    const std::string& GetRoot() const { return FRoot; }

protected:
    std::string FRoot;
};

class TDirectoryManager : public TSuperDirectoryManager {
    XAL_CLASS(TDirectoryManager, TSuperDirectoryManager)
public:
    // The start-up root: the program's folder, or the data root fixed when the program was built.
    static TDirectoryManager* Create(bool useProgramFolder);
    // Builds the layout and the file sources (RAM disk, then real disk) over `root`, and
    // becomes the global directory manager. The caller releases it with XalFree.
    static TDirectoryManager* CreateOnRoot(std::string_view root);
    // The data root this build was made with.
    static std::string BuildDataRoot();
    // The start-up options: "-datapath=v" moves the root (and the disk sources) to the
    // program's folder + v + "Kardun/"; "-datapacker" switches to the data pack.
    void ApplyStartupOptions();

    void ReleaseResources() override;

    // Replaces every source by the data pack "Data01.dat" of the program's folder, followed by
    // the user's cache of the files generated from it (a folder per pack contents below
    // platform::UserCacheFolder). The data-pack
    // layer installs its reader with SetDataPackOpener; without one this raises EXalError and
    // the sources stay as they were.
    void UseDataPack();
    // The same with the pack at `packPath`.
    void UseDataPackAt(const std::string& packPath);
    static constexpr const char* kDataPackName = "Data01.dat";
    // Opens a pack as a file source (EXalError or EStreamError when it cannot); nil removes it.
    using TDataPackOpenFn = TSuperDataFatComponent* (*)(const std::string& packPath);
    static void SetDataPackOpener(TDataPackOpenFn fn);
    static constexpr const char* kDemoMarker = "DataLight\\ModeDemo\\demo.demo";
    // The root of the layout's full paths and of the path helpers; the sources keep theirs.
    void SetRoot(std::string_view path);

    // The folder where the files generated from data of `source` go, ending with a separator:
    // beside the source's own files on a disk; the pack's folder in the user's cache for a
    // data pack, and for any data in data-pack mode; a folder of the tree's own in the user's
    // cache for a data tree that cannot be written; else the data root.
    std::string GeneratedRootFor(TSuperDataFatComponent* source) const;
    // The data tree cannot be written: its generated files go to the user's cache.
    bool IsTreeReadOnly() const { return FTreeReadOnly; }
    // The tree is left as it is and what is generated from it goes to `folder` (and is found
    // there), as for a tree that cannot be written: the pack builder gathers a tree's generated
    // forms apart from its sources this way.
    void SendGeneratedTo(const std::string& folder);

    bool FileExists(std::string_view name) const;
    bool DirectoryExists(std::string_view name) override;
    // Packed DOS date-time; -1 when no source has the file.
    int32_t FileAge(std::string_view name) const;
    bool TargaExists(std::string_view name) const;
    // ".b16", the name itself, ".TGA", ".BMP", in that order.
    bool TextureExists(std::string_view name) const;

    // The whole file; owned by the caller (XalFree). EDataFileNotFound when no source has it.
    TXalMemoryStream* OpenFile(std::string_view name);
    // Outside data-pack mode the disk file `diskPath`; in data-pack mode the data name.
    TXalMemoryStream* OpenFileOrDisk(std::string_view name, std::string_view diskPath);

    // Data names matching a path mask, every source in order, without "\CVS\" lines.
    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) const;
    // A new list filled the same way, owned by the caller.
    TNewStringList* ListFiles(std::string_view mask, bool recursive) const;
    // The data-language files of a mask, without "\CVS\", "\BAK\".."\BAK5\" and "\ZZGEN\" lines.
    void FindFilesForLoader(TNewStringList* list, std::string_view mask, bool recursive) const;

    // Replaces `name` by `fallback` (with a warning) when no source has it.
    void CheckFileOrDefault(std::string& name, std::string_view fallback) const;
    void ForceDirectories(std::string_view path) const;
    // The bitmap of a data name, or of the default texture when the name is missing; owned
    // by the caller.
    TXalBitmap* LoadBitmap(std::string name);
    TXalFastBitmap* LoadFastBitmap(std::string name);
    static constexpr const char* kDefaultBitmap = "Data\\IMTexture\\Default\\IMDefault.bmp";

    // ---- path helpers ----
    std::string MakeRelative(std::string_view path) const;
    std::string CutRoot(std::string_view path) const;
    bool IsUnderRoot(std::string_view path) const;
    std::string GetRelativePath(std::string_view path) const;
    static std::string RelativePathFrom(std::string_view path, std::string_view base);
    static std::string CleanBackslashes(std::string_view name);
    static std::string GetExeDrive();

    bool IsDemoMode() const { return FDemoMode != 0; }
    TDataFatComponent_RamDisk* GetRamDisk() const { return FRamDisk; }
    bool GetCacheToRamDisk() const { return FCacheToRamDisk != 0; }
    void SetCacheToRamDisk(bool on) { FCacheToRamDisk = on ? 1 : 0; }

protected:
    // Hook run before every open through the sources.
    virtual void BeforeOpen(std::string_view name) { (void)name; }

private:
    void BuildOnRoot(std::string_view root);
    // Releases the sources in the list and adds this manager's RAM disk and real disk over `root`,
    // and the folder of its generated files where they do not go beside the sources.
    void CreateSources(const std::string& root, const std::string& generatedFolder = {});
    // Forgets the sources without releasing them (the list releases them).
    void DetachSources();
    // Removes the user's cache folders of packs ("Pack-<tag>") made before `pack` was written,
    // except `inUse`: each data change would otherwise leave one more behind.
    static void RemoveOlderPackCaches(const std::string& pack, const std::string& inUse);

    uint8_t FDemoMode = 0;
    TDataFatComponent_RamDisk* FRamDisk = nullptr;
    TDataFatComponent_RealDisk* FRealDisk = nullptr;
    TDirectoryManagerData* FLayout = nullptr;
    uint8_t FCacheToRamDisk = 0;
    // Of the data pack in use, or of a data tree that cannot be written; else empty.
    std::string FGeneratedCache;
    bool FTreeReadOnly = false;
};

// The global directory manager; nil before one is created.
TDirectoryManager* DirectoryManager();

// The data-source step of the engine start-up: the file-source list, the directory manager
// on the build's data root, the current-folder pile, and the layout in the object database.
void CreateDataSourceSingletons();
