/*
 * Builds folder nodes whose short path is fixed at set-up by extending the parent's, so a parent
 * must be set up before its children.
 */
#include "qdl/files/DMPath.h"

#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDMPath)
void TDMPath::BindProperties(TPropertyBinder<TDMPath>& b) { b.readonly("ShortPath", &TDMPath::GetShortPath); }
XAL_MARK_INTERNAL(TDMPath)
XAL_IMPLEMENT_CLASS(TTaskHistoryDMPath)
XAL_MARK_INTERNAL(TTaskHistoryDMPath)
XAL_IMPLEMENT_CLASS(TDirectoryManagerXFile)
XAL_MARK_INTERNAL(TDirectoryManagerXFile)

TDMPath* TDMPath::CreatePath(TDMPath* parent, const std::string& name) {
    TDMPath* p = XalNew<TDMPath>();
    p->InitPath(parent, name);
    return p;
}

void TDMPath::InitPath(TDMPath* parent, const std::string& name) {
    FParent = parent;
    FName = name;
    // A root gives "", "Data" below it gives "Data\" and "Son" below that gives "Data\Son\".
    FShortPath = parent ? parent->FShortPath + name + "\\" : std::string();
}

std::string TDMPath::GetFullPath() const {
    const TDirectoryManager* dm = DirectoryManager();
    // No separator is put between the two, so a root that is not empty has to end with one;
    // without a manager the result stays relative.
    return platform::ToSlashes((dm ? dm->GetRoot() : std::string()) + FShortPath);
}

void TTaskHistoryDMPath::InitPath(TDMPath* parent, const std::string& name) {
    // Comes first because the XalLog child copies this node's short path.
    TDMPath::InitPath(parent, name);
    FXalLog = TDMPath::CreatePath(this, "XalLog");
}

void TTaskHistoryDMPath::ReleaseResources() {
    XalFreeAndNil(FXalLog);
    TDMPath::ReleaseResources();
}
