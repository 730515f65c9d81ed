#pragma once
// The one table every keyboard command goes through: a slot per key code and modifier
// combination, each holding at most one binding with its key-down and key-up handlers.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "ui/input/UserInputDispatch.h"

class TXalKey;

class TXalKeyHandler : public TSuperXalObject, public IIUserInputDependantObject {
    XAL_CLASS(TXalKeyHandler, TSuperXalObject)
public:
    static constexpr int32_t kShiftOffset = 260;
    static constexpr int32_t kCtrlOffset = 520;
    static constexpr int32_t kAltOffset = 780;
    static constexpr int32_t kCtrlShiftOffset = 1040;
    static constexpr int32_t kSlotCount = 1300;
    static constexpr int32_t kNeverBoundKey = 120;  // F9

    // The table, kept in the interface's context, registered as an ordinary input dependant;
    // developer keys allowed when the command line says "-devmode".
    static TXalKeyHandler* Create();
    static TXalKeyHandler* Global();
    void ReleaseResources() override;

    // Shift and Ctrl together, else Shift, else Ctrl, else Alt: Alt counts only alone.
    static int32_t GetModifierOffset(bool shift, bool ctrl, bool alt);
    // The enabled binding of key with these modifiers; nil for F9, for keys outside 0 … 255 and
    // for empty slots.
    TXalKey* FindBinding(int32_t key, bool shift, bool alt, bool ctrl) const;
    TXalKey* GetSlot(int32_t slot) const;

    bool IsUserInputActive() override { return true; }
    // Key messages of the current state: a released key goes to the cheat codes first, then
    // the binding's key-up or key-down handler runs.
    void OnUserInput() override;

    bool KeysDisabled = false;
    bool DevKeysAllowed = false;
    // Started with "-devmode=1": the help and the developer toggle are bound even from the pack.
    bool DevModeAsked = false;

private:
    friend class TXalKey;
    // Stores `key` in its slot; a binding it replaces stays alive with the table.
    void Store(TXalKey* key);

    std::array<TXalKey*, kSlotCount> FSlots{};
    std::vector<TXalKey*> FReplaced;
    std::unique_ptr<TUserInputDependantCallbackObject> FNode;
};

class TXalKey : public TSuperXalObject {
    XAL_CLASS(TXalKey, TSuperXalObject)
public:
    using THandler = std::function<void(TXalKey* sender)>;

    // A binding in `slot` of `table`, replacing whatever was there; nil when the slot is outside
    // the table or there is no table.
    static TXalKey* Create(TXalKeyHandler* table, const std::string& help, int32_t slot);
    // Bind only when the slot of the global table is still empty (nil otherwise). A game key
    // answers on key up; a developer key too, flagged developer; CreateIfFree answers on key
    // down, flagged developer.
    static TXalKey* CreateGameKey(int32_t slot, THandler onKeyUp, const std::string& help);
    static TXalKey* CreateDevKey(int32_t slot, THandler onKeyUp, const std::string& help);
    static TXalKey* CreateIfFree(int32_t slot, THandler onKeyDown, const std::string& help);

    // A developer binding needs developer keys allowed; while keys are disabled only bindings
    // that work while disabled pass.
    bool IsEnabled() const;

    TXalKeyHandler* Table = nullptr;
    int32_t Slot = 0;
    std::string Help;
    THandler OnKeyDown;
    THandler OnKeyUp;
    bool HiddenFromHelp = false;
    bool DevKey = false;
    int32_t Group = 0;
    bool WorksWhileDisabled = false;
};

// The live keyboard, for code outside the input replay (editor panels).
class TKeysFunctions {
public:
    static bool IsShiftDown();
    static bool IsControlDown();
};
