#pragma once
// The null graphics backend: complete, drawing nothing. On request (RecordCalls), every call of
// the system and of its devices is recorded as one text, "Name(arg,arg,...)" with numbers in
// decimal (resources by their creation number, "0" for none), so a test reads exactly what
// reached the device. The log is off unless asked, and bounded when on: a game running for hours
// on this backend, or on the GL one built over it, keeps no text per call.
// Buffers, textures and surfaces keep their bytes; a clear fills the bytes of the target.
// The adapters, modes, caps and memory come from the test (or from the platform's headless
// display modes and machine facts); failures and device loss are injected by call name.
//
// The recorded state is shared by the system, its devices and their resources, so any of them
// may outlive the others.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace platform {

struct TNullAdapter {
    TAdapterIdentifier Identifier;
    TDisplayModeDesc Desktop{1024, 768, 60, kFmtX8R8G8B8};
    // As enumerated, duplicates and all.
    std::vector<TDisplayModeDesc> Modes;
    TDeviceCaps Caps;
    uint32_t AvailableTextureMem = 128u << 20;
    // What CheckDeviceFormat accepts, by usage: plain textures, render targets, depth formats.
    std::vector<uint32_t> TextureFormats{kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5, kFmtA1R5G5B5, kFmtA4R4G4B4,
                                         FourCC("DXT1"), FourCC("DXT3"), FourCC("DXT5")};
    std::vector<uint32_t> RenderTargetFormats{kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5};
    std::vector<uint32_t> DepthFormats{kFmtD16, kFmtD24X8, kFmtD24S8, kFmtD32};
    // What CheckDeviceType accepts as display format.
    std::vector<uint32_t> DisplayFormats{kFmtX8R8G8B8, kFmtR5G6B5};
    // Multisample types 2 .. this succeed; 0: none does.
    uint32_t MaxMultiSampleType = 0;
};

// The adapter of a headless run: the platform's display modes (at 60 Hz) and machine facts.
TNullAdapter HeadlessNullAdapter();

struct TNullDeviceState;

class TNullGraphicsSystem : public IGraphicsSystem {
public:
    // One headless adapter.
    TNullGraphicsSystem();
    explicit TNullGraphicsSystem(std::vector<TNullAdapter> adapters);
    ~TNullGraphicsSystem() override;

    // ---- the test's side ----
    std::vector<TNullAdapter>& Adapters();
    // The call log: off until asked. On, it keeps the latest `limit` calls and counts the older
    // ones it dropped; switching it off or changing the limit forgets what it held. Answers
    // whether the log is now on: a backend that draws for real never records.
    static constexpr size_t kDefaultCallLogLimit = 100000;
    bool RecordCalls(bool on, size_t limit = kDefaultCallLogLimit);
    bool IsRecordingCalls() const;
    // The recorded calls, oldest first.
    std::vector<std::string> Calls() const;
    size_t CallCount() const;
    // Calls the log overwrote since it was switched on or last cleared.
    uint64_t DroppedCalls() const;
    // The recorded calls of that name, in order.
    std::vector<std::string> CallsNamed(const std::string& name) const;
    size_t CountOf(const std::string& name) const;
    // Forgets the recorded calls and the dropped count; the log stays on or off.
    void ClearCalls();
    // The next `times` calls of that name (every one when times < 0) answer `result`.
    void FailCall(const std::string& name, TDeviceResult result, int times = -1);
    void ClearFailures();
    // The devices draw in a simulated real window: it minimises when asked and the user brings
    // it back after `restoreAfterPolls` looks at its state (never when negative).
    void SimulateRealWindow(int restoreAfterPolls);
    bool IsWindowMinimised() const;
    // Devices answer kErrDeviceLost to TestCooperativeLevel and Present until Restore.
    void LoseDevice();
    void RestoreDevice();
    // Resources not yet released, over all devices of this system.
    int LiveResourceCount() const;
    // Devices not yet destroyed.
    int LiveDeviceCount() const;
    // The latest device made (nil when none lives).
    IDevice* LastDevice() const;

    // ---- IGraphicsSystem ----
    std::string BackendName() const override { return "null"; }
    uint32_t GetAdapterCount() override;
    TDeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, TAdapterIdentifier& out) override;
    TDeviceResult GetAdapterDisplayMode(uint32_t adapter, TDisplayModeDesc& out) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    TDeviceResult EnumAdapterModes(uint32_t adapter, uint32_t mode, TDisplayModeDesc& out) override;
    TDeviceResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, TDeviceCaps& out) override;
    TDeviceResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                  uint32_t backBufferFormat, bool windowed) override;
    TDeviceResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                                    uint32_t resourceType, uint32_t format) override;
    TDeviceResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                         uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    TDeviceResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed,
                                             uint32_t type) override;
    TDeviceResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow, uint32_t behaviorFlags,
                               TPresentParameters& params, std::unique_ptr<IDevice>& out) override;

protected:
    // For a backend whose devices draw for real: the log stays off, whatever is asked.
    void RefuseCallLog();

private:
    std::shared_ptr<TNullDeviceState> FState;
};

// The bytes a null resource keeps (nil when the resource is not a null one).
std::vector<uint8_t>* NullResourceBytes(TDeviceResource* r, uint32_t level = 0);
// What a backend that keeps its copies of the null resources' bytes needs: the resource's number
// in the call log (0 when not a null one), a count that changes whenever its bytes may have been
// written (write locks, copies, clears, updates), the texture whose level a surface is (nil for a
// surface of its own), and a call with the number of each resource as it is freed (one hook per
// device, nil removes it; each device of the system gets every number).
uint32_t NullResourceId(TDeviceResource* r);
uint64_t NullResourceVersion(TDeviceResource* r);
TDeviceTexture* NullSurfaceTexture(TDeviceSurface* s, uint32_t& level);
// The byte span of a buffer written since the last call (false when none), and whether one of
// those locks discarded the contents; the span is forgotten once taken.
bool NullBufferTakeWritten(TDeviceResource* buffer, uint32_t& begin, uint32_t& end, bool& discarded);
void SetNullResourceFreed(IDevice* nullDevice, std::function<void(uint32_t)> hook);
// Loses the device (and its system's others) as LoseDevice does, from the device's side.
void LoseNullDevice(IDevice* nullDevice);
// The presentation parameters a null device was made with.
const TPresentParameters* NullDevicePresentParameters(IDevice* d);

}  // namespace platform
