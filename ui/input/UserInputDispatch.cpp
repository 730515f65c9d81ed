/*
 * Records keyboard and mouse messages and plays them back, one snapshot at a time, to the objects
 * registered for input. UserInputWindowProc passes a message to the swapper, which updates its
 * live state and lets the filling buffer store a snapshot. The turn's SwapInput hook exchanges the
 * two buffers and replays the filled one, making each snapshot the current input state before the
 * active dependants are called. The dispatcher, the swapper and the current state are shared
 * through UiContext. Buffers own their snapshots, so a pointer to one lasts only until its buffer
 * is cleared.
 */
#include "ui/input/UserInputDispatch.h"

#include "app/tasks/TaskControlerKardun.h"
#include "platform/Random.h"
#include "platform/input/InputMessages.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalDirectX8Init.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputScript.h"

XAL_IMPLEMENT_CLASS(TUserInputDependantObject_Handler)
XAL_IMPLEMENT_CLASS(TUserInputStateBuffer)
XAL_IMPLEMENT_CLASS(TUserInputStateBufferSwapper)

// ---- dependants ----

TUserInputDependantCallbackObject::TUserInputDependantCallbackObject(IIUserInputDependantObject* dependant,
                                                                     bool priority)
    : FDependant(dependant) {
    TUserInputDependantObject_Handler* h = TUserInputDependantObject_Handler::Global();
    // FHead stays nil on this path, which marks the registration as unlinked: its dependant is not
    // called, even if a dispatcher is created later.
    if (!h || !dependant) return;
    FHandler = h;
    // FHead remembers which list head to correct when the first node leaves. As nodes go in front,
    // one added during a walk of its own list is not met in that walk, while one added to the
    // ordinary list during the priority walk is still reached in the same dispatch.
    FHead = priority ? &h->FPriority : &h->FOrdinary;
    FNext = *FHead;
    if (FNext) FNext->FPrev = this;
    *FHead = this;
}

TUserInputDependantCallbackObject* TUserInputDependantCallbackObject::Create(IIUserInputDependantObject* dependant) {
    // The caller owns the result: the dispatcher links registrations but does not delete them.
    return new TUserInputDependantCallbackObject(dependant, false);
}

TUserInputDependantCallbackObject* TUserInputDependantCallbackObject::CreatePriority(
    IIUserInputDependantObject* dependant) {
    return new TUserInputDependantCallbackObject(dependant, true);
}

TUserInputDependantCallbackObject::~TUserInputDependantCallbackObject() {
    Unlink();
    FDependant = nullptr;
}

void TUserInputDependantCallbackObject::Unlink() {
    if (!FHead) return;
    // This must precede the clearing of FNext. In a list A, B, C, destroying B while A is being
    // called moves FWalkNext from B to C, so the walk does not step onto a deleted node.
    if (FHandler && FHandler->FWalkNext == this) FHandler->FWalkNext = FNext;
    if (FPrev) FPrev->FNext = FNext;
    else *FHead = FNext;
    if (FNext) FNext->FPrev = FPrev;
    FPrev = FNext = nullptr;
    // A nil FHead makes any later Unlink return at once.
    FHead = nullptr;
    FHandler = nullptr;
}

TUserInputDependantObject_Handler* TUserInputDependantObject_Handler::Create() {
    TUiContext& c = UiContext();
    if (!c.InputDispatcher) c.InputDispatcher = XalNew<TUserInputDependantObject_Handler>();
    return c.InputDispatcher;
}

TUserInputDependantObject_Handler* TUserInputDependantObject_Handler::Global() { return UiContext().InputDispatcher; }

void TUserInputDependantObject_Handler::ReleaseResources() {
    // Registrations outlive the dispatcher in their owners: they are only cut loose.
    for (TUserInputDependantCallbackObject* head : {FPriority, FOrdinary})
        while (head) {
            // The link is read before it is cut. With FHead nil, the owner's later delete skips
            // the list work and does not reach into this dispatcher.
            TUserInputDependantCallbackObject* next = head->FNext;
            head->FHead = nullptr;
            head->FHandler = nullptr;
            head->FPrev = head->FNext = nullptr;
            head = next;
        }
    FPriority = FOrdinary = FWalkNext = nullptr;
    if (UiContext().InputDispatcher == this) UiContext().InputDispatcher = nullptr;
    inherited::ReleaseResources();
}

void TUserInputDependantObject_Handler::Walk(TUserInputDependantCallbackObject* head) {
    TUserInputDependantCallbackObject* saved = FWalkNext;
    for (TUserInputDependantCallbackObject* n = head; n; n = FWalkNext) {
        // Noted before the call because a dependant may destroy its own registration; n is not
        // read once the dependant has been called.
        FWalkNext = n->FNext;
        IIUserInputDependantObject* d = n->FDependant;
        if (d && d->IsUserInputActive()) d->OnUserInput();
    }
    FWalkNext = saved;
}

void TUserInputDependantObject_Handler::DispatchUserInput() {
    Walk(FPriority);
    Walk(FOrdinary);
}

int TUserInputDependantObject_Handler::CountDependants() const {
    // Inactive dependants are counted too.
    int n = 0;
    for (TUserInputDependantCallbackObject* head : {FPriority, FOrdinary})
        for (auto* p = head; p; p = p->FNext) ++n;
    return n;
}

// ---- current state ----

TVirtualUserInputState* CurrentUserInputState() { return UiContext().CurrentUserInputState; }
void SetCurrentUserInputState(TVirtualUserInputState* state) { UiContext().CurrentUserInputState = state; }

// ---- buffers ----

void TUserInputStateBuffer::ReleaseResources() {
    ClearStates();
    inherited::ReleaseResources();
}

TUserInputStateOnCreationTime* TUserInputStateBuffer::GetState(int32_t i) const {
    // An index out of range gives nil, so SelectState(-1) on an empty buffer leaves the current
    // state unchanged.
    return i >= 0 && i < StateCount() ? FStates[size_t(i)] : nullptr;
}

void TUserInputStateBuffer::SelectState(int32_t i) {
    if (TUserInputStateOnCreationTime* s = GetState(i)) SetCurrentUserInputState(s);
}

void TUserInputStateBuffer::BeginReplay() {
    FCursor = 0;
    // An empty buffer starts no replay, and the loop in ReplayStates then makes no pass.
    FReplaying = !FStates.empty();
    SelectState(0);
}

void TUserInputStateBuffer::NextState() {
    if (!FReplaying) return;
    ++FCursor;
    // With three snapshots the cursor goes 0, 1, 2; the step to 3 only ends the replay, leaving
    // the last snapshot as the current state.
    if (FCursor >= StateCount()) {
        FReplaying = false;
        return;
    }
    SelectState(FCursor);
}

void TUserInputStateBuffer::ClearStates() {
    TUiContext& c = UiContext();
    for (TUserInputStateOnCreationTime* s : FStates) {
        // Nobody may keep reading a freed snapshot.
        if (c.CurrentUserInputState == s) c.CurrentUserInputState = nullptr;
        XalFree(s);
    }
    FStates.clear();
    FCursor = 0;
    // Clearing also ends a replay under way, so NextState will not step through the emptied list.
    FReplaying = false;
}

void TUserInputStateBuffer::CloseTurn(int32_t wheelTotal) {
    // Ensures that a turn without messages still replays one snapshot, and so still calls the
    // dependants once.
    if (FStates.empty()) AddState(TUserInputStateOnCreationTime::CreateFromLiveState(wheelTotal));
}

bool TUserInputStateBuffer::RecordSnapshot(const platform::TAppMessage& message) {
    TUserInputStateBufferSwapper* swapper = TUserInputStateBufferSwapper::Global();
    // The swapper applies the message to its live state before recording, so Keys already reflects
    // the key being reported.
    const platform::TInputState live = swapper ? swapper->Live() : platform::TInputState{};
    // Keys carry no position: they take the mouse's last one, as the message position does.
    const float x = platform::IsMouseMessage(message.Id) && message.Id != platform::kMsgMouseWheel
                        ? float(platform::PointParamX(message.LParam))
                        : live.MouseX;
    // The wheel message is left out because Windows gives its point in screen coordinates, while x
    // and y are converted from client coordinates below.
    const float y = platform::IsMouseMessage(message.Id) && message.Id != platform::kMsgMouseWheel
                        ? float(platform::PointParamY(message.LParam))
                        : live.MouseY;
    TUserInputStateOnCreationTime* s = TUserInputStateOnCreationTime::CreateWithKeyboard(live.Keys);
    s->SetMessage(message);
    const TD3DVector screen = TMouseFunctions::ClientToScreen(x, y);
    s->SetMousePosition(screen.x, screen.y);
    // The delta is added before the total is read, so a snapshot includes its own wheel step: a
    // total of 240 and a delta of -120 store 120.
    if (message.Id == platform::kMsgMouseWheel && swapper) swapper->AddWheelDelta(platform::WheelDeltaParam(message.WParam));
    s->SetMouseWheelPosition(swapper ? swapper->GetWheelTotal() : 0);
    AddState(s);
    return true;
}

bool TUserInputStateBuffer::HandleSystemCommand(uintptr_t command) {
    TXalDirectX8Init* init = XalDirectX8Init();
    switch (command) {
        case platform::kScMinimize:
            if (init) init->MinimizeWindow();
            return true;
        case platform::kScMaximize:
            if (init && init->Form()) {
                // Maximizing becomes a display mode request that starts from the present client
                // size; without a form the command is consumed with no effect.
                int w = init->Form()->ClientWidth(), h = init->Form()->ClientHeight();
                init->FindNearestDisplayMode(w, h);
                init->RequestMode(w, h, 32, false, true);
            }
            return true;
        case platform::kScClose:
            // The device is released before the quit message is posted. The false answer reports
            // the command as not consumed, unlike minimize and maximize.
            if (init) init->ReleaseDevice();
            platform::Application().PostQuitMessage(0);
            return false;
        case platform::kScKeyMenu: return true;  // Alt never opens the window menu
        case platform::kScRestore: return true;
        default: return false;
    }
}

bool TUserInputStateBuffer::HandleMessage(const platform::TAppMessage& message) {
    const uint32_t id = message.Id;
    if (platform::IsKeyMessage(id) || (id >= platform::kMsgMouseMove && id <= platform::kMsgMouseWheel))
        return RecordSnapshot(message);
    // Consumed without a snapshot, so it does not add a replay step.
    if (id == platform::kMsgSetCursor) return true;
    if (id == platform::kMsgSysCommand) return HandleSystemCommand(uintptr_t(message.WParam));
    return false;
}

// ---- swapper ----

TUserInputStateBufferSwapper* TUserInputStateBufferSwapper::Create() {
    TUiContext& c = UiContext();
    // An existing swapper is returned before the stop flag is reset, so calling Create again does
    // not restart stopped input.
    if (c.InputSwapper) return c.InputSwapper;
    // A stop belongs to the run that quit: a program run again in the same process (or any new
    // recorder) takes input from the start.
    c.UserInputStopped = false;
    auto* s = XalNew<TUserInputStateBufferSwapper>();
    s->FFilling = XalNew<TUserInputStateBuffer>();
    s->FCurrent = XalNew<TUserInputStateBuffer>();
    // Gives readers a state before the first turn. The current buffer owns it, and the first
    // SwapBuffers frees it.
    TUserInputStateOnCreationTime* blank = TUserInputStateOnCreationTime::CreateBlank();
    s->FCurrent->AddState(blank);
    SetCurrentUserInputState(blank);
    c.InputSwapper = s;
    return s;
}

TUserInputStateBufferSwapper* TUserInputStateBufferSwapper::Global() { return UiContext().InputSwapper; }

void TUserInputStateBufferSwapper::ReleaseResources() {
    XalFreeAndNil(FFilling);
    XalFreeAndNil(FCurrent);
    if (UiContext().InputSwapper == this) UiContext().InputSwapper = nullptr;
    inherited::ReleaseResources();
}

bool TUserInputStateBufferSwapper::HandleMessage(const platform::TAppMessage& message) {
    // The live state comes first because RecordSnapshot copies its keys and, for keys and the
    // wheel, its mouse position.
    platform::ApplyMessage(FLive, message);
    return FFilling->HandleMessage(message);
}

void TUserInputStateBufferSwapper::SwapBuffers() {
    // Closing the turn before the exchange ensures that the buffer about to be replayed holds at
    // least one snapshot.
    FFilling->CloseTurn(FWheelTotal);
    std::swap(FFilling, FCurrent);
    // Frees the previous turn's snapshots. If filling held a, b and current held c, then c is
    // freed here and b becomes the current state below.
    FFilling->ClearStates();
    // Until the replay begins, readers see the newest state rather than none.
    FCurrent->SelectState(FCurrent->StateCount() - 1);
}

void TUserInputStateBufferSwapper::ReplayStates() {
    FCurrent->BeginReplay();
    // Messages handled during the replay go to the filling buffer, so the list being replayed does
    // not grow; they wait for the next swap.
    while (FCurrent->IsReplaying()) {
        if (TUserInputDependantObject_Handler* d = TUserInputDependantObject_Handler::Global()) d->DispatchUserInput();
        FCurrent->NextState();
    }
}

// ---- window procedure ----

bool UserInputWindowProc(const platform::TAppMessage& message) {
    // Drawn before the stop test, so the generator also advances for messages that are then
    // refused.
    UiContext().WindowProcRandom.Next(2);
    if (UiContext().UserInputStopped) return false;
    TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global();
    return s && s->HandleMessage(message);
}

// Only new messages are refused: the turn hook stays installed, and snapshots already recorded are
// still replayed.
void StopUserInput() { UiContext().UserInputStopped = true; }

void InstallUserInputRecorder() {
    TUiContext& c = UiContext();
    // A nonzero handler means already installed. A second pass would save the recorder's own hook
    // as the previous one, and it would then call itself without end.
    if (c.WindowProcHandler != 0) return;
    c.WindowProcHandler = platform::Application().AddHandler(&UserInputWindowProc);
    // A hook already there (a harness driving the turns) keeps running after the replay.
    c.PreviousSwapInput = StepHooks().SwapInput;
    StepHooks().SwapInput = [] {
        // Looked up each turn, so the swapper can be created or released while the hook stays
        // installed; the previous hook runs either way.
        if (TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global()) {
            s->SwapBuffers();
            s->ReplayStates();
        }
        if (UiContext().PreviousSwapInput) UiContext().PreviousSwapInput();
    };
}

void UninstallUserInputRecorder() {
    TUiContext& c = UiContext();
    if (c.WindowProcHandler == 0) return;
    // The script's hook runs before the recorder's: it goes first.
    StopInputScript();
    platform::Application().RemoveHandler(c.WindowProcHandler);
    c.WindowProcHandler = 0;
    // Overwrites whatever hook is installed at this moment, so hooks placed over the recorder's
    // have to be removed before this line.
    StepHooks().SwapInput = std::move(c.PreviousSwapInput);
    c.PreviousSwapInput = nullptr;
}
