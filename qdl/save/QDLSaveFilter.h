#pragma once
// A switch of the text writer that replaces bulky byte packets by a checksum line, so that
// two saved texts can be compared.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TColBlock;

class TQDLSaveFilter : public TSuperXalObject {
    XAL_CLASS(TQDLSaveFilter, TSuperXalObject)
public:
    TQDLSaveFilter() = default;
    void ReleaseResources() override;

    // A new one-line block "##FILTER## (CRC = " + eight upper-case hexadecimal digits + ")".
    static TColBlock* MakeFilterBlock(uint32_t checksum);

    uint8_t Switch = 0;
};

// The global filter with its switch on (made on the first call, kept until released).
TQDLSaveFilter* CreateGlobalSaveFilter();
TQDLSaveFilter* GlobalSaveFilter();
