/*
 * Turns data-language text into live objects. File loads go through jobs: a job is made for each
 * file, then either run at once through resolve, regenerate and finish, or, inside a transaction,
 * queued with its callback for later. Loads from a string or stream make no job and drive a load
 * instance directly, at once. The namespace variants only set up the database's context around
 * those same loads. Who frees a job depends on whether it was queued, so the transaction state
 * decides ownership throughout. The end of the code registers dotted references and releases
 * collected objects without freeing owned ones twice.
 */
#include "qdl/db/QDLDatabase_Load.h"

#include "qdl/files/Progressor.h"

#include <algorithm>
#include <unordered_set>
#include <exception>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "platform/Stream.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/db/QDLTransactionManager.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoaderQDL.h"

XAL_IMPLEMENT_CLASS(TQDLDatabase_Load)

namespace {
TQDLDatabase_Load* gLoad = nullptr;

// Makes the database when there is none yet, so a load can be the first thing that needs it.
// RegisterDottedName asks Global() itself instead and gives up on null.
TQDLDatabase* Db() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? db : XalNew<TQDLDatabase>();
}
TQDLTransactionManager* Transactions() { return TQDLTransactionManager::Global(); }
bool InTransaction() { return Transactions()->InTransaction(); }

// Files keep no carriage return nor Ctrl-Z: line ends are line feeds alone.
std::string FileText(std::string text) {
    // "A\r\nB\x1A" becomes "A\nB". A carriage return alone is dropped too, not turned into a line
    // feed.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\x1A'; }), text.end());
    return text;
}

// The named top-level objects follow the anonymous ones.
void AppendNamedTopLevel(TQDLLoadInstance* instance) {
    instance->TopLevelObjects.insert(instance->TopLevelObjects.end(), instance->NamedTopLevelObjects.begin(),
                                     instance->NamedTopLevelObjects.end());
    // Cleared after the copy, so that merging the same instance again adds nothing twice.
    instance->NamedTopLevelObjects.clear();
}

// Runs `load` with the namespace pushed on a cleared namespace context, cleared again after.
template <class F> void InNamespace(const std::string& ns, F&& load) {
    // The context is cleared before the push, so the names sit under this namespace alone and not
    // under one the caller had pushed. The caller's context is not put back: after the load it is
    // empty, on success and on failure alike.
    TQDLDatabase* db = Db();
    db->ClearNamespaceContext();
    db->PushNamespace(ns);
    try {
        load();
    } catch (...) {
        db->ClearNamespaceContext();
        throw;
    }
    db->ClearNamespaceContext();
}

// A job that is neither queued nor handed over when an error leaves.
struct TJobGuard {
    TNewXalFileLoaderQDL* Job;
    // Counted at construction, so that a guard made while another exception is already unwinding
    // still recognises its own failure: 1 at the start and 1 at the end is a normal exit, 1 then 2
    // means that an error is leaving this scope.
    const int Unwinding = std::uncaught_exceptions();
    ~TJobGuard() {
        // A load that failed part-way (a hook that stops the program, say) hands its caller
        // nothing: what it built goes with it.
        if (Job && std::uncaught_exceptions() > Unwinding)
            if (TQDLLoadInstance* instance = Job->GetLoadInstance()) ReleaseLoadedText(instance);
        // This runs on a normal exit too. DoLoadFileObjects relies on it to free a job it has run
        // itself, while Keep empties the field for a job that is handed over.
        XalFree(Job);
    }
    TNewXalFileLoaderQDL* Keep() { return std::exchange(Job, nullptr); }
};

std::string StreamText(TStream& stream) {
    std::string text(size_t(stream.GetSize()), '\0');
    // Rewound first, so the whole content is read wherever the stream stood; its position is not
    // restored afterwards.
    stream.Seek(0, TSeekOrigin::Beginning);
    // Cut to the number of bytes really read, so a short read leaves no trailing zero characters
    // for the parser.
    text.resize(stream.Read(text.data(), text.size()));
    return text;
}
}  // namespace

// Resolve comes first so that the objects handed to the callback by Finish already have their
// references filled in.
void RunJobPhases(TNewXalFileLoaderQDL* job, const TQDLLoadCallback& callback) {
    job->Resolve();
    job->WriteRegenerations();
    job->Finish(callback);
}

TQDLDatabase_Load::TQDLDatabase_Load() = default;

void TQDLDatabase_Load::RegisterVarGlobal() {
    gLoad = this;
    TQDLTransactionManager::Global();
}

void TQDLDatabase_Load::ReleaseResources() {
    // Only the current global clears the pointer; releasing another instance leaves it in place.
    if (gLoad == this) gLoad = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase_Load* TQDLDatabase_Load::Global() { return gLoad ? gLoad : XalNew<TQDLDatabase_Load>(); }

// ---- one file ----
TQDLLoadInstance* TQDLDatabase_Load::ParseFile(const std::string& name) {
    // Compared with the newly read text on the next pass. With unattended dialogs that answer
    // Retry, the first failure leads to a second read; the same text then gives nil, while a
    // changed text is parsed again.
    std::string failed;  // the text that failed last, when the user asked to retry
    bool retried = false;
    for (;;) {
        TLoaderTextFile file;
        LoaderReadText(name, file);
        // Unattended dialogs mend nothing: retrying the same text would loop for ever.
        if (retried && file.Text == failed && dynamic_cast<platform::THeadlessDialogs*>(&platform::Dialogs()))
            return nullptr;
        // Each attempt gets an instance of its own, freed when the parse fails, so a retry starts
        // without anything noted by the failed one.
        auto* instance = XalNew<TQDLLoadInstance>(file.Folder + name);
        instance->FileName = name;
        TQDLParseFailure failure;
        bool ok = false;
        try {
            ok = LoadQDLText(FileText(file.Text), instance, failure);
        } catch (...) {
            XalFree(instance);
            throw;
        }
        if (ok) {
            AppendNamedTopLevel(instance);
            return instance;
        }
        XalFree(instance);
        // The raw text is kept, before FileText strips it, because the comparison above is made on
        // raw text as well. It is moved out last: the parse is over and the next pass reads into a
        // new TLoaderTextFile.
        failed = std::move(file.Text);
        const std::string text = "Erreur de parse sur le fichier \"" + LoaderFullPath(name) + "\" en (" +
                                 std::to_string(failure.Line) + ", " + std::to_string(failure.Offset) + ")\n\r" +
                                 "Message d'erreur : \"" + failure.Message + "\"";
        switch (platform::AskAbortRetryIgnore("Erreur", text)) {
            case platform::TDialogAnswer::Abort: throw EQuitGame(text, 0, true);
            case platform::TDialogAnswer::Retry:  // the file may have been mended meanwhile
                retried = true;
                continue;
            default: return nullptr;
        }
    }
}

TNewXalFileLoaderQDL* TQDLDatabase_Load::StartFileJob(const std::string& name, const TQDLLoadCallback& callback) {
    // The guard owns the job until Keep, so an error in the phases frees it together with what it
    // built.
    TJobGuard job{TNewXalFileLoaderQDL::CreateForFile(name)};
    if (InTransaction()) {
        // The phases of a queued job run later, without this call's arguments, so the callback has
        // to travel on the job.
        job.Job->Callback = callback;
        Transactions()->QueueJob(job.Job);
        return job.Keep();
    }
    RunJobPhases(job.Job, callback);
    return job.Keep();
}

void TQDLDatabase_Load::LoadFile(const std::string& name, TObjectVector* result, const TQDLLoadCallback& callback) {
    // Taken before the job starts, so the state at the time of the call decides who frees it,
    // whatever the load's callbacks do meanwhile.
    const bool queued = InTransaction();
    TNewXalFileLoaderQDL* job = StartFileJob(name, callback);
    // The job is still valid here in both cases: queued, it waits for the transaction; otherwise
    // it is freed only on the next line.
    if (result) job->AddLoadedTo(*result);
    if (!queued) XalFree(job);
}

TSuperXalObject* TQDLDatabase_Load::DoLoadFileObjects(const std::string& name, bool prepare, TXalFileLoader* kind,
                                                      const TQDLLoadCallback& callback) {
    if (!kind) kind = TXalFileLoaderQDL::DefaultKind();
    TJobGuard job{kind->CreateJob()};
    kind->Prepare(job.Job, name, prepare);
    job.Job->LoadInNamespace(kind);
    // The stream is let go as soon as the text is built, so a queued job does not hold it until
    // the transaction ends.
    job.Job->ReleaseStream();
    // Read now, because after this the job is either given to the transaction or freed by the
    // guard on return.
    TSuperXalObject* first = job.Job->FirstObject();
    if (InTransaction()) {
        job.Job->Callback = callback;
        Transactions()->QueueJob(job.Keep());
    } else {
        RunJobPhases(job.Job, callback);
    }
    return first;
}

TSuperXalObject* TQDLDatabase_Load::LoadFileObjectsForcedNamespace(const std::string& ns, const std::string& name,
                                                                   TXalFileLoader* kind, bool prepare,
                                                                   const TQDLLoadCallback& callback) {
    TQDLDatabase* db = Db();
    // Cleared on both ways out, since a forced namespace left behind would apply to later loads.
    // Inside a transaction only the building happens under it: the phases run after it is cleared.
    db->SetForcedNamespace(ns);
    TSuperXalObject* first = nullptr;
    try {
        first = DoLoadFileObjects(name, prepare, kind, callback);
    } catch (...) {
        db->ClearForcedNamespace();
        throw;
    }
    db->ClearForcedNamespace();
    return first;
}

TObjectVector TQDLDatabase_Load::LoadFileObjectsWithJob(const std::string& name, bool prepare, TNewXalFileLoaderQDL*& job,
                                                        TXalFileLoader* kind, const TQDLLoadCallback& callback) {
    if (!kind) kind = TXalFileLoaderQDL::DefaultKind();
    TJobGuard guard{kind->CreateJob()};
    kind->Prepare(guard.Job, name, prepare);
    guard.Job->LoadInNamespace(kind);
    guard.Job->ReleaseStream();
    RunJobPhases(guard.Job, callback);
    // Results are taken while the guard still holds the job. The caller's job pointer is set only
    // once everything has succeeded; if an error leaves, it keeps its old value and the guard
    // frees the job.
    TObjectVector r = guard.Job->TakeResults();
    job = guard.Keep();
    return r;
}

TObjectVector TQDLDatabase_Load::LoadFileObjectsNow(const std::string& name) {
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector r = LoadFileObjectsWithJob(name, false, job);
    // The top-level objects were taken out of the job before, so they are the caller's and are not
    // reached through it any more.
    XalFree(job);
    return r;
}

// ---- masks ----
TNewXalFileLoaderList* TQDLDatabase_Load::LoadFileListKeepJobs(const std::vector<std::string>& masks, bool recursive,
                                                                  TObjectVector* result, const TQDLLoadCallback& callback) {
    TXalFileLoaderQDL* kind = TXalFileLoaderQDL::DefaultKind();
    std::vector<std::string> names;
    for (const std::string& mask : masks) kind->FindFiles(mask, recursive, names);
    // Sorting without regard to case puts the same file found by two masks side by side, which
    // std::unique needs. For example "b.x", "A.x", "a.x" sorts to "A.x", "a.x", "b.x" and leaves
    // "A.x", "b.x". The sort is stable, so the spelling found first is the one kept, and the load
    // order does not depend on the order of the masks.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return XalUpperAZ(a) < XalUpperAZ(b);
    });
    names.erase(std::unique(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                    return XalSameTextAZ(a, b);
                }),
                names.end());

    TModuleFonctionnelQDL* module = TModuleFonctionnelQDL::Global();
    // One file that is not up to date is enough to mark the module, so the search stops there, and
    // it is skipped when the module is already dirty.
    if (module->IsInPhase() && !module->IsDirty())
        for (const std::string& n : names)
            if (!kind->IsUpToDate(n)) {
                module->SetDirty();
                break;
            }

    const bool queued = InTransaction();
    auto* list = XalNew<TNewXalFileLoaderList>();
    try {
        // Jobs are made for all the files before any reference is resolved, so a file can refer to
        // an object of a file that comes later in the order.
        for (const std::string& n : names) {
            TNewXalFileLoaderQDL* job = TNewXalFileLoaderQDL::CreateForFile(n);
            // Added to the list at once, so that an error in a later file frees this job through
            // FreeWithJobs.
            list->Add(job);
            if (queued) job->Callback = callback;
        }
        if (!queued) {
            list->ResolveAll();
            list->WriteRegenerationsAll();
            // The objects are collected once their references are resolved but before they are
            // notified. Inside a transaction this block is skipped and the result is left as it
            // was.
            if (result) list->AddLoadedToAll(*result);
            list->FinishAll(callback);
            // One unit of progress a file read.
            if (TProgressor* p = Progressor(); p && !names.empty()) p->Report(int32_t(names.size()));
        }
    } catch (...) {
        list->FreeWithJobs();
        throw;
    }
    // Queued only after every job has been made: an error in the loop above frees the whole list,
    // and must not free jobs the transaction already holds.
    if (queued)
        for (TNewXalFileLoaderQDL* job : list->Jobs) Transactions()->QueueJob(job);
    return list;
}

TNewXalFileLoaderList* TQDLDatabase_Load::LoadFilesKeepJobs(const std::string& mask, bool recursive,
                                                               TObjectVector* result, const TQDLLoadCallback& callback) {
    return LoadFileListKeepJobs({mask}, recursive, result, callback);
}

void TQDLDatabase_Load::LoadFileListCollect(const std::vector<std::string>& masks, bool recursive, TObjectVector* result,
                                            const TQDLLoadCallback& callback) {
    // Read before the load, as it decides below whether the jobs go with the list or stay with the
    // transaction.
    const bool queued = InTransaction();
    TNewXalFileLoaderList* list = LoadFileListKeepJobs(masks, recursive, result, callback);
    if (queued) XalFree(list);  // the jobs belong to the transaction
    else list->FreeWithJobs();
}

void TQDLDatabase_Load::LoadFilesCollect(const std::string& mask, bool recursive, TObjectVector* result,
                                         const TQDLLoadCallback& callback) {
    LoadFileListCollect({mask}, recursive, result, callback);
}

void TQDLDatabase_Load::LoadFiles(const std::string& mask, bool recursive, const TQDLLoadCallback& callback) {
    LoadFilesCollect(mask, recursive, nullptr, callback);
}

// ---- in a namespace ----
void TQDLDatabase_Load::LoadFileInNamespace(const std::string& ns, const std::string& name, const TQDLLoadCallback& callback) {
    InNamespace(ns, [&] { LoadFile(name, nullptr, callback); });
}

void TQDLDatabase_Load::LoadFilesInNamespace(const std::string& ns, const std::string& mask, bool recursive,
                                             const TQDLLoadCallback& callback) {
    InNamespace(ns, [&] { LoadFiles(mask, recursive, callback); });
}

void TQDLDatabase_Load::LoadFilesInNamespaceCollect(const std::string& ns, const std::string& mask, bool recursive,
                                                    TObjectVector* result, const TQDLLoadCallback& callback) {
    InNamespace(ns, [&] { LoadFilesCollect(mask, recursive, result, callback); });
}

void TQDLDatabase_Load::LoadFileListInNamespace(const std::string& ns, const std::vector<std::string>& masks, bool recursive,
                                                TObjectVector* result, const TQDLLoadCallback& callback) {
    InNamespace(ns, [&] { LoadFileListCollect(masks, recursive, result, callback); });
}

// ---- texts ----
TQDLLoadInstance* TQDLDatabase_Load::LoadText(const std::string& text, const TQDLLoadCallback& callback) {
    // Unlike the file loads, this does not look at the transaction: references are resolved and
    // notifications sent before it returns. When the text does not parse, the instance is still
    // returned, without either step, so a caller has to expect one with no first object.
    auto* instance = XalNew<TQDLLoadInstance>(std::string("A partir d'une chaine"));
    try {
        // Called for its effect only: the database must exist before the text is built.
        Db();
        if (LoadQDLText(text, instance)) {
            AppendNamedTopLevel(instance);
            instance->ResolveReferences();
            instance->SendLoadNotifications(callback);
        }
    } catch (...) {
        XalFree(instance);
        throw;
    }
    return instance;
}

TSuperXalObject* TQDLDatabase_Load::LoadObjectFromString(const std::string& text, const TQDLLoadCallback& callback) {
    TQDLLoadInstance* instance = LoadText(text, callback);
    TSuperXalObject* first = instance->GetFirstObject();
    // Freeing the instance drops its bookkeeping but not the objects it built, so the pointer read
    // just before stays valid.
    XalFree(instance);
    return first;
}

TSuperXalObject* TQDLDatabase_Load::LoadFromStream(TStream& stream, TObjectVector* result) {
    TQDLLoadInstance* instance = LoadText(StreamText(stream));
    TSuperXalObject* first = instance->GetFirstObject();
    // Assigned, not appended: whatever the caller's vector held is replaced.
    if (result) *result = instance->LoadedObjects;
    XalFree(instance);
    return first;
}

void TQDLDatabase_Load::LoadStreamIntoDatabase(TStream& stream) {
    auto* instance = XalNew<TQDLLoadInstance>(std::string("A partir d'un memory stream"));
    try {
        Db();
        // No notifications are sent and no object is handed out, so the named top-level objects
        // are not merged either.
        if (LoadQDLText(StreamText(stream), instance)) instance->ResolveReferences();
    } catch (...) {
        XalFree(instance);
        throw;
    }
    XalFree(instance);
}

// ---- references ----
bool TQDLDatabase_Load::IsDottedName(const std::string& name) { return name.find('.') != std::string::npos; }

// Example: for "../A.B.C" the last slash is at 2 and the first dot after it at 4, so the base is
// "../A" and the members ".B.C". If the base object is registered as "X/A", the object found is
// registered as "X/A.B.C". An object that is already registered keeps the name it has.
void TQDLDatabase_Load::RegisterDottedName(const std::string& reference, const std::string& ns, TQDLLoadInstance* instance) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    TBuiltObject found = db->FindInNamespace(reference, ns);
    if (!found || db->IsRegistered(found.Get())) return;
    if (GetQDLName(found.Get()).find(reference) != std::string::npos) return;
    // The members start at the first "." of the last path step ("../A.B" keeps its "..").
    const size_t slash = reference.rfind('/');
    const size_t dot = reference.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return;
    const TBuiltObject base = db->FindInNamespace(reference.substr(0, dot), ns);
    if (!base) return;
    const std::string baseName = db->GetObjectName(base.Get());
    // A base without a name in the database gives nothing to build the new name on.
    if (baseName.empty()) return;
    const TDatabaseElement* entry = db->FindEntry(baseName);
    const std::string name = baseName + reference.substr(dot);
    // Ownership has to be asked before Release hands the pointer out; it decides below who will
    // free the object.
    const bool made = found.IsOwned();
    TSuperXalObject* sub = found.Release();
    // The sub-object takes the flag of its base's entry, or 0 when the base has none.
    db->AddObject(name, sub, entry ? entry->Flag : 0);
    // A value made for the look-up now lives with the load.
    if (made) {
        if (instance) instance->AddLoadedObject(sub);
        else Transactions()->ReleaseAfterTransaction(sub);
    }
}

void ReleaseQDLObjects(TObjectVector& objects) {
    // What an object of the list owns (an owned property's value, the items an owned list
    // adopted), and what those own in turn, goes with its owner: freeing it here too would free
    // it twice. Read before anything goes.
    std::unordered_set<TSuperXalObject*> owned;
    // Objects found to be owned but not yet searched themselves. A worklist is used instead of
    // recursion, so deep ownership does not deepen the call stack.
    std::vector<TSuperXalObject*> walk;
    const auto takeOwned = [&](TSuperXalObject* o) {
        TXalClassRef cls = o->GetClassType();
        const std::vector<const TXalPropInfo*>* owning = cls->OwningObjectProperties();
        // When the class gives no list of owning properties, all its properties are tried, which
        // is why the next test filters on kind, ownership and accessor again.
        for (const TXalPropInfo* p : owning ? *owning : cls->Properties()) {
            if (p->Kind != TXalPropKind::Object || !p->OwnsObject() || !p->Accessor) continue;
            TSuperXalObject* v = p->Accessor->GetObj(o);
            // An object held by the database does not count as owned by the property, so it is
            // neither marked nor searched through here.
            if (!v || v->IsInQDLDatabase()) continue;
            // Only the first insertion queues the object, so shared or circular ownership cannot
            // make the walk run for ever.
            if (owned.insert(v).second) walk.push_back(v);
            // Ownership is asked item by item: a list may hold some objects it only points at, and
            // those must stay free to be released on their own.
            if (auto* list = p->OwnsItems() ? dynamic_cast<TNewList*>(v) : nullptr)
                for (int i = 0; i < list->GetCount(); ++i)
                    if (auto* item = static_cast<TSuperXalObject*>(list->GetItem(i));
                        item && list->OwnsItem(item) && owned.insert(item).second)
                        walk.push_back(item);
        }
    };
    for (TSuperXalObject* o : objects)
        if (o) takeOwned(o);
    // The walk also reaches owned objects that are not in the caller's list, since what they own
    // may be in it.
    while (!walk.empty()) {
        TSuperXalObject* o = walk.back();
        walk.pop_back();
        takeOwned(o);
    }
    // Newest first: what a file built later may point at what it built earlier, never the
    // reverse; an object listed twice goes once.
    std::unordered_set<TSuperXalObject*> released;
    // With the list A, B, A, C where C owns B, C is freed first, then A; B is passed over as owned
    // and the second A met as already released. Both sets compare pointers only, so a freed object
    // is not read again.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (*it && !owned.count(*it) && released.insert(*it).second) XalFree(*it);
    objects.clear();
}
