#pragma once
// One entry of a data pack's file table: where its stored bytes are, how they were made
// from the plain content, and the plain content's checksum.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalEnum.h"

// How an entry's stored bytes are enciphered (one byte in the table).
XAL_ENUM(enumTypeCryptage, etcNoCryptage, etcSimpleCryptage, etcBlowFish)

class TFileInfo : public TSuperXalObject {
    XAL_CLASS(TFileInfo, TSuperXalObject)
public:
    std::string FileName;
    int32_t Position = 0;
    int32_t Size = 0;
    bool Compress = false;
    enumTypeCryptage Criptage = enumTypeCryptage::etcNoCryptage;
    bool HasCRC = false;
    uint32_t XalvorCRC = 0;
    int32_t SizeNonCompressed = 0;
    int32_t XalFichierAge = 0;

    int64_t End() const { return int64_t(Position) + int64_t(Size); }
};
