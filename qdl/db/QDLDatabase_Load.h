#pragma once
// The one entry point that turns data-language text into live objects: one file, every file a
// mask matches, a list of masks, a text held in memory or a stream. It parses nothing itself:
// it makes per-file jobs of the loader kinds and drives each through the same three phases,
// references, regenerations and notifications; inside a load transaction the phases wait for
// its outermost end.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/db/QDLLoadInstance.h"

class TStream;

class TNewList;
class TNewXalFileLoaderQDL;
class TNewXalFileLoaderList;
class TXalFileLoader;

// How other subsystems load a stream without knowing the driver.
class IQDLStreamLoader {
public:
    virtual ~IQDLStreamLoader() = default;
    // The stream's whole content as text, loaded and notified; the first top-level object or
    // nil. With `result`, its content becomes every loaded object.
    virtual TSuperXalObject* LoadFromStream(TStream& stream, std::vector<TSuperXalObject*>* result) = 0;
    // Parsed, built and resolved; no notifications, nothing returned.
    virtual void LoadStreamIntoDatabase(TStream& stream) = 0;
};

using TObjectVector = std::vector<TSuperXalObject*>;
// Releases what loads collected: each object of the list once, newest first, but those an
// object of the list owns (an owned property's value, the items of an owned list), which go
// with their owner; empties the list.
void ReleaseQDLObjects(TObjectVector& objects);

class TQDLDatabase_Load : public TSuperXalObjectSingleton, public IQDLStreamLoader {
    XAL_CLASS(TQDLDatabase_Load, TSuperXalObjectSingleton)
public:
    // Also makes the transaction manager.
    TQDLDatabase_Load();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TQDLDatabase_Load* Global();  // made on first use

    // ---- files ----
    void LoadFile(const std::string& name, TObjectVector* result = nullptr, const TQDLLoadCallback& callback = {});
    void LoadFiles(const std::string& mask, bool recursive, const TQDLLoadCallback& callback = {});
    void LoadFilesCollect(const std::string& mask, bool recursive, TObjectVector* result,
                          const TQDLLoadCallback& callback = {});
    void LoadFileListCollect(const std::vector<std::string>& masks, bool recursive, TObjectVector* result,
                             const TQDLLoadCallback& callback = {});
    // The job list is the caller's: inside a transaction its jobs are queued, so only the list
    // is released (FreeWithJobs outside one).
    TNewXalFileLoaderList* LoadFilesKeepJobs(const std::string& mask, bool recursive, TObjectVector* result,
                                                const TQDLLoadCallback& callback = {});
    TNewXalFileLoaderList* LoadFileListKeepJobs(const std::vector<std::string>& masks, bool recursive,
                                                   TObjectVector* result, const TQDLLoadCallback& callback = {});
    // The same with the namespace pushed for the names the files define.
    void LoadFileInNamespace(const std::string& ns, const std::string& name, const TQDLLoadCallback& callback = {});
    void LoadFilesInNamespace(const std::string& ns, const std::string& mask, bool recursive,
                              const TQDLLoadCallback& callback = {});
    void LoadFilesInNamespaceCollect(const std::string& ns, const std::string& mask, bool recursive, TObjectVector* result,
                                     const TQDLLoadCallback& callback = {});
    void LoadFileListInNamespace(const std::string& ns, const std::vector<std::string>& masks, bool recursive,
                                 TObjectVector* result, const TQDLLoadCallback& callback = {});

    // The file's first top-level object, nil when none. Inside a transaction it is not yet
    // resolved or notified.
    TSuperXalObject* DoLoadFileObjects(const std::string& name, bool prepare, TXalFileLoader* kind = nullptr,
                                       const TQDLLoadCallback& callback = {});
    TSuperXalObject* LoadFileObjects(const std::string& name, bool prepare = false, TXalFileLoader* kind = nullptr,
                                     const TQDLLoadCallback& callback = {}) {
        return DoLoadFileObjects(name, prepare, kind, callback);
    }
    TSuperXalObject* LoadFileObjectsWithLoader(const std::string& name, bool prepare, TXalFileLoader* kind,
                                               const TQDLLoadCallback& callback = {}) {
        return DoLoadFileObjects(name, prepare, kind, callback);
    }
    // The name of the object is not used: the file's first top-level object is answered.
    TSuperXalObject* LoadFileObjectsNamed(const std::string& name, const std::string& objectName, bool prepare = false,
                                          TXalFileLoader* kind = nullptr, const TQDLLoadCallback& callback = {}) {
        (void)objectName;
        return DoLoadFileObjects(name, prepare, kind, callback);
    }
    TSuperXalObject* LoadFileObjectsForcedNamespace(const std::string& ns, const std::string& name, TXalFileLoader* kind,
                                                    bool prepare, const TQDLLoadCallback& callback = {});
    // All three phases at once, never queued. The top-level objects and the job are the caller's.
    TObjectVector LoadFileObjectsWithJob(const std::string& name, bool prepare, TNewXalFileLoaderQDL*& job,
                                         TXalFileLoader* kind = nullptr, const TQDLLoadCallback& callback = {});
    TObjectVector LoadFileObjectsNow(const std::string& name);
    // Outside a transaction the job has run its phases and is the caller's; inside one it is
    // queued and belongs to the transaction.
    TNewXalFileLoaderQDL* StartFileJob(const std::string& name, const TQDLLoadCallback& callback = {});
    // Parses a data file into a new instance; nil when the file does not parse and the user
    // ignores it. Abort raises a failure EQuitGame; Retry reads the file again.
    TQDLLoadInstance* ParseFile(const std::string& name);

    // ---- texts ----
    // Always a new instance ("A partir d'une chaine"), resolved and notified when the text parsed.
    TQDLLoadInstance* LoadText(const std::string& text, const TQDLLoadCallback& callback = {});
    TSuperXalObject* LoadObjectFromString(const std::string& text, const TQDLLoadCallback& callback = {});
    TSuperXalObject* LoadFromStream(TStream& stream, TObjectVector* result) override;
    void LoadStreamIntoDatabase(TStream& stream) override;

    // ---- references ----
    static bool IsDottedName(const std::string& name);
    // Registers the object a dotted reference reaches under its base object's name followed by
    // the reference's members, so that later look-ups and saves find it by that name.
    static void RegisterDottedName(const std::string& reference, const std::string& ns, TQDLLoadInstance* instance);
};

// The three phases of one job, in order; a job without instance skips the first and last.
void RunJobPhases(TNewXalFileLoaderQDL* job, const TQDLLoadCallback& callback);
