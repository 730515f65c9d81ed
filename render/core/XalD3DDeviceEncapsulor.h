#pragma once
// Every call that draws or changes device state goes through this one object: it skips what is
// already in place (compared by identity, never by content), counts what the frame did, logs
// calls and errors to files when asked, and turns a failing draw-path call into recovery
// mode, from which the frame restores the device. It is a device dependant: a new device
// makes it forget everything it remembered.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/object/SingleObjectContainer.h"
#include "platform/device/Device.h"
#include "render/core/DirectXGraphicDependantObject.h"

class ZIDMaterial;
class TXalD3DDeviceEncapsulor;

// What the wrapper needs of a video vertex or index buffer (the buffer classes derive from
// these). A holder lets go of a buffer by itself when the buffer is freed, so a new buffer at
// the same address is never taken for the remembered one.
class TXalD3DVideoVertexBuffer : public TSingleObjectForContainer {
    XAL_CLASS(TXalD3DVideoVertexBuffer, TSingleObjectForContainer)
public:
    platform::TDeviceVertexBuffer* DeviceBuffer = nullptr;
    uint32_t VertexSize = 0;
    uint32_t FVF = 0;
};
class TXalD3DVideoIndexBuffer : public TSingleObjectForContainer {
    XAL_CLASS(TXalD3DVideoIndexBuffer, TSingleObjectForContainer)
public:
    platform::TDeviceIndexBuffer* DeviceBuffer = nullptr;
};

// A texture drawn into: its surface and whether it wants the device's depth buffer.
class TXalD3DRenderTarget : public TSuperXalObject {
    XAL_CLASS(TXalD3DRenderTarget, TSuperXalObject)
public:
    platform::TDeviceSurface* Surface = nullptr;
    bool WantsDepthBuffer = false;
};

class TSuperXalD3DEncapsulorObjectSOC : public TSingleObjectContainer {
    XAL_CLASS(TSuperXalD3DEncapsulorObjectSOC, TSingleObjectContainer)
public:
    TXalD3DDeviceEncapsulor* Encapsulor = nullptr;
};
class TXalD3DDeviceEncapsulorVBSOC : public TSuperXalD3DEncapsulorObjectSOC {
    XAL_CLASS(TXalD3DDeviceEncapsulorVBSOC, TSuperXalD3DEncapsulorObjectSOC)
};
class TXalD3DDeviceEncapsulorIBSOC : public TSuperXalD3DEncapsulorObjectSOC {
    XAL_CLASS(TXalD3DDeviceEncapsulorIBSOC, TSuperXalD3DEncapsulorObjectSOC)
};

// The hooks later subsystems fill.
struct TEncapsulorHooks {
    // Makes the texture resident and binds it (through RealDX_SetTexture); true on success.
    std::function<bool(int stage, TSuperXalObject* texture)> BindTexture;
    // The render-state layer forgets its current preset and resets every handler.
    std::function<void()> ResetAll;
    // Sums the vertex types' counters (processed, without buffer, with buffer) and restarts them.
    std::function<void(int32_t& processed, int32_t& noVB, int32_t& vb)> TakeVertexStatistics;
    // The application is active and its window not minimised.
    std::function<bool()> ApplicationActive;
    // The last turn's duration in seconds.
    std::function<double()> LastTurnSeconds;
};

class TXalD3DDeviceEncapsulor : public TDirectXGraphicDependantObject {
    XAL_CLASS(TXalD3DDeviceEncapsulor, TDirectXGraphicDependantObject)
public:
    static constexpr int kLights = 8;

    TXalD3DDeviceEncapsulor();
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    TEncapsulorHooks Hooks;

    // ---- state and resources ----
    platform::TDeviceResult SetMaterial(ZIDMaterial* material);
    platform::TDeviceResult SetTexture0(TSuperXalObject* texture) { return SetStageTexture(0, texture); }
    platform::TDeviceResult SetTexture1(TSuperXalObject* texture) { return SetStageTexture(1, texture); }
    platform::TDeviceResult RealDX_SetTexture(int stage, platform::TDeviceTexture* texture);
    platform::TDeviceResult SetLight(int index, const platform::TDeviceLight* light);
    const platform::TDeviceLight* GetLight(int index) const { return FLights[size_t(index)]; }
    platform::TDeviceResult LightEnable(int index, bool enable);
    platform::TDeviceResult SetRenderState(uint32_t state, uint32_t value);
    platform::TDeviceResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    platform::TDeviceResult SetTransform(uint32_t state, const platform::TDeviceMatrix& m);
    platform::TDeviceResult SetTextureTransform(uint32_t stage, const platform::TDeviceMatrix& m);
    platform::TDeviceResult SetWorldMatrix(const platform::TDeviceMatrix& m);
    platform::TDeviceResult SetWorldIdentity();
    platform::TDeviceResult SetBumpEnvironment(uint32_t stage, const float matrix[2][2], float scale, float offset);
    platform::TDeviceResult SetViewport(const platform::TViewport& vp);
    platform::TDeviceResult SetRenderTarget(TXalD3DRenderTarget* target, bool refuseDepth);
    platform::TDeviceResult SetDefaultRenderTarget();
    bool UpdateTexture(platform::TDeviceTexture* dest, platform::TDeviceTexture* source);
    // One more reference for the caller.
    platform::TDeviceSurface* GetRenderTargetSurface();
    // An image surface of the current target's size and format holding its pixels; the caller
    // owns it. Nil when the device cannot give it.
    platform::TDeviceSurface* CopyBackBuffer();
    platform::TDeviceSurface* CopySurface(TXalD3DRenderTarget* texture);

    // ---- drawing ----
    platform::TDeviceResult SetVertexSource(TXalD3DVideoVertexBuffer* vb);
    platform::TDeviceResult SetIndexSource(TXalD3DVideoIndexBuffer* ib, uint32_t baseVertexIndex);
    platform::TDeviceResult FinalDrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                      uint32_t startIndex, uint32_t indexCount);
    platform::TDeviceResult DrawIndexed(uint32_t type, TXalD3DVideoVertexBuffer* vb, uint32_t baseVertexIndex,
                                        uint32_t vertexCount, TXalD3DVideoIndexBuffer* ib, uint32_t startIndex,
                                        uint32_t indexCount);

    // ---- frame ----
    platform::TDeviceResult BeginScene();
    platform::TDeviceResult EndScene();
    platform::TDeviceResult ClearAll();
    platform::TDeviceResult Clear();
    platform::TDeviceResult ClearZBuffer();
    platform::TDeviceResult ClearRect(const platform::TDeviceRect& rect);
    void Present();
    bool IsDeviceUsable() const;

    // ---- recovery ----
    void SwitchToRecoveryMode(const std::string& label, platform::TDeviceResult result);
    void ReportExternalError(const std::string& label, platform::TDeviceResult result);
    void RestoreIfActive();
    // Waits until the application is active again, then rebuilds the device; EQuitGame (code 0)
    // when the application ends meanwhile.
    void ForceRestoreCorrectState();
    void Reset();

    // ---- logs (with UltraLogCaps) ----
    void LogCall(const std::string& label);
    void LogError(const std::string& label, platform::TDeviceResult result);
    const std::vector<std::string>& CallLogLines() const { return FCallLog; }
    const std::vector<std::string>& ErrorLogLines() const { return FErrorLog; }
    static std::string RenderStateName(uint32_t state);
    static std::string TextureStageStateName(uint32_t type);

    bool IsInRecoveryState = false;
    bool IsDeviceLost = false;
    int32_t NbVertexProcessed = 0, NbVertexNoVBDrawed = 0, NbTriangleNoVBDrawed = 0, NbVertexVBDrawed = 0,
            NbTriangleVBDrawed = 0, NbTriangleDrawed = 0, NbVertexDrawed = 0, NbEffetctiveSetTexture = 0,
            NbEffectiveStateChange = 0, NbMatrixChange = 0, NbDrawPrimitiveCalled = 0;
    float AverageNbPrimitivePerCall = 0;
    int32_t NbRedundantStateChangesPerFrame = 0;
    // The triangles per second in thousands, averaged as the statistics of the turn are.
    double NbTriangleParSeconde = 0;

    bool Debug_DoNotSetStreamSource = false, Debug_DoNotSetTexture = false, Debug_DoNotSetMaterial = false,
         Debug_DoNotSetRenderState = false, Debug_DoNotDrawPrimitive = false, Debug_ForceVIBSet = false,
         Debug_ForceSetTexture = false, Debug_DoNotClear = false, Debug_ForceResetOnBeginScene = false;
    bool GetDebug_UseDrawPrimitiveWait() const { return FUseDrawPrimitiveWait; }
    void SetDebug_UseDrawPrimitiveWait(bool v) {
        FUseDrawPrimitiveWait = v;
        FDrawPrimitiveWaitCount = 0;
    }

    ZIDMaterial* RememberedMaterial() const { return FMaterial; }
    TSuperXalObject* RememberedTexture(int stage) const { return FTextures[size_t(stage)]; }
    TXalD3DRenderTarget* RememberedRenderTarget() const { return FRenderTarget; }
    bool StatesValid() const { return FStatesValid; }
    bool InScene() const { return FInScene; }

private:
    platform::IDevice* Device() const;
    platform::TDeviceResult SetStageTexture(int stage, TSuperXalObject* texture);
    platform::TDeviceResult SetVertexStreamSource(TXalD3DVideoVertexBuffer* vb);
    platform::TDeviceResult SetIndexStreamSource(TXalD3DVideoIndexBuffer* ib, uint32_t baseVertexIndex);
    void ForgetSources();
    // The label is read only when the call failed: a literal, or a transform's number, so that a
    // call that works makes no string.
    platform::TDeviceResult Logged(const char* label, platform::TDeviceResult r);
    platform::TDeviceResult LoggedTransform(uint32_t state, platform::TDeviceResult r);
    void WriteLog(const std::vector<std::string>& lines, const char* file);

    ZIDMaterial* FMaterial = nullptr;
    uint32_t FMaterialChange = 0;
    std::array<TSuperXalObject*, 2> FTextures{};
    TXalD3DRenderTarget* FRenderTarget = nullptr;
    std::vector<std::string> FErrorLog, FCallLog;
    bool FInScene = false;
    bool FWorldIsIdentity = false;
    std::array<const platform::TDeviceLight*, kLights> FLights{};
    std::array<bool, kLights> FLightEnabled{};
    bool FUseDrawPrimitiveWait = false;
    int FDrawPrimitiveWaitCount = 0;
    uint32_t FBaseVertexIndex = 0;
    TXalD3DDeviceEncapsulorVBSOC* FVertexHolder = nullptr;
    TXalD3DDeviceEncapsulorIBSOC* FIndexHolder = nullptr;
    uint32_t FCurrentFVF = 0;
    bool FStatesValid = true;
};

// The running wrapper (nil before the 3D base start-up makes it).
TXalD3DDeviceEncapsulor* D3DDeviceEncapsulor();
