#pragma once
// The start-up's substitution of stored texts (the table of option names is kept
// substituted). The table mirrors the printable ASCII range onto itself and leaves every
// other byte alone, so it is its own inverse: Unscramble also produces the stored form.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TStaticStringCrypter : public TSuperXalObjectSingleton {
    XAL_CLASS(TStaticStringCrypter, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // A text of the same length, every byte b replaced by table[b].
    std::string Unscramble(std::string_view text) const;
    static uint8_t TableAt(uint8_t b);
};

// The one instance, created on first use when the start-up has not made it.
TStaticStringCrypter* StaticStringCrypter();
