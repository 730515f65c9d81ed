#pragma once
// Workarounds for display adapters that need the render-state layer to behave differently,
// chosen by the adapter's description. A workaround changes engine options and sub modes once
// (ApplyHacks) and may act before each render-state preset is applied.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalDirectX8ApplicationInstance;

// What the workarounds change in the render-state layer's handlers; the layer installs it
// (RenderCore().CardSubModes). Without it those changes are skipped.
class IIVideoCardSubModes {
public:
    virtual ~IIVideoCardSubModes() = default;
    // The stage-0 colour-operation handler applies its inactive sub mode unless already current.
    virtual void Texture1ApplyInactive() = 0;
    // The stage-0 addressing handler: Clamp, Mirror and ClampV invalid, Wrap in Mirror's place.
    virtual void Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap() = 0;
    // The stage-1 colour-operation handler's LightMap sub mode invalid.
    virtual void Texture2InvalidateLightMap() = 0;
    // The "other" handler switched off.
    virtual void SetOtherInactif() = 0;
};

class TVideoCard_Hacker : public TSuperXalObject {
    XAL_CLASS(TVideoCard_Hacker, TSuperXalObject)
public:
    virtual void BeforeApplyRenderState(TSuperXalObject* preset) { (void)preset; }
    virtual void AfterApplyRenderState(TSuperXalObject* preset) { (void)preset; }
    virtual void ApplyHacks() {}
};

class TVideoCard_Hacker_RagePro : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_RagePro, TVideoCard_Hacker)
public:
    void BeforeApplyRenderState(TSuperXalObject* preset) override;
    void ApplyHacks() override;
};
class TVideoCard_Hacker_Savage4 : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_Savage4, TVideoCard_Hacker)
public:
    void ApplyHacks() override;
};
class TVideoCard_Hacker_AllInWonder : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_AllInWonder, TVideoCard_Hacker)
public:
    void ApplyHacks() override;
};
class TVideoCard_Hacker_Intel740 : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_Intel740, TVideoCard_Hacker)
public:
    void ApplyHacks() override;
};
class TVideoCard_Hacker_Voodoo : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_Voodoo, TVideoCard_Hacker)
};
class TVideoCard_Hacker_RADEON : public TVideoCard_Hacker {
    XAL_CLASS(TVideoCard_Hacker_RADEON, TVideoCard_Hacker)
};

// The factory: the base gives the plain workaround object.
class TVideoCard_Hacker_Handler : public TSuperXalObject {
    XAL_CLASS(TVideoCard_Hacker_Handler, TSuperXalObject)
public:
    virtual TVideoCard_Hacker* ChooseHacker(TXalDirectX8ApplicationInstance* instance);
};

class TVideoCard_Hacker_Handler_Kardun : public TVideoCard_Hacker_Handler {
    XAL_CLASS(TVideoCard_Hacker_Handler_Kardun, TVideoCard_Hacker_Handler)
public:
    TVideoCard_Hacker* ChooseHacker(TXalDirectX8ApplicationInstance* instance) override;
    // The rules on a description alone (ASCII case folded).
    static TVideoCard_Hacker* ChooseForDescription(const std::string& description);
};
