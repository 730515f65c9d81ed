#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <string>

class TTempFolder {
public:
    TTempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xaltest-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        Path = made ? std::string(made) : std::string();
    }
    ~TTempFolder() {
        std::error_code ec;
        // Read-only files are removed too: give the owner's write bit back first.
        for (auto& e : std::filesystem::recursive_directory_iterator(Path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Path, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string operator/(const std::string& rel) const { return Path + "/" + rel; }
    std::string Path;
};

// Sets an environment variable for the life of the scope.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) {
            FHad = true;
            FOld = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (FHad) ::setenv(FName, FOld.c_str(), 1);
        else ::unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    bool FHad = false;
    std::string FOld;
};
