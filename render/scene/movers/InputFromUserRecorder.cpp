/*
 * Sums input samples so that a camera move can read averages that do not depend on how many
 * samples were taken. RecordState adds to the counters, the getters divide them by the sample
 * count, and Reset starts the next period. The keys come from loaded data, the edge zones from a
 * TCameraDynamicProperty, and the screen size from the device or its window.
 */
#include "render/scene/movers/InputFromUserRecorder.h"

#include "foundation/services/XalLogger.h"
#include "platform/input/InputState.h"
#include "app/graphics/XalDirectXResolution.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalDirectX8Init.h"
#include "render/scene/input/XalVirtualKey.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraEnvironment.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInputFromUser_recorder)

void TInputFromUser_recorder::BindProperties(TPropertyBinder<TInputFromUser_recorder>& b) {
    using R = TInputFromUser_recorder;
    b.prop("KeyUp", &R::KeyUp).owned();
    b.prop("KeyDown", &R::KeyDown).owned();
    b.prop("KeyLeft", &R::KeyLeft).owned();
    b.prop("KeyRight", &R::KeyRight).owned();
    b.prop("KeyRotateLeft", &R::KeyRotateLeft).owned();
    b.prop("KeyRotateRight", &R::KeyRotateRight).owned();
    b.prop("KeyZoomIn", &R::KeyZoomIn).owned();
    b.prop("KeyZoomOut", &R::KeyZoomOut).owned();
}

// Without a device yet the size stays at its default of 1 by 1, until the device objects are
// restored or SetScreenSize is called.
TInputFromUser_recorder::TInputFromUser_recorder() { TakeScreenSize(); }

void TInputFromUser_recorder::ReleaseResources() {
    // Has to come before the base class's release, while the key properties can still be walked.
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TInputFromUser_recorder::TakeScreenSize() {
    const TXalDirectX8Init* init = XalDirectX8Init();
    const TXalDirectX8ApplicationInstance* instance = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    if (!instance) return;
    // In a window the edges are the window's (the instance's screen size is the desktop's then).
    float w = float(instance->ScreenWidth), h = float(instance->ScreenHeight);
    if (instance->Resolution && instance->Resolution->Windowed()) {
        // The form's client area is the first choice; without a form, or with an empty client
        // area, the resolution's own size stands in.
        if (const TfmNewDirectXForm* form = init->Form(); form && form->ClientWidth() > 0 && form->ClientHeight() > 0) {
            w = float(form->ClientWidth());
            h = float(form->ClientHeight());
        } else {
            w = float(instance->Resolution->Width());
            h = float(instance->Resolution->Height());
        }
    }
    // An empty size is ignored and the last good one kept, as the right and bottom edges are
    // measured from it.
    if (w > 0 && h > 0) {
        FScreenWidth = w;
        FScreenHeight = h;
    }
}

void TInputFromUser_recorder::RestoreDeviceObjects() {
    inherited::RestoreDeviceObjects();
    TakeScreenSize();
}

// The order must match the enum kUp to kZoomOut: RecordState uses one index for both this table
// and FCount, so a swap would credit presses to the wrong key.
TXalVirtualKey* TInputFromUser_recorder::KeyAt(int i) const {
    TXalVirtualKey* const keys[kKeyCount] = {KeyUp, KeyDown, KeyLeft, KeyRight,
                                            KeyRotateLeft, KeyRotateRight, KeyZoomIn, KeyZoomOut};
    return keys[i];
}

void TInputFromUser_recorder::XalLoaded() {
    inherited::XalLoaded();
    // The keys written inside the recorder are not told they were loaded by the loader (only
    // the objects it registers are): their characters become codes here. Telling a key twice
    // changes nothing.
    for (int i = 0; i < kKeyCount; ++i)
        if (TXalVirtualKey* k = KeyAt(i); k && GetQDLName(k).empty()) k->XalLoaded();
    // A missing key is reported but does not stop the load; RecordState skips null keys.
    const struct {
        TXalVirtualKey* Key;
        const char* Message;
    } checks[] = {
        {KeyUp, "KeyUp n'est pas defini"},
        {KeyDown, "KeyDown n'est pas defini"},
        {KeyRight, "KeyRight n'est pas defini"},
        {KeyLeft, "KeyLeft n'est pas defini"},
        {KeyRotateLeft, "KeyRotateLeft n'est pas defini"},
        {KeyRotateRight, "KeyRotateRight n'est pas defini"},
        {KeyZoomIn, "KeyZoomIn n'est pas defini"},
        {KeyZoomOut, "KeyZoomOut n'est pas defini"},
    };
    for (const auto& c : checks)
        if (!c.Key) ShowDataError(this, c.Message);
}

void TInputFromUser_recorder::ApplyProperty(const TCameraDynamicProperty& property) {
    SetEdgeZones(property.SizeBordureSouris_PuissVariable, property.SizeBordureSouris_PuissMax);
    SetInterfaceBorderDivisor(property.SizeBordureSouris_InterfaceBorderDivisor);
}

// With a full-speed zone of 4, a variable zone of 16 and a divisor of 2 over the interface, a
// distance under 2 weighs 1, a distance of 5 weighs (20 - 10) / 16 = 0.625, and 10 or more weighs
// 0. The v > 0 test also guards the division.
float TInputFromUser_recorder::EdgeWeight(float d, bool overInterface) const {
    // A divisor the data left at 0 would make the whole interface an edge.
    const float a = overInterface && FInterfaceDivisor > 0 ? FInterfaceDivisor : 1.0f;
    const float z = FFullSpeedZone, v = FVariableZone;
    if (d < z / a) return 1.0f;
    if (v > 0 && d * a < z + v) return (z + v - d * a) / v;
    return 0.0f;
}

void TInputFromUser_recorder::Record() { RecordState(CameraEnvironment().InputState()); }

void TInputFromUser_recorder::RecordState(const platform::TInputState& state) {
    FSamples += 1;
    // An inactive window still counts its sample, so the averages fade.
    if (!state.WindowActive) return;
    for (int i = 0; i < kKeyCount; ++i)
        if (TXalVirtualKey* k = KeyAt(i); k && k->IsDown(state)) FCount[i] += 1;
    const bool over = state.MouseInInterface2D;
    const float x = state.MouseX, y = state.MouseY;
    // The four edges add up separately, so a mouse in a corner counts for both of its sides.
    FTop += EdgeWeight(y, over);
    FBottom += EdgeWeight(FScreenHeight - y, over);
    FLeft += EdgeWeight(x, over);
    FRight += EdgeWeight(FScreenWidth - x, over);
    // The state holds a running total, so the first sample only sets the reference. Totals of 5, 7
    // and 6 add 0, 2 and -1.
    if (FHasPreviousWheel) FWheelDelta += float(state.WheelTotal - FPreviousWheel);
    FPreviousWheel = state.WheelTotal;
    FHasPreviousWheel = true;
}

// The previous wheel total stays, so that a turn between this call and the next sample still
// counts. The averages divide by FSamples and must not be read until a new sample is in.
void TInputFromUser_recorder::Reset() {
    FSamples = 0;
    for (float& c : FCount) c = 0;
    FTop = FBottom = FLeft = FRight = 0;
    FWheelDelta = 0;
}
