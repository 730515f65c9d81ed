/*
 * Passes device calls on unchanged to one wrapped device, so a subclass can alter one call and
 * inherit the rest. The wrapper owns the wrapped device, and wrappers can be stacked, each holding
 * the next. A call travels from the outermost wrapper inward; results and out-parameters come back
 * as the innermost device left them unless an override on the way changes them. Nothing is cached
 * or checked here, so the wrapped device's own rules on arguments and call order apply as they
 * stand.
 */
#pragma once
// A device that hands every call to another one: backends and test doubles override only the
// calls they change.

#include <memory>
#include <utility>

#include "platform/device/Device.h"

namespace platform {

// An override that still wants the wrapped device to act must call FInner or the base method
// itself. Calls the wrapped device makes on itself do not come back through the wrapper, so
// overrides do not see them. A virtual added to IDevice needs a forward here as well: a pure one
// would leave this class abstract, and one with a default body would run on the wrapper and never
// reach the wrapped device.
class TForwardingDevice : public IDevice {
public:
    // inner must not be null: the forwards dereference FInner without testing it.
    explicit TForwardingDevice(std::unique_ptr<IDevice> inner) : FInner(std::move(inner)) {}
    // Borrowed: the wrapper keeps ownership, and the pointer dies with it. Calls made through it
    // skip the wrapper's overrides. Helpers that cast to a concrete device, such as
    // NullDevicePresentParameters, need this pointer, since a cast of the wrapper itself gives
    // null.
    IDevice* Inner() const { return FInner.get(); }

    TDeviceResult TestCooperativeLevel() override { return FInner->TestCooperativeLevel(); }
    bool GetWindowState(bool& minimised, bool& focused) override { return FInner->GetWindowState(minimised, focused); }
    void MinimiseWindow() override { FInner->MinimiseWindow(); }
    uint32_t GetAvailableTextureMem() override { return FInner->GetAvailableTextureMem(); }
    TDeviceResult Present(const TDeviceRect* source, const TDeviceRect* dest, uintptr_t window) override {
        return FInner->Present(source, dest, window);
    }
    TDeviceResult BeginScene() override { return FInner->BeginScene(); }
    TDeviceResult EndScene() override { return FInner->EndScene(); }
    TDeviceResult Clear(uint32_t count, const TDeviceRect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) override {
        return FInner->Clear(count, rects, flags, color, z, stencil);
    }
    TDeviceResult SetViewport(const TViewport& vp) override { return FInner->SetViewport(vp); }
    TDeviceResult SetTransform(uint32_t state, const TDeviceMatrix& m) override {
        return FInner->SetTransform(state, m);
    }
    TDeviceResult SetRenderState(uint32_t state, uint32_t value) override {
        return FInner->SetRenderState(state, value);
    }
    TDeviceResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return FInner->SetTextureStageState(stage, type, value);
    }
    TDeviceResult SetTexture(uint32_t stage, TDeviceTexture* texture) override {
        return FInner->SetTexture(stage, texture);
    }
    TDeviceResult SetMaterial(const TDeviceMaterial& m) override { return FInner->SetMaterial(m); }
    TDeviceResult SetLight(uint32_t index, const TDeviceLight& l) override { return FInner->SetLight(index, l); }
    TDeviceResult LightEnable(uint32_t index, bool enable) override { return FInner->LightEnable(index, enable); }
    TDeviceResult SetStreamSource(uint32_t stream, TDeviceVertexBuffer* vb, uint32_t stride) override {
        return FInner->SetStreamSource(stream, vb, stride);
    }
    TDeviceResult SetVertexShader(uint32_t fvf) override { return FInner->SetVertexShader(fvf); }
    TDeviceResult SetIndices(TDeviceIndexBuffer* ib, uint32_t baseVertexIndex) override {
        return FInner->SetIndices(ib, baseVertexIndex);
    }
    TDeviceResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t primitiveCount) override {
        return FInner->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    // The resource goes to the caller just as the wrapped device made it, so it can be handed back
    // later through SetStreamSource. An override that wraps resources of its own must unwrap them
    // in each call that takes one.
    TDeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                     TDeviceVertexBuffer*& out) override {
        return FInner->CreateVertexBuffer(length, usage, fvf, pool, out);
    }
    TDeviceResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                    TDeviceIndexBuffer*& out) override {
        return FInner->CreateIndexBuffer(length, usage, format, pool, out);
    }
    TDeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                uint32_t pool, TDeviceTexture*& out) override {
        return FInner->CreateTexture(width, height, levels, usage, format, pool, out);
    }
    TDeviceResult UpdateTexture(TDeviceTexture* source, TDeviceTexture* dest) override {
        return FInner->UpdateTexture(source, dest);
    }
    TDeviceResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                     bool lockable, TDeviceSurface*& out) override {
        return FInner->CreateRenderTarget(width, height, format, multiSample, lockable, out);
    }
    TDeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                            TDeviceSurface*& out) override {
        return FInner->CreateDepthStencilSurface(width, height, format, multiSample, out);
    }
    TDeviceResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, TDeviceSurface*& out) override {
        return FInner->CreateImageSurface(width, height, format, out);
    }
    TDeviceResult CopyRects(TDeviceSurface* source, const TDeviceRect* rects, uint32_t count, TDeviceSurface* dest,
                            const TDevicePoint* points) override {
        return FInner->CopyRects(source, rects, count, dest, points);
    }
    TDeviceResult SetRenderTarget(TDeviceSurface* target, TDeviceSurface* depthStencil) override {
        return FInner->SetRenderTarget(target, depthStencil);
    }
    // The wrapper adds no reference of its own, so the caller releases only what the wrapped
    // device handed out.
    TDeviceResult GetRenderTarget(TDeviceSurface*& out) override { return FInner->GetRenderTarget(out); }
    TDeviceResult GetDepthStencilSurface(TDeviceSurface*& out) override { return FInner->GetDepthStencilSurface(out); }
    TDeviceResult GetBackBuffer(uint32_t index, TDeviceSurface*& out) override {
        return FInner->GetBackBuffer(index, out);
    }
    void SetGammaRamp(uint32_t flags, const TGammaRamp& ramp) override { FInner->SetGammaRamp(flags, ramp); }
    TDeviceResult SetCursorProperties(uint32_t hotX, uint32_t hotY, TDeviceSurface* image) override {
        return FInner->SetCursorProperties(hotX, hotY, image);
    }
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override { FInner->SetCursorPosition(x, y, flags); }
    bool ShowCursor(bool show) override { return FInner->ShowCursor(show); }

protected:
    // Destroyed after a subclass's destructor body has run, so that body may still use the wrapped
    // device.
    std::unique_ptr<IDevice> FInner;
};

}  // namespace platform
