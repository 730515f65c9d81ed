#include "qdl/loading/XalFileLoaderQDL.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/LoaderFiles.h"

XAL_IMPLEMENT_CLASS(TNewXalFileLoader)
XAL_IMPLEMENT_CLASS(TNewXalFileLoaderQDL)
XAL_IMPLEMENT_CLASS(TNewXalFileLoaderQDLList)
XAL_IMPLEMENT_CLASS(TXalFileLoader)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL)
XAL_IMPLEMENT_CLASS(TModuleFonctionnelQDL)

namespace {
TXalFileLoaderQDL* gDefaultKind = nullptr;
TModuleFonctionnelQDL* gModule = nullptr;
int gRegenerating = 0;
}  // namespace

// ---- the job ----
void TNewXalFileLoader::BeginMemoryTransaction() {
    if (FMemoryTransaction) return;
    if (TXalGCTransactor* t = XalGCTransactorInstance()) {
        t->BeginTransaction();
        FMemoryTransaction = true;
    }
}

void TNewXalFileLoader::EndMemoryTransaction() {
    if (!FMemoryTransaction) return;
    FMemoryTransaction = false;
    if (TXalGCTransactor* t = XalGCTransactorInstance()) t->EndTransaction();
}

void TNewXalFileLoader::ReleaseResources() {
    EndMemoryTransaction();
    TSuperXalObject::ReleaseResources();
}

void TNewXalFileLoaderQDL::ReleaseResources() {
    XalFreeAndNil(FInstance);
    TNewXalFileLoader::ReleaseResources();
}

void TNewXalFileLoaderQDL::SetLoadInstance(TQDLLoadInstance* instance) {
    if (instance == FInstance) return;
    XalFree(FInstance);
    FInstance = instance;
}

TNewXalFileLoaderQDL* TNewXalFileLoaderQDL::CreateForFile(const std::string& name) {
    TXalFileLoaderQDL* kind = TXalFileLoaderQDL::DefaultKind();
    TNewXalFileLoaderQDL* job = kind->CreateJob();
    try {
        kind->Prepare(job, name, false);
        job->LoadInNamespace(kind);
    } catch (...) {
        XalFree(job);
        throw;
    }
    job->ReleaseStream();
    return job;
}

void TNewXalFileLoaderQDL::LoadInNamespace(TXalFileLoader* kind) {
    if (TQDLDatabase* db = TQDLDatabase::Global()) Namespace = db->GetCurrentNamespace();
    kind->LoadJob(this);
}

void TNewXalFileLoaderQDL::Resolve() {
    if (FInstance) FInstance->ResolveReferences();
}

void TNewXalFileLoaderQDL::WriteRegenerations() {
    // The regeneration of cached binaries joins here with the binary writer; until then the
    // text source is all there is, and nothing is queued.
    EndMemoryTransaction();
}

void TNewXalFileLoaderQDL::Finish(const TQDLLoadCallback& callback) {
    if (FInstance) FInstance->SendLoadNotifications(callback);
}

void TNewXalFileLoaderQDL::AddLoadedTo(std::vector<TSuperXalObject*>& out) const {
    if (FInstance) FInstance->AppendLoadedObjects(out);
}

void TNewXalFileLoaderQDL::AddLoadedTo(TNewList* out) const {
    if (FInstance) FInstance->AppendLoadedObjects(out);
}

TSuperXalObject* TNewXalFileLoaderQDL::FirstObject() const { return FInstance ? FInstance->GetFirstObject() : nullptr; }

std::vector<TSuperXalObject*> TNewXalFileLoaderQDL::TakeResults() {
    return FInstance ? FInstance->TakeObjectList() : std::vector<TSuperXalObject*>();
}

bool TNewXalFileLoaderQDL::IsRegenerating() { return gRegenerating > 0; }

// ---- job lists ----
void TNewXalFileLoaderQDLList::FreeWithJobs() {
    for (TNewXalFileLoaderQDL* job : Jobs) XalFree(job);
    Jobs.clear();
    XalFree(this);
}

void TNewXalFileLoaderQDLList::ResolveAll() {
    for (TNewXalFileLoaderQDL* job : Jobs) job->Resolve();
}
void TNewXalFileLoaderQDLList::WriteRegenerationsAll() {
    for (TNewXalFileLoaderQDL* job : Jobs) job->WriteRegenerations();
}
void TNewXalFileLoaderQDLList::AddLoadedToAll(std::vector<TSuperXalObject*>& out) {
    for (TNewXalFileLoaderQDL* job : Jobs) job->AddLoadedTo(out);
}
void TNewXalFileLoaderQDLList::FinishAll(const TQDLLoadCallback& callback) {
    for (TNewXalFileLoaderQDL* job : Jobs) job->Finish(callback);
}

// ---- the kinds ----
void TXalFileLoader::Prepare(TNewXalFileLoaderQDL* job, const std::string& name, bool) {
    job->BeginMemoryTransaction();
    job->RequestedName = name;
    job->SourcePath = name;
    job->GeneratedPath = GetGeneratedFileName(name);
    job->NeedsRegeneration = 0;
    job->DefaultUsed = 0;
}

void TXalFileLoader::FindFiles(const std::string& mask, bool recursive, std::vector<std::string>& names) {
    LoaderFindFiles(mask, recursive, names);
}

std::string TXalFileLoader::GetGeneratedPath(const std::string& name) const {
    const size_t sep = name.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
    std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
    if (const size_t dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return folder + GetGeneratedFolderName() + "\\" + file;
}

void TXalFileLoaderQDL::RegisterVarGlobal() { gDefaultKind = this; }

void TXalFileLoaderQDL::ReleaseResources() {
    if (gDefaultKind == this) gDefaultKind = nullptr;
    TXalFileLoader::ReleaseResources();
}

TXalFileLoaderQDL* TXalFileLoaderQDL::DefaultKind() { return gDefaultKind ? gDefaultKind : XalNew<TXalFileLoaderQDL>(); }

void TXalFileLoaderQDL::LoadJob(TNewXalFileLoaderQDL* job) {
    // The cached binary is read here once the generated-file cache exists; until then every
    // file comes from its text.
    job->NeedsRegeneration = 1;
    job->FromSource = 1;
    LoadFromSource(job);
}

void TXalFileLoaderQDL::LoadFromSource(TNewXalFileLoaderQDL* job) {
    job->SetLoadInstance(TQDLDatabase_Load::Global()->ParseFile(job->RequestedName));
}

// ---- loading phases ----
void TModuleFonctionnelQDL::RegisterVarGlobal() { gModule = this; }
void TModuleFonctionnelQDL::ReleaseResources() {
    if (gModule == this) gModule = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TModuleFonctionnelQDL* TModuleFonctionnelQDL::Global() { return gModule ? gModule : XalNew<TModuleFonctionnelQDL>(); }
