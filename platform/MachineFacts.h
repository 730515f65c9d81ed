#pragma once
// What the automatic video settings need to know of the machine: the graphics adapter and
// what it can do. With a display the facts come from a short-lived hidden OpenGL 3.3 window;
// headless (or when that window cannot be made) fixed facts answer. Tests install their own.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct TMachineFacts {
    std::string AdapterDescription;
    std::string DriverName;
    std::string DeviceType;  // "HARDWARE", "REFERENCE" or "SOFTWARE"
    int64_t VideoMemoryBytes = 0;
    bool DXT1 = false;
    bool DXT3 = false;
    bool HardwareTransformAndLight = false;
    // Major * 256 + minor; 0 when there is none.
    uint32_t VertexShaderVersion = 0;
    uint32_t PixelShaderVersion = 0;
    // The processor clock in MHz.
    double ProcessorMHz = 0;
};

// The facts of a headless run: a modest card of 128 MiB with compressed textures and shaders.
TMachineFacts HeadlessMachineFacts();
// The installed source, else the OpenGL probe (with a display), else the headless facts.
TMachineFacts MachineFacts();
using TMachineFactsSource = std::function<TMachineFacts()>;
// Installs a source (tests); an empty function goes back to the probe.
void SetMachineFactsSource(TMachineFactsSource source);

}  // namespace platform
