/*
 * Keeps a small bounding-box file beside each mesh cache file and decides on each request whether
 * to reuse or rebuild it. GetBoxInfo drives it: it picks the file whose date stamps the box, lets
 * the inherited marker check judge freshness, then reads the side file or calls the builder and
 * saves its answer. The namer travels to GetSentinelName through FPreparing, a member set for the
 * length of one request, so requests on the shared loader must not nest. Failing to read or save a
 * box is logged; failing to build one throws.
 */
#include "render/scene/meshcache/XalXFileBoundingBox.h"

#include "foundation/object/XalException.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalXFile_BoundingBox)
XAL_IMPLEMENT_CLASS(TXalFileLoaderXFile_BoundingBox)
XAL_MARK_INTERNAL(TXalFileLoaderXFile_BoundingBox)

void TXalXFile_BoundingBox::BindProperties(TPropertyBinder<TXalXFile_BoundingBox>& b) {
    // EstVide is bound as a property, while the matrix and both points are declared as typed
    // fields in RegisterQDLTypeInfo.
    b.prop("EstVide", &TXalXFile_BoundingBox::EstVide);
}

void TXalXFile_BoundingBox::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TXalXFile_BoundingBox>()
        .field("Matrix", TXalExtraKind::Matrix, &TXalXFile_BoundingBox::Matrix)
        .field("BoundingBoxMinPoint", TXalExtraKind::Vector, &TXalXFile_BoundingBox::BoundingBoxMinPoint)
        .field("BoundingBoxMaxPoint", TXalExtraKind::Vector, &TXalXFile_BoundingBox::BoundingBoxMaxPoint);
}

TXalXFile_BoundingBox::TXalXFile_BoundingBox() : Matrix(kIdentityMatrix) {}

TXalFileLoaderXFile_BoundingBox* TXalFileLoaderXFile_BoundingBox::Global() {
    // The new pointer is not kept here: RegisterVarGlobal has to run during creation and fill the
    // slot that the next line returns.
    if (!MeshCache().LoaderBoundingBox) XalNew<TXalFileLoaderXFile_BoundingBox>();
    return MeshCache().LoaderBoundingBox;
}
void TXalFileLoaderXFile_BoundingBox::RegisterVarGlobal() { MeshCache().LoaderBoundingBox = this; }
void TXalFileLoaderXFile_BoundingBox::ReleaseResources() {
    // Clears the slot only when it still names this object, so releasing another instance leaves
    // the registered one in place.
    if (MeshCache().LoaderBoundingBox == this) MeshCache().LoaderBoundingBox = nullptr;
    inherited::ReleaseResources();
}

namespace {
std::string SideFileBase(const TNamerXalXFile& namer) {
    const std::string folder = MeshFolderOf(namer.Kvo2FileName);
    std::string file = MeshBaseNameOf(namer.Kvo2FileName);
    // Cuts at the last dot only: folder "Meshes" and file "Tree.old.kvo2" give
    // "Meshes\ZZGEN\Tree.old.Kvo2.BB.info". An empty folder gives a path that starts at "ZZGEN\".
    if (const size_t dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return (folder.empty() ? std::string() : folder + "\\") + "ZZGEN\\" + file + ".Kvo2.BB.info";
}
bool DataPackMode() {
    TNewMultiDat* m = TNewMultiDat::GlobalIfAny();
    return m && m->IsDataPackMode();
}
}  // namespace

std::string TXalFileLoaderXFile_BoundingBox::SideFileName(const TNamerXalXFile& namer) {
    return SideFileBase(namer) + ".qdl";
}
std::string TXalFileLoaderXFile_BoundingBox::SentinelFileName(const TNamerXalXFile& namer) {
    return SideFileBase(namer) + ".Sentinelle";
}

std::string TXalFileLoaderXFile_BoundingBox::GetSentinelName(const std::string& name) const {
    (void)name;
    // The name argument cannot lead back to the mesh, so the marker comes from the namer of the
    // running request; outside GetBoxInfo the answer is empty.
    return FPreparing ? SentinelFileName(*FPreparing) : std::string();
}

std::string TXalFileLoaderXFile_BoundingBox::BoxSourceName(const TNamerXalXFile& namer) {
    const std::string plugIn = namer.FileName_WithLOD_NoGroup + ".ASE2qdlbin";
    // In pack mode the pre-parsed name is answered without looking for the file.
    if (DataPackMode()) return plugIn;
    TDirectoryManager* dm = DirectoryManager();
    if (dm && dm->FileExists(plugIn)) return plugIn;
    return namer.FileName_WithLOD_NoGroup + ".ASE";
}

TXalXFile_BoundingBox* TXalFileLoaderXFile_BoundingBox::ReadSideFile(const std::string& name) {
    TDirectoryManager* dm = DirectoryManager();
    // Missing, unreadable and boxless files all end as null, which GetBoxInfo takes as a reason to
    // build.
    if (!dm || !dm->FileExists(name)) return nullptr;
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector objects;
    try {
        objects = TQDLDatabase_Load::Global()->LoadFileObjectsWithJob(name, false, job,
                                                                      TXalFileLoaderQDL_NoDependency::Global());
    } catch (const EXalException& e) {
        SendDebugMessage("Boite englobante illisible [" + name + "] : " + e.what());
    }
    XalFree(job);
    TXalXFile_BoundingBox* box = nullptr;
    // Keeps the first box and frees the rest. Each registered object leaves the database before it
    // is freed or handed on, so no entry outlives its object.
    for (TSuperXalObject* o : objects) {
        if (!box) box = dynamic_cast<TXalXFile_BoundingBox*>(o);
        if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(o)) db->ForgetObject(o);
        if (o != box) XalFree(o);
    }
    return box;
}

TXalXFile_BoundingBox* TXalFileLoaderXFile_BoundingBox::GetBoxInfo(const TNamerXalXFile& namer,
                                                                    const TBoxBuilder& build) {
    const std::string source = BoxSourceName(namer);
    const std::string side = SideFileName(namer);
    auto* job = XalNew<TNewXalFileLoader>();
    // Must be set before Load and stay set through WriteSentinel, since both work for a marker
    // that GetSentinelName can name only from this pointer. The guard below resets it on return
    // and on a throw alike.
    FPreparing = &namer;
    struct TRelease {
        TXalFileLoaderXFile_BoundingBox* Kind;
        TNewXalFileLoader* Job;
        ~TRelease() {
            Kind->FPreparing = nullptr;
            Kind->ReleaseJob(Job);
            XalFree(Job);
        }
    } release{this, job};
    Load(source, job);
    // The box follows the KVO2: a mesh whose cache is stale through its dependencies (an
    // edited scale entry, a changed texture) gets its box again with it. A pack's box was made
    // with the pack's KVO2 and nothing under it changes.
    bool stale = job->MustGenerate();
    // The marker covers the source's date only. Dependencies are checked when the marker is fresh,
    // the source is not from a pack and a dependency file exists; without that file the marker
    // alone decides.
    if (!stale && !job->FromPack)
        if (TDirectoryManager* dm = DirectoryManager();
            dm && dm->FileExists(TXalFileLoader_Utils::DependencyFileName(namer.Kvo2FileName)) &&
            !TXalFileLoader_Utils::Global()->CheckDependencies(LoaderTreeWriteRoot(), namer.Kvo2FileName))
            stale = true;
    TXalXFile_BoundingBox* box = stale ? nullptr : ReadSideFile(side);
    if (box) return box;
    box = build();
    if (!box) throw EXalError("Pas de boite englobante pour [" + namer.FileName_WithLod + "]");
    // A box that cannot be saved is still right for this run; the next run builds it again.
    const std::string path = LoaderGeneratedRoot(job->FileSource) + platform::ToSlashes(side);
    try {
        // The marker comes last, after a successful save, so it never vouches for a box that did
        // not reach the disk.
        if (TQDLDatabase_Save::SaveObjectWithAnySaver(path, box)) WriteSentinel(source);
    } catch (const EXalException& e) {
        SendDebugMessage("Boite englobante non sauvegardee [" + path + "] : " + e.what());
    }
    return box;
}
