#pragma once
// Window messages recorded as input snapshots into a double buffer, swapped once per turn and
// replayed one by one to the registered input dependants.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "platform/Application.h"
#include "platform/input/InputState.h"
#include "ui/input/UserInputState.h"

// What the pick, the key table, the camera, the interface and the editor panels implement.
class IIUserInputDependantObject : public virtual IIXalUnknown {
public:
    virtual bool IsUserInputActive() = 0;
    virtual void OnUserInput() = 0;
};

class TUserInputDependantObject_Handler;

// One registration of a dependant: destroying it unregisters the dependant, also from inside
// the dependant's own call.
class TUserInputDependantCallbackObject {
public:
    // At the head of the ordinary list (met before the older registrations).
    static TUserInputDependantCallbackObject* Create(IIUserInputDependantObject* dependant);
    // At the head of the priority list, which is walked before the ordinary one.
    static TUserInputDependantCallbackObject* CreatePriority(IIUserInputDependantObject* dependant);
    ~TUserInputDependantCallbackObject();
    TUserInputDependantCallbackObject(const TUserInputDependantCallbackObject&) = delete;
    TUserInputDependantCallbackObject& operator=(const TUserInputDependantCallbackObject&) = delete;

    IIUserInputDependantObject* Dependant() const { return FDependant; }

private:
    friend class TUserInputDependantObject_Handler;
    TUserInputDependantCallbackObject(IIUserInputDependantObject* dependant, bool priority);
    void Unlink();

    IIUserInputDependantObject* FDependant;
    TUserInputDependantObject_Handler* FHandler = nullptr;
    TUserInputDependantCallbackObject** FHead = nullptr;
    TUserInputDependantCallbackObject* FPrev = nullptr;
    TUserInputDependantCallbackObject* FNext = nullptr;
};

class TUserInputDependantObject_Handler : public TSuperXalObject {
    XAL_CLASS(TUserInputDependantObject_Handler, TSuperXalObject)
public:
    // The dispatcher, kept in the interface's context.
    static TUserInputDependantObject_Handler* Create();
    static TUserInputDependantObject_Handler* Global();
    void ReleaseResources() override;
    // The priority list, then the ordinary list, newest registration first in each; only active
    // dependants are called.
    void DispatchUserInput();
    int CountDependants() const;

private:
    friend class TUserInputDependantCallbackObject;
    void Walk(TUserInputDependantCallbackObject* head);
    TUserInputDependantCallbackObject* FPriority = nullptr;
    TUserInputDependantCallbackObject* FOrdinary = nullptr;
    // The node the walk goes to next, moved on when that node is unregistered meanwhile.
    TUserInputDependantCallbackObject* FWalkNext = nullptr;
};

class TUserInputStateBuffer : public TSuperXalObject {
    XAL_CLASS(TUserInputStateBuffer, TSuperXalObject)
public:
    void ReleaseResources() override;
    TUserInputStateOnCreationTime* GetState(int32_t i) const;
    // Makes snapshot i the current input state (nothing when i is out of range).
    void SelectState(int32_t i);
    void AddState(TUserInputStateOnCreationTime* state) { FStates.push_back(state); }
    void BeginReplay();
    void NextState();
    bool IsReplayDone() const { return !FReplaying; }
    bool IsReplaying() const { return FReplaying; }
    void ClearStates();
    // A turn that recorded nothing still gets one snapshot, taken from the live state.
    void CloseTurn(int32_t wheelTotal);
    // Records a keyboard or mouse message as a snapshot and answers the window commands; true
    // when the message is consumed.
    bool HandleMessage(const platform::TAppMessage& message);

    TUserInputStateOnCreationTime* LatestState() const { return FStates.empty() ? nullptr : FStates.back(); }
    int32_t StateCount() const { return int32_t(FStates.size()); }
    int32_t ReplayCursor() const { return FCursor; }

private:
    bool RecordSnapshot(const platform::TAppMessage& message);
    bool HandleSystemCommand(uintptr_t command);

    std::vector<TUserInputStateOnCreationTime*> FStates;
    int32_t FCursor = 0;
    bool FReplaying = false;
};

class TUserInputStateBufferSwapper : public TSuperXalObject {
    XAL_CLASS(TUserInputStateBufferSwapper, TSuperXalObject)
public:
    // Two empty buffers; a blank snapshot becomes the current input state, held by the current
    // buffer. A new swapper takes input even after an earlier run stopped it.
    static TUserInputStateBufferSwapper* Create();
    static TUserInputStateBufferSwapper* Global();
    void ReleaseResources() override;

    // Keeps the live keyboard and mouse up to date, then records into the filling buffer.
    bool HandleMessage(const platform::TAppMessage& message);
    void SwapBuffers();
    void ReplayStates();

    TUserInputStateBuffer* GetCurrentInputStateBuffer() const { return FCurrent; }
    TUserInputStateBuffer* GetFillingBuffer() const { return FFilling; }
    int32_t GetWheelTotal() const { return FWheelTotal; }
    void AddWheelDelta(int32_t delta) { FWheelTotal += delta; }
    // The keyboard and mouse as the last handled message left them.
    const platform::TInputState& Live() const { return FLive; }

private:
    TUserInputStateBuffer* FFilling = nullptr;
    TUserInputStateBuffer* FCurrent = nullptr;
    int32_t FWheelTotal = 0;
    platform::TInputState FLive;
};

// The state every reader uses: the snapshot being replayed, the turn's last one afterwards.
TVirtualUserInputState* CurrentUserInputState();
void SetCurrentUserInputState(TVirtualUserInputState* state);

// The main window's message procedure: every message draws one number from the program's random
// generator (so the random sequence follows the messages received), then, until input is
// stopped, goes to the swapper. True when the swapper consumed it.
bool UserInputWindowProc(const platform::TAppMessage& message);
// From then on no message reaches the recorder (on the way out of the game).
void StopUserInput();
// Routes the application's messages through UserInputWindowProc and the turn's input step
// through SwapBuffers and ReplayStates; Uninstall undoes both.
void InstallUserInputRecorder();
void UninstallUserInputRecorder();
