/*
 * Provides the keyboard and mouse state in two forms behind one interface: a snapshot that keeps
 * its own copy, and a live view that asks again on each call. Live values come from the buffer
 * swapper's current input; positions go from client area to screen to back buffer through
 * TMouseFunctions. The installed TMouseInterfaceInfo, held in UiContext, decides whether the mouse
 * is over the interface or inside the screen.
 */
#include "ui/input/UserInputState.h"

#include <cstring>

#include "platform/input/InputMessages.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalDirectX8Init.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"

XAL_IMPLEMENT_CLASS(TVirtualUserInputState)
XAL_IMPLEMENT_CLASS(TUserInputStateOnCreationTime)
XAL_IMPLEMENT_CLASS(TUserInputStateDirectMapping)
XAL_IMPLEMENT_CLASS(TMouseInterfaceInfo)

bool TVirtualUserInputState::GetIsDoubleClick() const { return FMessage.Id == platform::kMsgLButtonDblClk; }

// Reads through the virtual getters, so it serves snapshots and the live view alike. The position
// it stores is in back-buffer coordinates, not the client coordinates the live platform state
// carries.
platform::TInputState TVirtualUserInputState::AsPlatformState() const {
    platform::TInputState s;
    for (int32_t k = 0; k < 256; ++k) s.SetKeyDown(k, IsKeyDown(k));
    TD3DVector p;
    GetMousePosition(p);
    s.MouseX = p.x;
    s.MouseY = p.y;
    s.WheelTotal = GetMouseWheelPosition();
    s.MouseInInterface2D = GetIsMouseInInterface2D();
    s.MouseInScreen = GetIsMouseInScreen();
    return s;
}

TUserInputStateOnCreationTime* TUserInputStateOnCreationTime::CreateBlank() {
    return XalNew<TUserInputStateOnCreationTime>();
}

TUserInputStateOnCreationTime* TUserInputStateOnCreationTime::CreateWithKeyboard(const uint8_t (&keys)[256]) {
    auto* s = CreateBlank();
    std::memcpy(s->FKeys, keys, sizeof s->FKeys);
    return s;
}

// The wheel total is a parameter because the live view does not override the wheel getter and
// would report 0. The message stays blank until SetMessage.
TUserInputStateOnCreationTime* TUserInputStateOnCreationTime::CreateFromLiveState(int32_t wheelTotal) {
    auto* s = CreateBlank();
    TUserInputStateDirectMapping live;
    s->FMouseInInterface2D = live.GetIsMouseInInterface2D();
    s->FMouseInScreen = live.GetIsMouseInScreen();
    live.GetMousePosition(s->FDevicePosition);
    live.GetMouseScreenPosition(s->FScreenPosition);
    for (int32_t k = 0; k < 256; ++k)
        if (live.IsKeyDown(k)) s->FKeys[k] = 0x80;
    // Only bit 7 is set, the one IsKeyDown tests.
    s->FWheelTotal = wheelTotal;
    return s;
}

// Copies field by field, so a field added to the snapshot must be added here too.
TUserInputStateOnCreationTime* TUserInputStateOnCreationTime::CreateCopy(const TUserInputStateOnCreationTime& state) {
    auto* s = CreateBlank();
    s->FMessage = state.FMessage;
    s->FMouseInInterface2D = state.FMouseInInterface2D;
    s->FMouseInScreen = state.FMouseInScreen;
    s->FDevicePosition = state.FDevicePosition;
    s->FScreenPosition = state.FScreenPosition;
    std::memcpy(s->FKeys, state.FKeys, sizeof s->FKeys);
    s->FWheelTotal = state.FWheelTotal;
    return s;
}

void TUserInputStateOnCreationTime::SetMousePosition(float x, float y) {
    FScreenPosition = TD3DVector{x, y, 0};
    // Both positions have to be set before the questions below, since the information object is
    // handed this very state. With none installed, the flags keep their earlier values.
    FDevicePosition = TMouseFunctions::ScreenToDevice(FScreenPosition);
    if (TMouseInterfaceInfo* info = CurrentMouseInterfaceInfo()) {
        FMouseInInterface2D = info->IsMouseInInterface2D(*this);
        FMouseInScreen = info->IsMouseInScreen(*this);
    }
}

namespace {
const platform::TInputState& LiveInput() {
    // Stands in when there is no swapper: no key is down. It is static because the function
    // returns a reference.
    static const platform::TInputState kNothing{};
    const TUserInputStateBufferSwapper* swapper = TUserInputStateBufferSwapper::Global();
    return swapper ? swapper->Live() : kNothing;
}
}  // namespace

bool TUserInputStateDirectMapping::GetIsMouseInInterface2D() const {
    TMouseInterfaceInfo* info = CurrentMouseInterfaceInfo();
    return info ? info->IsMouseInInterface2D(*this) : false;
}

bool TUserInputStateDirectMapping::GetIsMouseInScreen() const {
    TMouseInterfaceInfo* info = CurrentMouseInterfaceInfo();
    // True here and false for the interface mean that, with no information installed,
    // IsMouseInScene3D answers true.
    return info ? info->IsMouseInScreen(*this) : true;
}

void TUserInputStateDirectMapping::GetMousePosition(TD3DVector& out) const {
    out = TMouseFunctions::GetCursorDevicePosition();
}

void TUserInputStateDirectMapping::GetMouseScreenPosition(TD3DVector& out) const {
    out = TMouseFunctions::GetCursorScreenPosition();
}

bool TUserInputStateDirectMapping::IsKeyDown(int32_t vk) const { return LiveInput().IsKeyDown(vk); }

void TMouseInterfaceInfo::SetCurrent(TMouseInterfaceInfo* info) {
    TUiContext& c = UiContext();
    // Installing the current object again must do nothing: going on would free it and then store
    // the dangling pointer.
    if (c.CurrentMouseInterfaceInfo == info) return;
    XalFreeAndNil(c.CurrentMouseInterfaceInfo);
    // From here the context owns `info`; the next change of object frees it.
    c.CurrentMouseInterfaceInfo = info;
}

TMouseInterfaceInfo* CurrentMouseInterfaceInfo() { return UiContext().CurrentMouseInterfaceInfo; }

TD3DVector TMouseFunctions::GetCursorScreenPosition() {
    const platform::TInputState& live = LiveInput();
    return ClientToScreen(live.MouseX, live.MouseY);
}

TD3DVector TMouseFunctions::ClientToScreen(float x, float y) {
    const TXalDirectX8Init* init = XalDirectX8Init();
    const TfmNewDirectXForm* form = init ? init->Form() : nullptr;
    if (!form) return TD3DVector{x, y, 0};
    // A client point (10, 20) in a form at (100, 50) with borders 4 and 23 becomes (114, 93).
    return TD3DVector{x + float(form->Left) + init->SideBorder(), y + float(form->Top) + init->TopBorder(), 0};
}

TD3DVector TMouseFunctions::GetCursorDevicePosition() { return ScreenToDevice(GetCursorScreenPosition()); }

TD3DVector TMouseFunctions::ScreenToDevice(const TD3DVector& p) {
    const TXalDirectX8Init* init = XalDirectX8Init();
    if (!init) return p;
    const float in[3] = {p.x, p.y, 0};
    // Filled with the input first, so a coordinate the conversion does not write keeps its window
    // value.
    float out[3] = {p.x, p.y, 0};
    init->ScreenToDevicePoint(in, out);
    return TD3DVector{out[0], out[1], 0};
}
