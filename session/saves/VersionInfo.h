#pragma once
// The edition's version and languages ("VersionInfo" in the global parameters), kept as the
// global version information; every saved game carries a copy of it.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TVersionInfo : public TSuperXalObject {
    XAL_CLASS(TVersionInfo, TSuperXalObject)
public:
    std::string LangueMere;
    std::string LangueLocale;
    std::string VersionString;
    int32_t VersionNumeroMajeur = 0;
    int32_t VersionNumeroMineur = 0;
    int32_t PatchNumero = 0;
    bool UTF7Encoding = false;

    // A new object with the same values (the caller owns it).
    TVersionInfo* CloneInfo() const;
};

// The global version information; nil before LoadVersionInfo found one.
TVersionInfo* VersionInfo();
// Loads the file into the database and keeps its object "VersionInfo" as the global version
// information; nil (and no global) when the file does not define one. A version loaded
// before is released first.
TVersionInfo* LoadVersionInfo(const std::string& fileName);
// Releases the global version information.
void ReleaseVersionInfo();
