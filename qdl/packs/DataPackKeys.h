#pragma once
// The keys of the data-pack format: two pass-phrases and the byte-substitution table. They
// are built into the format (every pack is written and read with them), so they only hide
// the data from a casual look; they protect nothing. Each may be replaced by a per-user
// setting under "Software\Xalvor Systems\Kardun\DataPack" (values PassPhraseHeader,
// PassPhraseRaw, SubstitutionTable as 512 hexadecimal digits); packs are then readable only
// with the same settings. None of them is ever written to a log or a message.

#include <array>
#include <cstdint>
#include <string>

enum class TDataPackPassPhrase {
    // The header, the table and the compressed entries.
    Header = 0,
    // The uncompressed entries.
    Raw = 1,
};

struct TDataPackKeys {
    std::string PassPhrase[2];
    // A permutation of the 256 byte values.
    std::array<uint8_t, 256> Substitution;
};

// The built-in keys.
const TDataPackKeys& DefaultDataPackKeys();
// The keys in force: the settings where they are given and sound, else the built-in ones.
// Read once; ReloadDataPackKeys reads the settings again.
const TDataPackKeys& DataPackKeys();
void ReloadDataPackKeys();
// Installs other keys (tests); nil goes back to the settings.
void SetDataPackKeys(const TDataPackKeys* keys);

const std::string& DataPackPassPhrase(TDataPackPassPhrase which);

// True when the 256 bytes are a permutation of the byte values.
bool IsBytePermutation(const std::array<uint8_t, 256>& table);
