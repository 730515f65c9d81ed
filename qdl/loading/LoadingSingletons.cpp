#include "qdl/loading/LoadingSingletons.h"

#include "qdl/db/DependencyFile.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/DirectoryManagerData.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/XalFileLoaderQDL.h"

void CreateDataSourceAndDatabaseSingletons() {
    TQDLDatabase_DataPackerEnabler::Global();
    // The database first: the layout of the data tree registers in it when it is made.
    if (!TQDLDatabase::Global()) XalNew<TQDLDatabase>();
    CreateDataSourceSingletons();
    if (TDirectoryManagerData* layout = DirectoryManagerData()) layout->RegisterInDatabase();
    TModuleFonctionnelQDL::Global();
}

void CreateLoadingSingletons() {
    if (!TAssertQDLLoadedListNoDoublon::Global()) XalNew<TAssertQDLLoadedListNoDoublon>();
    TQDLDatabase_Load::Global();
    TXalFileLoaderQDL::DefaultKind();
    InstallTranslationTextReader();
}
