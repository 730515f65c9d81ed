#pragma once
// The single owner of the graphics system: its adapters with their modes and capabilities, the
// running device instance, and the objects that hold device memory. A mode change throws the
// running instance away and builds a new one, with retries; when every attempt fails, the last
// mode that worked is opened again so the display is never lost for good.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/graphics/D3DPixelFormatInfo.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"
#include "platform/device/Device.h"

class TfmNewDirectXForm;
class TXalDirectXResolutionReadOnly;
class TXalNotifyEventObject_WithEvent;
class TDirectXGraphicDependantObject;
class TDirectX8AdapterInfo;

// Every start-up and mode failure.
class EDirectX8InitFailed : public EXalException {
public:
    using EXalException::EXalException;
};

class TDisplayModeInfo : public TSuperXalObject {
    XAL_CLASS(TDisplayModeInfo, TSuperXalObject)
public:
    uint32_t Width = 0, Height = 0, RefreshRate = 0, Format = 0;
};

class TDeviceInfo : public TSuperXalObject {
    XAL_CLASS(TDeviceInfo, TSuperXalObject)
public:
    TDeviceInfo() = default;
    // Reads the capabilities; EDirectX8InitFailed when the system refuses.
    TDeviceInfo(TDirectX8AdapterInfo* adapter, uint32_t deviceType);

    std::string GetInfoDeviceType() const;
    uint32_t DeviceType = platform::kDevTypeHal;
    TDirectX8AdapterInfo* Adapter = nullptr;
    platform::TDeviceCaps Caps;
    uint32_t BestBehavior = 0;
    bool HardwareTransformAndLight = false;
    bool CanDoWindowed = false;
};

class TDirectX8AdapterInfo : public TSuperXalObject {
    XAL_CLASS(TDirectX8AdapterInfo, TSuperXalObject)
public:
    TDirectX8AdapterInfo() = default;
    // Identifier, desktop mode, modes, filtered list and hardware device info; raises
    // EDirectX8InitFailed.
    TDirectX8AdapterInfo(platform::IGraphicsSystem* system, uint32_t index);
    void ReleaseResources() override;

    // Reads the desktop mode again (it changes with the user's settings).
    void ReadDesktopMode();
    // Drops modes below 640 × 480 and repeats at other refresh rates, then sorts by format
    // descending, width, height.
    void BuildFilteredModeList();

    platform::IGraphicsSystem* System = nullptr;
    uint32_t AdapterIndex = 0;
    platform::TAdapterIdentifier Identifier;
    std::string Description, DriverName;
    std::vector<platform::TDisplayModeDesc> RawModes;
    platform::TDisplayModeDesc DesktopMode;
    TXalDirectXResolutionReadOnly* DesktopResolution = nullptr;
    TDeviceInfo* HardwareDeviceInfo = nullptr;
    std::vector<TDisplayModeInfo*> FilteredDisplayModeList;

private:
    void EnumerateModes();
};

class TXalDirectX8ApplicationInstance : public TSuperXalObject {
    XAL_CLASS(TXalDirectX8ApplicationInstance, TSuperXalObject)
public:
    TXalDirectX8ApplicationInstance() = default;
    void ReleaseResources() override;

    // Creates the device; raises EDirectX8InitFailed. What was made before a failure stays for
    // ReleaseResources to free.
    void OpenDevice(std::shared_ptr<platform::IGraphicsSystem> system, int width, int height, int bitDepth,
                    bool windowed, uint32_t frameBufferFormat, bool autoDepthStencil, uint32_t depthStencilFormat,
                    TDeviceInfo* deviceInfo, uint32_t multiSampleType, uintptr_t window);

    platform::IDevice* Device() const { return FDevice.get(); }

    TXalDirectXResolutionReadOnly* Resolution = nullptr;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    uint32_t FrameBufferFormat = 0;
    TDeviceInfo* DeviceInfo = nullptr;
    TDirectX8AdapterInfo* AdapterInfo = nullptr;
    bool AutoDepthStencil = false;
    uint32_t DepthStencilFormat = 0;
    uintptr_t Window = 0;
    platform::TPresentParameters PresentParameters;
    int32_t AskedWidth = 0, AskedHeight = 0;
    platform::TDeviceSurface* RenderTargetSurface = nullptr;
    platform::TDeviceSurface* DepthStencilSurface = nullptr;
    int64_t TotalVideoMemoryAvailable = 0, IBMemoryToUse = 0, VBMemoryToUse = 0, TextureMemoryToUse = 0;

private:
    void SplitVideoMemory();
    std::shared_ptr<platform::IGraphicsSystem> FSystem;
    std::unique_ptr<platform::IDevice> FDevice;
};

// The size and depth of a mode request.
struct TModeRequest {
    int Width = 0, Height = 0, BitDepth = 0;
    bool Windowed = true;
    bool operator==(const TModeRequest&) const = default;
};

class TXalDirectX8Init : public TSuperXalObject, public IPixelFormatCapabilities {
    XAL_CLASS(TXalDirectX8Init, TSuperXalObject)
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr uint32_t kMaxMultiSampleType = 16;

    TXalDirectX8Init();
    void ReleaseResources() override;

    // Keeps the form, measures it, creates the events, opens the graphics system and lists its
    // adapters. A failure ends the program through FatalInitError. Nil system: the graphics
    // system could not be opened.
    void CreateWithForm(TfmNewDirectXForm* form, std::shared_ptr<platform::IGraphicsSystem> system);

    // Builds a device for the mode, retrying up to 5 attempts; after the last one (or an
    // unexpected exception) the last mode that worked, else 640 × 480 in a window, is opened
    // again and the failure still reaches the caller as EDirectX8InitFailed.
    void ChangeMode(int width, int height, int bitDepth, bool windowed, bool adjustForm);
    // ChangeMode only when the mode differs from the running one or the last change failed.
    void RequestMode(int width, int height, int bitDepth, bool windowed, bool adjustForm);
    void ResetMode();
    void RetryModeIfFailed();
    void SwitchWindowed(bool fromWindow);
    void ReleaseDevice();
    // Minimises the device's real window and marks the form so; without a real window (the
    // null device) nothing is minimised, and so nothing will wait for a restore.
    void MinimizeWindow();
    // The form follows the device's real window (minimised or not); false when the device has
    // none. `focused`: whether that window has the input focus.
    bool SyncFormWithWindow(bool& focused);
    void SetMultiSampleType(uint32_t type);
    uint32_t GetWantedMultiSampleType() const { return FWantedMultiSample; }

    TXalDirectXResolutionReadOnly* GetResolution() const;
    TXalDirectXResolutionReadOnly* GetDesktopResolution() const;
    TDirectX8AdapterInfo* GetAdapterInfo(size_t index) const;
    size_t AdapterCount() const { return FAdapters.size(); }
    void FindNearestDisplayMode(int& width, int& height) const;
    void ClampWindowSize(int& width, int& height) const;
    void ListDisplayModes(std::vector<std::string>& out, bool sorted) const;
    // x, y in screen pixels to back-buffer pixels; z copied.
    void ScreenToDevicePoint(const float in[3], float out[3]) const;
    platform::TDeviceResult PresentFrame();
    bool CheckDeviceLost();
    void MarkModeFailed() { FModeFailed = true; }
    bool IsModeFailed() const { return FModeFailed; }
    void LogWarning(const std::string& text);

    void ReleaseDependants();
    void RestoreDependants();
    // Links a dependant at the head (newest first) / unlinks it.
    void AddDependant(TDirectXGraphicDependantObject* d);
    void RemoveDependant(TDirectXGraphicDependantObject* d);
    const std::vector<TDirectXGraphicDependantObject*>& Dependants() const { return FDependants; }

    virtual uint32_t ChooseFrameBufferFormat(int bitDepth, TDeviceInfo* info, bool windowed);
    virtual uint32_t ChooseDepthStencilFormat(int bitDepth, TDeviceInfo* info, uint32_t frameBufferFormat);
    uint32_t FindDepthStencilFormat(TDeviceInfo* info, uint32_t adapterFormat, int depthBits, int stencilBits);
    uint32_t GetMaxMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed);
    uint32_t EffectiveMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed);

    // The pixel-format answers of the running device.
    bool AcceptsTexture(uint32_t code) override;
    bool AcceptsRenderTarget(uint32_t code) override;

    TfmNewDirectXForm* Form() const { return FForm; }
    TXalDirectX8ApplicationInstance* XalDirectX8ApplicationInstance() const { return FInstance; }
    platform::IGraphicsSystem* GraphicsSystem() const { return FSystem.get(); }
    int FailedAttempts() const { return FFailedAttempts; }
    std::optional<TModeRequest> LastWorkingMode() const { return FLastWorking; }
    float SideBorder() const { return FSideBorder; }
    float TopBorder() const { return FTopBorder; }
    TXalNotifyEventObject_WithEvent* ChangeResolutionEvent = nullptr;
    TXalNotifyEventObject_WithEvent* ChangeResolutionIFNEvent = nullptr;
    TXalNotifyEventObject_WithEvent* ResetModeEvent = nullptr;

private:
    void CreateDirect3D(std::shared_ptr<platform::IGraphicsSystem> system);
    void EnumerateAdapters();
    [[noreturn]] void FatalInitError(const std::string& message);
    void MeasureBorders();
    void KillInstance();
    void DropPartialInstance();
    TModeRequest AdjustRequest(TModeRequest r);
    // Steps 5 to 13 of one attempt (request already adjusted).
    void Attempt(const TModeRequest& r, bool adjustForm);
    void FallBack(const TModeRequest& failed);
    void OnChangeResolution(TSuperXalObject* sender, int32_t value);
    void OnChangeResolutionIFN(TSuperXalObject* sender, int32_t value);
    void OnResetMode(TSuperXalObject* sender, int32_t value);

    std::shared_ptr<platform::IGraphicsSystem> FSystem;
    TfmNewDirectXForm* FForm = nullptr;
    uintptr_t FWindow = 0;
    int FFailedAttempts = 0;
    std::vector<TDirectX8AdapterInfo*> FAdapters;
    TXalDirectX8ApplicationInstance* FInstance = nullptr;
    std::vector<TDirectXGraphicDependantObject*> FDependants;
    bool FModeFailed = false;
    float FSideBorder = 0, FTopBorder = 0;
    uint32_t FWantedMultiSample = 1;
    std::optional<TModeRequest> FLastWorking;
};

// The running owner (nil before the 3D device start-up and after its release).
TXalDirectX8Init* XalDirectX8Init();
// The standard result check of start-up: sends the message and the error code, then raises
// EDirectX8InitFailed with the message, " : " and the error text.
void CheckInitResult(platform::TDeviceResult result, const std::string& message);
void CheckInit(bool condition, const std::string& message);
