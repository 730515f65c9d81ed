/*
 * Answers the mouse cursor's questions about the running game: device, frame state, window, mouse,
 * options and mip surfaces. The host keeps nothing between calls; it looks up the device, form and
 * option objects again for each question and copes with their absence. A missing object gives a
 * plain default instead of an error. TakeLevelSurface hands over references, which the caller must
 * release.
 */
#include "ui/cursor/MouseCursorHost.h"

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "effects/conditions/ConditionServices.h"
#include "platform/device/Device.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"

namespace {
class TGameMouseCursorHost : public IIMouseCursorHost {
public:
    platform::IDevice* Device() override {
        TXalDirectX8Init* init = XalDirectX8Init();
        TXalDirectX8ApplicationInstance* instance = init ? init->XalDirectX8ApplicationInstance() : nullptr;
        return instance ? instance->Device() : nullptr;
    }
    bool DeviceLost() override {
        platform::IDevice* device = Device();
        // No device counts as a lost one, so this answer also covers the time before the device
        // exists.
        return !device || device->TestCooperativeLevel() != platform::kDeviceOk;
    }
    bool DrawingFrame() override {
        auto* frames = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
        return frames && frames->InFrame();
    }
    bool Windowed() override {
        TXalDirectX8Init* init = XalDirectX8Init();
        TXalDirectX8ApplicationInstance* instance = init ? init->XalDirectX8ApplicationInstance() : nullptr;
        // Without a graphics instance the answer is windowed.
        return !instance || instance->PresentParameters.Windowed;
    }
    // The mouse the interface reads is in the form's client pixels.
    void SystemCursorPosition(float& x, float& y) override {
        ConditionServices().GetMousePosition(x, y);
        // Left and Top move the client position to screen pixels: a mouse at x 100 in a form whose
        // Left is 50 gives 150. Without a form the position stays as read.
        if (TfmNewDirectXForm* form = Form()) {
            x += float(form->Left);
            y += float(form->Top);
        }
    }
    void FormRectangle(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override {
        // Without a form the caller gets an empty rectangle rather than stale values.
        left = top = width = height = 0;
        if (TfmNewDirectXForm* form = Form()) {
            left = form->Left;
            top = form->Top;
            width = form->ClientWidth();
            height = form->ClientHeight();
        }
    }
    // The window's own cursor is hidden by the device's ShowCursor on this platform.
    void ClearSystemCursor() override {}
    bool AnimationOff() override {
        TOptionGraphic_Divers* d = Divers();
        // Without options the answer is false, which leaves the animation allowed.
        return d && d->DoNotUseMouseCursorAnimation;
    }
    bool Cursors64x64Allowed() override {
        TOptionGraphic_Divers* d = Divers();
        return d && d->Cursors64x64Allowed;
    }
    bool TakeLevelSurface(TDXSurfaceForTextureIm* texture, int32_t level, platform::TDeviceTexture*& deviceTexture,
                          platform::TDeviceSurface*& surface) override {
        deviceTexture = nullptr;
        surface = nullptr;
        if (!texture) return false;
        TXalDirect3DTexture* copy = texture->CreateFilledSystemTexture(0);
        if (!copy) return false;
        platform::TDeviceTexture* t = copy->Valid() ? copy->DeviceTexture() : nullptr;
        bool ok = false;
        // The cast turns a negative level into a huge one, so a single comparison refuses both
        // ends of the range.
        if (t && uint32_t(level) < t->GetLevelCount() && t->GetSurfaceLevel(uint32_t(level), surface) == platform::kDeviceOk) {
            // The copy is freed below, so the device texture needs its own reference first; on
            // success that reference passes to the caller.
            t->AddRef();
            deviceTexture = t;
            ok = true;
        }
        XalFree(copy);
        return ok;
    }

private:
    static TfmNewDirectXForm* Form() {
        TXalDirectX8Init* init = XalDirectX8Init();
        return init ? init->Form() : nullptr;
    }
    static TOptionGraphic_Divers* Divers() {
        TOptionGraphic_General* g = CurrentGraphicConfig();
        return g ? g->OptionGraphic_Divers : nullptr;
    }
};
}  // namespace

std::unique_ptr<IIMouseCursorHost> MakeGameMouseCursorHost() { return std::make_unique<TGameMouseCursorHost>(); }
