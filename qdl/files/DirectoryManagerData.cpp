/*
 * Builds the tree of path nodes for the data folders and publishes it in one global slot.
 * CreateOnRoot makes a node without a parent, and InitPath then hangs the fixed folders below it,
 * some directly and others under "Data" or "DataLight". The slot is filled before the children are
 * made and emptied before they are released.
 */
#include "qdl/files/DirectoryManagerData.h"

#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TDirectoryManagerData)
XAL_MARK_INTERNAL(TDirectoryManagerData)

namespace {
TDirectoryManagerData* gLayout = nullptr;

template <class T> T* MakeNode(TDMPath* parent, const char* name) {
    T* p = XalNew<T>();
    p->InitPath(parent, name);
    return p;
}
}  // namespace

TDirectoryManagerData* DirectoryManagerData() { return gLayout; }

// The latest layout initialised takes the slot; an earlier one is neither released nor told.
void TDirectoryManagerData::RegisterVarGlobal() { gLayout = this; }

TDirectoryManagerData* TDirectoryManagerData::CreateOnRoot(const std::string& root) {
    TDirectoryManagerData* d = XalNew<TDirectoryManagerData>();
    d->InitPath(nullptr, root);
    return d;
}

// A node used as parent must be created before its children: "Son" under FGlobalParam needs
// FGlobalParam, which needs FDataLight. Made too early, a child would get a null parent, which is
// how CreateOnRoot marks a root.
void TDirectoryManagerData::InitPath(TDMPath* parent, const std::string& name) {
    TDMPath::InitPath(parent, name);
    RegisterVarGlobal();
    FData = MakeNode<TDMPath>(this, "Data");
    FDataLight = MakeNode<TDMPath>(this, "DataLight");
    FIMTexture = MakeNode<TDMPath>(FData, "IMTexture");
    FRMTexture2 = MakeNode<TDMPath>(FData, "RMTexture2");
    FForms = MakeNode<TDMPath>(FData, "Forms");
    FCartes = MakeNode<TDMPath>(FData, "Cartes");
    FCacheFrameX = MakeNode<TDMPath>(this, "CacheFrameX");
    FXFiles3 = MakeNode<TDirectoryManagerXFile>(FData, "XFiles3");
    FTaskHistory = MakeNode<TTaskHistoryDMPath>(this, "TaskHistory");
    FGameWorldSave = MakeNode<TDMPath>(this, "GameWorldSave");
    FGlobalParam = MakeNode<TDMPath>(FDataLight, "GlobalParam");
    FGlobalParamSon = MakeNode<TDMPath>(FGlobalParam, "Son");
    FDataSon = MakeNode<TDMPath>(FData, "Son");
    FSave = MakeNode<TDMPath>(this, "Save");
    FRessourceList = MakeNode<TDMPath>(FData, "RessourceList");
}

void TDirectoryManagerData::RegisterInDatabase() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kDatabaseName, this);
}

void TDirectoryManagerData::ReleaseResources() {
    // A newer layout may hold the slot by now, and it must stay there.
    if (gLayout == this) gLayout = nullptr;
    // Children before parents: the reverse of the creation order.
    XalFreeAndNil(FRessourceList);
    XalFreeAndNil(FSave);
    XalFreeAndNil(FDataSon);
    XalFreeAndNil(FGlobalParamSon);
    XalFreeAndNil(FGlobalParam);
    XalFreeAndNil(FGameWorldSave);
    XalFreeAndNil(FTaskHistory);
    XalFreeAndNil(FXFiles3);
    XalFreeAndNil(FCacheFrameX);
    XalFreeAndNil(FCartes);
    XalFreeAndNil(FForms);
    XalFreeAndNil(FRMTexture2);
    XalFreeAndNil(FIMTexture);
    XalFreeAndNil(FDataLight);
    XalFreeAndNil(FData);
    TDMPath::ReleaseResources();
}
