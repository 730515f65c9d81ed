/*
 * Brings up a recording null graphics system with its device wrapper and options for the length of
 * a test, and hands out the state calls sent since the last look.
 */
#pragma once
// A null device behind the device wrapper, as the 3D base start-up makes them, for tests that
// read the calls the render-state layer sends.

#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"

struct TNullDeviceWrapper {
    // The clock comes first and the mode change last, once the options and the wrapper exist. The
    // calls made on the way are cleared, so a test starts with an empty record.
    TNullDeviceWrapper() {
        platform::SetClock(&Clock);
        platform::TNullAdapter a;
        a.Modes = {{800, 600, 60, platform::kFmtX8R8G8B8}};
        System = std::make_shared<platform::TNullGraphicsSystem>(std::vector<platform::TNullAdapter>{a});
        System->RecordCalls(true);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(800, 600, 32, true, true);
        System->ClearCalls();
    }
    // Frees in reverse order of creation. The clock is a member, so the global pointer to it is
    // cleared before the member goes away.
    ~TNullDeviceWrapper() {
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        platform::Application().Reset();
        platform::SetClock(nullptr);
    }
    // The state calls sent since the last call, then forgets them.
    std::vector<std::string> Take() {
        // Draw calls and other calls are filtered out of the result but are still cleared with the
        // rest, so count those before calling this.
        std::vector<std::string> out;
        for (const std::string& c : System->Calls())
            if (c.rfind("SetRenderState", 0) == 0 || c.rfind("SetTextureStageState", 0) == 0 ||
                c.rfind("SetTexture", 0) == 0 || c.rfind("SetMaterial", 0) == 0 || c.rfind("SetTransform", 0) == 0)
                out.push_back(c);
        System->ClearCalls();
        return out;
    }

    platform::TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<platform::TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
};
