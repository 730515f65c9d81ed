#pragma once
// The fixed folders of the data tree, as path nodes below the root. One instance, in its
// own global slot, registered in the object database as "System/DirectoryManagerData".

#include <string>

#include "qdl/files/DMPath.h"

class TDirectoryManagerData : public TDMPath {
    XAL_CLASS(TDirectoryManagerData, TDMPath)
public:
    // A root node named after the root folder (its short path is empty) with every folder below.
    static TDirectoryManagerData* CreateOnRoot(const std::string& root);
    void InitPath(TDMPath* parent, const std::string& name) override;
    void ReleaseResources() override;

    // Registers the layout in the object database under its fixed name (no database: nothing).
    void RegisterInDatabase();
    static constexpr const char* kDatabaseName = "System/DirectoryManagerData";

    TDMPath* FData = nullptr;
    TDMPath* FDataLight = nullptr;
    TDMPath* FGameWorldSave = nullptr;
    TDMPath* FCacheFrameX = nullptr;
    TDMPath* FForms = nullptr;
    TDMPath* FRMTexture2 = nullptr;
    TDMPath* FGlobalParamSon = nullptr;
    TDMPath* FDataSon = nullptr;
    TDMPath* FGlobalParam = nullptr;
    TDMPath* FIMTexture = nullptr;
    TDirectoryManagerXFile* FXFiles3 = nullptr;
    TDMPath* FCartes = nullptr;
    TDMPath* FSave = nullptr;
    TTaskHistoryDMPath* FTaskHistory = nullptr;
    TDMPath* FRessourceList = nullptr;

    void RegisterVarGlobal();
};

// The layout in the global slot; nil before one is created or after it is released.
TDirectoryManagerData* DirectoryManagerData();
