#pragma once
// The display answers of the key commands from the running 3D device: its mode, the desktop's,
// the nearest full-screen mode, mode changes and the multisample type. Fields already filled
// are kept.

void FillKeyCommandDeviceHooks();
