/*
 * Supplies the pass phrases and the byte substitution for packs. Keys installed by SetDataPackKeys
 * win; otherwise the user settings, laid over the built-in defaults, are read on first use and
 * kept until ReloadDataPackKeys.
 */
#include "qdl/packs/DataPackKeys.h"

#include <memory>
#include <utility>

#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "qdl/packs/StringFormat.h"

namespace {

// A fixed shuffle of the byte values; any permutation serves as long as readers and writers
// share it.
constexpr std::array<uint8_t, 256> MakeDefaultSubstitution() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    uint32_t s = 0x4B617264u;
    // Swaps only ever exchange two entries of the identity table, so the result stays a
    // permutation. The seed and both factors fix the order: changing one makes packs written with
    // this table unreadable.
    for (int i = 255; i > 0; --i) {
        s = s * 1664525u + 1013904223u;
        const int j = int((s >> 8) % uint32_t(i + 1));
        const uint8_t v = t[size_t(i)];
        t[size_t(i)] = t[size_t(j)];
        t[size_t(j)] = v;
    }
    return t;
}

constexpr const char* kSettingsProduct = "Kardun\\DataPack";

std::unique_ptr<TDataPackKeys> gFromSettings;
// Not owned: the installed keys must outlive their use here.
const TDataPackKeys* gInstalled = nullptr;

TDataPackKeys ReadSettings() {
    TDataPackKeys k = DefaultDataPackKeys();
    std::string v;
    if (ReadUserSetting(kSettingsProduct, "PassPhraseHeader", v) && !v.empty()) k.PassPhrase[0] = std::move(v);
    if (ReadUserSetting(kSettingsProduct, "PassPhraseRaw", v) && !v.empty()) k.PassPhrase[1] = std::move(v);
    if (ReadUserSetting(kSettingsProduct, "SubstitutionTable", v)) {
        std::string bytes;
        v = XalUpperAZ(v);
        // 512 hex digits give the 256 bytes; otherwise bytes stays empty and the default table
        // remains.
        if (v.size() == 512 && TStringFormat_HEX::Instance().IsValid(v, true))
            bytes = FormatTextToBinary(v, kFormatHEX);
        std::array<uint8_t, 256> t{};
        if (bytes.size() == 256) {
            for (size_t i = 0; i < 256; ++i) t[i] = uint8_t(bytes[i]);
            // A table that is no permutation would lose bytes: the built-in one stays.
            if (IsBytePermutation(t)) k.Substitution = t;
        }
    }
    return k;
}

}  // namespace

bool IsBytePermutation(const std::array<uint8_t, 256>& table) {
    bool seen[256] = {};
    for (uint8_t b : table) {
        // With 256 entries and no repeat, each value occurs exactly once.
        if (seen[b]) return false;
        seen[b] = true;
    }
    return true;
}

const TDataPackKeys& DefaultDataPackKeys() {
    static const TDataPackKeys keys{{"#09Z2JPX&pAjSR", "Marbled Tides"}, MakeDefaultSubstitution()};
    return keys;
}

const TDataPackKeys& DataPackKeys() {
    if (gInstalled) return *gInstalled;
    if (!gFromSettings) gFromSettings = std::make_unique<TDataPackKeys>(ReadSettings());
    return *gFromSettings;
}

// Frees the earlier settings object, so references to it handed out before are dead.
void ReloadDataPackKeys() { gFromSettings = std::make_unique<TDataPackKeys>(ReadSettings()); }

// Null goes back to the settings.
void SetDataPackKeys(const TDataPackKeys* keys) { gInstalled = keys; }

const std::string& DataPackPassPhrase(TDataPackPassPhrase which) { return DataPackKeys().PassPhrase[int(which)]; }
