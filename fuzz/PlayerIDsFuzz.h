#pragma once
// The network identities file ("PlayerIDs.txt") on arbitrary bytes, read through its ordinary
// path from a memory file.

#include "fuzz/UserFilesFuzz.h"
#include "session/launcher/LauncherForms.h"

// Every identity read is a valid one, and none twice.
inline void XalFuzzPlayerIDs(const uint8_t* data, size_t size) {
    TFuzzMemoryFile file(data, size);
    if (file.Path.empty()) return;
    TPlayerConfigForReseau config;
    config.Load(file.Path);
    for (size_t i = 0; i < config.IDList.size(); ++i) {
        if (!TPlayerConfigForReseau::IsValidID(config.IDList[i])) __builtin_trap();
        for (size_t j = 0; j < i; ++j)
            if (config.IDList[j] == config.IDList[i]) __builtin_trap();
    }
}
