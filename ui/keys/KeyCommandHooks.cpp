/*
 * Holds the single set of key command hooks, created on first use in the interface context, and
 * picks names and the folder for written files.
 */
#include "ui/keys/KeyCommandHooks.h"

#include <string>

#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "ui/UiContext.h"

TKeyCommandHooks& KeyCommandHooks() {
    TUiContext& c = UiContext();
    if (!c.KeyCommands) c.KeyCommands = std::make_unique<TKeyCommandHooks>();
    return *c.KeyCommands;
}

std::string FreeNumberedFileName(const std::string& folder, const std::string& base, int digits,
                                 const std::string& suffix) {
    for (int64_t n = 1;; ++n) {
        std::string number = std::to_string(n);
        // With 4 digits, 7 becomes "0007", while 12345 is already longer and stays whole.
        if (int(number.size()) < digits) number.insert(0, size_t(digits) - number.size(), '0');
        const std::string name = base + number + suffix;
        if (!platform::FileExists(folder + name)) return name;
    }
}

std::string KeyCommandOutputFolder() { return platform::UserDataFolder(); }
