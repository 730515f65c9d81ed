#pragma once
// Where a tool writes a file the user names (the picture --shot saves): an absolute path as it
// is, a relative one below the per-user data folder ($XDG_DATA_HOME/VargantsArena/), where the
// game keeps its own screenshots. No tool writes into the folder it is started in, so a checkout
// gathers no stray pictures from the commands run in it.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/UserStore.h"

inline std::string ToolOutputPath(const std::string& named) {
    if (named.empty() || std::filesystem::path(named).is_absolute()) return named;
    const std::filesystem::path path = std::filesystem::path(platform::UserDataFolder()) / named;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return path.string();
}
