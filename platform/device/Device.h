#pragma once
// The graphics device the engine draws with: the graphics system (adapters, modes, caps and
// format answers, device creation) and the device (states, transforms, lights, materials,
// streams, textures, surfaces, scene and presentation). Codes, flags and formats keep the
// numeric values the engine's tables and data use, so a value read from a file means the same
// on every backend. Results are 0 for success, else one of the error codes below.
//
// Resources are counted references: whoever gets one from a Create or Get call owns one
// reference and gives it back with Release. The null backend (NullDevice.h) records every call;
// the OpenGL backend lives in platform/gl/.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using TDeviceResult = int32_t;
constexpr TDeviceResult kDeviceOk = 0;
// The device error base, and the errors the engine tells apart.
constexpr uint32_t kDeviceErrorBase = 0x88760000u;
constexpr TDeviceResult MakeDeviceError(uint32_t code) { return TDeviceResult(kDeviceErrorBase | code); }
constexpr TDeviceResult kErrOutOfVideoMemory = MakeDeviceError(380);
constexpr TDeviceResult kErrWrongTextureFormat = MakeDeviceError(2072);
constexpr TDeviceResult kErrNotFound = MakeDeviceError(2150);
constexpr TDeviceResult kErrMoreData = MakeDeviceError(2151);
constexpr TDeviceResult kErrDeviceLost = MakeDeviceError(2152);
constexpr TDeviceResult kErrDeviceNotReset = MakeDeviceError(2153);
constexpr TDeviceResult kErrNotAvailable = MakeDeviceError(2154);
constexpr TDeviceResult kErrInvalidCall = MakeDeviceError(2156);
constexpr TDeviceResult kErrOutOfMemory = TDeviceResult(0x8007000Eu);
constexpr TDeviceResult kErrFail = TDeviceResult(0x80004005u);
// The standard name of a result ("No error" for 0, "Unrecognized Error" when unknown).
std::string DeviceErrorText(TDeviceResult r);

// Device types.
constexpr uint32_t kDevTypeHal = 1, kDevTypeRef = 2, kDevTypeSw = 3;
// Format codes the device layer itself names (the full table is the engine's).
constexpr uint32_t kFmtUnknown = 0, kFmtA8R8G8B8 = 21, kFmtX8R8G8B8 = 22, kFmtR5G6B5 = 23, kFmtX1R5G5B5 = 24,
                   kFmtA1R5G5B5 = 25, kFmtA4R4G4B4 = 26, kFmtV8U8 = 60, kFmtD16Lockable = 70, kFmtD32 = 71,
                   kFmtD15S1 = 73, kFmtD24S8 = 75, kFmtD24X8 = 77, kFmtD24X4S4 = 79, kFmtD16 = 80;
constexpr uint32_t kFmtIndex16 = 101;
constexpr uint32_t FourCC(const char* n) {
    return uint32_t(uint8_t(n[0])) | uint32_t(uint8_t(n[1])) << 8 | uint32_t(uint8_t(n[2])) << 16 |
           uint32_t(uint8_t(n[3])) << 24;
}
// Bytes per pixel of a plain format; 0 for block-compressed and unknown formats.
int FormatBytesPerPixel(uint32_t format);
bool IsCompressedFormat(uint32_t format);
// The byte size of one level of a texture or surface of the format (blocks for compressed ones).
size_t FormatLevelBytes(uint32_t format, uint32_t width, uint32_t height);

// Usage, resource types, pools, lock flags.
constexpr uint32_t kUsageRenderTarget = 1, kUsageDepthStencil = 2, kUsageWriteOnly = 8, kUsageDynamic = 0x200;
constexpr uint32_t kRTypeSurface = 1, kRTypeTexture = 3, kRTypeVertexBuffer = 6, kRTypeIndexBuffer = 7;
constexpr uint32_t kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2;
constexpr uint32_t kLockNoOverwrite = 0x1000, kLockDiscard = 0x2000, kLockReadOnly = 0x10;
// Capability bits.
constexpr uint32_t kCaps2CanRenderWindowed = 0x00080000;
constexpr uint32_t kDevCapsHwTransformAndLight = 0x00010000, kDevCapsPureDevice = 0x00100000;
constexpr uint32_t kTexOpCapsBumpEnvMap = 0x00200000;
// Creation behaviour flags.
constexpr uint32_t kCreatePureDevice = 0x10, kCreateSoftwareVertexProcessing = 0x20,
                   kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kSwapEffectDiscard = 1;
constexpr uint32_t kGammaNoCalibration = 0;
// Clear flags, primitive types, transform slots.
constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4;
constexpr uint32_t kPrimPointList = 1, kPrimLineList = 2, kPrimLineStrip = 3, kPrimTriangleList = 4,
                   kPrimTriangleStrip = 5, kPrimTriangleFan = 6;
constexpr uint32_t kTransformView = 2, kTransformProjection = 3, kTransformTexture0 = 16, kTransformWorld = 256;

struct TAdapterIdentifier {
    std::string Driver;
    std::string Description;
    uint32_t VendorId = 0, DeviceId = 0;
};

struct TDisplayModeDesc {
    uint32_t Width = 0, Height = 0, RefreshRate = 0, Format = 0;
    bool operator==(const TDisplayModeDesc&) const = default;
};

struct TDeviceCaps {
    uint32_t DeviceType = kDevTypeHal;
    uint32_t Caps2 = kCaps2CanRenderWindowed;
    uint32_t DevCaps = kDevCapsHwTransformAndLight;
    uint32_t TextureOpCaps = 0;
    uint32_t MaxTextureWidth = 2048, MaxTextureHeight = 2048;
    uint32_t MaxActiveLights = 8;
    uint32_t MaxSimultaneousTextures = 2;
};

struct TPresentParameters {
    uint32_t BackBufferWidth = 0, BackBufferHeight = 0, BackBufferFormat = 0, BackBufferCount = 0;
    uint32_t MultiSampleType = 0, SwapEffect = 0;
    uintptr_t DeviceWindow = 0;
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    uint32_t AutoDepthStencilFormat = 0;
    uint32_t Flags = 0, FullScreenRefreshRateInHz = 0, FullScreenPresentationInterval = 0;
    bool operator==(const TPresentParameters&) const = default;
};

struct TDeviceRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TDevicePoint {
    int32_t X = 0, Y = 0;
};
struct TViewport {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};
struct TColorValue {
    float R = 0, G = 0, B = 0, A = 0;
};
// 68 bytes, as the engine's material records are laid out.
struct TDeviceMaterial {
    TColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};
struct TDeviceVector {
    float X = 0, Y = 0, Z = 0;
};
struct TDeviceLight {
    uint32_t Type = 1;  // point, spot, directional = 1, 2, 3
    TColorValue Diffuse, Specular, Ambient;
    TDeviceVector Position, Direction;
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};
struct TDeviceMatrix {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool operator==(const TDeviceMatrix&) const = default;
};
struct TGammaRamp {
    std::array<uint16_t, 256> Red{}, Green{}, Blue{};
};
struct TSurfaceDesc {
    uint32_t Format = 0, Usage = 0, Pool = 0, Width = 0, Height = 0;
};
struct TLockedRect {
    int32_t Pitch = 0;
    void* Bits = nullptr;
};
struct TCursorProperties {
    uint32_t HotSpotX = 0, HotSpotY = 0;
};

// A counted device resource. The count starts at 1 for the creator.
class TDeviceResource {
public:
    virtual ~TDeviceResource() = default;
    void AddRef() { ++FRefs; }
    // Gives back one reference; the last one frees the resource. Answers the references left.
    int Release() {
        int left = --FRefs;
        if (left == 0) delete this;
        return left;
    }
    int RefCount() const { return FRefs; }

private:
    int FRefs = 1;
};

class TDeviceSurface : public TDeviceResource {
public:
    virtual TSurfaceDesc GetDesc() const = 0;
    virtual TDeviceResult LockRect(TLockedRect& out, const TDeviceRect* rect, uint32_t flags) = 0;
    virtual TDeviceResult UnlockRect() = 0;
};

class TDeviceTexture : public TDeviceResource {
public:
    virtual uint32_t GetLevelCount() const = 0;
    virtual TDeviceResult GetLevelDesc(uint32_t level, TSurfaceDesc& out) const = 0;
    virtual TDeviceResult LockRect(uint32_t level, TLockedRect& out, const TDeviceRect* rect, uint32_t flags) = 0;
    virtual TDeviceResult UnlockRect(uint32_t level) = 0;
    // The level as a surface (one more reference for the caller).
    virtual TDeviceResult GetSurfaceLevel(uint32_t level, TDeviceSurface*& out) = 0;
};

class TDeviceVertexBuffer : public TDeviceResource {
public:
    virtual uint32_t Length() const = 0;
    // offset and size 0 lock the whole buffer.
    virtual TDeviceResult Lock(uint32_t offset, uint32_t size, uint8_t*& out, uint32_t flags) = 0;
    virtual TDeviceResult Unlock() = 0;
};

class TDeviceIndexBuffer : public TDeviceResource {
public:
    virtual uint32_t Length() const = 0;
    virtual TDeviceResult Lock(uint32_t offset, uint32_t size, uint8_t*& out, uint32_t flags) = 0;
    virtual TDeviceResult Unlock() = 0;
};

class IDevice;

// The graphics system: what exists before any device.
class IGraphicsSystem {
public:
    virtual ~IGraphicsSystem() = default;
    virtual std::string BackendName() const = 0;
    virtual uint32_t GetAdapterCount() = 0;
    virtual TDeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, TAdapterIdentifier& out) = 0;
    virtual TDeviceResult GetAdapterDisplayMode(uint32_t adapter, TDisplayModeDesc& out) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual TDeviceResult EnumAdapterModes(uint32_t adapter, uint32_t mode, TDisplayModeDesc& out) = 0;
    virtual TDeviceResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, TDeviceCaps& out) = 0;
    virtual TDeviceResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                          uint32_t backBufferFormat, bool windowed) = 0;
    virtual TDeviceResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                            uint32_t usage, uint32_t resourceType, uint32_t format) = 0;
    virtual TDeviceResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                                 uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    virtual TDeviceResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                                     bool windowed, uint32_t type) = 0;
    // The caller owns the device it gets.
    virtual TDeviceResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow,
                                       uint32_t behaviorFlags, TPresentParameters& params,
                                       std::unique_ptr<IDevice>& out) = 0;
};

class IDevice {
public:
    virtual ~IDevice() = default;
    virtual TDeviceResult TestCooperativeLevel() = 0;
    // The state of the real window the device draws in (minimised, with the input focus);
    // false for a device without one (the null device): nothing can be waited for there.
    virtual bool GetWindowState(bool& minimised, bool& focused) {
        minimised = false;
        focused = true;
        return false;
    }
    // Minimises the real window, when there is one.
    virtual void MinimiseWindow() {}
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual TDeviceResult Present(const TDeviceRect* source, const TDeviceRect* dest, uintptr_t window) = 0;
    virtual TDeviceResult BeginScene() = 0;
    virtual TDeviceResult EndScene() = 0;
    // `rects` nil (count 0) clears the whole viewport.
    virtual TDeviceResult Clear(uint32_t count, const TDeviceRect* rects, uint32_t flags, uint32_t color, float z,
                                uint32_t stencil) = 0;
    virtual TDeviceResult SetViewport(const TViewport& vp) = 0;
    virtual TDeviceResult SetTransform(uint32_t state, const TDeviceMatrix& m) = 0;
    virtual TDeviceResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual TDeviceResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual TDeviceResult SetTexture(uint32_t stage, TDeviceTexture* texture) = 0;
    virtual TDeviceResult SetMaterial(const TDeviceMaterial& m) = 0;
    virtual TDeviceResult SetLight(uint32_t index, const TDeviceLight& l) = 0;
    virtual TDeviceResult LightEnable(uint32_t index, bool enable) = 0;
    virtual TDeviceResult SetStreamSource(uint32_t stream, TDeviceVertexBuffer* vb, uint32_t stride) = 0;
    // The flexible vertex format code.
    virtual TDeviceResult SetVertexShader(uint32_t fvf) = 0;
    virtual TDeviceResult SetIndices(TDeviceIndexBuffer* ib, uint32_t baseVertexIndex) = 0;
    virtual TDeviceResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                               uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual TDeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                             TDeviceVertexBuffer*& out) = 0;
    virtual TDeviceResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                            TDeviceIndexBuffer*& out) = 0;
    // levels 0 makes the whole chain down to 1 × 1.
    virtual TDeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        uint32_t format, uint32_t pool, TDeviceTexture*& out) = 0;
    virtual TDeviceResult UpdateTexture(TDeviceTexture* source, TDeviceTexture* dest) = 0;
    virtual TDeviceResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, bool lockable, TDeviceSurface*& out) = 0;
    virtual TDeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                    uint32_t multiSample, TDeviceSurface*& out) = 0;
    virtual TDeviceResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                             TDeviceSurface*& out) = 0;
    // Copies whole surfaces when `rects` is nil.
    virtual TDeviceResult CopyRects(TDeviceSurface* source, const TDeviceRect* rects, uint32_t count,
                                    TDeviceSurface* dest, const TDevicePoint* points) = 0;
    // Nil depth-stencil: none.
    virtual TDeviceResult SetRenderTarget(TDeviceSurface* target, TDeviceSurface* depthStencil) = 0;
    // One more reference for the caller.
    virtual TDeviceResult GetRenderTarget(TDeviceSurface*& out) = 0;
    virtual TDeviceResult GetDepthStencilSurface(TDeviceSurface*& out) = 0;
    virtual TDeviceResult GetBackBuffer(uint32_t index, TDeviceSurface*& out) = 0;
    virtual void SetGammaRamp(uint32_t flags, const TGammaRamp& ramp) = 0;
    virtual TDeviceResult SetCursorProperties(uint32_t hotX, uint32_t hotY, TDeviceSurface* image) = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) = 0;
    virtual bool ShowCursor(bool show) = 0;
};

}  // namespace platform
