#include "ui/UiClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "ui/keys/CheatCodeManager.h"

const std::vector<TXalClassRef>& UiClassList() {
    static const std::vector<TXalClassRef> list = {
        TCheatCodeManager::StaticClass(),
    };
    return list;
}

// The input states, buffers and key table are built by the program only, never by name.
const std::vector<TXalClassRef>& UiInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterUiClasses() { RegisterClassArray(UiClassList()); }
