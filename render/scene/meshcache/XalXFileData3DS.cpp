/*
 * Loads one ASE model at a time for mesh generation and keeps the facts about that load in a
 * shared singleton. LoadASE resets the previous load's state, takes the pre-parsed file beside the
 * source if there is one and otherwise goes through the ASE loader, then reads the frame numbers
 * and writes the description file. The model is detached from the object database and belongs to
 * the caller, while the paths, lists and frame numbers stay here until the next load overwrites
 * them.
 */
#include "render/scene/meshcache/XalXFileData3DS.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/meshcache/ASEDescription.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/QDLDatabaseContexte.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"

XAL_IMPLEMENT_CLASS(TXalXFileData)
XAL_MARK_INTERNAL(TXalXFileData)
XAL_IMPLEMENT_CLASS(TXalXFileData3DS)
XAL_MARK_INTERNAL(TXalXFileData3DS)

TXalXFileData::TMaterialRecord TXalXFileData::DefaultMaterial() {
    // Values follow the member order Diffuse, Ambient, Specular, Emissive, Power, so specular is
    // white with zero alpha. Reordering the struct would silently swap colours.
    return {{1, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}, 1.0f};
}

// LoadASE does not reset LocalMatrix, so a value set for one model stays until someone sets it
// again.
TXalXFileData3DS::TXalXFileData3DS() : LocalMatrix(kIdentityMatrix) {
    GeneratedObjects = XalNew<TNewList>();
    SecondList = XalNew<TNewList>();
}

TXalXFileData3DS* TXalXFileData3DS::Global() {
    if (!MeshCache().XFileData3DS) XalNew<TXalXFileData3DS>();
    return MeshCache().XFileData3DS;
}

void TXalXFileData3DS::RegisterVarGlobal() { MeshCache().XFileData3DS = this; }

void TXalXFileData3DS::ReleaseResources() {
    XalFreeAndNil(GeneratedObjects);
    XalFreeAndNil(SecondList);
    // Another instance may hold the slot by now; it is emptied only if it still points here.
    if (MeshCache().XFileData3DS == this) MeshCache().XFileData3DS = nullptr;
    inherited::ReleaseResources();
}

namespace {

std::string WithExtension(const std::string& path, const char* ext) {
    const size_t sep = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot counts as an extension only after the last separator: "Dir\tree.ASE" becomes
    // "Dir\tree.ASE2qdlbin", while "Dir.v2\tree" keeps its folder and becomes
    // "Dir.v2\tree.ASE2qdlbin".
    const std::string base = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? path.substr(0, dot) : path;
    return base + ext;
}

// The model of a pre-parsed file: its first object, which must be a model.
TMemASE* ReadPreParsed(const std::string& name) {
    TXalFileLoaderQDL_Special::Global();
    TQDLLoadInstance* instance = TQDLDatabaseHelperBinaireVersionNonOptim_Load::Global()->ReadFile(name);
    TMemASE* model = nullptr;
    std::string found = "rien";
    for (size_t i = 0; i < instance->TopLevelObjects.size(); ++i) {
        TSuperXalObject* o = instance->TopLevelObjects[i];
        if (i == 0) {
            model = dynamic_cast<TMemASE*>(o);
            found = o ? o->ClassName() : "nil";
        }
        // When the first object is not a model, model stays null and that object is freed here
        // too.
        if (o != model) XalFree(o);
    }
    // Emptied before the instance is freed, so that freeing it cannot reach the model or the
    // objects already gone.
    instance->TopLevelObjects.clear();
    for (TSuperXalObject* o : instance->NamedObjects)
        if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(o)) db->ForgetObject(o);
    XalFree(instance);
    // Thrown after the cleanup. The message tells an empty file ("rien") from a null first object
    // ("nil") or one of another class.
    if (!model) throw EXalError("Fichier [" + name + "] : pas de modele ASE (trouve : " + found + ")");
    return model;
}

}  // namespace

TMemASE* TXalXFileData3DS::LoadASE(const std::string& sourcePath, const std::string& geomObjectName,
                                   const std::string& groupName, bool& regenerated) {
    // The reset comes before anything can fail, so a failed load leaves empty lists and the new
    // paths, but the frame numbers of the load before.
    GeneratedObjects->Clear();
    SecondList->Clear();
    ScaleFactor = 1.0f;
    SourcePath = sourcePath;
    GroupName = groupName;
    GeomObjectName = geomObjectName;
    regenerated = false;
    TMemASE* model = nullptr;
    const std::string preParsed = WithExtension(sourcePath, ".ASE2qdlbin");
    // Names in a model resolve from the root; the caller's state comes back on every exit.
    TQDLDatabaseContexteScope context(TQDLDatabase::Global());
    if (TDirectoryManager* dm = DirectoryManager(); dm && dm->FileExists(preParsed)) {
        model = ReadPreParsed(preParsed);
    } else {
        TNewXalFileLoaderQDL* job = nullptr;
        TObjectVector objects =
            TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(sourcePath, false, job, TXalFileLoader_AseToQDL::Global());
        // Stays false for a pre-parsed file, which never gets here.
        if (auto* ase = dynamic_cast<TNewXalFileLoader_AseToQDL*>(job)) regenerated = ase->Regenerated;
        XalFree(job);
        for (TSuperXalObject* o : objects) {
            if (!model) model = dynamic_cast<TMemASE*>(o);
            if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(o)) db->ForgetObject(o);
            if (o != model) XalFree(o);
        }
        if (!model) throw EXalError("Fichier [" + sourcePath + "] : pas de modele ASE");
    }
    // Until it is returned the model belongs to this method, so bad frame numbers or a failed
    // description build must free it before the error goes on.
    try {
        const TASEFrameNumbers n = ASEFrameNumbers(model, groupName, sourcePath);
        FrameCount = n.FrameCount;
        TicksPerFrame = n.TicksPerFrame;
        FrameSpeed = n.FrameSpeed;
        WriteDescription(model);
    } catch (...) {
        XalFree(model);
        throw;
    }
    return model;
}

void TXalXFileData3DS::WriteDescription(const TMemASE* model) {
    TCFFlags* flags = CFFlags();
    // Tested before the description is built, so a run barred from writing does no work here.
    if (flags && flags->FNoWritingOnDisk) return;
    TXalASEDescription* d = BuildASEDescription(model);
    // Built from SourcePath, which LoadASE must have set by now.
    const std::string path = platform::ToSlashes(LoaderTreeWriteRoot() + ASEDescriptionFileName(SourcePath));
    // Another tool's file: a run that cannot write it loses nothing of its own.
    try {
        ForceFolderOf(path);
        TQDLDatabase_Save::SaveObjectWithAnySaver(path, d);
    } catch (const std::exception& e) {
        SendDebugMessage("Description ASE non ecrite [" + path + "] : " + e.what());
    }
    // Reached after a failed write as well, since the handler above does not rethrow standard
    // exceptions.
    XalFree(d);
}
