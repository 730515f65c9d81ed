/*
 * Opens a pack file as a file source that owns its pack, and installs the two functions the file
 * sources use for packs.
 */
#include "qdl/packs/DataPackSource.h"

#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/packs/CaesarCode.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/StaticStringCrypter.h"

namespace {
void ListPackForLoader(TSuperDataFatComponent* pack, TNewStringList* list, std::string_view mask, bool recursive) {
    if (auto* table = dynamic_cast<TDataFatComponent*>(pack)) table->FindLoaderFiles(list, mask, recursive);
    else pack->FindFiles(list, mask, recursive);
}
}  // namespace

TSuperDataFatComponent* OpenDataPackSource(const std::string& packPath) {
    // Tested before opening so that a missing pack gets its own error, naming the option that
    // requires it.
    if (!platform::FileExists(packPath))
        throw EDataFileNotFound(packPath, "the data pack is missing; \"-datapacker\" reads every data file from it");
    TDataBigFile* pack = TDataBigFile::CreateOnFile(packPath);
    TDataFatComponent* table = pack->GetFatComponent();
    // Only the table is returned, so it must own the pack; otherwise nothing here would be left to
    // release it.
    table->SetOwnsPack(true);
    return table;
}

void CreateDataPackSingletons() {
    StaticStringCrypter();
    CaesarCode();
    TDirectoryManager::SetDataPackOpener(&OpenDataPackSource);
    TNewMultiDat::SetPackLoaderListHook(&ListPackForLoader);
}
