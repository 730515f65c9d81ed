#pragma once
// The loader kinds of data-language files and their per-file jobs. A job carries one file
// through preparation, loading (its cached binary read, or its text parsed, into a load
// instance), reference resolution, the regeneration of its cached binary and the load
// notifications. The kind decides where the generated file of a source lives, which version
// tag it carries and whether it is still valid.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/loading/XalFileLoader_Utils.h"

class TNewList;
class TQDLBinToGenerate;
class TSuperDataFatComponent;
class TXalFileLoader;
class TXalMemoryStream;

// One file being loaded through one loader kind.
class TNewXalFileLoader : public TSuperXalObject {
    XAL_CLASS(TNewXalFileLoader, TSuperXalObject)
public:
    // Drops the generated file read into memory.
    virtual void ReleaseStream();
    bool MustGenerate() const { return NeedsRegeneration || ForceMark; }
    void ClearStampDate() { Stamp = MakeLoaderStamp(0, LoaderStampTag(Stamp)); }

    uint8_t ForceMark = 0;
    // Where the generated file, or else the source, was found; nil when nowhere.
    TSuperDataFatComponent* FileSource = nullptr;
    uint8_t FromPack = 0;
    std::string RequestedName;
    uint8_t NeedsRegeneration = 0;
    uint8_t FromSource = 0;
    uint8_t DefaultUsed = 0;
    // The generated file, header first; nil when none was read. Owned.
    TXalMemoryStream* Stream = nullptr;
    TXalLoaderStamp Stamp{};
    // The source as the stamp was taken from it: its size and precise time, when its file
    // source keeps them. A generated file records them, so that a source left alone is known
    // unchanged even within the two seconds its date counts in.
    TDataFileStatus SourceStatus;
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
    // Queues the writing of the file's binary for after its references resolved (owned).
    void QueueRegeneration(TQDLBinToGenerate* regeneration) { FQueue.push_back(regeneration); }
    int QueuedRegenerationCount() const { return int(FQueue.size()); }
    TQDLBinToGenerate* QueuedRegeneration(int i) const { return FQueue[size_t(i)]; }
    // The kind that loaded the job (the one that writes its regenerations).
    TXalFileLoader* Kind = nullptr;

    // Kept while the job waits for the end of a load transaction, handed to Finish then.
    TQDLLoadCallback Callback;
    std::string Namespace = "@ERREUR QMR@";

private:
    void ReleaseQueue();
    TQDLLoadInstance* FInstance = nullptr;  // owned
    uint64_t FErrorsBefore = 0;  // error boxes shown before the load began
    std::vector<TQDLBinToGenerate*> FQueue;
};

// Jobs in the order they were started; each phase runs for every job before the next phase.
class TNewXalFileLoaderList : public TSuperXalObject {
    XAL_CLASS(TNewXalFileLoaderList, TSuperXalObject)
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

// Base of the loader kinds: turns a data-file name into a job that reads either the generated
// file (when its stamp still matches the source) or the source.
class TXalFileLoader : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalFileLoader, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;

    virtual TNewXalFileLoaderQDL* CreateJob() { return XalNew<TNewXalFileLoaderQDL>(); }
    // A job of the kind's own job class (the data-language kinds: CreateJob's).
    virtual TNewXalFileLoader* CreateLoaderJob() { return XalNew<TNewXalFileLoader>(); }
    // Fills the job: its names, the generated file when one is found (read into the job's
    // stream and compared with the stamp) or else the source, and whether to regenerate.
    // `prepare` is the caller's flag.
    virtual void Prepare(TNewXalFileLoaderQDL* job, const std::string& name, bool prepare);
    // Prepare with a stamp given by the caller instead of the source's.
    void PrepareWithStamp(TNewXalFileLoaderQDL* job, const std::string& name, const TXalLoaderStamp& stamp);
    // The same for a job of any kind. `sourceInMemory`: the caller holds the source already, so
    // it is neither looked for nor asked for, and the stamp counts only while data sources are
    // required.
    virtual void Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory = false);
    void LoadWithStamp(const std::string& name, const TXalLoaderStamp& stamp, bool sourceInMemory, TNewXalFileLoader* job);
    // Ends what Load began: the job's stream and its memory transaction.
    virtual void ReleaseJob(TNewXalFileLoader* job);
    // Reads what Prepare chose into the job's load instance.
    virtual void LoadJob(TNewXalFileLoaderQDL* job) { (void)job; }
    // The data names a mask matches in every file source, sorted and without repeats.
    virtual void FindFiles(const std::string& mask, bool recursive, std::vector<std::string>& names);
    // Whether the file's cached form can be used as it is: a throw-away job tells.
    virtual bool IsUpToDate(const std::string& name);
    // Writes the job's generated file (header data: headerSize bytes, nil for zeros).
    void SaveGenerated(TNewXalFileLoader* job, const void* headerData, int32_t plainSize, const void* data,
                       int32_t headerSize = kGeneratedHeaderSize);

    virtual std::string GetSourceFileName(const std::string& name) const { return name; }
    virtual std::string GetGeneratedFileName(const std::string& name) const {
        return GetGeneratedPath(name) + "." + GetGeneratedExtension();
    }
    virtual bool ForceGeneration() const { return false; }
    virtual bool UseGeneratedFile(const std::string& sourceName) const { (void)sourceName; return true; }
    virtual bool SkipDateCheck() const { return false; }
    // Reads the generated file found in the job's file source into the job's stream.
    virtual void OpenGenerated(TNewXalFileLoader* job);
    // Finds the generated file and reads it as OpenGenerated does; false when no source has it.
    // `source` receives where it was found.
    virtual bool FindAndOpenGenerated(TNewXalFileLoader* job, TSuperDataFatComponent*& source);
    virtual bool CompareSourceDate() const { return true; }
    virtual std::string GetGeneratedFolderName() const { return "zzGen"; }
    virtual std::string GetVersionTag() const { return "Default"; }
    virtual std::string GetSourceExtension() const { return {}; }
    virtual std::string GetGeneratedExtension() const { return {}; }
    // The file loaded in place of a missing source when the user agrees; empty: none.
    virtual std::string GetDefaultFileName() const { return {}; }
    // A second extension of the source, tried when the source path does not exist.
    virtual bool HasAlternateExtension() const { return false; }
    virtual std::string GetAlternateExtension() const { return {}; }
    // Whether a missing source is put to the user (default file, retry or abort). The
    // data-language kinds leave a missing file to the loading driver, which reports it as a
    // recoverable error.
    virtual bool AsksForMissingSource() const { return true; }
    // The name's folder, the generated folder, the file name less its extension:
    // Data\Foo\bar.qdl gives Data\Foo\zzGen\bar.
    std::string GetGeneratedPath(const std::string& name) const;
    std::string GetExistMarkerName(const std::string& name) const { return GetGeneratedPath(name) + ".exist"; }
    // The tag as stored: cut to 25 characters.
    const std::string& VersionTag() const { return FVersionTag; }

    // ---- queries ----
    // The generated file is in a data pack, or else the source exists.
    bool FileAvailable(const std::string& name) const;
    // In data-pack mode whether the existence marker exists, else whether the source does.
    bool SourceAvailable(const std::string& name) const;
    bool IsGeneratedInPack(const std::string& name) const;
    // The source is missing, or the generated file exists with another age than `date`.
    bool SourceMissingOrChanged(const std::string& name, int32_t date) const;

protected:
    void PrepareJob(TNewXalFileLoader* job, const std::string& name, const TXalLoaderStamp* preset,
                    bool sourceInMemory = false);
    // Sets the job's stamp and whether the generated file in its stream is stale.
    void CompareStamp(TNewXalFileLoader* job, const TXalLoaderStamp* preset, bool sourceInMemory = false);
    void UseSource(TNewXalFileLoader* job, const TXalLoaderStamp* preset, bool sourceInMemory = false);
    // The source path with the alternate extension when the kind has one and the path does not
    // exist.
    std::string ApplyAlternateExtension(const std::string& sourcePath) const;
    TXalLoaderStamp SourceStamp(const std::string& sourcePath) const;
    // The same, keeping the source's status in the job.
    TXalLoaderStamp SourceStampOf(TNewXalFileLoader* job, const std::string& sourcePath) const;
    // Whether a generated file must carry the whole 48-byte header (sizes included) to be used;
    // marker files hold only the stamp.
    virtual bool NeedsWholeHeader() const { return true; }

private:
    std::string FVersionTag;
};

// The standard kind: data-language text files cached as binaries (".qdlBin" under "zzGen").
class TXalFileLoaderQDL : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderQDL, TXalFileLoader)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The standard kind (made on first use).
    static TXalFileLoaderQDL* DefaultKind();

    void LoadJob(TNewXalFileLoaderQDL* job) override;
    TNewXalFileLoader* CreateLoaderJob() override { return CreateJob(); }
    bool AsksForMissingSource() const override { return false; }
    void ReleaseJob(TNewXalFileLoader* job) override;
    std::string GetVersionTag() const override { return "35 QMR"; }
    std::string GetSourceExtension() const override { return "qdl"; }
    std::string GetGeneratedExtension() const override { return "qdlBin"; }
    std::string GetGeneratedFileName(const std::string& name) const override;
    bool ForceGeneration() const override { return Force != 0; }
    bool SkipDateCheck() const override;
    void OpenGenerated(TNewXalFileLoader* job) override;
    bool FindAndOpenGenerated(TNewXalFileLoader* job, TSuperDataFatComponent*& source) override;
    // True for a file in a data pack and for a dependency list; else whether a job prepared
    // for it would not regenerate.
    bool IsUpToDate(const std::string& name) override;

    virtual bool WantsBinTxtDump() const { return true; }
    virtual bool ChecksDependencies() const { return true; }
    // Whether every file the job's generated file was built from is as its list recorded.
    bool CheckJobDependencies(TNewXalFileLoaderQDL* job);
    // Parses the requested file into the job and queues the writing of its binary.
    virtual void LoadFromSource(TNewXalFileLoaderQDL* job);
    // Writes the job's queued binaries with their dependency lists.
    virtual void RunRegenerations(TNewXalFileLoaderQDL* job);
    // A load instance read from a generated file image (header first); `invalid` tells that
    // the binary is stale or damaged (then nil).
    TQDLLoadInstance* LoadGenerated(const TXalMemoryStream* stream, bool& invalid, const std::string& description,
                                    const std::string& name, const std::string& ns, bool resolve);
    // The same for the binaries other subsystems keep of their own: read in the current
    // namespace, references resolved and load notifications sent.
    TQDLLoadInstance* LoadGeneratedResolved(const TXalMemoryStream* stream, bool& invalid, const std::string& name);

    uint8_t Force = 0;
    // Data files read from their binary and parsed since the start (for the start-up report);
    // dependency lists are not counted.
    static int BinaryLoadCount();
    static int SourceLoadCount();

protected:
    // The requested file's text parsed into a new instance; nil when it does not parse and
    // nothing is to be built (the loading driver's dialogs decide for the standard kind).
    virtual TQDLLoadInstance* ParseSource(const std::string& name);
};

// Never writes the readable dump of its binaries.
class TXalFileLoaderQDL_NoQDLBinTxt : public TXalFileLoaderQDL {
    XAL_CLASS(TXalFileLoaderQDL_NoQDLBinTxt, TXalFileLoaderQDL)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoaderQDL_NoQDLBinTxt* Global();  // made on first use
    bool WantsBinTxtDump() const override { return false; }
};

// Loads dependency lists (".dependency.Q$D$L" beside a binary), cached as ".Q$D$LBin". It
// never checks dependencies itself, writes no dependency list of a list, and a list that does
// not parse makes no dialog: it only counts as out of date.
class TXalFileLoaderQDL_DependencyQDL : public TXalFileLoaderQDL_NoQDLBinTxt {
    XAL_CLASS(TXalFileLoaderQDL_DependencyQDL, TXalFileLoaderQDL_NoQDLBinTxt)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoaderQDL_DependencyQDL* Global();  // made on first use
    std::string GetVersionTag() const override { return "35 QMRRud 1"; }
    std::string GetSourceExtension() const override { return "Q$D$L"; }
    std::string GetGeneratedExtension() const override { return "Q$D$LBin"; }
    std::string GetGeneratedFileName(const std::string& name) const override {
        return GetGeneratedPath(name) + ".Q$D$LBin";
    }
    bool ChecksDependencies() const override { return false; }
    // Makes sure the class of the list's entries can be built by name, then loads.
    void LoadJob(TNewXalFileLoaderQDL* job) override;
    // A pack being made takes no list nor its cache: its files are never checked.
    void RunRegenerations(TNewXalFileLoaderQDL* job) override;

protected:
    TQDLLoadInstance* ParseSource(const std::string& name) override;
};

// Never checks dependency lists.
class TXalFileLoaderQDL_NoDependency : public TXalFileLoaderQDL {
    XAL_CLASS(TXalFileLoaderQDL_NoDependency, TXalFileLoaderQDL)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoaderQDL_NoDependency* Global();  // made on first use
    bool ChecksDependencies() const override { return false; }
};

// True for the name of a dependency list (its extension is "Q$D$L", in any case).
bool IsDependencyListName(const std::string& name);

// Whether data sources are expected to exist: dependency lists are checked only while they
// are, and a generated file of a source in memory is compared by tag only then.
class TQDLDatabase_FileRequired : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase_FileRequired, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TQDLDatabase_FileRequired* Global();  // made on first use
    void SetRequired(bool on) { QDLFileExistenceRequired = on; }
    bool QDLFileExistenceRequired = true;
};

// The loading phases of the game: while one is open, a request for a set of files checks
// whether they are up to date and marks the phase dirty at the first that is not.
class TModuleFonctionnelQDL : public TSuperXalObjectSingleton {
    XAL_CLASS(TModuleFonctionnelQDL, TSuperXalObjectSingleton)
public:
    // The dirty mark starts as the option -moduleFonctionnelQDLDirty says.
    void AfterConstruction() override;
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
    bool IsDependencyCheckSuspended() const { return FSuspended != 0; }

private:
    int32_t FPhaseCount = 0;
    uint8_t FDirty = 0;
    uint8_t FSuspended = 0;
};
