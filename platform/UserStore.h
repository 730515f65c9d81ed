#pragma once
// The per-user settings store: string values under keys (sections), kept in an INI-like text
// file under $XDG_CONFIG_HOME/VargantsArena/. Keys and value names are compared without
// regard to the case of a to z, since the game and its data write them in mixed cases.
//
//   [Software\Xalvor Systems\Kardun]
//   ExeLocation=/opt/vargants/
//
// A value that holds a line break, starts or ends with a blank, or starts with a double quote
// is written between double quotes with \\, \" , \n and \r escapes.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// $XDG_CONFIG_HOME/VargantsArena/ (else $HOME/.config/VargantsArena/), with a trailing "/".
// Relative values are ignored: an unset or relative HOME gives way to the home folder of the
// password database.
std::string UserConfigFolder();
// $XDG_DATA_HOME/VargantsArena/ (else $HOME/.local/share/VargantsArena/), with a trailing
// "/": what the program would write beside itself goes here. Created on demand.
std::string UserDataFolder();
// $XDG_CACHE_HOME/VargantsArena/ (else $HOME/.cache/VargantsArena/), with a trailing "/":
// files the program makes from its data and can make again. Not created here.
std::string UserCacheFolder();
// The store's file: UserConfigFolder() + "settings.ini".
std::string UserStoreFile();

class TUserStore {
public:
    // Reads the file at once; a missing or unreadable file gives an empty store.
    explicit TUserStore(std::string file = UserStoreFile());

    bool Read(std::string_view key, std::string_view name, std::string& value) const;
    bool HasKey(std::string_view key) const;
    // Changes the store and saves the file; false when the file could not be written.
    bool Write(std::string_view key, std::string_view name, std::string_view value);
    bool Delete(std::string_view key, std::string_view name);

    void Reload();
    bool Save() const;
    const std::string& FileName() const { return FFile; }

private:
    struct TValue {
        std::string Name;
        std::string Value;
    };
    struct TKey {
        std::string Name;
        std::vector<TValue> Values;
    };
    TKey* FindKey(std::string_view key);
    const TKey* FindKey(std::string_view key) const;

    std::string FFile;
    std::vector<TKey> FKeys;
};

// One-call forms over the current user's file (read fresh each time, so two programs or a
// hand edit are seen at once).
bool ReadUserValue(std::string_view key, std::string_view name, std::string& value);
bool WriteUserValue(std::string_view key, std::string_view name, std::string_view value);

}  // namespace platform
