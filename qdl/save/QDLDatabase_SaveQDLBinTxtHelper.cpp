/*
 * Keeps the dump state set by Begin and cleared by End, and publishes one helper through a pointer
 * that Global returns from RegisterVarGlobal until that helper is released.
 */
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"

XAL_IMPLEMENT_CLASS(TQDLDatabase_SaveQDLBinTxtHelper)
XAL_MARK_INTERNAL(TQDLDatabase_SaveQDLBinTxtHelper)

namespace {
TQDLDatabase_SaveQDLBinTxtHelper* gDumpHelper = nullptr;
}

void TQDLDatabase_SaveQDLBinTxtHelper::RegisterVarGlobal() { gDumpHelper = this; }

void TQDLDatabase_SaveQDLBinTxtHelper::ReleaseResources() {
    if (gDumpHelper == this) gDumpHelper = nullptr;
    End();
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase_SaveQDLBinTxtHelper* TQDLDatabase_SaveQDLBinTxtHelper::Global() { return gDumpHelper; }

void TQDLDatabase_SaveQDLBinTxtHelper::Begin(TSuperXalObject* loadInstance, const std::string& ns) {
    FActive = true;
    FInstance = loadInstance;
    // The cast gives nil for a null instance or one without the interface, so Records can be nil
    // while active.
    FRecords = dynamic_cast<IIQDLReferenceRecords*>(loadInstance);
    FNamespace = ns;
}

void TQDLDatabase_SaveQDLBinTxtHelper::End() {
    FActive = false;
    FInstance = nullptr;
    FRecords = nullptr;
    FNamespace.clear();
}
