#pragma once
// The loader kinds of data-language files and their per-file jobs. A job carries one file
// through preparation, loading (the text parsed into a load instance), reference resolution,
// the regeneration of its cached binary and the load notifications. The kind decides where a
// file comes from; the standard kind reads the text source. The generated-file cache and the
// binary reader plug in behind `Prepare` and `LoadJob`.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/db/QDLLoadInstance.h"

class TNewList;
class TXalFileLoader;

// One file being loaded through one loader kind.
class TNewXalFileLoader : public TSuperXalObject {
    XAL_CLASS(TNewXalFileLoader, TSuperXalObject)
public:
    // Drops what the job read of the file (nothing while files are read whole as text).
    virtual void ReleaseStream() {}
    bool MustGenerate() const { return NeedsRegeneration || ForceMark; }

    uint8_t ForceMark = 0;
    uint8_t FromPack = 0;
    std::string RequestedName;
    uint8_t NeedsRegeneration = 0;
    uint8_t FromSource = 0;
    uint8_t DefaultUsed = 0;
    std::string SourcePath;
    std::string GeneratedPath;
    int32_t LoaderValue = 0;

    // The memory transaction of the load: objects released while the file loads are freed
    // when it ends (after the regenerations, or when the job goes without them).
    void BeginMemoryTransaction();
    void EndMemoryTransaction();
    void ReleaseResources() override;

private:
    bool FMemoryTransaction = false;
};

// The job of a data-language file.
class TNewXalFileLoaderQDL : public TNewXalFileLoader {
    XAL_CLASS(TNewXalFileLoaderQDL, TNewXalFileLoader)
public:
    TNewXalFileLoaderQDL() = default;
    void ReleaseResources() override;
    // A job prepared for the name with the standard kind, loaded, its stream released.
    static TNewXalFileLoaderQDL* CreateForFile(const std::string& name);

    // Records the database's current namespace and loads the file through the kind.
    void LoadInNamespace(TXalFileLoader* kind);
    // The three phases: references, the regenerations of the cached binary, notifications.
    void Resolve();
    void WriteRegenerations();
    void Finish(const TQDLLoadCallback& callback);
    // Appends every object the job loaded.
    void AddLoadedTo(std::vector<TSuperXalObject*>& out) const;
    void AddLoadedTo(TNewList* out) const;
    TSuperXalObject* FirstObject() const;
    // The top-level objects, now the caller's.
    std::vector<TSuperXalObject*> TakeResults();
    // True while some job writes its regenerations.
    static bool IsRegenerating();

    TQDLLoadInstance* GetLoadInstance() const { return FInstance; }
    // Takes the instance (the previous one is released); nil when the file gave none.
    void SetLoadInstance(TQDLLoadInstance* instance);

    // Kept while the job waits for the end of a load transaction, handed to Finish then.
    TQDLLoadCallback Callback;
    std::string Namespace = "@ERREUR QMR@";

private:
    TQDLLoadInstance* FInstance = nullptr;  // owned
};

// Jobs in the order they were started; each phase runs for every job before the next phase.
class TNewXalFileLoaderQDLList : public TSuperXalObject {
    XAL_CLASS(TNewXalFileLoaderQDLList, TSuperXalObject)
public:
    // The jobs are not released with the list; FreeWithJobs releases them.
    void FreeWithJobs();
    void Add(TNewXalFileLoaderQDL* job) { Jobs.push_back(job); }
    int Count() const { return int(Jobs.size()); }
    void ResolveAll();
    void WriteRegenerationsAll();
    void AddLoadedToAll(std::vector<TSuperXalObject*>& out);
    void FinishAll(const TQDLLoadCallback& callback);

    std::vector<TNewXalFileLoaderQDL*> Jobs;
};

// Base of the loader kinds: turns a data-file name into a loaded job.
class TXalFileLoader : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalFileLoader, TSuperXalObjectSingleton)
public:
    virtual TNewXalFileLoaderQDL* CreateJob() { return XalNew<TNewXalFileLoaderQDL>(); }
    // Fills the job's names and decides what it will read. `prepare` is the caller's flag.
    virtual void Prepare(TNewXalFileLoaderQDL* job, const std::string& name, bool prepare);
    // Reads what Prepare chose into the job's load instance.
    virtual void LoadJob(TNewXalFileLoaderQDL* job) = 0;
    // The data names a mask matches in every file source, sorted and without repeats.
    virtual void FindFiles(const std::string& mask, bool recursive, std::vector<std::string>& names);
    // Whether the file's cached form can be used as it is.
    virtual bool IsUpToDate(const std::string& name) = 0;

    virtual std::string GetGeneratedFolderName() const { return "zzGen"; }
    virtual std::string GetGeneratedExtension() const = 0;
    // The name's folder, the generated folder, the file name less its extension:
    // Data\Foo\bar.qdl gives Data\Foo\zzGen\bar.
    std::string GetGeneratedPath(const std::string& name) const;
    std::string GetGeneratedFileName(const std::string& name) const {
        return GetGeneratedPath(name) + "." + GetGeneratedExtension();
    }
};

// The standard kind: data-language text files.
class TXalFileLoaderQDL : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderQDL, TXalFileLoader)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The standard kind (made on first use).
    static TXalFileLoaderQDL* DefaultKind();

    void LoadJob(TNewXalFileLoaderQDL* job) override;
    std::string GetGeneratedExtension() const override { return "qdlBin"; }
    // No cached binaries yet: the text source is always the file read, so nothing is stale.
    bool IsUpToDate(const std::string&) override { return true; }
    // Parses the requested file into the job (the loading driver's ParseFile).
    void LoadFromSource(TNewXalFileLoaderQDL* job);

    uint8_t Force = 0;
};

// The loading phases of the game: while one is open, a request for a set of files checks
// whether they are up to date and marks the phase dirty at the first that is not.
class TModuleFonctionnelQDL : public TSuperXalObjectSingleton {
    XAL_CLASS(TModuleFonctionnelQDL, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TModuleFonctionnelQDL* Global();  // made on first use

    void EnterPhase() { ++FPhaseCount; }
    void LeavePhase() { if (FPhaseCount > 0) --FPhaseCount; }
    bool IsInPhase() const { return FPhaseCount >= 1 && !FSuspended; }
    void SetDirty() { FDirty = 1; }
    bool IsDirty() const { return FDirty != 0; }
    void SuspendDependencyCheck() { FSuspended = 1; }
    void ResumeDependencyCheck() { FSuspended = 0; }

private:
    int32_t FPhaseCount = 0;
    uint8_t FDirty = 0;
    uint8_t FSuspended = 0;
};
