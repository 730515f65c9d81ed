/*
 * Finds the per-user folders and keeps string settings in memory as a list of keys, each with its
 * list of values. The constructor loads the file through Reload; Write and Delete change the lists
 * and then write the whole file again through Save. Reload and Save mirror each other: what Trim
 * or the quote test would alter on reading is quoted on writing. The free functions load a new
 * store for each call.
 */
#include "platform/UserStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/TextCase.h"

namespace platform {

namespace {

// A relative HOME or XDG folder would follow the current folder; only absolute ones count.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// The user's home: $HOME when absolute, else the password database's entry, so settings never
// land in a shared or current folder. Empty when neither is known.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return home;
    // Holds the strings that the entry points into, so the folder is copied into the result before
    // this goes away.
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

std::string EnvFolder(const char* xdgName, const char* homeSub) {
    const char* xdg = std::getenv(xdgName);
    std::string base = IsAbsolute(xdg) ? std::string(xdg) : HomeFolder() + "/" + homeSub;
    // The base is never empty here, since both branches yield at least a slash, so back() is
    // valid.
    if (base.back() != '/') base += '/';
    return base + "VargantsArena/";
}

// A carriage return is dropped at the end only, which lets files with CRLF line ends read like the
// others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Picks out the values that would not survive Reload as plain text: Trim would eat outer blanks, a
// leading quote would start an unquoting, and a line break would split the line.
bool NeedsQuotes(std::string_view v) {
    if (v.empty()) return false;
    if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' || v.front() == '"') return true;
    return v.find_first_of("\r\n") != std::string_view::npos;
}

// The backslash is escaped too, or a value that holds a backslash followed by n would come back as
// a line break if it is quoted.
std::string Quote(std::string_view v) {
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Starts after the opening quote and stops at the first unescaped one, dropping what follows. An
// escaped character other than n or r stands for itself, which covers the backslash and the quote.
// Without a closing quote the rest of the line is the value.
std::string Unquote(std::string_view v) {
    std::string out;
    for (size_t i = 1; i < v.size(); ++i) {
        char c = v[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < v.size()) {
            c = v[++i];
            if (c == 'n') c = '\n';
            else if (c == 'r') c = '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string UserConfigFolder() { return EnvFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDataFolder() {
    std::string f = EnvFolder("XDG_DATA_HOME", ".local/share");
    CreateFolders(f);
    return f;
}

std::string UserCacheFolder() { return EnvFolder("XDG_CACHE_HOME", ".cache"); }

std::string UserStoreFile() { return UserConfigFolder() + "settings.ini"; }

TUserStore::TUserStore(std::string file) : FFile(std::move(file)) { Reload(); }

// Values ahead of the first key line and lines without an equals sign are skipped. A key that
// appears twice is merged into one, and a repeated value name keeps its first spelling but takes
// the last value. Comment lines are not stored, so a later Save writes the file without them.
void TUserStore::Reload() {
    FKeys.clear();
    std::string text;
    if (!ReadWholeFile(FFile, text)) return;
    // Points into FKeys, which may move its elements when it grows, so it is set anew after each
    // push_back.
    TKey* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            // One character cannot be both brackets, so the line has at least two and the length
            // cannot wrap.
            line = line.substr(1, line.size() - 2);
            current = FindKey(line);
            if (!current) {
                FKeys.push_back(TKey{std::string(line), {}});
                current = &FKeys.back();
            }
            continue;
        }
        // The first equals sign splits the line: a=b=c gives the name a and the value b=c.
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, eq));
        const std::string_view raw = Trim(line.substr(eq + 1));
        std::string value = (!raw.empty() && raw.front() == '"') ? Unquote(raw) : std::string(raw);
        bool replaced = false;
        for (TValue& v : current->Values)
            if (SameTextAZ(v.Name, name)) {
                v.Value = value;
                replaced = true;
            }
        if (!replaced) current->Values.push_back(TValue{std::string(name), std::move(value)});
    }
}

bool TUserStore::Save() const {
    std::string text;
    for (const TKey& k : FKeys) {
        // A key without values leaves no trace in the file, so it is gone after the next Reload
        // although HasKey still finds it until then.
        if (k.Values.empty()) continue;
        text += "[" + k.Name + "]\n";
        for (const TValue& v : k.Values)
            text += v.Name + "=" + (NeedsQuotes(v.Value) ? Quote(v.Value) : v.Value) + "\n";
        text += "\n";
    }
    const size_t slash = FFile.rfind('/');
    // The folder must exist before the file can be written; a bare file name has none to create.
    if (slash != std::string::npos) CreateFolders(FFile.substr(0, slash));
    return WriteWholeFile(FFile, text);
}

// Scans in order, ignoring the case of a to z. The pointer holds only until FKeys gains an
// element.
TUserStore::TKey* TUserStore::FindKey(std::string_view key) {
    for (TKey& k : FKeys)
        if (SameTextAZ(k.Name, key)) return &k;
    return nullptr;
}

const TUserStore::TKey* TUserStore::FindKey(std::string_view key) const {
    for (const TKey& k : FKeys)
        if (SameTextAZ(k.Name, key)) return &k;
    return nullptr;
}

bool TUserStore::HasKey(std::string_view key) const { return FindKey(key) != nullptr; }

bool TUserStore::Read(std::string_view key, std::string_view name, std::string& value) const {
    if (const TKey* k = FindKey(key))
        for (const TValue& v : k->Values)
            if (SameTextAZ(v.Name, name)) {
                value = v.Value;
                return true;
            }
    return false;
}

bool TUserStore::Write(std::string_view key, std::string_view name, std::string_view value) {
    // Names that would not read back are refused rather than stored wrongly: a line that
    // starts with ";" or "#" is a comment, one that starts with "[" and ends with "]" a key.
    if (key.empty() || name.empty() || key.find_first_of("[]\r\n") != std::string_view::npos ||
        name.find_first_of("=\r\n") != std::string_view::npos || name.find_first_of(";#[") == 0 ||
        Trim(name) != name || Trim(key) != key)
        return false;
    // From here on the store in memory changes, and it keeps the change even if Save then fails
    // and the result is false.
    TKey* k = FindKey(key);
    if (!k) {
        FKeys.push_back(TKey{std::string(key), {}});
        k = &FKeys.back();
    }
    bool found = false;
    for (TValue& v : k->Values)
        if (SameTextAZ(v.Name, name)) {
            v.Value = std::string(value);
            found = true;
        }
    if (!found) k->Values.push_back(TValue{std::string(name), std::string(value)});
    return Save();
}

// False means that the key or the name is absent, in which case nothing is saved, or that the file
// could not be written. The key itself stays in memory even when its last value goes.
bool TUserStore::Delete(std::string_view key, std::string_view name) {
    TKey* k = FindKey(key);
    if (!k) return false;
    for (size_t i = 0; i < k->Values.size(); ++i)
        if (SameTextAZ(k->Values[i].Name, name)) {
            k->Values.erase(k->Values.begin() + long(i));
            // Leaves at once, so the index is not used after the erase has shifted the later
            // values.
            return Save();
        }
    return false;
}

bool ReadUserValue(std::string_view key, std::string_view name, std::string& value) {
    return TUserStore().Read(key, name, value);
}

bool WriteUserValue(std::string_view key, std::string_view name, std::string_view value) {
    // Loading first means that the other settings are written back as the file held them at that
    // moment.
    return TUserStore().Write(key, name, value);
}

}  // namespace platform
