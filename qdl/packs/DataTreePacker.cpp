#include "qdl/packs/DataTreePacker.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/packs/DataBigFile.h"

namespace {
bool Skipped(const std::string& folderPath) {
    const size_t slash = folderPath.find_last_of('/');
    const std::string name = XalUpperAZ(slash == std::string::npos ? folderPath : folderPath.substr(slash + 1));
    for (const char* f : {"ZZGEN", "CVS", "BAK", "BAK2", "BAK3", "BAK4", "BAK5"})
        if (name == f) return true;
    return false;
}

struct TPackedFile {
    std::string Key, Name, Path;
};
}  // namespace

int PackDataTree(const std::string& root, const std::string& packFile, const TDataTreePackOptions& options) {
    if (!platform::FolderExists(root)) throw EStreamError("the data tree \"" + root + "\" does not exist");
    std::string base = platform::ToSlashes(root);
    if (base.empty() || base.back() != '/') base += '/';
    // The pack (and the file it is written to first) may lie inside the tree.
    auto canonical = [](const std::string& p) {
        std::error_code ec;
        return std::filesystem::weakly_canonical(std::filesystem::path(p), ec).string();
    };
    const std::string packPath = canonical(packFile), besidePath = canonical(packFile + ".new");

    std::vector<TPackedFile> files;
    platform::WalkFiles(
        base, "*", true,
        [&](const std::string& path) {
            const std::string full = canonical(path);
            if (full == packPath || full == besidePath) return;
            std::string name = path.substr(std::min(path.size(), base.size()));
            std::replace(name.begin(), name.end(), '/', '\\');
            files.push_back({XalUpperAZ(name), name, path});
        },
        [](const std::string& folder) { return !Skipped(folder); });
    std::sort(files.begin(), files.end(), [](const TPackedFile& a, const TPackedFile& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });

    TDataBigFile* pack = TDataBigFile::CreateNew(packFile);
    try {
        for (const TPackedFile& f : files) {
            std::string bytes;
            if (!platform::ReadWholeFile(f.Path, bytes)) throw EStreamError("cannot read \"" + f.Path + "\"");
            TMemoryStream s;
            if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
            const int32_t age = options.KeepDates ? GetFileDate(f.Path) : 0;
            pack->AddEntry(f.Name, s, age, 0, enumTypeCryptage::etcSimpleCryptage, false);
        }
        pack->Flush();
    } catch (...) {
        XalFree(pack);
        throw;
    }
    XalFree(pack);
    return int(files.size());
}
