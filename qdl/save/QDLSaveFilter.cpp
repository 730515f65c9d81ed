/*
 * Builds a checksum line as a text block and keeps one shared filter, made on demand and forgotten
 * on its release, so that a later CreateGlobalSaveFilter makes a new one.
 */
#include "qdl/save/QDLSaveFilter.h"

#include <cstdio>

#include "foundation/containers/ColBlock.h"

XAL_IMPLEMENT_CLASS(TQDLSaveFilter)
XAL_MARK_INTERNAL(TQDLSaveFilter)

namespace {
TQDLSaveFilter* gGlobalFilter = nullptr;
}

void TQDLSaveFilter::ReleaseResources() {
    if (gGlobalFilter == this) gGlobalFilter = nullptr;
    TSuperXalObject::ReleaseResources();
}

TColBlock* TQDLSaveFilter::MakeFilterBlock(uint32_t checksum) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(checksum));
    return TColBlock::FromLines({std::string("##FILTER## (CRC = ") + hex + ")"});
}

TQDLSaveFilter* CreateGlobalSaveFilter() {
    if (!gGlobalFilter) {
        gGlobalFilter = XalNew<TQDLSaveFilter>();
        // Set at creation alone, so a value changed since survives later calls.
        gGlobalFilter->Switch = 1;
    }
    return gGlobalFilter;
}

TQDLSaveFilter* GlobalSaveFilter() { return gGlobalFilter; }
