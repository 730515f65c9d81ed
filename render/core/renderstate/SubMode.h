#pragma once
// Render states as choices: each family (culling, fog, blending, ...) owns its sub modes and
// sends a new one only when it differs from the one on the device; the grouper holds every
// family, applies whole presets through them and tests every sub mode against the device once.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "render/core/layers/CalqueIM.h"

class ZIDRenderStateSubModeHandler;

// Direct3D state numbers and values the families send.
namespace d3d {
inline constexpr uint32_t RS_ZENABLE = 7, RS_FILLMODE = 8, RS_SHADEMODE = 9, RS_ZWRITEENABLE = 14,
                          RS_ALPHATESTENABLE = 15, RS_LASTPIXEL = 16, RS_SRCBLEND = 19, RS_DESTBLEND = 20,
                          RS_CULLMODE = 22, RS_ZFUNC = 23, RS_ALPHAREF = 24, RS_ALPHAFUNC = 25, RS_DITHERENABLE = 26,
                          RS_ALPHABLENDENABLE = 27, RS_FOGENABLE = 28, RS_SPECULARENABLE = 29, RS_FOGCOLOR = 34,
                          RS_FOGTABLEMODE = 35, RS_FOGSTART = 36, RS_FOGEND = 37, RS_FOGDENSITY = 38,
                          RS_ZBIAS = 47, RS_TEXTUREFACTOR = 60, RS_WRAP0 = 128, RS_WRAP1 = 129, RS_CLIPPING = 136,
                          RS_LIGHTING = 137, RS_AMBIENT = 139, RS_FOGVERTEXMODE = 140, RS_COLORVERTEX = 141,
                          RS_MULTISAMPLEANTIALIAS = 161;
inline constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
}  // namespace d3d

// One choice of a family: the handful of states it sends.
class ZIDRenderStateSubMode : public ZIDGroupRenderState {
    XAL_CLASS(ZIDRenderStateSubMode, ZIDGroupRenderState)
public:
    // Applied through its handler, so an unchanged choice sends nothing.
    void Apply() override;
    virtual void TestDeviceCaps(const platform::TDeviceCaps& caps) { (void)caps; }
    virtual void ApplyStates() {}
    virtual bool IsVirtual() const { return false; }

    bool IsValid() const { return FTarget != this && FTarget ? FTarget->IsValid() : FValid; }
    void Invalidate() {
        if (!FValid) return;
        FValid = false;
        Reason = "SubMode Invalidated";
    }
    // Used by a test to refuse the sub mode.
    void Refuse(const std::string& reason) {
        FValid = false;
        Reason = reason;
    }
    ZIDRenderStateSubMode* Target() const { return FTarget ? FTarget : const_cast<ZIDRenderStateSubMode*>(this); }
    void SetTarget(ZIDRenderStateSubMode* target) { FTarget = target; }
    ZIDRenderStateSubModeHandler* Handler() const { return FHandler; }
    bool Tested() const { return FTested; }
    std::string Reason;

    static void SetRenderState(uint32_t state, uint32_t value);
    static void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);

private:
    friend class ZIDRenderStateSubModeHandler;
    ZIDRenderStateSubMode* FTarget = nullptr;
    ZIDRenderStateSubModeHandler* FHandler = nullptr;
    bool FValid = false, FTested = false;
};

// One family: its sub modes, the one on the device, its default and inactive choices.
class ZIDRenderStateSubModeHandler : public TSuperXalObject {
    XAL_CLASS(ZIDRenderStateSubModeHandler, TSuperXalObject)
public:
    explicit ZIDRenderStateSubModeHandler(const std::string& name);
    // Owns the sub modes; keeps them in the given order (the test order).
    void Init(const std::vector<ZIDRenderStateSubMode*>& subModes, ZIDRenderStateSubMode* defaultSubMode,
              ZIDRenderStateSubMode* inactiveSubMode);
    void ReleaseResources() override;

    virtual void BeforeTestDeviceCaps(const platform::TDeviceCaps& caps) { (void)caps; }
    virtual void AfterTestDeviceCaps(const platform::TDeviceCaps& caps) { (void)caps; }
    virtual void ApplyCommonStates() {}
    virtual void ResetState() {}

    void Apply(ZIDRenderStateSubMode* subMode);
    // Puts the inactive sub mode on the device unless it is there already.
    void ApplyInactive();
    // The next apply sends everything again.
    void Reset();
    void SetInactif(bool flag);
    bool Inactif() const { return FInactif; }
    void SetDefaultSubMode(ZIDRenderStateSubMode* subMode);
    void SetPresetDefault(ZIDRenderStateSubMode* subMode) { FDefault = subMode; }
    void TestDeviceCaps(const platform::TDeviceCaps& caps);
    void AddLog(const std::string& text) { FLog.push_back(text); }

    const std::string& MyName() const { return FName; }
    bool SafeMode = false;
    bool VerifCapsMode = false;
    int32_t Count() const { return int32_t(FSubModes.size()); }
    ZIDRenderStateSubMode* SubMode(int32_t i) const { return FSubModes[size_t(i)]; }
    ZIDRenderStateSubMode* Current() const { return FCurrent; }
    ZIDRenderStateSubMode* DefaultSubMode() const { return FDefault; }
    ZIDRenderStateSubMode* InactiveSubMode() const { return FInactive; }
    // The scenes' debug re-draws swap it (additive blending) and put it back.
    void SetInactiveSubMode(ZIDRenderStateSubMode* subMode) { FInactive = subMode; }
    const std::vector<std::string>& Log() const { return FLog; }

protected:
    std::string FName;
    bool FInactif = false;
    std::vector<ZIDRenderStateSubMode*> FSubModes;
    ZIDRenderStateSubMode* FCurrent = nullptr;
    ZIDRenderStateSubMode* FDefault = nullptr;
    ZIDRenderStateSubMode* FInactive = nullptr;
    std::vector<std::string> FLog;
};

// Holds every family and applies presets through them; one per program.
class TSubModeMegaGrouper : public TSuperXalObject {
    XAL_CLASS(TSubModeMegaGrouper, TSuperXalObject)
public:
    // Becomes the program's grouper and fills the device wrapper's reset hook.
    TSubModeMegaGrouper();
    // Releases the handlers.
    void ReleaseResources() override;
    virtual void ApplyPresetStates(ZIDGroupRenderState* preset) { (void)preset; }

    // The grouper owns the handler.
    void AddHandler(ZIDRenderStateSubModeHandler* handler) { FHandlers.push_back(handler); }
    ZIDRenderStateSubModeHandler* GetHandler(int32_t index) const {
        return index >= 0 && index < Count() ? FHandlers[size_t(index)] : nullptr;
    }
    void ApplyPreset(ZIDGroupRenderState* preset);
    void ResetAll();
    void ForgetCurrentPreset() { FCurrentPreset = nullptr; }
    void TestDeviceCaps(const platform::TDeviceCaps& caps, const std::string& text);
    // Installs the wrapper's reset hook (the wrapper may come after the grouper).
    void HookEncapsulor();

    bool SafeMode = false;
    int32_t Count() const { return int32_t(FHandlers.size()); }
    ZIDGroupRenderState* CurrentPreset() const { return FCurrentPreset; }
    const std::vector<std::string>& Log() const { return FLog; }
    const platform::TDeviceCaps& Caps() const { return FCaps; }

protected:
    std::vector<ZIDRenderStateSubModeHandler*> FHandlers;
    ZIDGroupRenderState* FCurrentPreset = nullptr;
    std::vector<std::string> FLog;
    platform::TDeviceCaps FCaps;
};

TSubModeMegaGrouper* SubModeMegaGrouper();

// ---- culling ----

class TCullingSubMode : public ZIDRenderStateSubMode {
    XAL_CLASS(TCullingSubMode, ZIDRenderStateSubMode)
};
class TCullingSubMode_Oui : public TCullingSubMode {
    XAL_CLASS(TCullingSubMode_Oui, TCullingSubMode)
public:
    void ApplyStates() override;
};
class TCullingSubMode_Non : public TCullingSubMode {
    XAL_CLASS(TCullingSubMode_Non, TCullingSubMode)
public:
    void ApplyStates() override;
};

class ZIDRenderStateSubModeHandler_Culling : public ZIDRenderStateSubModeHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Culling, ZIDRenderStateSubModeHandler)
public:
    // Becomes the program's culling handler.
    ZIDRenderStateSubModeHandler_Culling();
    void ReleaseResources() override;
    // Greater than 0: counter-clockwise faces culled, 0: none, less than 0: clockwise.
    void SetSensCulling(int32_t direction);
    int32_t SensCulling() const { return FSensCulling; }
    uint32_t CullValue() const { return FCullValue; }
    bool UseSensCulling = true;
    TCullingSubMode_Oui* Oui() const { return FOui; }
    TCullingSubMode_Non* Non() const { return FNon; }

private:
    int32_t FSensCulling = 1;
    uint32_t FCullValue = d3d::CULL_CCW;
    TCullingSubMode_Oui* FOui = nullptr;
    TCullingSubMode_Non* FNon = nullptr;
};

ZIDRenderStateSubModeHandler_Culling* CullingHandler();
