/*
 * Gives the mesh cache's loader kinds their shared instances, file names and version tag, and
 * parses ASE text into a load instance. Each kind has its own slot in the mesh cache context,
 * filled on first use and cleared on release. A mesh load passes through
 * TXalFileLoaderXFile::Load, which holds the job's name record in FPreparing while the base Load
 * runs, so that the name methods answer from it. Outside such a load they work from the name they
 * are given.
 */
#include "render/scene/meshcache/XalFileLoaderXFile.h"

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/TextureGrouperExcluder.h"

XAL_IMPLEMENT_CLASS(TNewXalFileLoaderXFile)
XAL_MARK_INTERNAL(TNewXalFileLoaderXFile)
XAL_IMPLEMENT_CLASS(TXalFileLoaderXFile)
XAL_MARK_INTERNAL(TXalFileLoaderXFile)
XAL_IMPLEMENT_CLASS(TXalFileLoaderXFilePlugIn)
XAL_MARK_INTERNAL(TXalFileLoaderXFilePlugIn)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_ZZGenInter)
XAL_MARK_INTERNAL(TXalFileLoaderQDL_ZZGenInter)
XAL_IMPLEMENT_CLASS(TNewXalFileLoader_AseToQDL)
XAL_MARK_INTERNAL(TNewXalFileLoader_AseToQDL)
XAL_IMPLEMENT_CLASS(TXalFileLoader_AseToQDL)
XAL_MARK_INTERNAL(TXalFileLoader_AseToQDL)
XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_Special)
XAL_MARK_INTERNAL(TXalFileLoaderQDL_Special)

// ---- the job ----

TNewXalFileLoaderXFile::TNewXalFileLoaderXFile(const TNamerXalXFile* namer) {
    // The job frees its Namer on release, so it must hold a copy and not the caller's record.
    if (namer) Namer = namer->CloneNamer();
}

void TNewXalFileLoaderXFile::ReleaseResources() {
    XalFreeAndNil(Namer);
    inherited::ReleaseResources();
}

// ---- the instances ----

namespace {
template <class K> K* KindGlobal(K*& slot) {
    // The new object is not assigned here: the slot is filled by the kind's RegisterVarGlobal,
    // which must therefore write to the same slot that Global passes in.
    if (!slot) XalNew<K>();
    return slot;
}
template <class K, class S> void ClearSlot(S*& slot, K* self) {
    // The comparison matters for derived kinds: releasing the plug-in kind also runs the ASE
    // kind's ReleaseResources, which must leave LoaderXFile alone when it holds another object.
    if (slot == self) slot = nullptr;
}
}  // namespace

TXalFileLoaderXFile* TXalFileLoaderXFile::Global() { return KindGlobal(MeshCache().LoaderXFile); }
void TXalFileLoaderXFile::RegisterVarGlobal() { MeshCache().LoaderXFile = this; }
void TXalFileLoaderXFile::ReleaseResources() {
    ClearSlot(MeshCache().LoaderXFile, this);
    inherited::ReleaseResources();
}

TXalFileLoaderXFilePlugIn* TXalFileLoaderXFilePlugIn::Global() { return KindGlobal(MeshCache().LoaderXFilePlugIn); }
void TXalFileLoaderXFilePlugIn::RegisterVarGlobal() { MeshCache().LoaderXFilePlugIn = this; }
void TXalFileLoaderXFilePlugIn::ReleaseResources() {
    ClearSlot(MeshCache().LoaderXFilePlugIn, this);
    inherited::ReleaseResources();
}

TXalFileLoaderQDL_ZZGenInter* TXalFileLoaderQDL_ZZGenInter::Global() { return KindGlobal(MeshCache().LoaderZZGenInter); }
void TXalFileLoaderQDL_ZZGenInter::RegisterVarGlobal() { MeshCache().LoaderZZGenInter = this; }
void TXalFileLoaderQDL_ZZGenInter::ReleaseResources() {
    ClearSlot(MeshCache().LoaderZZGenInter, this);
    inherited::ReleaseResources();
}

TXalFileLoader_AseToQDL* TXalFileLoader_AseToQDL::Global() { return KindGlobal(MeshCache().LoaderAseToQDL); }
void TXalFileLoader_AseToQDL::RegisterVarGlobal() { MeshCache().LoaderAseToQDL = this; }
void TXalFileLoader_AseToQDL::ReleaseResources() {
    ClearSlot(MeshCache().LoaderAseToQDL, this);
    inherited::ReleaseResources();
}

TXalFileLoaderQDL_Special* TXalFileLoaderQDL_Special::Global() { return KindGlobal(MeshCache().LoaderQDLSpecial); }
void TXalFileLoaderQDL_Special::RegisterVarGlobal() { MeshCache().LoaderQDLSpecial = this; }
void TXalFileLoaderQDL_Special::ReleaseResources() {
    ClearSlot(MeshCache().LoaderQDLSpecial, this);
    inherited::ReleaseResources();
}

// ---- names ----

std::string TXalFileLoaderXFile::GetGeneratedFolderName() const {
    return TTextureGrouperManager::Global()->GeneratedFolderName();
}

std::string TXalFileLoaderXFile::GetVersionTag() const {
    // The two parts are joined without a separator, so a base tag "X" gives "X47 orvane".
    return TXalFileLoaderQDL::DefaultKind()->GetVersionTag() + "47 orvane";
}

std::string TXalFileLoaderXFile::GetSourceFileName(const std::string& name) const {
    // The name argument is ignored while a mesh job is prepared. The extension is virtual: a
    // record "Props\crate" gives "Props\crate.ase" here and "Props\crate.ASE2qdlbin" for the
    // plug-in kind.
    if (FPreparing) return FPreparing->FileName_WithLOD_NoGroup + "." + GetSourceExtension();
    return name;
}

std::string TXalFileLoaderXFile::GetGeneratedFileName(const std::string& name) const {
    if (FPreparing) return FPreparing->Kvo2FileName;
    return GetMeshGeneratedPath(name) + "." + GetGeneratedExtension();
}

std::string TXalFileLoaderXFile::GetMeshGeneratedPath(const std::string& name) const {
    TCFFlags* flags = CFFlags();
    // The flag is tested before Global is called, so the list is not loaded from here while the
    // option is off.
    if (flags && flags->FUseTextureGrouperExcluder && TTextureGrouperExcluder::Global()->IsExcluded(name)) {
        const std::string clean = MeshNameWithoutLeadingSlash(name);
        const std::string folder = MeshFolderOf(clean);
        std::string file = MeshBaseNameOf(clean);
        // Only the last extension is cut: in a listed folder, "Props\crate.v2.ase" gives
        // "Props\zzGen_999\crate.v2", to which the callers add their own ending.
        if (const size_t dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
        return (folder.empty() ? std::string() : folder + "\\") + "zzGen_" +
               std::to_string(TTextureGrouperManager::kNoChoice) + "\\" + file;
    }
    return GetGeneratedPath(name);
}

void TXalFileLoaderXFile::Load(const std::string& name, TNewXalFileLoader* job, bool sourceInMemory) {
    auto* mesh = dynamic_cast<TNewXalFileLoaderXFile*>(job);
    // Borrowed from the job, and null for a job of another type or without a namer; the names then
    // follow the general rule.
    FPreparing = mesh ? mesh->Namer : nullptr;
    try {
        TXalFileLoader::Load(name, job, sourceInMemory);
    } catch (...) {
        // Cleared on the failing exit too: the record dies with its job, and a pointer left here
        // would dangle and misname later requests.
        FPreparing = nullptr;
        throw;
    }
    FPreparing = nullptr;
}

// ---- parsed ASE files ----

TQDLLoadInstance* TXalFileLoader_AseToQDL::ParseSource(const std::string& name) {
    // Read through the file sources, so that a data pack serves as well as the folders.
    TXalMemoryStream* bytes = DirectoryManager()->OpenFile(name);
    // The text is a copy, so the stream can be freed before the parse, and a parse error does not
    // leak it.
    const std::string text(reinterpret_cast<const char*>(bytes->Memory()), size_t(bytes->GetSize()));
    XalFree(bytes);
    TMemASE* model = ParseASEText(text, name);
    // Made only after the parse has succeeded, so a parse error leaves no half-filled instance
    // behind.
    auto* instance = XalNew<TQDLLoadInstance>(name);
    instance->AddTopLevelObject(model);
    return instance;
}

void TXalFileLoader_AseToQDL::LoadFromSource(TNewXalFileLoaderQDL* job) {
    TXalFileLoaderQDL::LoadFromSource(job);
    // Read after the base load, so that the regenerations it queues are counted.
    if (auto* ase = dynamic_cast<TNewXalFileLoader_AseToQDL*>(job)) ase->Regenerated = job->QueuedRegenerationCount() > 0;
}
