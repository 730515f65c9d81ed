#include "qdl/loading/XalFileLoaderQDL.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/LoadingContext.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/save/QDLDatabase_Save.h"

XAL_IMPLEMENT_CLASS(TNewXalFileLoader)
XAL_IMPLEMENT_CLASS(TNewXalFileLoaderQDL)
XAL_IMPLEMENT_CLASS(TNewXalFileLoaderList)
XAL_IMPLEMENT_CLASS(TXalFileLoader)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_NoQDLBinTxt)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_DependencyQDL)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_NoDependency)
XAL_IMPLEMENT_CLASS(TQDLDatabase_FileRequired)
XAL_IMPLEMENT_CLASS(TModuleFonctionnelQDL)

namespace {
TQDLLoadingContext& Kinds() { return QDLLoadingContext(); }
TModuleFonctionnelQDL* gModule = nullptr;
TQDLDatabase_FileRequired* gFileRequired = nullptr;
int gRegenerating = 0;
int gBinaryLoads = 0;
int gSourceLoads = 0;

TNewMultiDat* Sources() { return TNewMultiDat::Global(); }

std::string GeneratedNameOfText(std::string_view name) {
    return TXalFileLoaderQDL::DefaultKind()->GetGeneratedFileName(std::string(name));
}

// The readable twin of a regenerated binary: its objects as the text writer's dump writes
// them, names relative to the job's namespace and references as the text had them.
void WriteBinTxt(TNewXalFileLoaderQDL* job, const TQDLBinToGenerate& r, const std::string& folder) {
    // Without the program's writer (tools, tests) one serves this dump and goes.
    const bool ownSaver = !TQDLDatabase_Save::Global();
    TQDLDatabase_Save* saver = ownSaver ? XalNew<TQDLDatabase_Save>() : TQDLDatabase_Save::Global();
    const std::string dump = platform::ResolvePath(platform::ToSlashes(folder + RemoveFileExt(r.GeneratedName) + ".qdlBinTxt"));
    auto* list = XalNew<TNewList>();
    for (TSuperXalObject* o : r.Objects) list->Add(o);
    const std::string ns = job->Namespace == "@ERREUR QMR@" ? std::string() : job->Namespace;
    try {
        if (!saver->WriteBinTxtDump(dump, list, ns, job->GetLoadInstance()))
            SendDebugMessage("Texte du binaire non ecrit : " + dump);
    } catch (...) {
        XalFree(list);
        if (ownSaver) XalFree(saver);
        throw;
    }
    XalFree(list);
    if (ownSaver) XalFree(saver);
}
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

void TNewXalFileLoader::ReleaseStream() {
    XalFree(Stream);
    Stream = nullptr;
}

void TNewXalFileLoader::ReleaseResources() {
    ReleaseStream();
    EndMemoryTransaction();
    TSuperXalObject::ReleaseResources();
}

void TNewXalFileLoaderQDL::ReleaseQueue() {
    for (TQDLBinToGenerate* r : FQueue) XalFree(r);
    FQueue.clear();
}

void TNewXalFileLoaderQDL::ReleaseResources() {
    ReleaseQueue();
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
    Kind = kind;
    FErrorsBefore = platform::ErrorDialogsShown();
    kind->LoadJob(this);
}

void TNewXalFileLoaderQDL::Resolve() {
    if (FInstance) FInstance->ResolveReferences();
}

void TNewXalFileLoaderQDL::WriteRegenerations() {
    auto* kind = dynamic_cast<TXalFileLoaderQDL*>(Kind);
    // A load whose errors the user let go built its objects without what failed: a binary of
    // them would drop that part silently at every later start, so the text stays the form read.
    const bool errors = platform::ErrorDialogsShown() != FErrorsBefore || (FInstance && FInstance->HasFailed());
    if (kind && !FQueue.empty() && errors)
        SendDebugMessage("Pas de binaire pour " + RequestedName + " : son chargement a eu des erreurs");
    else if (kind && !FQueue.empty()) {
        ++gRegenerating;
        try {
            kind->RunRegenerations(this);
        } catch (const EXalError& e) {
            // A cache that cannot be written costs the next start a parse, nothing more.
            SendDebugMessage("Regeneration impossible de " + RequestedName + " : " + e.what());
        }
        --gRegenerating;
    }
    ReleaseQueue();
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
void TNewXalFileLoaderList::FreeWithJobs() {
    for (TNewXalFileLoaderQDL* job : Jobs) XalFree(job);
    Jobs.clear();
    XalFree(this);
}

void TNewXalFileLoaderList::ResolveAll() {
    for (TNewXalFileLoaderQDL* job : Jobs) job->Resolve();
}
void TNewXalFileLoaderList::WriteRegenerationsAll() {
    for (TNewXalFileLoaderQDL* job : Jobs) job->WriteRegenerations();
}
void TNewXalFileLoaderList::AddLoadedToAll(std::vector<TSuperXalObject*>& out) {
    for (TNewXalFileLoaderQDL* job : Jobs) job->AddLoadedTo(out);
}
void TNewXalFileLoaderList::FinishAll(const TQDLLoadCallback& callback) {
    for (TNewXalFileLoaderQDL* job : Jobs) job->Finish(callback);
}

// ---- the kinds ----
void TXalFileLoader::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    FVersionTag = GetVersionTag().substr(0, kVersionTagMax);
}

void TXalFileLoader::Prepare(TNewXalFileLoaderQDL* job, const std::string& name, bool) { PrepareJob(job, name, nullptr); }

void TXalFileLoader::PrepareWithStamp(TNewXalFileLoaderQDL* job, const std::string& name, const TXalLoaderStamp& stamp) {
    PrepareJob(job, name, &stamp);
}

TXalLoaderStamp TXalFileLoader::SourceStamp(const std::string& sourcePath) const {
    return MakeLoaderStamp(Sources()->FileAge(sourcePath), VersionTag());
}

TXalLoaderStamp TXalFileLoader::SourceStampOf(TNewXalFileLoader* job, const std::string& sourcePath) const {
    job->SourceStatus = Sources()->FileStatus(sourcePath);
    return MakeLoaderStamp(job->SourceStatus.Age, VersionTag());
}

void TXalFileLoader::Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory) {
    PrepareJob(job, name, nullptr, sourceInMemory);
}

void TXalFileLoader::LoadWithStamp(const std::string& name, const TXalLoaderStamp& stamp, bool sourceInMemory,
                                   TNewXalFileLoader* job) {
    PrepareJob(job, name, &stamp, sourceInMemory);
}

void TXalFileLoader::ReleaseJob(TNewXalFileLoader* job) {
    job->ReleaseStream();
    job->EndMemoryTransaction();
}

void TXalFileLoader::PrepareJob(TNewXalFileLoader* job, const std::string& name, const TXalLoaderStamp* preset,
                                bool sourceInMemory) {
    if (!sourceInMemory) LoaderEnsureSources();
    job->BeginMemoryTransaction();
    job->ReleaseStream();
    job->RequestedName = name;
    job->NeedsRegeneration = 0;
    job->FromSource = 0;
    job->DefaultUsed = 0;
    job->FromPack = 0;
    job->FileSource = nullptr;
    job->SourceStatus = TDataFileStatus{};
    job->SourcePath = GetSourceFileName(name);
    job->GeneratedPath = GetGeneratedFileName(name);
    TSuperDataFatComponent* source = nullptr;
    if (UseGeneratedFile(job->SourcePath) && !ForceGeneration() && FindAndOpenGenerated(job, source)) {
        job->FileSource = source;
        job->FromPack = source && source->IsDataPack() ? 1 : 0;
        if (!job->Stream) {
            UseSource(job, preset, sourceInMemory);
        } else if (!SkipDateCheck() && (!job->FromPack || (!sourceInMemory && Sources()->FileExists(job->SourcePath)))) {
            // A pack that carries the text beside its binary is held to the stamp like the
            // folders; a pack without sources is taken as it is.
            CompareStamp(job, preset, sourceInMemory);
        } else {
            job->Stamp = preset ? *preset : SourceStamp(job->SourcePath);
        }
    } else {
        UseSource(job, preset, sourceInMemory);
    }
}

std::string TXalFileLoader::ApplyAlternateExtension(const std::string& sourcePath) const {
    if (!HasAlternateExtension() || Sources()->FileExists(sourcePath)) return sourcePath;
    return RemoveFileExt(sourcePath) + "." + GetAlternateExtension();
}

void TXalFileLoader::UseSource(TNewXalFileLoader* job, const TXalLoaderStamp* preset, bool sourceInMemory) {
    job->NeedsRegeneration = 1;
    job->FromSource = 1;
    if (!sourceInMemory) {
        job->SourcePath = ApplyAlternateExtension(job->SourcePath);
        TSuperDataFatComponent* source = nullptr;
        if (Sources()->FindSourceOf(job->SourcePath, source)) {
            job->FileSource = source;
        } else if (AsksForMissingSource()) {
            const std::string fallback = GetDefaultFileName();
            if (TXalFileLoader_Utils::Global()->AskForDefaultFile(job->SourcePath, fallback)) {
                job->SourcePath = fallback;
                job->DefaultUsed = 1;
            }
            if (Sources()->FindSourceOf(job->SourcePath, source)) job->FileSource = source;
        }
    }
    job->Stamp = preset ? *preset : SourceStampOf(job, job->SourcePath);
}

namespace {
// With -useDPqdlbin a data pack's binary stands in for the cache: the source it records is the
// packer's, not this tree's.
bool ReadsDataPackBinary(const TNewXalFileLoader* job) {
    TXalLigneCommande* cl = XalLigneCommande();
    return cl && cl->GetBool("-useDPqdlbin") && Sources()->FileExists(RemoveFileExt(job->GeneratedPath) + ".dpQdlBin");
}

bool SourceIsPacked(const std::string& sourcePath) {
    TSuperDataFatComponent* source = nullptr;
    return Sources()->FindSourceOf(sourcePath, source) && source && source->IsDataPack();
}

// A pack that records no dates (made the same whatever the files' times) holds its texts and
// the forms generated from them as one snapshot: the forms carry the dates of the tree they
// were made in, which the pack does not keep, and nothing can change under them.
bool PackedUndatedWithItsSource(const TNewXalFileLoader* job) {
    TSuperDataFatComponent* source = nullptr;
    return job->FromPack && Sources()->FindSourceOf(job->SourcePath, source) && source == job->FileSource &&
           Sources()->FileAge(job->SourcePath) == 0;
}
}  // namespace

void TXalFileLoader::CompareStamp(TNewXalFileLoader* job, const TXalLoaderStamp* preset, bool sourceInMemory) {
    const bool required = TQDLDatabase_FileRequired::Global()->QDLFileExistenceRequired;
    if (preset) job->Stamp = *preset;
    else if (sourceInMemory && !required) job->Stamp = MakeLoaderStamp(-1, VersionTag());
    else job->Stamp = SourceStampOf(job, ApplyAlternateExtension(job->SourcePath));
    const uint8_t* p = job->Stream->Memory();
    const size_t size = size_t(job->Stream->GetSize());
    TGeneratedHeader h;
    std::string why;
    const bool dated = CompareSourceDate() && !PackedUndatedWithItsSource(job);
    // A marker holds the stamp only; other generated files must hold sound sizes too.
    if (size < size_t(kGeneratedHeaderSize)) why = "en-tete tronque";
    else if (NeedsWholeHeader() && !ReadGeneratedHeader(p, size, h)) why = "en-tete endommage";
    if (why.empty()) {
        ReadGeneratedStamp(p, size, h);
        const std::string tag = LoaderStampTag(job->Stamp);
        if (sourceInMemory) {
            if (required && h.VersionTag != tag) why = "version " + h.VersionTag + " au lieu de " + tag;
        } else if (h.VersionTag != tag) {
            why = "version " + h.VersionTag + " au lieu de " + tag;
        } else if (dated && LoaderStampDate(job->Stamp) != -1 && h.SourceDate != LoaderStampDate(job->Stamp)) {
            why = "source modifiee";
        } else if (const TDataFileStatus recorded = ReadGeneratedSourceStatus(p, size, h);
                   dated && !ReadsDataPackBinary(job) && recorded.ShowsChangeFrom(job->SourceStatus)) {
            // The source's size, and its time as finely as it is kept, recorded when it was
            // read, tell an edit within the two seconds of its date.
            why = "source modifiee";
        } else if (dated && recorded.IsFine() && job->SourceStatus.IsFine()) {
            // The same size and precise time: the source was left alone.
        } else if (dated && !job->FromPack && LoaderStampDate(job->Stamp) != -1 &&
                   LoaderStampDate(job->Stamp) == Sources()->FileAge(job->GeneratedPath) &&
                   !SourceIsPacked(job->SourcePath)) {
            // Dates count in two-second steps: a source dated in the step its generated file
            // was written in may have changed after it, unseen. It is built again; once the
            // step is over the dates tell. A packed text cannot change under its pack, and
            // another pack has a cache folder of its own.
            why = "source datee du moment ou le fichier genere fut ecrit";
        }
    }
    if (why.empty()) return;
    job->NeedsRegeneration = 1;
    SendDebugMessage("Fichier genere perime (" + why + ") : " + job->GeneratedPath);
}

bool TXalFileLoader::IsUpToDate(const std::string& name) {
    TNewXalFileLoader* job = CreateLoaderJob();
    bool upToDate = false;
    try {
        PrepareJob(job, name, nullptr);
        upToDate = !job->MustGenerate();
    } catch (...) {
        XalFree(job);
        throw;
    }
    XalFree(job);
    return upToDate;
}

bool TXalFileLoader::FindAndOpenGenerated(TNewXalFileLoader* job, TSuperDataFatComponent*& source) {
    if (!Sources()->FindSourceOf(job->GeneratedPath, source)) return false;
    OpenGenerated(job);
    return true;
}

void TXalFileLoader::OpenGenerated(TNewXalFileLoader* job) {
    job->ReleaseStream();
    TSuperDataFatComponent* source = nullptr;
    job->Stream = Sources()->OpenFileFrom(job->GeneratedPath, source);
}

void TXalFileLoader::SaveGenerated(TNewXalFileLoader* job, const void* headerData, int32_t plainSize, const void* data,
                                   int32_t headerSize) {
    // A pack is never rewritten: what is generated from it goes to the user's cache folder.
    TXalFileLoader_Utils::Global()->WriteGeneratedFile(job->FileSource, headerData, headerSize, data, plainSize,
                                                       job->LoaderValue, job->Stamp, job->GeneratedPath);
}

bool TXalFileLoader::FileAvailable(const std::string& name) const {
    return IsGeneratedInPack(name) || Sources()->FileExists(GetSourceFileName(name));
}

bool TXalFileLoader::SourceAvailable(const std::string& name) const {
    if (Sources()->IsDataPackMode()) return Sources()->FileExists(GetExistMarkerName(name));
    return Sources()->FileExists(GetSourceFileName(name));
}

bool TXalFileLoader::IsGeneratedInPack(const std::string& name) const {
    TSuperDataFatComponent* source = nullptr;
    return Sources()->FindSourceOf(GetGeneratedFileName(name), source) && source && source->IsDataPack();
}

bool TXalFileLoader::SourceMissingOrChanged(const std::string& name, int32_t date) const {
    if (!Sources()->FileExists(GetSourceFileName(name))) return true;
    const std::string generated = GetGeneratedFileName(name);
    return Sources()->FileExists(generated) && Sources()->FileAge(generated) != date;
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

void TXalFileLoaderQDL::RegisterVarGlobal() {
    Kinds().DefaultKind = this;
    TNewMultiDat::SetGeneratedNameHook(&GeneratedNameOfText);
}

void TXalFileLoaderQDL::ReleaseResources() {
    if (Kinds().DefaultKind == this) {
        Kinds().DefaultKind = nullptr;
        TNewMultiDat::SetGeneratedNameHook(nullptr);
    }
    TXalFileLoader::ReleaseResources();
}

TXalFileLoaderQDL* TXalFileLoaderQDL::DefaultKind() {
    return Kinds().DefaultKind ? Kinds().DefaultKind : XalNew<TXalFileLoaderQDL>();
}

namespace {
void EnsureDependencyFileClass() {
    if (!FindRegisteredClass(TDependencyFile::StaticClass()->ClassName()))
        RegisterClassArray({TDependencyFile::StaticClass()});
}
}  // namespace

void TXalFileLoaderQDL_NoQDLBinTxt::RegisterVarGlobal() { Kinds().NoBinTxtKind = this; }
void TXalFileLoaderQDL_NoQDLBinTxt::ReleaseResources() {
    if (Kinds().NoBinTxtKind == this) Kinds().NoBinTxtKind = nullptr;
    TXalFileLoaderQDL::ReleaseResources();
}
TXalFileLoaderQDL_NoQDLBinTxt* TXalFileLoaderQDL_NoQDLBinTxt::Global() {
    return Kinds().NoBinTxtKind ? Kinds().NoBinTxtKind : XalNew<TXalFileLoaderQDL_NoQDLBinTxt>();
}

void TXalFileLoaderQDL_DependencyQDL::RegisterVarGlobal() { Kinds().DependencyKind = this; }

void TXalFileLoaderQDL_DependencyQDL::LoadJob(TNewXalFileLoaderQDL* job) {
    // Registered when a list is first read rather than when the kind is made: the kinds come
    // before the ordered class lists, whose order numbers the classes.
    EnsureDependencyFileClass();
    TXalFileLoaderQDL::LoadJob(job);
}
void TXalFileLoaderQDL_DependencyQDL::ReleaseResources() {
    if (Kinds().DependencyKind == this) Kinds().DependencyKind = nullptr;
    TXalFileLoaderQDL_NoQDLBinTxt::ReleaseResources();
}
TXalFileLoaderQDL_DependencyQDL* TXalFileLoaderQDL_DependencyQDL::Global() {
    return Kinds().DependencyKind ? Kinds().DependencyKind : XalNew<TXalFileLoaderQDL_DependencyQDL>();
}

TQDLLoadInstance* TXalFileLoaderQDL_DependencyQDL::ParseSource(const std::string& name) {
    // A list is the cache's own file: one that cannot be read is out of date, not the user's
    // business.
    TLoaderTextFile file;
    try {
        LoaderReadText(name, file);
    } catch (const EXalError& e) {
        SendDebugMessage("Liste de dependances illisible : " + name + " : " + e.what());
        return nullptr;
    }
    auto* instance = XalNew<TQDLLoadInstance>(file.FullPath);
    instance->FileName = name;
    std::string message;
    bool ok = false;
    std::string text = std::move(file.Text);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    try {
        ok = LoadQDLText(text, instance, &message);
    } catch (...) {
        XalFree(instance);
        throw;
    }
    if (!ok) {
        SendDebugMessage("Liste de dependances illisible : " + file.FullPath + " : " + message);
        XalFree(instance);
        return nullptr;
    }
    instance->TopLevelObjects.insert(instance->TopLevelObjects.end(), instance->NamedTopLevelObjects.begin(),
                                     instance->NamedTopLevelObjects.end());
    instance->NamedTopLevelObjects.clear();
    return instance;
}

void TXalFileLoaderQDL_DependencyQDL::RunRegenerations(TNewXalFileLoaderQDL* job) {
    if (!TQDLDatabase_DataPackerEnabler::Global()->IsPacking()) TXalFileLoaderQDL::RunRegenerations(job);
}

void TXalFileLoaderQDL_NoDependency::RegisterVarGlobal() { Kinds().NoDependencyKind = this; }
void TXalFileLoaderQDL_NoDependency::ReleaseResources() {
    if (Kinds().NoDependencyKind == this) Kinds().NoDependencyKind = nullptr;
    TXalFileLoaderQDL::ReleaseResources();
}
TXalFileLoaderQDL_NoDependency* TXalFileLoaderQDL_NoDependency::Global() {
    return Kinds().NoDependencyKind ? Kinds().NoDependencyKind : XalNew<TXalFileLoaderQDL_NoDependency>();
}

bool IsDependencyListName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && XalSameTextAZ(name.substr(dot + 1), "Q$D$L");
}

TQDLLoadInstance* TXalFileLoaderQDL::ParseSource(const std::string& name) {
    return TQDLDatabase_Load::Global()->ParseFile(name);
}

std::string TXalFileLoaderQDL::GetGeneratedFileName(const std::string& name) const {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && XalSameTextAZ(name.substr(dot + 1), "qdlnozzgen"))
        return GetGeneratedPath(name) + ".Aqdlbin";
    return GetGeneratedPath(name) + "." + GetGeneratedExtension();
}

bool TXalFileLoaderQDL::SkipDateCheck() const { return TQDLDatabase_DataPackerEnabler::Global()->IsPacking(); }

void TXalFileLoaderQDL::OpenGenerated(TNewXalFileLoader* job) {
    job->ReleaseStream();
    TQDLDatabase_DataPackerEnabler* packer = TQDLDatabase_DataPackerEnabler::Global();
    if (packer->IsPacking()) {
        // While a pack is made, only what it holds counts: a cache left in the folders is not
        // the pack's.
        if (std::unique_ptr<TStream> packed = packer->ReadPackedFile(job->GeneratedPath)) {
            auto* stream = new TXalMemoryStream();
            stream->CopyFromStream(*packed);
            job->Stream = stream;
        }
        return;
    }
    std::string name = job->GeneratedPath;
    if (TXalLigneCommande* cl = XalLigneCommande(); cl && cl->GetBool("-useDPqdlbin")) {
        const std::string dp = RemoveFileExt(name) + ".dpQdlBin";
        if (Sources()->FileExists(dp)) name = dp;
    }
    TSuperDataFatComponent* source = nullptr;
    job->Stream = Sources()->OpenFileFrom(name, source);
}

bool TXalFileLoaderQDL::FindAndOpenGenerated(TNewXalFileLoader* job, TSuperDataFatComponent*& source) {
    TXalLigneCommande* cl = XalLigneCommande();
    if (TQDLDatabase_DataPackerEnabler::Global()->IsPacking() || (cl && cl->GetBool("-useDPqdlbin")))
        return TXalFileLoader::FindAndOpenGenerated(job, source);
    // The common case finds and reads the file in one look-up.
    job->ReleaseStream();
    try {
        job->Stream = Sources()->OpenFileFrom(job->GeneratedPath, source);
    } catch (const EDataFileNotFound&) {
        source = nullptr;
        return false;
    }
    return true;
}

void TXalFileLoaderQDL::ReleaseJob(TNewXalFileLoader* job) { job->ReleaseStream(); }

bool TXalFileLoaderQDL::IsUpToDate(const std::string& name) {
    if (IsGeneratedInPack(name) && !Sources()->FileExists(GetSourceFileName(name))) return true;
    if (IsDependencyListName(name)) return true;
    TNewXalFileLoaderQDL* job = CreateJob();
    bool upToDate = false;
    try {
        PrepareJob(job, name, nullptr);
        if (!job->NeedsRegeneration && !job->FromPack && ChecksDependencies() &&
            TQDLDatabase_FileRequired::Global()->QDLFileExistenceRequired &&
            !CheckJobDependencies(job))
            job->NeedsRegeneration = 1;
        upToDate = !job->MustGenerate();
    } catch (...) {
        XalFree(job);
        throw;
    }
    XalFree(job);
    return upToDate;
}

namespace {
// The files built from a template list the template's file among their dependencies: a template
// read without one (a text given as a string has no file name) takes the file loaded.
void NameTemplateFiles(TQDLLoadInstance* instance, const std::string& file) {
    for (TSuperXalObject* o : instance->TopLevelObjects)
        if (auto* t = dynamic_cast<TMemQDLTemplate*>(o); t && t->GetFullFileName().empty()) t->SetFullFileName(file);
}
}  // namespace

bool TXalFileLoaderQDL::CheckJobDependencies(TNewXalFileLoaderQDL* job) {
    // The list names the source as the regeneration wrote it; its status was taken with the stamp.
    const std::string folder = GeneratedFolderOf(job->FileSource);
    TGeneratedDependencies carried;
    TGeneratedHeader h;
    const bool hasCopy = job->Stream &&
                         ReadGeneratedHeader(job->Stream->Memory(), size_t(job->Stream->GetSize()), h) &&
                         ReadGeneratedDependencies(job->Stream->Memory(), size_t(job->Stream->GetSize()), h, carried);
    return TXalFileLoader_Utils::Global()->CheckDependencies(folder, job->GeneratedPath, folder + job->SourcePath,
                                                             job->SourceStatus, hasCopy ? &carried : nullptr,
                                                             job->SourcePath);
}

void TXalFileLoaderQDL::LoadJob(TNewXalFileLoaderQDL* job) {
    TModuleFonctionnelQDL* module = TModuleFonctionnelQDL::Global();
    if (TQDLDatabase_FileRequired::Global()->QDLFileExistenceRequired && !job->FromPack && !job->NeedsRegeneration &&
        !module->IsDependencyCheckSuspended() && ChecksDependencies() && !CheckJobDependencies(job))
        job->NeedsRegeneration = 1;
    if (job->MustGenerate() || ForceGeneration()) {
        LoadFromSource(job);
        return;
    }
    bool invalid = false;
    TQDLLoadInstance* instance =
        LoadGenerated(job->Stream, invalid, GeneratedFolderOf(job->FileSource) + job->SourcePath, job->RequestedName,
                      job->Namespace, false);
    if (invalid) {
        job->NeedsRegeneration = 1;
        LoadFromSource(job);
        return;
    }
    NameTemplateFiles(instance, job->SourcePath);
    SendDebugMessage("Chargement du binaire " + job->GeneratedPath);
    // The counts are of data files: a dependency list is the loader's own bookkeeping.
    if (!IsDependencyListName(job->RequestedName)) ++gBinaryLoads;
    job->SetLoadInstance(instance);
}

TQDLLoadInstance* TXalFileLoaderQDL::LoadGenerated(const TXalMemoryStream* stream, bool& invalid,
                                                    const std::string& description, const std::string& name,
                                                    const std::string& ns, bool resolve) {
    invalid = true;
    if (!stream) return nullptr;
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(stream->Memory(), size_t(stream->GetSize()));
    if (!plain) {
        SendDebugMessage("Binaire endommage : " + name);
        return nullptr;
    }
    auto* instance = XalNew<TQDLLoadInstance>(description);
    instance->FileName = name;
    TQDLBinReadResult r;
    try {
        // Names register relative to the current namespace: push it only when it is not current.
        TQDLDatabase* db = TQDLDatabase::Global();
        const bool current = db && db->GetCurrentNamespace() == ns;
        r = ReadQDLBinIntoInstance(plain->Memory(), size_t(plain->GetSize()), instance, current ? std::string() : ns, &name);
    } catch (...) {
        XalFree(plain);
        XalFree(instance);
        throw;
    }
    XalFree(plain);
    if (r.Stale) {
        SendDebugMessage("Binaire perime (" + r.Reason + ") : " + name);
        XalFree(instance);
        return nullptr;
    }
    invalid = false;
    // The entries the binary registered come from the file, as a parse would record, so that
    // the files that use them list it among their dependencies. The read recorded the file with
    // its named records' entries; what else a top-level record registered (a template) is
    // looked up here. The named records are a subsequence of the top-level ones, in order.
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        size_t named = 0;
        for (TSuperXalObject* o : instance->TopLevelObjects) {
            if (named < instance->NamedObjects.size() && instance->NamedObjects[named] == o) {
                ++named;
                continue;
            }
            if (!o || !o->IsInQDLDatabase()) continue;
            const std::string entryName = db->GetObjectName(o);
            if (entryName.empty()) continue;
            if (TDatabaseElement* e = db->FindEntry(entryName); e && e->FullFileName().empty()) e->SetFullFileName(name);
        }
    }
    if (resolve) {
        instance->ResolveReferences();
        instance->SendLoadNotifications();
    }
    return instance;
}

TQDLLoadInstance* TXalFileLoaderQDL::LoadGeneratedResolved(const TXalMemoryStream* stream, bool& invalid,
                                                            const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return LoadGenerated(stream, invalid, name, name, db ? db->GetCurrentNamespace() : std::string(), true);
}

void TXalFileLoaderQDL::LoadFromSource(TNewXalFileLoaderQDL* job) {
    job->FromSource = 1;
    if (job->Stream) SendDebugMessage("Regeneration de " + job->RequestedName);
    job->ReleaseStream();
    job->SetLoadInstance(ParseSource(job->RequestedName));
    if (TQDLLoadInstance* parsed = job->GetLoadInstance()) NameTemplateFiles(parsed, job->SourcePath);
    if (!IsDependencyListName(job->RequestedName)) ++gSourceLoads;
    TQDLLoadInstance* instance = job->GetLoadInstance();
    if (!instance || ForceGeneration() || job->FromPack) return;
    const TQDLBinToGenerate::TStamp stamp = job->Stamp;
    TQDLBinToGenerate* regeneration =
        instance->TopLevelObjects.empty() && instance->NamedObjects.empty()
            ? XalNew<TQDLBinToGenerate_Vide>(this, nullptr, instance->GetDependencyPacket(), std::vector<TSuperXalObject*>(),
                                              job->LoaderValue, stamp, job->GeneratedPath, job->SourcePath)
            : XalNew<TQDLBinToGenerate>(this, nullptr, instance->GetDependencyPacket(), QDLBinObjectsOfInstance(instance),
                                        job->LoaderValue, stamp, job->GeneratedPath, job->SourcePath);
    job->QueueRegeneration(regeneration);
}

void TXalFileLoaderQDL::RunRegenerations(TNewXalFileLoaderQDL* job) {
    TQDLLoadInstance* instance = job->GetLoadInstance();
    if (!instance) return;
    // Regenerations are run once, by the job that queued them.
    for (int i = 0; i < job->QueuedRegenerationCount(); ++i) {
        TQDLBinToGenerate* r = job->QueuedRegeneration(i);
        TXalMemoryStream* binary = r->Run(instance, job->Namespace, instance->HasFailed());
        if (!binary) {
            SendDebugMessage("Pas de binaire pour " + r->SourceName);
            continue;
        }
        try {
            const bool packing = TQDLDatabase_DataPackerEnabler::Global()->IsPacking();
            const std::string folder = GeneratedFolderOf(job->FileSource);
            // The list goes first: the binary carries a copy of it, with the list's own status,
            // so that a later check asks the list's status only and reads nothing.
            TGeneratedDependencies carried;
            // A pack being made takes the binaries only: its files are never checked against
            // dependency lists, and nothing is written beside the tree being packed. A
            // dependency list has no list of its own: nothing but its text makes it.
            if (!packing && !IsDependencyListName(r->SourceName)) {
                // A text read from a pack has no disk path: it is dated through the sources.
                TSuperDataFatComponent* textSource = nullptr;
                const bool packed = Sources()->FindSourceOf(r->SourceName, textSource) && textSource->IsDataPack();
                const std::string list = TXalFileLoader_Utils::DependencyFileName(r->GeneratedName);
                r->Dependencies->WriteDependencyFiles(packed ? r->SourceName : folder + r->SourceName, folder + list, "",
                                                      &job->SourceStatus, &carried.Records);
                // The same run checks it again without reading it back.
                carried.List = TXalFileLoader_Utils::Global()->RememberDependencyList(folder, list, carried.Records);
                // The list's own cache is older than its new text; within the date's two-second
                // step its stamp could still pass, so it goes now.
                platform::DeleteFileAt(platform::ResolvePath(platform::ToSlashes(
                    folder + TXalFileLoaderQDL_DependencyQDL::Global()->GetGeneratedFileName(list))));
            }
            const std::vector<uint8_t> header = MakeGeneratedHeader(job->SourceStatus, carried);
            SaveGenerated(job, header.data(), int32_t(binary->GetSize()), binary->Memory(), int32_t(header.size()));
            if (packing) {
                XalFree(binary);
                SendDebugMessage("Binaire mis dans le pack : " + r->GeneratedName);
                continue;
            }
            if (WantsBinTxtDump()) WriteBinTxt(job, *r, folder);
        } catch (...) {
            XalFree(binary);
            throw;
        }
        XalFree(binary);
        SendDebugMessage("Binaire regenere : " + r->GeneratedName);
    }
    platform::ClearFolderCache();
}

int TXalFileLoaderQDL::BinaryLoadCount() { return gBinaryLoads; }
int TXalFileLoaderQDL::SourceLoadCount() { return gSourceLoads; }

// ---- switches ----
void TQDLDatabase_FileRequired::RegisterVarGlobal() { gFileRequired = this; }
void TQDLDatabase_FileRequired::ReleaseResources() {
    if (gFileRequired == this) gFileRequired = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TQDLDatabase_FileRequired* TQDLDatabase_FileRequired::Global() {
    return gFileRequired ? gFileRequired : XalNew<TQDLDatabase_FileRequired>();
}

// ---- loading phases ----
void TModuleFonctionnelQDL::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    if (TXalLigneCommande* cl = XalLigneCommande(); cl && cl->GetBool("-moduleFonctionnelQDLDirty")) FDirty = 1;
}
void TModuleFonctionnelQDL::RegisterVarGlobal() { gModule = this; }
void TModuleFonctionnelQDL::ReleaseResources() {
    if (gModule == this) gModule = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TModuleFonctionnelQDL* TModuleFonctionnelQDL::Global() { return gModule ? gModule : XalNew<TModuleFonctionnelQDL>(); }
