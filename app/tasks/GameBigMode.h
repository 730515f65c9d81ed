#pragma once
// Big modes: the game-wide mode the program is in. Each mode owns a non-pausable layer that
// the game's step runs once a turn; the in-game mode's layer carries the deferred-kill
// collector's turn task.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TCalqueTask;

class TGameBigMode : public TSuperXalObject {
    XAL_CLASS(TGameBigMode, TSuperXalObject)
public:
    void AfterConstruction() override;
    // A released mode is neither current nor previous any more.
    void ReleaseResources() override;
    // The mode becomes current.
    virtual void Enter() {}
    virtual void Leave(TGameBigMode* newMode) { (void)newMode; }
    // A non-pausable layer named after the mode's class; the controller's list keeps it.
    virtual void CreateTaskLayer();
    virtual void RunTaskLayer();
    TCalqueTask* GetTaskLayer() const { return FTaskLayer; }

protected:
    TCalqueTask* FTaskLayer = nullptr;
};

class TSuperGameBigModeKardun : public TGameBigMode {
    XAL_CLASS(TSuperGameBigModeKardun, TGameBigMode)
public:
    void AfterConstruction() override;
    virtual void CreateGCTask();
};

class TGameBigModeKardun : public TSuperGameBigModeKardun {
    XAL_CLASS(TGameBigModeKardun, TSuperGameBigModeKardun)
};

class TGameBigMode_InGame : public TGameBigModeKardun {
    XAL_CLASS(TGameBigMode_InGame, TGameBigModeKardun)
public:
    TGameBigMode_InGame() = default;
    explicit TGameBigMode_InGame(std::string name) : FName(std::move(name)) {}
    // Registers under "M3D/BIGMODE/" and the name.
    void AfterConstruction() override;
    const std::string& GetName() const { return FName; }

private:
    std::string FName;
};

// The current mode leaves, `mode` enters.
void SetCurrentBigMode(TGameBigMode* mode);
TGameBigMode* CurrentBigMode();
TGameBigMode* PreviousBigMode();
// Forgets both (tests).
void ClearBigModes();
