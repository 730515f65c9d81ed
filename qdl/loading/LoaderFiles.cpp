#include "qdl/loading/LoaderFiles.h"

#include <memory>

#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"

namespace {
TDirectoryManager* Manager() {
    TDirectoryManager* dm = DirectoryManager();
    return dm ? dm : TDirectoryManager::Create(false);
}
}  // namespace

void LoaderReadText(const std::string& name, TLoaderTextFile& file) {
    TDirectoryManager* dm = Manager();
    std::unique_ptr<TXalMemoryStream, void (*)(TXalMemoryStream*)> stream(dm->OpenFile(name),
                                                                           [](TXalMemoryStream* s) { XalFree(s); });
    file.Text.assign(reinterpret_cast<const char*>(stream->Memory()), size_t(stream->GetSize()));
    TSuperDataFatComponent* source = nullptr;
    std::string folder;
    if (TNewMultiDat::Global()->FindSourceOf(name, source) && source) folder = source->GetRootFolder();
    if (folder.empty()) folder = dm->GetRoot();
    file.Folder = folder;
    file.FullPath = folder + name;
}

void LoaderFindFiles(const std::string& mask, bool recursive, std::vector<std::string>& names) {
    auto* list = XalNew<TNewStringList>();
    Manager()->FindFilesForLoader(list, mask, recursive);
    for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetString(i));
    XalFree(list);
}

std::string LoaderDataRoot() { return Manager()->GetRoot(); }

void LoaderEnsureSources() { Manager(); }

std::string LoaderGeneratedRoot(TSuperDataFatComponent* source) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) {
        // A manager made now builds the source list again: the source the caller found before
        // is gone with the old list, so it is not looked at.
        dm = TDirectoryManager::Create(false);
        source = nullptr;
    }
    return dm->GeneratedRootFor(source);
}

std::string LoaderFullPath(const std::string& name) {
    std::string path = LoaderDataRoot() + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string LoaderGeneratedFullPath(const std::string& name) {
    std::string path = LoaderGeneratedRoot(nullptr) + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string LoaderTreeWriteRoot() {
    // The data root only for a tree that can be written and plays from its own files: a pack's
    // start keeps the tree beside the program as it is.
    return Manager()->GeneratedRootFor(nullptr);
}
