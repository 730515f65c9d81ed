/*
 * Defines a QDL file loader with a global instance of its own, which Global creates when none is
 * registered.
 */
#include "app/settings/XalFileLoaderQDL_ParseNoZZGEN.h"

XAL_IMPLEMENT_CLASS(TXalFileLoaderQDL_ParseNoZZGEN)

namespace {
TXalFileLoaderQDL_ParseNoZZGEN* gParseNoZZGEN = nullptr;
}

// Its own global only: the standard kind stays the standard one.
void TXalFileLoaderQDL_ParseNoZZGEN::RegisterVarGlobal() { gParseNoZZGEN = this; }
void TXalFileLoaderQDL_ParseNoZZGEN::ReleaseResources() {
    // Clears the global only if it still points here.
    if (gParseNoZZGEN == this) gParseNoZZGEN = nullptr;
    TXalFileLoader::ReleaseResources();
}
TXalFileLoaderQDL_ParseNoZZGEN* TXalFileLoaderQDL_ParseNoZZGEN::Global() {
    return gParseNoZZGEN ? gParseNoZZGEN : XalNew<TXalFileLoaderQDL_ParseNoZZGEN>();
}
