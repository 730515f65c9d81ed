#pragma once
// The input module as the game starts it (dispatcher, swapper with its recorder, base mouse
// interface information, key table), with messages sent to the window procedure and turns run
// as the task controller runs them.

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/input/InputMessages.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/keys/CheatCodeManager.h"
#include "ui/keys/XalKeyHandler.h"

class UiInputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TUserInputDependantObject_Handler::Create();
        TUserInputStateBufferSwapper::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        Keys = TXalKeyHandler::Create();
    }
    void TearDown() override {
        TCheatCodeManager::SetGlobal(nullptr);
        XalFree(TXalKeyHandler::Global());
        XalFree(TUserInputStateBufferSwapper::Global());
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        UiContext().UserInputStopped = false;
        SetCurrentUserInputState(nullptr);
    }
    static bool Send(uint32_t id, intptr_t wParam = 0, intptr_t lParam = 0) {
        return UserInputWindowProc({id, wParam, lParam});
    }
    static void KeyDown(int32_t vk) { Send(vk == platform::kVkMenu ? platform::kMsgSysKeyDown : platform::kMsgKeyDown, vk); }
    static void KeyUp(int32_t vk) { Send(vk == platform::kVkMenu ? platform::kMsgSysKeyUp : platform::kMsgKeyUp, vk); }
    static void Turn() {
        TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global();
        s->SwapBuffers();
        s->ReplayStates();
    }

    TXalKeyHandler* Keys = nullptr;
};
