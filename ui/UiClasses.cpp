#include "ui/UiClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/keys/XalKeyHandler.h"

const std::vector<TXalClassRef>& UiClassList() {
    static const std::vector<TXalClassRef> list = {
        TCheatCodeManager::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& UiInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TVirtualUserInputState::StaticClass(),
        TUserInputStateOnCreationTime::StaticClass(),
        TUserInputStateDirectMapping::StaticClass(),
        TMouseInterfaceInfo::StaticClass(),
        TUserInputDependantObject_Handler::StaticClass(),
        TUserInputStateBuffer::StaticClass(),
        TUserInputStateBufferSwapper::StaticClass(),
        TXalKeyHandler::StaticClass(),
        TXalKey::StaticClass(),
    };
    return list;
}

void RegisterUiClasses() { RegisterClassArray(UiClassList()); }
