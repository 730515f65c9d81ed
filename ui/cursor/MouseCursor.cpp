/*
 * Shows an animated mouse cursor through the graphics device. An animation holds references to its
 * frame textures and works out from the time which one is current; the cursor's Tick advances it
 * and, when the frame has changed with the mouse over the form, hands the new image to the device.
 * Those images are mip levels small enough for a cursor, kept in a short cache that is emptied
 * when device objects are released. FollowMouse separately handles position and visibility. Start
 * and Advance must be given times from the same clock, which Now supplies.
 */
#include "ui/cursor/MouseCursor.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/UltraRapideTaskControler.h"
#include "foundation/text/NewStringList.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/device/Device.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/textures/TextureManagor.h"
#include "ui/UiContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMouseCursorAnimation)
void TMouseCursorAnimation::BindProperties(TPropertyBinder<TMouseCursorAnimation>& b) {
    b.prop("HotSpotX", &TMouseCursorAnimation::HotSpotX);
    b.prop("HotSpotY", &TMouseCursorAnimation::HotSpotY);
    b.prop("FrameTextureNameList", &TMouseCursorAnimation::FrameTextureNameList).owned();
    b.prop("AnimationCycleTime", &TMouseCursorAnimation::AnimationCycleTime);
}

void TMouseCursorAnimation::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // A name whose texture is not found is left out, so the cycle time is shared among the frames
    // that were found.
    std::vector<TDXSurfaceForTextureIm*> frames;
    if (FrameTextureNameList && TextureDico())
        for (int i = 0; i < FrameTextureNameList->GetCount(); ++i)
            if (TDXSurfaceForTextureIm* t = TextureDico()->GetMouseCursorTexture(FrameTextureNameList->GetString(i)))
                frames.push_back(t);
    if (!FrameTextureNameList || FrameTextureNameList->GetCount() == 0)
        platform::DebugOutput("Warning", "TMouseCursorAnimation: FrameTextureNameList is empty, the cursor has no frame");
    SetFrames(frames);
}

void TMouseCursorAnimation::SetFrames(const std::vector<TDXSurfaceForTextureIm*>& frames) {
    ReleaseFrames();
    for (TDXSurfaceForTextureIm* t : frames) t->AddRef();
    FFrames = frames;
    // A cycle of 1 second over 4 frames gives 0.25 each. With no frames the duration is 0, which
    // avoids the division and makes Advance return at once.
    FFrameDuration = FFrames.empty() ? 0.f : AnimationCycleTime / float(FFrames.size());
    FIndex = 0;
    FCurrent = nullptr;
}

void TMouseCursorAnimation::ReleaseFrames() {
    FCurrent = nullptr;
    std::vector<TDXSurfaceForTextureIm*> frames;
    // The member list is emptied before the first release, so a call that came back here meanwhile
    // could not release a frame twice.
    frames.swap(FFrames);
    for (TDXSurfaceForTextureIm* t : frames) t->ReleaseRef();
}

void TMouseCursorAnimation::ReleaseResources() {
    // The cursor holds a plain pointer to its animation and would use it on its next Tick, so it
    // must drop it before the frames go.
    if (TMouseCursor* cursor = TMouseCursor::Global()) cursor->ForgetAnimation(this);
    ReleaseFrames();
    TSuperXalObject::ReleaseResources();
}

void TMouseCursorAnimation::EnumerateRessources(TNewList* list) {
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources || !FrameTextureNameList) return;
    for (int i = 0; i < FrameTextureNameList->GetCount(); ++i)
        TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, FrameTextureNameList->GetString(i));
}

void TMouseCursorAnimation::Start(double t, bool firstFrameOnly) {
    FFrameStart = t;
    FIndex = 0;
    UpdateFrameTexture(firstFrameOnly);
}

void TMouseCursorAnimation::UpdateFrameTexture(bool firstFrameOnly) {
    if (FFrames.empty()) {
        FCurrent = nullptr;
        return;
    }
    // FIndex is left alone when the first frame is forced, so the animation picks up at the
    // counted frame once it is allowed again.
    FCurrent = firstFrameOnly ? FFrames[0] : FFrames[size_t(FIndex) % FFrames.size()];
}

bool TMouseCursorAnimation::Advance(double t, bool firstFrameOnly) {
    // Nothing changes until more than one frame duration has passed since FFrameStart.
    if (FFrameDuration <= 0 || FFrames.empty() || FFrameStart + FFrameDuration >= t) return false;
    // Late calls skip frames instead of slowing the cycle. With 0.25 per frame, a start of 1.0 and
    // t of 1.6, x is 2.4: the index moves on by 2 and the start becomes 1.5, so the unused 0.1
    // second counts towards the next frame.
    const double x = (t - FFrameStart) / FFrameDuration;
    const double whole = std::floor(x);
    const int64_t count = int64_t(FFrames.size());
    // The remainder wraps long gaps: from index 3 of 4 frames, 6 elapsed frames count as 2, and 5
    // wraps to 1.
    FIndex = int32_t((int64_t(FIndex) + int64_t(whole) % count) % count);
    FFrameStart = t - (x - whole) * FFrameDuration;
    UpdateFrameTexture(firstFrameOnly);
    return true;
}

TXalListNode_SavedSurface::TXalListNode_SavedSurface(TDXSurfaceForTextureIm* texture,
                                                     platform::TDeviceTexture* deviceTexture,
                                                     platform::TDeviceSurface* surface)
    : FTexture(texture), FDeviceTexture(deviceTexture), FSurface(surface) {
    // The node adds its own reference to the texture, but takes over the device texture and
    // surface references it is given; the destructor gives back all three.
    if (FTexture) FTexture->AddRef();
}

TXalListNode_SavedSurface::~TXalListNode_SavedSurface() {
    if (FSurface) FSurface->Release();
    if (FDeviceTexture) FDeviceTexture->Release();
    if (FTexture) FTexture->ReleaseRef();
}

// Counts the halvings needed for the width to fit: 128 for a size of 32 gives level 2, and so does
// 100, by way of 50 and 25. A size of zero or less gives level 0.
int32_t CursorMipLevel(int32_t width, int32_t size) {
    int32_t level = 0;
    while (size > 0 && width > size) {
        width /= 2;
        ++level;
    }
    return level;
}

XAL_IMPLEMENT_CLASS(TMouseCursor)

TMouseCursor::TMouseCursor(std::unique_ptr<IIMouseCursorHost> host) : FHost(std::move(host)) {
    FStartSeconds = platform::MonotonicSeconds();
    UiContext().MouseCursor = this;
}

TMouseCursor* TMouseCursor::Global() { return UiContext().MouseCursor; }

void TMouseCursor::ReleaseResources() {
    // Ticking is stopped first, before the animation and the cached surfaces are let go.
    SetActive(false);
    FAnimation = nullptr;
    FGiven = nullptr;
    FCache.clear();
    // A cursor constructed later has taken over the global place, and must keep it.
    if (UiContext().MouseCursor == this) UiContext().MouseCursor = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

double TMouseCursor::Now() const {
    return FManualClock ? FManualTime : platform::MonotonicSeconds() - FStartSeconds;
}

void TMouseCursor::SetAnimation(TMouseCursorAnimation* animation) {
    // Setting the same animation again does not restart it from its first frame.
    if (animation == FAnimation) return;
    FAnimation = animation;
    if (!FAnimation) return;
    FAnimation->Start(Now(), FHost && FHost->AnimationOff());
    // Every frame's image is made now: frames come by the clock, and a frame's first showing
    // would otherwise read its picture in the middle of a turn.
    if (!DeviceUsable()) return;
    const int32_t size = FHost->Cursors64x64Allowed() ? 64 : 32;
    for (int32_t i = 0; i < FAnimation->FrameCount(); ++i)
        if (TDXSurfaceForTextureIm* t = FAnimation->Frame(i); t && t->GetWidth() > 0) GetCachedSurface(t, size);
}

void TMouseCursor::ForgetAnimation(TMouseCursorAnimation* animation) {
    if (FAnimation == animation) FAnimation = nullptr;
}

void TMouseCursor::SetActive(bool on) {
    // The early return keeps a repeated call from adding the tick task twice.
    if (bool(FActive) == on) return;
    FActive = on ? 1 : 0;
    TUltraRapideTaskControler* tasks = TUltraRapideTaskControler::Global();
    if (!tasks) return;
    if (on)
        tasks->AddTask(this, kTickMicroseconds);
    else
        tasks->RemoveTasksOf(this);
}

bool TMouseCursor::DeviceUsable() { return FHost && FHost->Device() && !FHost->DeviceLost(); }

void TMouseCursor::Tick() {
    if (!FActive || !FHost || FHost->DrawingFrame() || !DeviceUsable() || !FAnimation) return;
    // Advance stands first in the condition so that the animation keeps time even while the mouse
    // is outside the form.
    if (FAnimation->Advance(Now(), FHost->AnimationOff()) && IsMouseInForm()) {
        ApplyFrame();
        FHost->ClearSystemCursor();
        FHost->Device()->ShowCursor(true);
    }
}

bool TMouseCursor::IsMouseInForm() {
    if (!FHost) return false;
    float x = 0, y = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    FHost->SystemCursorPosition(x, y);
    FHost->FormRectangle(left, top, width, height);
    return x >= float(left) && x <= float(left + width) && y >= float(top) && y <= float(top + height);
}

void TMouseCursor::ApplyFrame() {
    if (!FAnimation || !DeviceUsable()) return;
    TDXSurfaceForTextureIm* texture = FAnimation->CurrentTexture();
    // The device keeps the image it was last given, so an unchanged texture is not sent again.
    if (!texture || texture == FGiven) return;
    FGiven = texture;
    const int32_t size = FHost->Cursors64x64Allowed() ? 64 : 32;
    if (texture->GetWidth() <= 0) return;
    // The hot spot shrinks with the level the image comes from, so that it stays on the same
    // pixel for widths that are not powers of two too.
    const int32_t ratio = 1 << CursorMipLevel(texture->GetWidth(), size);
    platform::TDeviceSurface* surface = GetCachedSurface(texture, size);
    if (!surface) return;
    // A 128-pixel texture shown at 32 comes from level 2, so the ratio is 4 and a hot spot of 20
    // becomes 5. Negative values are raised to 0 before the cast, which would turn them into huge
    // ones.
    FHost->Device()->SetCursorProperties(uint32_t(std::max(0, FAnimation->HotSpotX / ratio)),
                                         uint32_t(std::max(0, FAnimation->HotSpotY / ratio)), surface);
    ++FImagesGiven;
}

// The returned surface still belongs to its cache entry: the caller must not release it or keep it
// past eviction or a cache clear.
platform::TDeviceSurface* TMouseCursor::GetCachedSurface(TDXSurfaceForTextureIm* texture, int32_t size) {
    for (const auto& entry : FCache)
        if (entry->Texture() == texture) return entry->Surface();
    if (!FHost) return nullptr;
    platform::TDeviceTexture* deviceTexture = nullptr;
    platform::TDeviceSurface* surface = nullptr;
    if (!FHost->TakeLevelSurface(texture, CursorMipLevel(texture->GetWidth(), size), deviceTexture, surface))
        return nullptr;
    // New entries go in front and a hit does not move one, so the entry made earliest is dropped.
    // The test comes before the insertion, so the cache can hold one more than
    // kMaxCachedBeforeEviction.
    if (int32_t(FCache.size()) > kMaxCachedBeforeEviction) FCache.pop_back();
    FCache.insert(FCache.begin(), std::make_unique<TXalListNode_SavedSurface>(texture, deviceTexture, surface));
    return surface;
}

void TMouseCursor::FollowMouse() {
    if (!FActive || !DeviceUsable()) return;
    platform::IDevice* device = FHost->Device();
    // In a window this just shows or hides the cursor as the mouse enters or leaves the form; full
    // screen, the device is also told the position, rounded to whole pixels.
    if (FHost->Windowed()) {
        if (IsMouseInForm()) {
            FHost->ClearSystemCursor();
            device->ShowCursor(true);
        } else {
            device->ShowCursor(false);
        }
        return;
    }
    float x = 0, y = 0;
    FHost->SystemCursorPosition(x, y);
    device->SetCursorPosition(int32_t(std::lround(x)), int32_t(std::lround(y)), kCursorImmediateUpdate);
    ++FPositionsGiven;
    FHost->ClearSystemCursor();
    device->ShowCursor(true);
}

void TMouseCursor::ReleaseDeviceObjects() {
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
    FCache.clear();
    // Forgetting the last image makes the next ApplyFrame send it again, even if the texture is
    // the same.
    FGiven = nullptr;
}

void TMouseCursor::RestoreDeviceObjects() {
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
    // This catches up with the time that passed; the image itself is given by a later ApplyFrame.
    if (FAnimation) FAnimation->Advance(Now(), FHost && FHost->AnimationOff());
}
