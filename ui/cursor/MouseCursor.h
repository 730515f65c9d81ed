#pragma once
// The animated hardware mouse cursor: animations made of frame textures, the cursor that steps
// them on the fast tick and hands the device one mip level of each frame, cached per texture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"
#include "render/core/DirectXGraphicDependantObject.h"

class TDXSurfaceForTextureIm;
class TNewStringList;
class TNewList;
namespace platform {
class IDevice;
class TDeviceTexture;
class TDeviceSurface;
}  // namespace platform

class TMouseCursorAnimation : public TSuperXalObject, public virtual IIXalRessourceEnumerable {
    XAL_CLASS(TMouseCursorAnimation, TSuperXalObject)
public:
    // Takes the frame textures (one reference each) through GetMouseCursorTexture; an empty
    // name list leaves the animation without frames, with a warning.
    void XalLoaded() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;

    // Frames given directly (tests, tools): one reference taken on each.
    void SetFrames(const std::vector<TDXSurfaceForTextureIm*>& frames);

    void Start(double t, bool firstFrameOnly);
    // Steps by the whole frames elapsed since the current one started; the remainder stays
    // in the new frame's start so that late ticks never lose time nor skip a frame.
    bool Advance(double t, bool firstFrameOnly);

    int32_t FrameCount() const { return int32_t(FFrames.size()); }
    int32_t CurrentIndex() const { return FIndex; }
    double FrameStart() const { return FFrameStart; }
    float FrameDuration() const { return FFrameDuration; }
    TDXSurfaceForTextureIm* CurrentTexture() const { return FCurrent; }
    TDXSurfaceForTextureIm* Frame(int32_t i) const { return FFrames[size_t(i)]; }

    int32_t HotSpotX = 0, HotSpotY = 0;
    TNewStringList* FrameTextureNameList = nullptr;  // owned
    float AnimationCycleTime = 0;

private:
    void UpdateFrameTexture(bool firstFrameOnly);
    void ReleaseFrames();

    std::vector<TDXSurfaceForTextureIm*> FFrames;
    float FFrameDuration = 0;
    int32_t FIndex = 0;
    double FFrameStart = 0;
    TDXSurfaceForTextureIm* FCurrent = nullptr;
};

// One cached cursor image: the source texture, the device texture the image came from and its
// mip-level surface. Every one is a held reference, so a freed texture whose address comes back
// can never answer with a stale surface.
class TXalListNode_SavedSurface {
public:
    TXalListNode_SavedSurface(TDXSurfaceForTextureIm* texture, platform::TDeviceTexture* deviceTexture,
                              platform::TDeviceSurface* surface);
    ~TXalListNode_SavedSurface();
    TXalListNode_SavedSurface(const TXalListNode_SavedSurface&) = delete;
    TXalListNode_SavedSurface& operator=(const TXalListNode_SavedSurface&) = delete;

    TDXSurfaceForTextureIm* Texture() const { return FTexture; }
    platform::TDeviceSurface* Surface() const { return FSurface; }

private:
    TDXSurfaceForTextureIm* FTexture;
    platform::TDeviceTexture* FDeviceTexture;
    platform::TDeviceSurface* FSurface;
};

// What the cursor reads of the window, the device and the options. The game answers from the
// 3D base; tests from a fake.
class IIMouseCursorHost {
public:
    virtual ~IIMouseCursorHost() = default;
    virtual platform::IDevice* Device() = 0;  // nil: none
    virtual bool DeviceLost() = 0;
    virtual bool DrawingFrame() = 0;
    virtual bool Windowed() = 0;
    // The system cursor in screen pixels, and the device's form rectangle.
    virtual void SystemCursorPosition(float& x, float& y) = 0;
    virtual void FormRectangle(int32_t& left, int32_t& top, int32_t& width, int32_t& height) = 0;
    virtual void ClearSystemCursor() = 0;
    virtual bool AnimationOff() = 0;
    virtual bool Cursors64x64Allowed() = 0;
    // The device texture of `texture` and the surface of its mip `level`, one reference each for
    // the caller; false when the texture has no such level.
    virtual bool TakeLevelSurface(TDXSurfaceForTextureIm* texture, int32_t level,
                                  platform::TDeviceTexture*& deviceTexture, platform::TDeviceSurface*& surface) = 0;
};

class TMouseCursor : public TDirectXGraphicDependantObject, public virtual IIOnTimer {
    XAL_CLASS(TMouseCursor, TDirectXGraphicDependantObject)
public:
    static constexpr int64_t kTickMicroseconds = 15000;
    static constexpr int32_t kMaxCachedBeforeEviction = 50;
    // The device moves the cursor at once rather than at the next present.
    static constexpr uint32_t kCursorImmediateUpdate = 1;

    TMouseCursor() = default;
    // Becomes the global; the clock starts now.
    explicit TMouseCursor(std::unique_ptr<IIMouseCursorHost> host);
    void ReleaseResources() override;
    static TMouseCursor* Global();

    void SetAnimation(TMouseCursorAnimation* animation);
    TMouseCursorAnimation* GetAnimation() const { return FAnimation; }
    // On: the tick joins the fast task controller; off: it leaves.
    void SetActive(bool on);
    bool IsActive() const { return FActive; }
    void OnTimer() override { Tick(); }
    void Tick();
    void FollowMouse();
    bool IsMouseInForm();
    void ApplyFrame();
    // The surface for `texture` at cursor `size`, from the cache or a new entry (nil when the
    // texture gives none).
    platform::TDeviceSurface* GetCachedSurface(TDXSurfaceForTextureIm* texture, int32_t size);
    int32_t CachedCount() const { return int32_t(FCache.size()); }

    // Device loss: every cached surface goes and the frame is given again after the reset.
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    // An animation that is freed stops being shown.
    void ForgetAnimation(TMouseCursorAnimation* animation);

    // Seconds since creation; tests move it by hand.
    double Now() const;
    void SetManualClock(double seconds) {
        FManualClock = true;
        FManualTime = seconds;
    }
    IIMouseCursorHost* Host() const { return FHost.get(); }
    // The images and positions given to the device so far (a run's log tells them).
    int64_t ImagesGiven() const { return FImagesGiven; }
    int64_t PositionsGiven() const { return FPositionsGiven; }

private:
    bool DeviceUsable();

    uint8_t FActive = 0;
    TMouseCursorAnimation* FAnimation = nullptr;
    double FStartSeconds = 0;
    bool FManualClock = false;
    double FManualTime = 0;
    TDXSurfaceForTextureIm* FGiven = nullptr;
    int64_t FImagesGiven = 0, FPositionsGiven = 0;
    // Newest first.
    std::vector<std::unique_ptr<TXalListNode_SavedSurface>> FCache;
    std::unique_ptr<IIMouseCursorHost> FHost;
};

// The mip level whose width first fits in `size`: how many halvings of `width` that takes.
int32_t CursorMipLevel(int32_t width, int32_t size);
