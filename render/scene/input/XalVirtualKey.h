#pragma once
// Keys described in data, read against any input state: the camera's key mapping and the
// interface's shortcuts name them.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "platform/input/InputState.h"

class TXalVirtualKey : public TSuperXalObject {
    XAL_CLASS(TXalVirtualKey, TSuperXalObject)
public:
    virtual bool IsDown(const platform::TInputState& state) const { (void)state; return false; }
};

// Two alternative keys, each with the Shift and Ctrl states it wants (Alt is not looked at).
class TXalVirtualKeyClavier : public TXalVirtualKey {
    XAL_CLASS(TXalVirtualKeyClavier, TXalVirtualKey)
public:
    // A non-empty Char1 or Char2 gives Key1 or Key2.
    void XalLoaded() override;
    bool IsDown(const platform::TInputState& state) const override;

    // The first character: a to z give the upper-case code, A to Z and 0 to 9 their own, else 0.
    static int32_t CharToKey(const std::string& text);

    int32_t Key1 = 0;
    int32_t Key2 = 0;
    bool Shift1 = false;
    bool Ctrl1 = false;
    bool Shift2 = false;
    bool Ctrl2 = false;
    std::string Char1;
    std::string Char2;
};

// Down when either of its keys is; a missing key counts as up.
class TXalMultiVirtualKey : public TXalVirtualKey {
    XAL_CLASS(TXalMultiVirtualKey, TXalVirtualKey)
public:
    void ReleaseResources() override;
    // Its keys written inside it are told they were loaded with it.
    void XalLoaded() override;
    bool IsDown(const platform::TInputState& state) const override;

    TXalVirtualKey* Key1 = nullptr;
    TXalVirtualKey* Key2 = nullptr;
};
