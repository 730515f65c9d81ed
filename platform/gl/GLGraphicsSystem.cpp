#include "platform/gl/GLGraphicsSystem.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/device/ForwardingDevice.h"
#include "platform/gl/GLWindow.h"

namespace platform {

namespace {

constexpr unsigned kGlColorBufferBit = 0x4000, kGlDepthBufferBit = 0x0100, kGlStencilBufferBit = 0x0400,
                   kGlScissorTest = 0x0C11, kGlBgra = 0x80E1, kGlUnsignedByte = 0x1401, kGlBack = 0x0405,
                   kGlPackAlignment = 0x0D05;

struct TGlFunctions {
    void (*Viewport)(int, int, int, int) = nullptr;
    void (*ClearColor)(float, float, float, float) = nullptr;
    void (*ClearDepth)(double) = nullptr;
    void (*ClearStencil)(int) = nullptr;
    void (*Clear)(unsigned) = nullptr;
    void (*Enable)(unsigned) = nullptr;
    void (*Disable)(unsigned) = nullptr;
    void (*Scissor)(int, int, int, int) = nullptr;
    void (*ReadBuffer)(unsigned) = nullptr;
    void (*PixelStorei)(unsigned, int) = nullptr;
    void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
    void (*Finish)() = nullptr;
    template <class F> static void Get(F& f, const char* name) {
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    }
    bool Load() {
        Get(Viewport, "glViewport");
        Get(ClearColor, "glClearColor");
        Get(ClearDepth, "glClearDepth");
        Get(ClearStencil, "glClearStencil");
        Get(Clear, "glClear");
        Get(Enable, "glEnable");
        Get(Disable, "glDisable");
        Get(Scissor, "glScissor");
        Get(ReadBuffer, "glReadBuffer");
        Get(PixelStorei, "glPixelStorei");
        Get(ReadPixels, "glReadPixels");
        Get(Finish, "glFinish");
        return Viewport && ClearColor && ClearDepth && ClearStencil && Clear && Enable && Disable && Scissor &&
               ReadBuffer && PixelStorei && ReadPixels && Finish;
    }
};

// The device's window and context; the recording and the resources stay the null device's.
class TGLDevice : public TForwardingDevice {
public:
    TGLDevice(std::unique_ptr<IDevice> inner, const TGLWindow& window, const TGlFunctions& gl,
              const TPresentParameters& pp)
        : TForwardingDevice(std::move(inner)), FGLWindow(window), FWindow(window.Window),
          FContext(static_cast<SDL_GLContext>(window.Context)), FGl(gl), FParams(pp) {
        FGl.Viewport(0, 0, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
    }
    ~TGLDevice() override {
        CloseGLWindow(FGLWindow);
        StopVideoForWindows();
    }

    TDeviceResult Clear(uint32_t count, const TDeviceRect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) override {
        TDeviceResult r = FInner->Clear(count, rects, flags, color, z, stencil);
        if (r != kDeviceOk) return r;
        SDL_GL_MakeCurrent(FWindow, FContext);
        unsigned mask = 0;
        if (flags & kClearTarget) mask |= kGlColorBufferBit;
        if (flags & kClearZBuffer) mask |= kGlDepthBufferBit;
        if (flags & kClearStencil) mask |= kGlStencilBufferBit;
        FGl.ClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                       float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        FGl.ClearDepth(z);
        FGl.ClearStencil(int(stencil));
        if (count == 0 || !rects) {
            FGl.Clear(mask);
            return r;
        }
        // Device rectangles count rows from the top, GL's from the bottom.
        FGl.Enable(kGlScissorTest);
        for (uint32_t i = 0; i < count; ++i) {
            const TDeviceRect& rc = rects[i];
            FGl.Scissor(rc.Left, int(FParams.BackBufferHeight) - rc.Bottom, rc.Right - rc.Left, rc.Bottom - rc.Top);
            FGl.Clear(mask);
        }
        FGl.Disable(kGlScissorTest);
        return r;
    }

    TDeviceResult Present(const TDeviceRect* source, const TDeviceRect* dest, uintptr_t window) override {
        TDeviceResult r = FInner->Present(source, dest, window);
        if (r != kDeviceOk) return r;
        SDL_GL_SwapWindow(FWindow);
        return r;
    }

    // The back buffer copied whole into a 32-bit image surface is read from GL.
    TDeviceResult CopyRects(TDeviceSurface* source, const TDeviceRect* rects, uint32_t count, TDeviceSurface* dest,
                            const TDevicePoint* points) override {
        TDeviceResult r = FInner->CopyRects(source, rects, count, dest, points);
        if (r != kDeviceOk || rects || !IsBackBuffer(source)) return r;
        TSurfaceDesc d = dest->GetDesc();
        std::vector<uint8_t>* bytes = NullResourceBytes(dest);
        if (!bytes || FormatBytesPerPixel(d.Format) != 4 || d.Width != FParams.BackBufferWidth ||
            d.Height != FParams.BackBufferHeight)
            return r;
        SDL_GL_MakeCurrent(FWindow, FContext);
        std::vector<uint8_t> pixels(size_t(d.Width) * d.Height * 4);
        FGl.Finish();
        FGl.ReadBuffer(kGlBack);
        FGl.PixelStorei(kGlPackAlignment, 1);
        FGl.ReadPixels(0, 0, int(d.Width), int(d.Height), kGlBgra, kGlUnsignedByte, pixels.data());
        const size_t pitch = size_t(d.Width) * 4;
        for (uint32_t y = 0; y < d.Height; ++y)
            std::memcpy(bytes->data() + y * pitch, pixels.data() + (d.Height - 1 - y) * pitch, pitch);
        return r;
    }

private:
    bool IsBackBuffer(TDeviceSurface* s) {
        TDeviceSurface* back = nullptr;
        if (FInner->GetBackBuffer(0, back) != kDeviceOk) return false;
        bool same = back == s;
        back->Release();
        return same;
    }

    TGLWindow FGLWindow;
    SDL_Window* FWindow;
    SDL_GLContext FContext;
    TGlFunctions FGl;
    TPresentParameters FParams;
};

}  // namespace

TGLGraphicsSystem::TGLGraphicsSystem() {
    // The facts probe asked GL already: the adapter's description, memory and formats.
    for (TNullAdapter& a : Adapters()) {
        a.DisplayFormats = {kFmtX8R8G8B8, kFmtR5G6B5};
        a.Caps.MaxTextureWidth = a.Caps.MaxTextureHeight = 8192;
        a.MaxMultiSampleType = 4;
    }
}

TDeviceResult TGLGraphicsSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow,
                                              uint32_t behaviorFlags, TPresentParameters& params,
                                              std::unique_ptr<IDevice>& out) {
    std::unique_ptr<IDevice> inner;
    TDeviceResult r = TNullGraphicsSystem::CreateDevice(adapter, deviceType, focusWindow, behaviorFlags, params, inner);
    if (r != kDeviceOk) return r;
    std::string why;
    if (!StartVideoForWindows(why)) return kErrNotAvailable;
    TGLWindowRequest request;
    request.Caption = "Vargants Arena";
    request.Width = int(params.BackBufferWidth);
    request.Height = int(params.BackBufferHeight);
    request.FullScreen = !params.Windowed;
    request.DepthBits = params.AutoDepthStencilFormat == kFmtD16 ? 16 : 24;
    request.Samples = int(params.MultiSampleType);
    TGLWindow window;
    TGlFunctions gl;
    if (!OpenGLWindow(request, window, why)) {
        StopVideoForWindows();
        return kErrNotAvailable;
    }
    if (!gl.Load()) {
        CloseGLWindow(window);
        StopVideoForWindows();
        return kErrNotAvailable;
    }
    out = std::make_unique<TGLDevice>(std::move(inner), window, gl, params);
    return kDeviceOk;
}

}  // namespace platform
