/*
 * Chooses a workaround from words in the adapter's description and carries out its changes. The
 * description is folded to capitals and tested against names in a fixed order, with an object that
 * changes nothing as the fallback. The changes go through the SafeMode option or through
 * RenderCore().CardSubModes, and are skipped when the target does not exist. The caller owns the
 * object it receives.
 */
#include "render/core/VideoCard_Hacker.h"

#include "foundation/services/XalLogger.h"
#include "platform/TextCase.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalDirectX8Init.h"

XAL_IMPLEMENT_CLASS(TVideoCard_Hacker)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_RagePro)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_Savage4)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_AllInWonder)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_Intel740)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_Voodoo)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_RADEON)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_Handler)
XAL_IMPLEMENT_CLASS(TVideoCard_Hacker_Handler_Kardun)

namespace {

void SetSafeMode() {
    if (TD3DEngine_Option* o = D3DEngineOption()) o->SafeMode = true;
}

// Used by the one-time changes only. BeforeApplyRenderState reads the slot directly, which keeps
// this message out of a path that runs for each preset.
IIVideoCardSubModes* SubModes() {
    IIVideoCardSubModes* s = RenderCore().CardSubModes;
    if (!s) SendDebugMessage("Video card workaround : no render-state handlers yet, sub modes left alone");
    return s;
}

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

}  // namespace

void TVideoCard_Hacker_RagePro::BeforeApplyRenderState(TSuperXalObject*) {
    if (IIVideoCardSubModes* s = RenderCore().CardSubModes) s->Texture1ApplyInactive();
}
void TVideoCard_Hacker_RagePro::ApplyHacks() { SetSafeMode(); }
void TVideoCard_Hacker_Savage4::ApplyHacks() { SetSafeMode(); }
void TVideoCard_Hacker_AllInWonder::ApplyHacks() {
    if (IIVideoCardSubModes* s = SubModes()) s->Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap();
}
void TVideoCard_Hacker_Intel740::ApplyHacks() {
    if (IIVideoCardSubModes* s = SubModes()) {
        s->Texture2InvalidateLightMap();
        s->SetOtherInactif();
    }
}

TVideoCard_Hacker* TVideoCard_Hacker_Handler::ChooseHacker(TXalDirectX8ApplicationInstance*) {
    return XalNew<TVideoCard_Hacker>();
}

TVideoCard_Hacker* TVideoCard_Hacker_Handler_Kardun::ChooseForDescription(const std::string& description) {
    const std::string d = Upper(description);
    // The first match wins, so the order below is part of the rule. A description holding both
    // ALL-IN-WONDER and RADEON fails the second test and falls through towards the RADEON one.
    auto has = [&](const char* w) { return d.find(w) != std::string::npos; };
    if (has("RAGEPRO") || has("RAGE PRO")) return XalNew<TVideoCard_Hacker_RagePro>();
    if (has("ALL-IN-WONDER") && !has("RADEON")) return XalNew<TVideoCard_Hacker_AllInWonder>();
    if (has("SAVAGE4")) return XalNew<TVideoCard_Hacker_Savage4>();
    if (has("VOODOO")) return XalNew<TVideoCard_Hacker_Voodoo>();
    if (has("INTEL740")) return XalNew<TVideoCard_Hacker_Intel740>();
    if (has("RADEON")) return XalNew<TVideoCard_Hacker_RADEON>();
    return XalNew<TVideoCard_Hacker>();
}

TVideoCard_Hacker* TVideoCard_Hacker_Handler_Kardun::ChooseHacker(TXalDirectX8ApplicationInstance* instance) {
    // Without an instance or an adapter record there is no text to match, so the plain object is
    // chosen.
    return ChooseForDescription(instance && instance->AdapterInfo ? instance->AdapterInfo->Description : "");
}
