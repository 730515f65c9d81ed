/*
 * Moves the shadow, light, cursor and texture settings between the graphics options and the
 * window. Create sets limits and handlers, Fill loads the controls, and Write stores them. All
 * three rely on Correct, which brings the render-target numbers into a valid state and refreshes
 * what depends on them. It runs after loading, on edits of those numbers or of the two main shadow
 * boxes, and again before storing.
 */
#include "app/forms/SkullRingOptionGraphique_Expert.h"

#include <algorithm>
#include <cmath>

#include "app/forms/fmSkullRingOption.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"

XAL_IMPLEMENT_CLASS(TSkullRingOptionGraphique_Expert)

namespace {

// A power of two has a single bit set, so 64 & 63 is 0; the v > 0 test keeps out 0, which would
// pass the bit test too.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// An edit's number as an integer; typed values far outside any sensible size are capped first.
int ToInt(double v) { return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : 0; }

}  // namespace

// From 1024, an up arrow gives 1025, which becomes 2 * 1025 - 2 = 2048; a down arrow gives 1023,
// which becomes 1024 / 2 = 512. Other values round down, so 1500 gives 1024. The limits are
// applied first, so 63 is raised to 64 and stays there.
int CorrectRenderTargetWidth(int v) {
    if (v < 64) v = 64;
    if (v >= 4097) v = 4096;
    if (IsPowerOfTwo(v - 1)) v = 2 * v - 2;
    else if (IsPowerOfTwo(v + 1)) v = (v + 1) / 2;
    else v = 1 << int(std::log2(double(v)));
    return std::clamp(v, 64, 4096);
}

void TSkullRingOptionGraphique_Expert::Create(TfmSkullRingOption& w) {
    w.DynamicLightMaxCountSE.Min = 0;
    w.DynamicLightMaxCountSE.Max = 8;
    // Opens the property inspector, which the developer tools provide; off until they do.
    w.SuperUserModeButton.Enabled = false;
    // The handlers keep references to this object and to the window, so both must outlive any
    // event from these controls.
    for (platform::forms::TNumberEdit* n : {&w.RenderTargetCountSE, &w.RenderTargetWidthSE, &w.RenderTargetBitDepthSE})
        n->OnChange = [this, &w](auto&) { Correct(w); };
    for (platform::forms::TCheckBox* c : {&w.CharacterShadowsCB, &w.BuildingShadowsCB}) c->OnClick = [this, &w](auto&) { Correct(w); };
}

void TSkullRingOptionGraphique_Expert::Fill(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    if (TOptionGraphic_Divers* d = g.OptionGraphic_Divers) {
        // The option says "no clipping" and the box says "clipping", so the value is negated here
        // and in Write.
        w.ShadowClippingCB.Checked = !d->NoClippingOmbre;
        w.CharacterShadowsCB.Checked = d->OmbresPerso;
        w.CharacterShadowsDynamicCB.Checked = d->OmbresPersoUseDynamic;
        w.BuildingShadowsCB.Checked = d->OmbresBatiments;
        w.BuildingShadowsDynamicCB.Checked = d->OmbresBatimentsUseDynamic;
        w.RenderTargetCountSE.SetValue(d->OmbreRenderTargetCount);
        w.RenderTargetWidthSE.SetValue(d->OmbreRenderTargetWidth);
        w.RenderTargetBitDepthSE.SetValue(d->OmbreRenderTargetBitDepth);
        w.ShadowFadingCB.Checked = d->OmbreFade;
        w.RefreshShadowsEveryFrameCB.Checked = d->ForceOmbreRecompute;
        w.NoShadowCullingCB.Checked = d->ForceOmbreNoCulling;
        w.DynamicLightingCB.Checked = d->DynamicLighting;
        w.DynamicLightMaxCountSE.SetValue(d->DynamicLightMaxCount);
        w.NoSunlightCB.Checked = d->DebugDisableSun;
        w.Cursors64x64CB.Checked = d->Cursors64x64Allowed;
        w.InShadowAttenuationCB.Checked = d->UseInShadowAttenuation;
    }
    if (g.OptionGraphic_Compatibility) w.Prefer16BitTexturesCB.Checked = g.OptionGraphic_Compatibility->GetForce16BitInsteadOf32Bit();
    // Runs last, because the "Dynamic" boxes and the memory label depend on the values just
    // loaded.
    Correct(w);
}

void TSkullRingOptionGraphique_Expert::Correct(TfmSkullRingOption& w) {
    // The width must be settled before the memory sum below reads it back from the control.
    w.RenderTargetWidthSE.SetValue(CorrectRenderTargetWidth(ToInt(w.RenderTargetWidthSE.Value())));
    if (w.RenderTargetCountSE.Value() <= 0) w.RenderTargetCountSE.SetValue(1);
    const int depth = ToInt(w.RenderTargetBitDepthSE.Value());
    if (depth != 16 && depth != 32) w.RenderTargetBitDepthSE.SetValue(32);
    // A "Dynamic" box is only disabled, not cleared: its tick survives, and Write still stores it
    // while the main shadow box is off.
    w.CharacterShadowsDynamicCB.Enabled = w.CharacterShadowsCB.Checked;
    w.BuildingShadowsDynamicCB.Enabled = w.BuildingShadowsCB.Checked;
    const int64_t width = ToInt(w.RenderTargetWidthSE.Value());
    // One 1024 x 1024 target at 32 bits takes 1024 * 1024 * 4 bytes, shown as 4096 KBytes. The
    // 64-bit width keeps the whole product in 64 bits; 32 targets of 4096 x 4096 at 32 bits
    // already exceed an int.
    const int64_t bytes = width * width * ToInt(w.RenderTargetCountSE.Value()) * (ToInt(w.RenderTargetBitDepthSE.Value()) / 8);
    w.MemoryLabel.Caption = std::to_string(bytes / 1024) + " KBytes used";
}

void TSkullRingOptionGraphique_Expert::Write(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    // Makes sure corrected numbers are stored even if a control was changed without its event.
    Correct(w);
    if (TOptionGraphic_Divers* d = g.OptionGraphic_Divers) {
        d->NoClippingOmbre = !w.ShadowClippingCB.Checked;
        d->OmbresPerso = w.CharacterShadowsCB.Checked;
        d->OmbresPersoUseDynamic = w.CharacterShadowsDynamicCB.Checked;
        d->OmbresBatiments = w.BuildingShadowsCB.Checked;
        d->OmbresBatimentsUseDynamic = w.BuildingShadowsDynamicCB.Checked;
        d->OmbreRenderTargetCount = ToInt(w.RenderTargetCountSE.Value());
        d->OmbreRenderTargetWidth = ToInt(w.RenderTargetWidthSE.Value());
        d->OmbreRenderTargetBitDepth = ToInt(w.RenderTargetBitDepthSE.Value());
        d->OmbreFade = w.ShadowFadingCB.Checked;
        d->ForceOmbreRecompute = w.RefreshShadowsEveryFrameCB.Checked;
        d->ForceOmbreNoCulling = w.NoShadowCullingCB.Checked;
        d->DynamicLighting = w.DynamicLightingCB.Checked;
        d->DynamicLightMaxCount = ToInt(w.DynamicLightMaxCountSE.Value());
        d->DebugDisableSun = w.NoSunlightCB.Checked;
        d->Cursors64x64Allowed = w.Cursors64x64CB.Checked;
        d->UseInShadowAttenuation = w.InShadowAttenuationCB.Checked;
    }
    if (g.OptionGraphic_Compatibility) g.OptionGraphic_Compatibility->SetForce16BitInsteadOf32Bit(w.Prefer16BitTexturesCB.Checked);
}
