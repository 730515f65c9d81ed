#pragma once
// The shared state of the in-game interface and input, in one place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "ui/UiImports.h"

class TVirtualUserInputState;
class TMouseInterfaceInfo;
class TUserInputStateDirectMapping;
class TUserInputDependantObject_Handler;
class TUserInputStateBufferSwapper;
class TXalKeyHandler;
class TCheatCodeManager;
class TUserInputScriptPlayer;
struct TXalWinControlSharedStates;
class TTourInfoPick;
class THelperSelection;
class THighLightForUnitHandler;
class TRectangleSelectionHandlerWarband;
class TXalKeyEventHandler;
struct TKeyCommandHooks;
class TXalGraphicScene_Interface2D;
class TMouseCursor;
class TMouseCursorAnimationPrioritizer;

struct TUiContext {
    TUiContext();
    ~TUiContext();

    // Input snapshots: the state every reader uses (not owned: a snapshot of a buffer), the
    // installed mouse interface information (owned), the live state (made on first use), the
    // dispatcher and the swapper.
    TVirtualUserInputState* CurrentUserInputState = nullptr;
    TMouseInterfaceInfo* CurrentMouseInterfaceInfo = nullptr;
    TUserInputStateDirectMapping* LiveState = nullptr;
    TUserInputDependantObject_Handler* InputDispatcher = nullptr;
    TUserInputStateBufferSwapper* InputSwapper = nullptr;
    // The recorder's handler in the application (0: not installed), and whether input stopped.
    int WindowProcHandler = 0;
    std::function<void()> PreviousSwapInput;
    bool UserInputStopped = false;
    // The input script being played ("-InputScript") and the swap hook it runs before.
    std::unique_ptr<TUserInputScriptPlayer> InputScript;
    std::function<void()> PreviousScriptSwapInput;
    // The window procedure's own random stream: a message never moves the simulation's one,
    // which peers and replays must draw alike.
    TXalRandomGenerator WindowProcRandom;

    // Key table and cheat codes.
    TXalKeyHandler* KeyHandler = nullptr;
    TCheatCodeManager* CheatCodeManager = nullptr;
    // The key commands and what they ask of the libraries above (made on first use).
    TXalKeyEventHandler* KeyEventHandler = nullptr;
    std::unique_ptr<TKeyCommandHooks> KeyCommands;

    // The states every interface control shares, built once for the run (owned, never freed:
    // machines of any frame may point at them until the end).
    TXalWinControlSharedStates* ControlStates = nullptr;

    // What lies under the mouse, and the screen-space tests picking and selection share.
    TTourInfoPick* TourInfoPick = nullptr;
    THelperSelection* HelperSelection = nullptr;
    // The highlight under the cursor and the game's rectangle-selection handler (made by the
    // selection start-up).
    THighLightForUnitHandler* HighLightHandler = nullptr;
    TRectangleSelectionHandlerWarband* RectangleSelectionHandler = nullptr;

    // The 2D interface scene (not owned: the 2D module makes and releases it).
    TXalGraphicScene_Interface2D* InterfaceScene = nullptr;

    // The hardware cursor and the arbiter of its animation requests (both made by the 3D base).
    TMouseCursor* MouseCursor = nullptr;
    TMouseCursorAnimationPrioritizer* CursorPrioritizer = nullptr;

    // What the interface asks of the libraries above (filled by the program; UiImports()).
    TUiImports Imports;
};

TUiContext& UiContext();
