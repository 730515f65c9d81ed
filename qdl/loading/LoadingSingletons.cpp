/*
 * Sets up the data layer's global objects in three steps: sources and database, then the loaders
 * and text writer, then the command-line options. Each step uses objects from the ones before, so
 * the order matters.
 */
#include "qdl/loading/LoadingSingletons.h"

#include "foundation/services/XalLigneCommande.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/DirectoryManagerData.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/QDLSaveBinaryForms.h"
#include "qdl/loading/SuperVargantsRessourcePreCharger.h"
#include "qdl/loading/XalFileLoaderBMP.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/save/QDLDatabase_Save.h"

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
    TQDLDatabase_FileRequired::Global();
    TXalFileLoader_Utils::Global();
    TXalFileLoaderQDL::DefaultKind();
    TXalFileLoaderQDL_NoDependency::Global();
    TXalFileLoaderQDL_NoQDLBinTxt::Global();
    TXalFileLoaderQDL_DependencyQDL::Global();
    TXalFileLoaderBMP::Global();
    if (!TSuperVargantsRessourcePreCharger::Global()) XalNew<TSuperVargantsRessourcePreCharger>();
    // The text writer, whose saves name shared objects through the binary side's manager.
    CreateQDLTextSaveSingletons();
    // Must follow the creation of the text writer, since Global() is used without a nil check. The
    // writer receives a pointer to a static object, so nothing has to release it.
    TQDLDatabase_Save::Global()->SetBinaryForms(&QDLSaveBinaryForms());
    TQDLDatabase_Save::SetSavedObjectManagerFactory(&CreateSavedObjectListManager);
}

void ApplyLoadingOptions() {
    TXalLigneCommande* options = XalLigneCommande();
    // Without a command line the dirty mark and the recording stay as they are.
    if (!options) return;
    // The option can only set the mark; its absence does not clear one already set.
    if (options->GetBool("-moduleFonctionnelQDLDirty")) TModuleFonctionnelQDL::Global()->SetDirty();
    // Unlike the dirty mark, recording follows the option both ways, so this can also switch it
    // off.
    if (TSuperVargantsRessourcePreCharger* recorder = TSuperVargantsRessourcePreCharger::Global())
        recorder->SetRecording(options->GetBool(TSuperVargantsRessourcePreCharger::kRecordOption));
}
