#pragma once
// The display answers of the key commands from the running 3D device: its mode, the desktop's,
// the nearest full-screen mode, mode changes, the multisample type, one frame drawn now and the
// folder dialog. Fields already filled are kept.

void FillKeyCommandDeviceHooks();
