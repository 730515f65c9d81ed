#pragma once
// A folder node of the data tree: its short path is relative to the data root ("Data\Son\").

#include <string>

#include "foundation/object/SuperXalObject.h"

class TDMPath : public TSuperXalObject {
    XAL_CLASS(TDMPath, TSuperXalObject)
public:
    // A node named `name` below `parent` (nil: a root node, whose short path is empty).
    static TDMPath* CreatePath(TDMPath* parent, const std::string& name);
    // Sets the node up; subclasses add their own children after calling it.
    virtual void InitPath(TDMPath* parent, const std::string& name);

    TDMPath* GetParent() const { return FParent; }
    const std::string& GetName() const { return FName; }
    const std::string& GetShortPath() const { return FShortPath; }
    // The global directory manager's root followed by the short path, made native.
    std::string GetFullPath() const;

protected:
    TDMPath* FParent = nullptr;
    std::string FName;
    std::string FShortPath;
};

// The history folder with its "XalLog" node.
class TTaskHistoryDMPath : public TDMPath {
    XAL_CLASS(TTaskHistoryDMPath, TDMPath)
public:
    void InitPath(TDMPath* parent, const std::string& name) override;
    void ReleaseResources() override;
    TDMPath* GetXalLog() const { return FXalLog; }

private:
    TDMPath* FXalLog = nullptr;
};

// Marks the mesh folder.
class TDirectoryManagerXFile : public TDMPath {
    XAL_CLASS(TDirectoryManagerXFile, TDMPath)
};
