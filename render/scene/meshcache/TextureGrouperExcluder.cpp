/*
 * Answers whether a mesh's folder is in a list read from a QDL file. Global creates the shared
 * instance on first use and loads its list, counting on creation to fill the Excluder slot of the
 * mesh cache context. IsExcluded then reduces a path to its folder before the lookup.
 */
#include "render/scene/meshcache/TextureGrouperExcluder.h"

#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"

XAL_IMPLEMENT_CLASS(TTextureGrouperExcluder)
XAL_MARK_INTERNAL(TTextureGrouperExcluder)

void TTextureGrouperExcluder::RegisterVarGlobal() { MeshCache().Excluder = this; }

void TTextureGrouperExcluder::ReleaseResources() {
    XalFreeAndNil(FList);
    // Another instance's release must not empty the slot of the registered one.
    if (MeshCache().Excluder == this) MeshCache().Excluder = nullptr;
    inherited::ReleaseResources();
}

TTextureGrouperExcluder* TTextureGrouperExcluder::Global() {
    if (!MeshCache().Excluder) XalNew<TTextureGrouperExcluder>()->LoadList();
    return MeshCache().Excluder;
}

void TTextureGrouperExcluder::LoadList() {
    XalFreeAndNil(FList);
    FList = XalNew<TNewStringList>();
    TDirectoryManager* dm = DirectoryManager();
    if (!dm || !dm->FileExists(kListFile)) {
        std::string message = "TTextureGrouperExcluder : pas de liste ";
        message += kListFile;  // not a temporary's sum: gcc 12 warns falsely of bounds on its move
        SendDebugMessage(message);
    } else {
        TObjectVector objects;
        TQDLDatabase_Load::Global()->LoadFile(kListFile, &objects);
        for (TSuperXalObject* o : objects) {
            if (auto* l = dynamic_cast<TNewStringList*>(o)) FList->AddStrings(*l);
            // The name is removed before the object is freed, so that the database keeps no name
            // for a dead object.
            if (TQDLDatabase* db = TQDLDatabase::Global())
                if (const std::string name = db->GetObjectName(o); !name.empty()) db->RemoveName(name);
            XalFree(o);
        }
    }
    FList->SetSorted(true);
}

bool TTextureGrouperExcluder::IsExcluded(std::string_view sourcePath) const {
    // For example, "\Props\Big\crate.ase" is looked up as "Props\Big".
    return FList && FList->Exists(MeshFolderOf(MeshNameWithoutLeadingSlash(sourcePath)));
}
