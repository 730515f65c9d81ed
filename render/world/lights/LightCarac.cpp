/*
 * Turns the box and light settings of a game object into child mobiles: an invisible box, or a box
 * carrying a point light. XalLoaded must run first, since it fills in default values and the flag
 * GetScale tests. CreateMobile then makes the son and hands it to the virtual SetupBox, where the
 * point light adds its light before the base sets size and position.
 */
#include "render/world/lights/LightCarac.h"

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/object/XalTypeInfo.h"
#include "platform/Random.h"
#include "render/scene/arena/ZIDLight.h"
#include "world/mobiles/VisibleSons.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracVisibilityBoundingBox)
void TGraphicCaracVisibilityBoundingBox::BindProperties(TPropertyBinder<TGraphicCaracVisibilityBoundingBox>& b) {
    using C = TGraphicCaracVisibilityBoundingBox;
    b.prop("ScaleX", &C::ScaleX);
    b.prop("ScaleY", &C::ScaleY);
    b.prop("ScaleZ", &C::ScaleZ);
    b.prop("ScaleRandomFactor", &C::ScaleRandomFactor);
    b.prop("ScaleXRandomFactor", &C::ScaleXRandomFactor);
    b.prop("ScaleYRandomFactor", &C::ScaleYRandomFactor);
    b.prop("ScaleZRandomFactor", &C::ScaleZRandomFactor);
    b.prop("TranslateX", &C::TranslateX);
    b.prop("TranslateY", &C::TranslateY);
    b.prop("TranslateZ", &C::TranslateZ);
}
XAL_IMPLEMENT_CLASS(TGraphicCaracLight)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracPointLight)
void TGraphicCaracPointLight::BindProperties(TPropertyBinder<TGraphicCaracPointLight>& b) {
    b.prop("Radius", &TGraphicCaracPointLight::Radius);
}

void TGraphicCaracLight::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TGraphicCaracLight> t;
    // The two colours are registered here as D3D colours rather than in BindProperties with the
    // plain numbers.
    t.field("D3DColorDiffuse", TXalExtraKind::D3DColor, &TGraphicCaracLight::ColorDiffuse);
    t.field("D3DColorSpecular", TXalExtraKind::D3DColor, &TGraphicCaracLight::ColorSpecular);
}

uint32_t HalfLightColour(uint32_t argb) {
    uint32_t out = 0;
    // Each channel is scaled apart so none spills into its neighbour, and alpha is halved too: 255
    // * 128 >> 8 = 127, so 0xFFFFFFFF becomes 0x7F7F7F7F.
    for (int shift = 0; shift < 32; shift += 8) out |= ((((argb >> shift) & 0xFFu) * 128u) >> 8) << shift;
    return out;
}

// ---- visibility box ----

void TGraphicCaracVisibilityBoundingBox::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    // Only three zeros together mean unset; a single zero axis stays zero.
    if (ScaleX == 0 && ScaleY == 0 && ScaleZ == 0) ScaleX = ScaleY = ScaleZ = 1;
    // GetScale reads this flag, not the factors, so axis factors set after loading need it
    // renewed.
    FAxisRandom = ScaleXRandomFactor != 0 || ScaleYRandomFactor != 0 || ScaleZRandomFactor != 0;
}

TD3DVector TGraphicCaracVisibilityBoundingBox::GetScale() const {
    TD3DVector s{ScaleX, ScaleY, ScaleZ};
    if (FAxisRandom) {
        s.x = RandomVary(ScaleXRandomFactor, s.x);
        s.y = RandomVary(ScaleYRandomFactor, s.y);
        s.z = RandomVary(ScaleZRandomFactor, s.z);
    }
    if (ScaleRandomFactor > 0) {
        // One factor for the three axes keeps the proportions reached above. With a factor of 0.2,
        // a draw of 1500 gives 1 + 0.2 * 0.5 = 1.1.
        const float k = 1 + ScaleRandomFactor * float(XalVisualRandom(2000) - 1000) / 1000.0f;
        s = {s.x * k, s.y * k, s.z * k};
    }
    return s;
}

TD3DVector TGraphicCaracVisibilityBoundingBox::GetTranslation() const { return {TranslateX, TranslateY, TranslateZ}; }

TMobile* TGraphicCaracVisibilityBoundingBox::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    auto* box = parent->CreateSonQuiet<TMobileSonVisibilityBoundingBox>();
    box->BeginUpdate();
    SetupBox(box);
    box->EndUpdate();
    return box;
}

void TGraphicCaracVisibilityBoundingBox::SetupBox(TMobileSonVisibilityBoundingBox* box) {
    if (!box) return;
    box->SetBoxSize(GetScale());
    box->SetTranslation(GetTranslation());
}

// ---- point light ----

void TGraphicCaracPointLight::XalLoaded() {
    TGraphicCaracLight::XalLoaded();
    // Only a value of 0, alpha included, counts as unset; opaque black 0xFF000000 is kept.
    if (ColorDiffuse == 0) ColorDiffuse = 0xFFFFFFFFu;
    // Overwrites whatever specular colour the data gave.
    ColorSpecular = ColorDiffuse;
}

TMobile* TGraphicCaracPointLight::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    auto* son = parent->CreateSonQuiet<TMobileSonLight>();
    // No update bracket here, unlike the plain box: SetupBox opens it itself.
    SetupBox(son);
    return son;
}

namespace {
int32_t DynamicLightMaxCount() {
    TOptionGraphic_General* config = CurrentGraphicConfig();
    if (config && config->OptionGraphic_Divers) return config->OptionGraphic_Divers->DynamicLightMaxCount;
    return 4;  // the options' own default
}
}  // namespace

void TGraphicCaracPointLight::SetupBox(TMobileSonVisibilityBoundingBox* box) {
    // A box that is not a light son gets only its size and position.
    auto* son = dynamic_cast<TMobileSonLight*>(box);
    if (!son) {
        TGraphicCaracLight::SetupBox(box);
        return;
    }
    auto* light = XalNew<ZIDLightPoint>();
    light->SetDiffuse(HalfLightColour(ColorDiffuse));
    light->SetSpecular(HalfLightColour(ColorSpecular));
    son->BeginUpdate();
    son->AttachLight(light);
    TGraphicCaracLight::SetupBox(son);
    // The range is the carac's Radius as it stands; the box's random scale is not applied to it.
    light->SetRange(Radius);
    // With a single dynamic light allowed (the sun's), the son keeps its light out of the scene.
    if (DynamicLightMaxCount() > 1) son->EndUpdate();
}
