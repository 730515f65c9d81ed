/*
 * Plugs the QDL database's and the text writer's functions into six slots of the shared
 * FoundationImports() table, and empties the same six again.
 */
#include "game/startup/DataLanguageImports.h"

#include "foundation/services/FoundationImports.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/save/QDLDatabase_Save.h"

void InstallDataLanguageImports() {
    TFoundationImports& i = FoundationImports();
    i.QDLNameHook = &QDLDatabaseNameOf;
    i.QDLForgetHook = &QDLDatabaseForget;
    i.QDLRegisterHook = &QDLDatabaseRegister;
    i.SaveToQDLHook = &SaveObjectAsQDLText;
    i.DicoSaveToQDLHook = &SaveDicoAsQDLText;
    i.BytePackets = DataLanguageBytePackets();
}

// A slot added to the install needs its line here, or it stays filled afterwards.
void UninstallDataLanguageImports() {
    TFoundationImports& i = FoundationImports();
    i.QDLNameHook = nullptr;
    i.QDLForgetHook = nullptr;
    i.QDLRegisterHook = nullptr;
    i.SaveToQDLHook = nullptr;
    i.DicoSaveToQDLHook = nullptr;
    i.BytePackets = {};
}
