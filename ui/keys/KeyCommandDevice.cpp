/*
 * Connects the display hooks of the key commands to the running DirectX device, the current frame
 * container and the folder dialog. FillKeyCommandDeviceHooks installs the functions; the device
 * ones fetch the device again at each call, so they can be installed before it exists. Without a
 * device the mode queries return false and leave the caller's mode alone, and the commands do
 * nothing.
 */
#include "ui/keys/KeyCommandDevice.h"

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/services/XalLogger.h"
#include "platform/forms/FileDialogs.h"
#include "render/core/XalDirectX8Init.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "ui/keys/KeyCommandHooks.h"

namespace {
bool DeviceDisplayMode(TKeyDisplayMode& mode) {
    TXalDirectX8Init* init = XalDirectX8Init();
    const TXalDirectXResolutionReadOnly* r = init ? init->GetResolution() : nullptr;
    if (!r) return false;
    mode = {r->Width(), r->Height(), r->BitDepth(), r->Windowed()};
    return true;
}

bool DeviceDesktopMode(TKeyDisplayMode& mode) {
    TXalDirectX8Init* init = XalDirectX8Init();
    const TXalDirectXResolutionReadOnly* r = init ? init->GetDesktopResolution() : nullptr;
    if (!r) return false;
    // The desktop is reported as windowed whatever the game's own mode is.
    mode = {r->Width(), r->Height(), r->BitDepth(), true};
    return true;
}

void DeviceNearestMode(int& width, int& height) {
    // Without a device the size passed in comes back unchanged.
    if (TXalDirectX8Init* init = XalDirectX8Init()) init->FindNearestDisplayMode(width, height);
}

void DeviceChangeMode(const TKeyDisplayMode& mode) {
    TXalDirectX8Init* init = XalDirectX8Init();
    if (!init) return;
    // A mode the device refuses leaves the last one that worked: the key only reports it.
    try {
        init->ChangeMode(mode.Width, mode.Height, mode.BitDepth, mode.Windowed, true);
    } catch (const EDirectX8InitFailed& e) {
        SendDebugMessage(std::string("Changement de mode refuse : ") + e.what());
    }
}

void DeviceStepMultiSample(int32_t delta) {
    TXalDirectX8Init* init = XalDirectX8Init();
    if (!init) return;
    const uint32_t type = init->GetWantedMultiSampleType();
    // Going up has no limit here, while going down stops at 1: type 3 steps to 2, then 1, and
    // stays there.
    if (delta > 0) init->SetMultiSampleType(type + 1);
    else if (type > 1) init->SetMultiSampleType(type - 1);
}
void DeviceRedraw() {
    if (TCalqueIMContainerCommon* frame = CurrentCalqueIMContainer()) frame->DrawFrame();
}

// The folder dialog over the small window the load and save events switch to; it opens on the
// folder the key commands write to.
bool DeviceChooseFolder(std::string& folder) {
    platform::forms::TFolderDialog dialog;
    dialog.InitialDir = KeyCommandOutputFolder();
    const bool chosen = dialog.Execute();
    // A cancelled dialog leaves the caller's string untouched.
    if (chosen) folder = dialog.Path();
    SendDebugMessage(chosen ? "Folder dialog : " + folder + " chosen" : std::string("Folder dialog : cancelled"));
    return chosen;
}
}  // namespace

void FillKeyCommandDeviceHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    // Filling only the empty fields lets a library that installed its own function earlier keep
    // it, and makes a second call harmless.
    if (!h.GetDisplayMode) h.GetDisplayMode = &DeviceDisplayMode;
    if (!h.GetDesktopMode) h.GetDesktopMode = &DeviceDesktopMode;
    if (!h.NearestDisplayMode) h.NearestDisplayMode = &DeviceNearestMode;
    if (!h.ChangeDisplayMode) h.ChangeDisplayMode = &DeviceChangeMode;
    if (!h.StepMultiSample) h.StepMultiSample = &DeviceStepMultiSample;
    if (!h.Redraw) h.Redraw = &DeviceRedraw;
    if (!h.ChooseFolder) h.ChooseFolder = &DeviceChooseFolder;
}
