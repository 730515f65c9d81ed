/*
 * Turns a message key into the UTF-8 text to show, by way of a string name that serves both as
 * dictionary key and as fallback text.
 */
#include "foundation/containers/MessageKeys.h"

#include <iterator>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/text/WideStringList.h"

namespace {
constexpr const char* kMessageKeyNames[] = {
    "DIRECTSOUND_INITIALISATION_ERROR",
};
// The last key of TMessageKey names the count.
static_assert(std::size(kMessageKeyNames) == size_t(TMessageKey::DirectSoundInitialisationError) + 1,
              "one name per message key");
}  // namespace

std::span<const char* const> MessageKeys() { return kMessageKeyNames; }

// The key's value indexes the table without a range test, so the names must stand in the order of
// TMessageKey.
const char* MessageKeyName(TMessageKey key) { return kMessageKeyNames[size_t(key)]; }

std::string MessageText(TMessageKey key) {
    const std::string name = MessageKeyName(key);
    TNewDicoEtranger* dico = GetDicoEtranger();
    if (!dico || !dico->HasTranslation(name)) return name;
    return WideToUtf8(dico->Translate(name));
}
