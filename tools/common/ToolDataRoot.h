#pragma once
// The data root a tool reads. Told a folder (--data=ROOT), the tool reads it and writes what it
// generates beside the sources, as the game does on a tree it may write. Otherwise it reads a
// copy of the build's data tree kept in the user's cache, so the checkout never receives a
// generated file (the pack and the scripts would trip over them): each start brings the copy in
// step (files added, changed or gone; dates kept, so the caches made from them stay valid), and
// what the tools generate stays in the copy's generated folders.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/UserStore.h"
#include "qdl/files/DataFatComponent_GeneratedCache.h"
#include "qdl/files/DirectoryManager.h"

// The copy's folder, ending in "/".
inline std::string ToolDataCopyFolder() { return platform::UserCacheFolder() + "ToolData/Kardun/"; }

// The folder to read, ending in "/": `data` when given, else the copy, brought in step with
// the build's tree. An empty answer (the reason in `error`) when neither can be had.
inline std::string ToolDataRoot(const std::string& data, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!data.empty()) {
        if (!fs::is_directory(data, ec)) {
            error = "no data folder " + data;
            return {};
        }
        return data.back() == '/' ? data : data + "/";
    }
    const fs::path source = TDirectoryManager::BuildDataRoot();
    const fs::path copy = ToolDataCopyFolder();
    if (!fs::is_directory(source, ec)) {
        error = "no data tree at " + source.string() + " (give --data=ROOT)";
        return {};
    }
    std::set<fs::path> seen;
    fs::recursive_directory_iterator it(source, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && TDataFatComponent_GeneratedCache::IsGeneratedFolder(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        const fs::path rel = it->path().lexically_relative(source);
        seen.insert(rel);
        const fs::path target = copy / rel;
        const auto when = fs::last_write_time(it->path(), ec);
        std::error_code same;
        if (fs::exists(target, same) && fs::file_size(target, same) == it->file_size(ec) &&
            fs::last_write_time(target, same) == when)
            continue;
        fs::create_directories(target.parent_path(), ec);
        // Written beside under a name of this process's and renamed, so a reader never meets
        // half a file and two tools bringing the copy in step at once never meet either.
        const fs::path part = target.string() + ".part" + std::to_string(getpid());
        if (ec || !fs::copy_file(it->path(), part, fs::copy_options::overwrite_existing, ec)) break;
        fs::last_write_time(part, when, ec);
        fs::rename(part, target, ec);
        if (ec) break;
    }
    if (ec) {
        error = "cannot copy the data tree " + source.string() + " to " + copy.string() + ": " + ec.message();
        return {};
    }
    // A data file gone from the tree goes from the copy; what the tools wrote stays. The
    // manifest names the files copied last time.
    const fs::path manifest = copy / ".copied";
    {
        std::ifstream in(manifest);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && !seen.count(fs::path(line))) fs::remove(copy / line, ec);
    }
    const fs::path manifestPart = manifest.string() + std::to_string(getpid());
    {
        std::ofstream out(manifestPart, std::ios::trunc);
        for (const fs::path& rel : seen) out << rel.string() << "\n";
    }
    fs::rename(manifestPart, manifest, ec);
    return copy.string();
}
