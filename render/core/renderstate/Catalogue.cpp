/*
 * Defines the render sub-modes, small named sets of Direct3D 8 states, and the handlers that own
 * them by family. A sub-mode's ApplyStates passes its states to Send, which routes each to the
 * device as a render state or a texture stage state. A handler builds its sub-modes in its
 * constructor, registers itself in the render context under its family, and may swap an
 * unsupported sub-mode for a simpler one once the device has been tested. Some sub-modes read
 * settings from their handler at the moment they are applied: filter options, fog, fill mode and
 * texture matrices.
 */
#include "render/core/renderstate/Catalogue.h"

#include <bit>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"

using namespace d3d;

// A short alias, so that several classes fit on one line; it is undefined again after the list.
#define IMPLEMENT(...) XAL_IMPLEMENT_CLASS(__VA_ARGS__)
IMPLEMENT(TListSubMode)
IMPLEMENT(TTexture1SubMode) IMPLEMENT(TTexture1SubMode_Modulate) IMPLEMENT(TTexture1SubMode_Modulate2X)
IMPLEMENT(TTexture1SubMode_ModulateSpecular) IMPLEMENT(TTexture1SubMode_AddSigned) IMPLEMENT(TTexture1SubMode_Add)
IMPLEMENT(TTexture1SubMode_Pure) IMPLEMENT(TTexture1SubMode_Diffuse) IMPLEMENT(TTexture1SubMode_Specular)
IMPLEMENT(TTexture1SubMode_Bump) IMPLEMENT(TTexture1SubMode_Aucune)
IMPLEMENT(TTextureFilterSubMode) IMPLEMENT(TTextureFilterSubMode_Linear) IMPLEMENT(TTextureFilterSubMode_Nearest)
IMPLEMENT(TTextureFilterSubMode_Linear_MipNearest) IMPLEMENT(TTextureFilterSubMode_Linear_MipLinear)
IMPLEMENT(TTextureFilterSubMode_Default)
IMPLEMENT(TAlphaSubMode) IMPLEMENT(TAlphaSubMode_Non) IMPLEMENT(TAlphaSubMode_Texture)
IMPLEMENT(TAlphaSubMode_Texture_Seuil0) IMPLEMENT(TAlphaSubMode_TextureInverse) IMPLEMENT(TAlphaSubMode_Diffuse)
IMPLEMENT(TAlphaSubMode_Modulate)
IMPLEMENT(TZClippingSubMode) IMPLEMENT(TZClippingSubMode_LessEqual_Write) IMPLEMENT(TZClippingSubMode_LessEqual_Write_Bias)
IMPLEMENT(TZClippingSubMode_LessEqual_NotWrite) IMPLEMENT(TZClippingSubMode_Greater_NotWrite)
IMPLEMENT(TZClippingSubMode_Equal_NotWrite) IMPLEMENT(TZClippingSubMode_LessEqual_NotWrite_Bias)
IMPLEMENT(TZClippingSubMode_LessEqual_NotWrite_SmallBias) IMPLEMENT(TZClippingSubMode_Always)
IMPLEMENT(TZClippingSubMode_Always_Write)
IMPLEMENT(TBlendSubMode) IMPLEMENT(TBlendSubMode_Non) IMPLEMENT(TBlendSubMode_SrcAlpha_1) IMPLEMENT(TBlendSubMode_1_1)
IMPLEMENT(TBlendSubMode_DestColor_1) IMPLEMENT(TBlendSubMode_0_SrcColor) IMPLEMENT(TBlendSubMode_0_InvSrcColor)
IMPLEMENT(TBlendSubMode_SrcAlpha_InvSrcAlpha)
IMPLEMENT(TShadeSubMode) IMPLEMENT(TShadeSubMode_Flat) IMPLEMENT(TShadeSubMode_Gouraud)
IMPLEMENT(TTexture2SubMode) IMPLEMENT(TTexture2SubMode_Non) IMPLEMENT(TTexture2SubMode_Oui)
IMPLEMENT(TTexture2SubMode_LightMap) IMPLEMENT(TTexture2SubMode_ADD) IMPLEMENT(TTexture2SubMode_Specular)
IMPLEMENT(TTexture2SubMode_Pure)
IMPLEMENT(TTexturePerspectiveSubMode) IMPLEMENT(TTexturePerspectiveSubMode_Non) IMPLEMENT(TTexturePerspectiveSubMode_Oui)
IMPLEMENT(TTexturePerspectiveSubMode_Virtual)
IMPLEMENT(TFogSubMode) IMPLEMENT(TFogSubMode_Oui) IMPLEMENT(TFogSubMode_Non)
IMPLEMENT(TLightSubMode) IMPLEMENT(TLightSubMode_Diffuse) IMPLEMENT(TLightSubMode_Non) IMPLEMENT(TLightSubMode_Specular)
IMPLEMENT(TLightSubMode_Ambient) IMPLEMENT(TLightSubMode_Environment)
IMPLEMENT(TTextureAddressSubMode) IMPLEMENT(TTextureAddressSubMode_Wrap) IMPLEMENT(TTextureAddressSubMode_Clamp)
IMPLEMENT(TTextureAddressSubMode_Mirror) IMPLEMENT(TTextureAddressSubMode_ClampV)
IMPLEMENT(TTextureAddressSubMode_BorderColor)
IMPLEMENT(TTextureStage3SubMode) IMPLEMENT(TTextureStage3SubModeNo)
IMPLEMENT(TOtherRenderState_SubMode) IMPLEMENT(TOtherRenderState_WireFrame_SubMode)
IMPLEMENT(TCatalogueHandler) IMPLEMENT(ZIDRenderStateSubModeHandler_Texture1)
IMPLEMENT(ZIDRenderStateSubModeHandler_TextureFilter) IMPLEMENT(ZIDRenderStateSubModeHandler_Texture1Filter)
IMPLEMENT(ZIDRenderStateSubModeHandler_Texture2Filter) IMPLEMENT(ZIDRenderStateSubModeHandler_Alpha)
IMPLEMENT(ZIDRenderStateSubModeHandler_ZClipping) IMPLEMENT(ZIDRenderStateSubModeHandler_Blend)
IMPLEMENT(ZIDRenderStateSubModeHandler_Shade) IMPLEMENT(ZIDRenderStateSubModeHandler_Texture2)
IMPLEMENT(ZIDRenderStateSubModeHandler_Perspective) IMPLEMENT(ZIDRenderStateSubModeHandler_Fog)
IMPLEMENT(ZIDRenderStateSubModeHandler_Light) IMPLEMENT(ZIDRenderStateSubModeHandler_TextureAddress)
IMPLEMENT(ZIDRenderStateSubModeHandler_Texture1Address) IMPLEMENT(ZIDRenderStateSubModeHandler_Texture2Address)
IMPLEMENT(ZIDRenderStateSubModeHandler_Texture3) IMPLEMENT(ZIDRenderStateSubModeHandler_Other)
#undef IMPLEMENT

namespace {
// The device takes state values as 32-bit integers, so a float travels as its bit pattern: 1.0f is
// sent as 0x3F800000, not as 1.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
// The cast is unchecked: H must be the class of the handler that really owns the sub-mode. A nil
// handler stays nil, which callers test.
template <class H> H* HandlerOf(const ZIDRenderStateSubMode* s) { return static_cast<H*>(s->Handler()); }
}  // namespace

// Sends the states in the order listed. An entry marked kRS is a render state; kOwnStage stands
// for the stage the sub-mode was made for, so one class serves several stages; any other value is
// the stage itself.
void TListSubMode::Send(std::initializer_list<TSubModeState> states) const {
    for (const TSubModeState& s : states) {
        if (s.Stage == kRS) SetRenderState(s.State, s.Value);
        else SetTextureStageState(uint32_t(s.Stage == kOwnStage ? Stage : s.Stage), s.State, s.Value);
    }
}

// ---- Texture1: colour operation of stage 0 ----
#define T1(Name, a1, a2, op) \
    void Name::ApplyStates() { Send({{0, TSS_COLORARG1, a1}, {0, TSS_COLORARG2, a2}, {0, TSS_COLOROP, op}}); }
// Argument 1 is the texture, argument 2 the vertex colour. With a texture of 0.5 and a diffuse of
// 0.5, Modulate gives 0.25, Modulate2X 0.5, AddSigned 0.5 and Add 1.0. The SELECTARG modes use one
// argument and ignore the other, though both are sent.
T1(TTexture1SubMode_Modulate, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE)
T1(TTexture1SubMode_Modulate2X, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE2X)
T1(TTexture1SubMode_ModulateSpecular, TA_TEXTURE, TA_SPECULAR, TOP_MODULATE)
T1(TTexture1SubMode_AddSigned, TA_TEXTURE, TA_DIFFUSE, TOP_ADDSIGNED)
T1(TTexture1SubMode_Add, TA_TEXTURE, TA_DIFFUSE, TOP_ADD)
T1(TTexture1SubMode_Pure, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)
T1(TTexture1SubMode_Diffuse, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2)
T1(TTexture1SubMode_Specular, TA_TEXTURE, TA_SPECULAR, TOP_SELECTARG2)
#undef T1
void TTexture1SubMode_Bump::ApplyStates() {
    // The bump matrix of the stage is not sent here; it has to be set elsewhere.
    Send({{0, TSS_COLOROP, TOP_BUMPENVMAP}, {0, TSS_COLORARG1, TA_TEXTURE}, {0, TSS_COLORARG2, TA_CURRENT}});
}
void TTexture1SubMode_Aucune::ApplyStates() {
    // SELECTARG2 picks the texture factor, so the surface takes the constant Color whatever its
    // texture holds. The factor is one value for the whole device, not one per stage.
    Send({{kRS, RS_TEXTUREFACTOR, Color}, {0, TSS_COLORARG1, TA_TEXTURE}, {0, TSS_COLORARG2, TA_TFACTOR},
          {0, TSS_COLOROP, TOP_SELECTARG2}});
}

// ---- filters ----
void TTextureFilterSubMode_Linear::ApplyStates() {
    // With no mip filter the device samples the largest level alone, even when the texture has
    // others.
    Send({{kOwnStage, TSS_MINFILTER, TEXF_LINEAR}, {kOwnStage, TSS_MAGFILTER, TEXF_LINEAR},
          {kOwnStage, TSS_MIPFILTER, TEXF_NONE}});
}
// Point sampling takes the closest texel unblended; this is also the replacement for Linear when
// the device lacks it.
void TTextureFilterSubMode_Nearest::ApplyStates() {
    Send({{kOwnStage, TSS_MINFILTER, TEXF_POINT}, {kOwnStage, TSS_MAGFILTER, TEXF_POINT},
          {kOwnStage, TSS_MIPFILTER, TEXF_NONE}});
}
void TTextureFilterSubMode_Linear_MipNearest::ApplyStates() {
    // The bias is read from the handler on each application, so a changed MipMapBias reaches the
    // device the next time the mode is applied. Without a handler it is 0.
    auto* h = HandlerOf<ZIDRenderStateSubModeHandler_TextureFilter>(this);
    Send({{kOwnStage, TSS_MIPMAPLODBIAS, Bits(h ? h->MipMapBias : 0.0f)}, {kOwnStage, TSS_MINFILTER, TEXF_LINEAR},
          {kOwnStage, TSS_MAGFILTER, TEXF_LINEAR}, {kOwnStage, TSS_MIPFILTER, TEXF_POINT}});
}
// Differs from the previous mode in the mip filter: at a computed level of 2.3 this one mixes 70%
// of level 2 with 30% of level 3, where MipNearest takes level 2 alone.
void TTextureFilterSubMode_Linear_MipLinear::ApplyStates() {
    auto* h = HandlerOf<ZIDRenderStateSubModeHandler_TextureFilter>(this);
    Send({{kOwnStage, TSS_MIPMAPLODBIAS, Bits(h ? h->MipMapBias : 0.0f)}, {kOwnStage, TSS_MINFILTER, TEXF_LINEAR},
          {kOwnStage, TSS_MAGFILTER, TEXF_LINEAR}, {kOwnStage, TSS_MIPFILTER, TEXF_LINEAR}});
}
void TTextureFilterSubMode_Default::ApplyStates() {
    auto* h = HandlerOf<ZIDRenderStateSubModeHandler_TextureFilter>(this);
    if (!h) return;
    // Forwards to a concrete mode of the same handler. Trilinear counts only when MipMap is on:
    // off gives Linear, on gives MipLinear or MipNearest. Get honours replacements, so on a device
    // without linear filtering the first case sends Nearest.
    ZIDRenderStateSubMode* s = !h->MipMap   ? h->Get<TTextureFilterSubMode_Linear>()
                               : h->Trilinear ? h->Get<TTextureFilterSubMode_Linear_MipLinear>()
                                              : h->Get<TTextureFilterSubMode_Linear_MipNearest>();
    // Guards against endless recursion in case a class entry leads back to this very mode.
    if (s && s != this) s->ApplyStates();
}

// ---- alpha ----
#define ALPHA(Name, enable, ref, func, a1, a2, op)                                                           \
    void Name::ApplyStates() {                                                                              \
        Send({{kRS, RS_ALPHATESTENABLE, enable}, {kRS, RS_ALPHAREF, ref}, {kRS, RS_ALPHAFUNC, func},        \
              {0, TSS_ALPHAARG1, a1}, {0, TSS_ALPHAARG2, a2}, {0, TSS_ALPHAOP, op}});                       \
    }
// The alpha test drops pixels before they are written. With reference 128, Texture keeps alpha 128
// to 255 and TextureInverse keeps 0 to 127. Diffuse drops only alpha 0. Modulate tests the
// product: texture 64 with diffuse 64 gives about 16 and passes the limit of 8, while 64 with 16
// gives about 4 and is dropped.
ALPHA(TAlphaSubMode_Non, kFalse, 0, CMP_ALWAYS, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)
ALPHA(TAlphaSubMode_Texture, kTrue, 128, CMP_GREATEREQUAL, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)
ALPHA(TAlphaSubMode_Texture_Seuil0, kTrue, 8, CMP_GREATEREQUAL, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)
ALPHA(TAlphaSubMode_TextureInverse, kTrue, 128, CMP_LESS, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)
ALPHA(TAlphaSubMode_Diffuse, kTrue, 1, CMP_GREATEREQUAL, TA_DIFFUSE, TA_DIFFUSE, TOP_SELECTARG2)
ALPHA(TAlphaSubMode_Modulate, kTrue, 8, CMP_GREATEREQUAL, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE)
#undef ALPHA

// ---- depth ----
#define ZC(Name, enable, write, bias, func) \
    void Name::ApplyStates() {               \
        Send({{kRS, RS_ZENABLE, enable}, {kRS, RS_ZWRITEENABLE, write}, {kRS, RS_ZBIAS, bias}, {kRS, RS_ZFUNC, func}}); \
    }
ZC(TZClippingSubMode_LessEqual_Write, kTrue, kTrue, 0, CMP_LESSEQUAL)
ZC(TZClippingSubMode_LessEqual_Write_Bias, kTrue, kTrue, 2, CMP_LESSEQUAL)
ZC(TZClippingSubMode_LessEqual_NotWrite, kTrue, kFalse, 0, CMP_LESSEQUAL)
ZC(TZClippingSubMode_Greater_NotWrite, kTrue, kFalse, 0, CMP_GREATEREQUAL)
ZC(TZClippingSubMode_Equal_NotWrite, kTrue, kFalse, 0, CMP_EQUAL)
ZC(TZClippingSubMode_LessEqual_NotWrite_Bias, kTrue, kFalse, 15, CMP_LESSEQUAL)
ZC(TZClippingSubMode_LessEqual_NotWrite_SmallBias, kTrue, kFalse, 1, CMP_LESSEQUAL)
ZC(TZClippingSubMode_Always, kFalse, kFalse, 0, CMP_ALWAYS)
ZC(TZClippingSubMode_Always_Write, kTrue, kTrue, 0, CMP_ALWAYS)
#undef ZC

// ---- blending ----
#define BL(Name, enable, src, dst) \
    void Name::ApplyStates() { Send({{kRS, RS_ALPHABLENDENABLE, enable}, {kRS, RS_SRCBLEND, src}, {kRS, RS_DESTBLEND, dst}}); }
BL(TBlendSubMode_Non, kFalse, BLEND_ZERO, BLEND_ONE)
BL(TBlendSubMode_SrcAlpha_1, kTrue, BLEND_SRCALPHA, BLEND_ONE)
BL(TBlendSubMode_1_1, kTrue, BLEND_ONE, BLEND_ONE)
BL(TBlendSubMode_DestColor_1, kTrue, BLEND_DESTCOLOR, BLEND_ONE)
BL(TBlendSubMode_0_SrcColor, kTrue, BLEND_ZERO, BLEND_SRCCOLOR)
BL(TBlendSubMode_0_InvSrcColor, kTrue, BLEND_ZERO, BLEND_INVSRCCOLOR)
BL(TBlendSubMode_SrcAlpha_InvSrcAlpha, kTrue, BLEND_SRCALPHA, BLEND_INVSRCALPHA)
#undef BL

void TShadeSubMode_Flat::ApplyStates() { Send({{kRS, RS_SHADEMODE, SHADE_FLAT}}); }
void TShadeSubMode_Gouraud::ApplyStates() { Send({{kRS, RS_SHADEMODE, SHADE_GOURAUD}}); }

// ---- Texture2: colour operation of stage 1 ----
void TTexture2SubMode_Non::ApplyStates() { Send({{1, TSS_COLOROP, TOP_DISABLE}, {1, TSS_ALPHAOP, TOP_DISABLE}}); }
// TA_CURRENT is the colour that stage 0 produced, so these modes combine with whatever the
// Texture1 family has chosen.
#define T2(Name, a1, op)                                                                                \
    void Name::ApplyStates() {                                                                         \
        Send({{1, TSS_COLORARG1, a1}, {1, TSS_COLORARG2, TA_CURRENT}, {1, TSS_COLOROP, op},             \
              {1, TSS_ALPHAOP, TOP_DISABLE}});                                                         \
    }
// With 0.8 from stage 0 and 0.5 in the second texture, LightMap gives 0.4 and ADD gives 1.3,
// clamped to 1. Specular adds the vertex specular colour and needs no second texture; Pure
// discards the result of stage 0.
T2(TTexture2SubMode_Specular, TA_SPECULAR, TOP_ADD)
T2(TTexture2SubMode_LightMap, TA_TEXTURE, TOP_MODULATE)
T2(TTexture2SubMode_ADD, TA_TEXTURE, TOP_ADD)
T2(TTexture2SubMode_Pure, TA_TEXTURE, TOP_SELECTARG1)
#undef T2

// ---- fog ----
void TFogSubMode_Oui::ApplyStates() {
    auto* h = HandlerOf<ZIDRenderStateSubModeHandler_Fog>(this);
    // The handler's switch wins over the chosen mode: with FogEnabled off, this mode sends the
    // same two states as TFogSubMode_Non.
    if (!h || !h->FogEnabled) {
        Send({{kRS, RS_FOGENABLE, kFalse}, {kRS, RS_RANGEFOGENABLE, kFalse}});
        return;
    }
    Send({{kRS, RS_FOGENABLE, kTrue}});
    if (h->FogMode == FOG_NONE) return;
    // Linear fog is described by two distances, the other modes by a density. With a start of 100
    // and an end of 300, a point at 200 keeps half of its own colour.
    if (h->FogMode == FOG_LINEAR) Send({{kRS, RS_FOGSTART, Bits(h->FogStart)}, {kRS, RS_FOGEND, Bits(h->FogEnd)}});
    else Send({{kRS, RS_FOGDENSITY, Bits(h->FogDensity)}});
    // The mode goes to the table (per-pixel) fog. Range-based fog belongs to vertex fog, so it is
    // switched off here.
    Send({{kRS, RS_FOGCOLOR, h->FogColor}, {kRS, RS_RANGEFOGENABLE, kFalse}, {kRS, RS_FOGTABLEMODE, h->FogMode}});
}
void TFogSubMode_Non::ApplyStates() { Send({{kRS, RS_FOGENABLE, kFalse}, {kRS, RS_RANGEFOGENABLE, kFalse}}); }

// ---- light ----
#define LI(Name, normalize, lighting, specular, third, fourth)                                          \
    void Name::ApplyStates() {                                                                          \
        Send({{kRS, RS_NORMALIZENORMALS, normalize}, {kRS, RS_LIGHTING, lighting},                      \
              {kRS, RS_SPECULARENABLE, specular}, third, fourth});                                       \
    }
// These two stand for whole entries. Written out as arguments of LI they would be split at their
// commas, since braces do not protect commas in a macro call. Passing entries also lets a mode
// choose their order.
#define AMB0 TSubModeState{kRS, RS_AMBIENT, 0}
#define LV(v) TSubModeState{kRS, RS_LOCALVIEWER, v}
// Ambient light of the device is 0 in all five modes. Specular is the one that adds highlights.
// Non and Environment both switch lighting off, but Environment still has normals normalised and
// the local viewer on.
LI(TLightSubMode_Diffuse, kTrue, kTrue, kFalse, AMB0, LV(kFalse))
LI(TLightSubMode_Specular, kTrue, kTrue, kTrue, LV(kTrue), AMB0)
LI(TLightSubMode_Non, kFalse, kFalse, kFalse, AMB0, LV(kFalse))
LI(TLightSubMode_Ambient, kTrue, kTrue, kFalse, AMB0, LV(kTrue))
LI(TLightSubMode_Environment, kTrue, kFalse, kFalse, AMB0, LV(kTrue))
#undef LV
#undef AMB0
#undef LI

// ---- addressing ----
#define AD(Name, v, u) \
    void Name::ApplyStates() { Send({{kOwnStage, TSS_ADDRESSV, v}, {kOwnStage, TSS_ADDRESSU, u}}); }
AD(TTextureAddressSubMode_Wrap, TADDRESS_WRAP, TADDRESS_WRAP)
AD(TTextureAddressSubMode_Clamp, TADDRESS_CLAMP, TADDRESS_CLAMP)
AD(TTextureAddressSubMode_ClampV, TADDRESS_CLAMP, TADDRESS_WRAP)
AD(TTextureAddressSubMode_Mirror, TADDRESS_MIRROR, TADDRESS_MIRROR)
#undef AD
void TTextureAddressSubMode_BorderColor::ApplyStates() {
    // Outside the range 0 to 1 the texture reads as transparent black: a coordinate of 1.2 yields
    // alpha 0, which the alpha test of TAlphaSubMode_Texture then drops.
    Send({{kOwnStage, TSS_ADDRESSV, TADDRESS_BORDER}, {kOwnStage, TSS_ADDRESSU, TADDRESS_BORDER},
          {kOwnStage, TSS_BORDERCOLOR, 0}});
}

// Disabling stage 2 ends the texture cascade after stage 1, so nothing left in later stages can
// affect the result.
void TTextureStage3SubModeNo::ApplyStates() { Send({{2, TSS_COLOROP, TOP_DISABLE}, {2, TSS_ALPHAOP, TOP_DISABLE}}); }

void TOtherRenderState_SubMode::ApplyStates() {
    // The normal mode follows the handler's FillMode, which SetWireFrame changes, so it too can
    // draw in wire frame; without a handler it is solid.
    auto* h = HandlerOf<ZIDRenderStateSubModeHandler_Other>(this);
    Send({{kRS, RS_FILLMODE, h ? h->FillMode : FILL_SOLID}});
}
void TOtherRenderState_WireFrame_SubMode::ApplyStates() { Send({{kRS, RS_FILLMODE, FILL_WIREFRAME}}); }

// ---- handlers ----

TCatalogueHandler::TCatalogueHandler(const std::string& name, TFamily family)
    : ZIDRenderStateSubModeHandler(name), FFamily(family) {
    // The handler becomes the one FamilyHandler returns for its family; a later handler of the
    // same family takes its place.
    RenderCore().Families[size_t(family)] = this;
}

void TCatalogueHandler::ReleaseResources() {
    ZIDRenderStateSubModeHandler*& slot = RenderCore().Families[size_t(FFamily)];
    // The slot is cleared only if it still holds this handler, so releasing an old one does not
    // unregister its successor.
    if (slot == this) slot = nullptr;
    // FExtra holds the sub-modes kept outside the list given to Init, so they are freed here.
    // FByClass merely refers to sub-modes and is emptied without freeing.
    for (ZIDRenderStateSubMode*& s : FExtra) XalFreeAndNil(s);
    FExtra.clear();
    FByClass.clear();
    ZIDRenderStateSubModeHandler::ReleaseResources();
}

// Matches the exact class, not its descendants, and returns nil when the class is not registered.
// After a Replace the result may be an object of another class.
ZIDRenderStateSubMode* TCatalogueHandler::Get(TXalClassRef cls) const {
    for (const auto& [c, s] : FByClass)
        if (c == cls) return s;
    return nullptr;
}

// Redirects the default and the lookup by class. It frees nothing and does not change the list
// read by SubMode, so a pointer taken earlier still leads to the old sub-mode.
void TCatalogueHandler::Replace(ZIDRenderStateSubMode* from, ZIDRenderStateSubMode* to, const std::string& log) {
    if (FDefault == from) FDefault = to;
    for (auto& [c, s] : FByClass)
        if (s == from) s = to;
    AddLog(log);
}

ZIDRenderStateSubModeHandler_Texture1::ZIDRenderStateSubModeHandler_Texture1()
    : TCatalogueHandler("StateSubModeHandler_Texture1", TFamily::Texture1) {
    auto* modulate = Make<TTexture1SubMode_Modulate>();
    auto* aucune = XalNew<TTexture1SubMode_Aucune>();
    Init({modulate, Make<TTexture1SubMode_Modulate2X>(), Make<TTexture1SubMode_ModulateSpecular>(),
          Make<TTexture1SubMode_AddSigned>(), Make<TTexture1SubMode_Add>(), Make<TTexture1SubMode_Pure>(),
          Make<TTexture1SubMode_Diffuse>(), Make<TTexture1SubMode_Specular>(), Make<TTexture1SubMode_Bump>(), aucune},
         modulate, aucune);
    // This sub-mode was built with XalNew rather than Make, so its class is entered by hand; Get
    // searches FByClass alone and would not find it otherwise.
    FByClass.emplace_back(TTexture1SubMode_Aucune::StaticClass(), aucune);
}

ZIDRenderStateSubModeHandler_TextureFilter::ZIDRenderStateSubModeHandler_TextureFilter(int32_t stage)
    : TCatalogueHandler("StateSubModeHandler_Texture" + std::to_string(stage + 1) + "Filter",
                        stage == 0 ? TFamily::Texture1Filter : TFamily::Texture2Filter),
      Stage(stage) {
    // The options are copied once, at construction; without a current graphic detail the fields
    // keep their initial values. A later change of the options must be written to these fields to
    // have an effect.
    if (TOptionGraphic_Config* c = CurrentGraphicDetail()) {
        MipMap = c->UseMipMap;
        Trilinear = c->UseTrilinear;
        MipMapBias = c->MipMapBias;
    }
    auto* nearest = Make<TTextureFilterSubMode_Nearest>(stage);
    auto* def = Make<TTextureFilterSubMode_Default>(stage);
    // Linear must stay first: AfterTestDeviceCaps finds it as SubMode(0).
    Init({Make<TTextureFilterSubMode_Linear>(stage), nearest, Make<TTextureFilterSubMode_Linear_MipNearest>(stage),
          Make<TTextureFilterSubMode_Linear_MipLinear>(stage), def},
         def, nearest);
}

void ZIDRenderStateSubModeHandler_TextureFilter::AfterTestDeviceCaps(const platform::TDeviceCaps&) {
    ZIDRenderStateSubMode* linear = SubMode(0);
    // From here on, asking for Linear by class yields Nearest, including when the Default mode
    // asks.
    if (!linear->IsValid())
        Replace(linear, Get<TTextureFilterSubMode_Nearest>(),
                " TextureFilterSubMode_Linear <= TextureFilterSubMode_Nearest");
}

ZIDRenderStateSubModeHandler_Alpha::ZIDRenderStateSubModeHandler_Alpha()
    : TCatalogueHandler("StateSubModeHandler_Alpha", TFamily::Alpha) {
    auto* non = Make<TAlphaSubMode_Non>();
    auto* texture = Make<TAlphaSubMode_Texture>();
    Init({non, texture, Make<TAlphaSubMode_Texture_Seuil0>(), Make<TAlphaSubMode_TextureInverse>(),
          Make<TAlphaSubMode_Diffuse>(), Make<TAlphaSubMode_Modulate>()},
         texture, non);
}

ZIDRenderStateSubModeHandler_ZClipping::ZIDRenderStateSubModeHandler_ZClipping()
    : TCatalogueHandler("StateSubModeHandler_ZClipping", TFamily::ZClipping) {
    auto* write = Make<TZClippingSubMode_LessEqual_Write>();
    auto* always = Make<TZClippingSubMode_Always>();
    // The order matters: AfterTestDeviceCaps finds LessEqual_NotWrite_Bias as SubMode(5), counted
    // from 0, so an entry inserted before it would shift the test to another mode.
    Init({write, Make<TZClippingSubMode_LessEqual_Write_Bias>(), Make<TZClippingSubMode_LessEqual_NotWrite>(),
          Make<TZClippingSubMode_Greater_NotWrite>(), Make<TZClippingSubMode_Equal_NotWrite>(),
          Make<TZClippingSubMode_LessEqual_NotWrite_Bias>(), Make<TZClippingSubMode_LessEqual_NotWrite_SmallBias>(),
          always, Make<TZClippingSubMode_Always_Write>()},
         write, always);
}

void ZIDRenderStateSubModeHandler_ZClipping::AfterTestDeviceCaps(const platform::TDeviceCaps&) {
    ZIDRenderStateSubMode* bias = SubMode(5);
    // The replacement makes the same depth comparison and writes no depth either; just the bias is
    // lost.
    if (!bias->IsValid())
        Replace(bias, Get<TZClippingSubMode_LessEqual_NotWrite>(),
                " ZClippingSubMode_LessEqual_NotWrite_Bias <= ZClippingSubMode_LessEqual_NotWrite");
}

ZIDRenderStateSubModeHandler_Blend::ZIDRenderStateSubModeHandler_Blend()
    : TCatalogueHandler("StateSubModeHandler_Blend", TFamily::Blend) {
    auto* non = Make<TBlendSubMode_Non>();
    // Result = source × first factor + destination × second factor. For source 0.8 with alpha 0.25
    // over destination 0.4: SrcAlpha_1 gives 0.6, 1_1 gives 1.2 clamped to 1, DestColor_1 gives
    // 0.72, 0_SrcColor 0.32, 0_InvSrcColor 0.08 and SrcAlpha_InvSrcAlpha 0.5.
    Init({non, Make<TBlendSubMode_SrcAlpha_1>(), Make<TBlendSubMode_1_1>(), Make<TBlendSubMode_DestColor_1>(),
          Make<TBlendSubMode_0_SrcColor>(), Make<TBlendSubMode_0_InvSrcColor>(),
          Make<TBlendSubMode_SrcAlpha_InvSrcAlpha>()},
         non, non);
}

ZIDRenderStateSubModeHandler_Shade::ZIDRenderStateSubModeHandler_Shade()
    : TCatalogueHandler("StateSubModeHandler_Shade", TFamily::Shade) {
    auto* flat = Make<TShadeSubMode_Flat>();
    auto* gouraud = Make<TShadeSubMode_Gouraud>();
    Init({flat, gouraud}, gouraud, flat);
}

void ZIDRenderStateSubModeHandler_Shade::ApplyCommonStates() {
    // Belongs to the family as a whole: neither shade mode sends the dither state itself.
    ZIDRenderStateSubMode::SetRenderState(RS_DITHERENABLE, kFalse);
}

ZIDRenderStateSubModeHandler_Texture2::ZIDRenderStateSubModeHandler_Texture2()
    : TCatalogueHandler("StateSubModeHandler_Texture2", TFamily::Texture2) {
    auto* non = Make<TTexture2SubMode_Non>();
    Init({non, Make<TTexture2SubMode_LightMap>(), Make<TTexture2SubMode_ADD>(), Make<TTexture2SubMode_Specular>(),
          Make<TTexture2SubMode_Pure>()},
         non, non);
    SafeMode = true;
}

ZIDRenderStateSubModeHandler_Perspective::ZIDRenderStateSubModeHandler_Perspective()
    : TCatalogueHandler("StateSubModeHandler_Perspective", TFamily::Perspective) {
    auto* non = Make<TTexturePerspectiveSubMode_Non>();
    auto* oui = Make<TTexturePerspectiveSubMode_Oui>();
    Init({non, oui}, oui, non);
    auto* v = XalNew<TTexturePerspectiveSubMode_Virtual>();
    // Kept out of the list given to Init, so SubMode does not count it, yet Get finds it through
    // FByClass and ReleaseResources frees it through FExtra.
    FExtra.push_back(v);
    FByClass.emplace_back(TTexturePerspectiveSubMode_Virtual::StaticClass(), v);
}

ZIDRenderStateSubModeHandler_Fog::ZIDRenderStateSubModeHandler_Fog()
    : TCatalogueHandler("StateSubModeHandler_Fog", TFamily::Fog) {
    auto* oui = Make<TFogSubMode_Oui>();
    auto* non = Make<TFogSubMode_Non>();
    Init({oui, non}, oui, non);
}

ZIDRenderStateSubModeHandler_Light::ZIDRenderStateSubModeHandler_Light()
    : TCatalogueHandler("StateSubModeHandler_Light", TFamily::Light) {
    auto* diffuse = Make<TLightSubMode_Diffuse>();
    auto* non = Make<TLightSubMode_Non>();
    Init({diffuse, non, Make<TLightSubMode_Specular>(), Make<TLightSubMode_Environment>()}, diffuse, non);
    // Referenced but outside the list: never tested, so never valid.
    FExtra.push_back(Make<TLightSubMode_Ambient>());
}

void ZIDRenderStateSubModeHandler_Light::ApplyCommonStates() {
    // Lighting takes its diffuse, ambient and specular colours from the material, so vertex
    // colours have no influence on lit geometry.
    ZIDRenderStateSubMode::SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
    ZIDRenderStateSubMode::SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
    ZIDRenderStateSubMode::SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
}

ZIDRenderStateSubModeHandler_TextureAddress::ZIDRenderStateSubModeHandler_TextureAddress(int32_t stage)
    : TCatalogueHandler("RenderStateSubModeHandler_Tex" + std::to_string(stage + 1) + "Address",
                        stage == 0 ? TFamily::Texture1Address : TFamily::Texture2Address),
      Stage(stage) {
    auto* wrap = Make<TTextureAddressSubMode_Wrap>(stage);
    auto* mirror = Make<TTextureAddressSubMode_Mirror>(stage);
    // Wrap and Mirror are found by position, as SubMode(0) and SubMode(2); a new mode belongs at
    // the end.
    Init({wrap, Make<TTextureAddressSubMode_Clamp>(stage), mirror, Make<TTextureAddressSubMode_ClampV>(stage),
          Make<TTextureAddressSubMode_BorderColor>(stage)},
         mirror, wrap);
}

void ZIDRenderStateSubModeHandler_TextureAddress::AfterTestDeviceCaps(const platform::TDeviceCaps&) {
    if (!SubMode(2)->IsValid()) ForceMirrorToWrap();
}

void ZIDRenderStateSubModeHandler_TextureAddress::ForceMirrorToWrap() {
    // The replacement is made and logged once, even when both the device test and another caller
    // ask for it. Its effect is visible: at coordinate 1.25 Mirror reads the texture at 0.75, Wrap
    // at 0.25.
    if (FMirrorReplaced) return;
    FMirrorReplaced = true;
    Replace(SubMode(2), SubMode(0), " TextureAddressSubMode_Mirror <= TextureAddressSubMode_Wrap");
}

ZIDRenderStateSubModeHandler_Texture3::ZIDRenderStateSubModeHandler_Texture3()
    : TCatalogueHandler("StateSubModeHandler_Texture3", TFamily::Texture3) {
    auto* no = Make<TTextureStage3SubModeNo>();
    Init({no}, no, no);
}

ZIDRenderStateSubModeHandler_Other::ZIDRenderStateSubModeHandler_Other()
    : TCatalogueHandler("StateSubModeHandler_Other", TFamily::Other) {
    auto* normal = Make<TOtherRenderState_SubMode>();
    Init({normal, Make<TOtherRenderState_WireFrame_SubMode>()}, normal, normal);
}

void ZIDRenderStateSubModeHandler_Other::ApplyCommonStates() {
    // Without a device there is no resolution: no anti-aliasing.
    TXalDirectX8Init* init = XalDirectX8Init();
    // Each step may be nil and then means no anti-aliasing.
    TXalDirectXResolutionReadOnly* resolution = init ? init->GetResolution() : nullptr;
    const bool antiAlias = resolution && resolution->AntiAlias();
    ZIDRenderStateSubMode::SetRenderState(RS_MULTISAMPLEANTIALIAS, antiAlias ? kTrue : kFalse);
    ZIDRenderStateSubMode::SetRenderState(RS_LASTPIXEL, LastPixel ? kTrue : kFalse);
}

void ZIDRenderStateSubModeHandler_Other::SetWireFrame(bool flag) {
    WireFrame = flag;
    // The normal mode reads FillMode when applied, so the field has to change before Reset makes
    // the family send its states again; without Reset the device would keep the previous fill
    // mode.
    FillMode = flag ? FILL_WIREFRAME : FILL_SOLID;
    Reset();
}

// Nil while no handler of the family is registered, so callers have to test the result.
ZIDRenderStateSubModeHandler* FamilyHandler(TFamily family) { return RenderCore().Families[size_t(family)]; }

// ---- texture-coordinate generation ----

XAL_IMPLEMENT_CLASS(TTexTransformSubMode)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode_Oui)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode_Non)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode_SphericalEnvironment)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode_ProjectionOnTex)
XAL_IMPLEMENT_CLASS(TTex1TransformSubMode_CameraSpace)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_Oui)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_Non)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_Tex2CoordIndex0)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_SphericalEnvironment_Diffuse)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_SphericalEnvironment_Specular)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_ProjectionOnTex)
XAL_IMPLEMENT_CLASS(TTex2TransformSubMode_ProjectionOnTexForTerrainShading)
XAL_IMPLEMENT_CLASS(ZIDRenderStateSubModeHandler_Tex1Transform)
XAL_IMPLEMENT_CLASS(ZIDRenderStateSubModeHandler_Tex2Transform)

namespace {
using platform::TDeviceMatrix;
// Clears each cell explicitly, so the result does not depend on how a TDeviceMatrix is
// initialised.
TDeviceMatrix Zero() {
    TDeviceMatrix m;
    for (auto& row : m.M)
        for (float& v : row) v = 0;
    return m;
}
// Direct3D multiplies row vectors from the left, so the product applies a first and b second. The
// sum builds up in r, which therefore has to start at zero.
TDeviceMatrix Mul(const TDeviceMatrix& a, const TDeviceMatrix& b) {
    TDeviceMatrix r = Zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.M[i][j] += a.M[i][k] * b.M[k][j];
    return r;
}
// The inverse of a rigid view matrix, translation dropped: the transposed rotation.
TDeviceMatrix RotationInverse(const TDeviceMatrix& v) {
    // Just the upper 3×3 part is written; the last row and column stay as the default constructor
    // leaves them. The transpose equals the inverse only for a pure rotation, so a view with
    // scaling would give a wrong result.
    TDeviceMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.M[i][j] = v.M[j][i];
    return r;
}
// Unchecked cast: the sub-mode must belong to this handler class, and callers test Handler()
// before they use the result.
const ZIDRenderStateSubModeHandler_Tex1Transform* Tex1(const ZIDRenderStateSubMode* s) {
    return static_cast<const ZIDRenderStateSubModeHandler_Tex1Transform*>(s->Handler());
}
const ZIDRenderStateSubModeHandler_Tex2Transform* Tex2(const ZIDRenderStateSubMode* s) {
    return static_cast<const ZIDRenderStateSubModeHandler_Tex2Transform*>(s->Handler());
}
}  // namespace

// Turns a camera-space point into projective texture coordinates: u = x·p00 + z, v = z − y·p11,
// divisor 2z. After the division the screen range −1 to 1 becomes 0 to 1, with v growing
// downwards. For p00 = p11 = 1 and z = 10, x = −10 gives u = 0, x = 0 gives 0.5, x = 10 gives 1,
// and y = 10 gives v = 0. The stage must use TTFF_COUNT3 with TTFF_PROJECTED for the divisor to
// count.
TDeviceMatrix ProjectionOnTexMatrix(const TDeviceMatrix& p) {
    TDeviceMatrix m = Zero();
    m.M[0][0] = p.M[0][0];
    m.M[1][1] = -p.M[1][1];
    m.M[2][0] = 1;
    m.M[2][1] = 1;
    m.M[2][2] = 2;
    m.M[3][3] = 1;
    return m;
}

void TTexTransformSubMode::SendMatrix(uint32_t stage, const TDeviceMatrix& m) {
    // Without a device wrapper the matrix is dropped silently.
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetTextureTransform(stage, m);
}

// Switches the transform on but sends no matrix: the stage uses the one last set for it.
// TTex1TransformSubMode_CameraSpace works the same way.
void TTex1TransformSubMode_Oui::ApplyStates() {
    Send({{0, TSS_TEXCOORDINDEX, 0}, {0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
}
void TTex1TransformSubMode_Non::ApplyStates() {
    Send({{0, TSS_TEXCOORDINDEX, 0}, {0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE}});
}
void TTex1TransformSubMode_SphericalEnvironment::ApplyStates() {
    Send({{0, TSS_TEXCOORDINDEX, TCI_CAMERASPACEREFLECTIONVECTOR}});
    // The matrix is read from the handler at this moment; without a handler the stage keeps its
    // previous one.
    if (Handler()) SendMatrix(0, Tex1(this)->SphereMap);
    Send({{0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
}
void TTex1TransformSubMode_ProjectionOnTex::ApplyStates() {
    Send({{0, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION}});
    if (Handler()) SendMatrix(0, Tex1(this)->ProjectionOnTex);
    // Three components with projection: the device divides the first two by the third, as
    // ProjectionOnTexMatrix requires.
    Send({{0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED}});
}
void TTex1TransformSubMode_CameraSpace::ApplyStates() {
    Send({{0, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION}, {0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
}

// Each stage 1 mode ends with this call, so applying one overrides a clamp or mirror set for that
// stage until the address family sends its own states again.
void TTex2TransformSubMode::SendWrap() const {
    Send({{1, TSS_ADDRESSV, TADDRESS_WRAP}, {1, TSS_ADDRESSU, TADDRESS_WRAP}});
    // Stage 1's addressing is no longer what its family believes: it must send again.
    if (ZIDRenderStateSubModeHandler* a = FamilyHandler(TFamily::Texture2Address)) a->Reset();
}
void TTex2TransformSubMode_Oui::ApplyStates() {
    Send({{1, TSS_TEXCOORDINDEX, 1}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
    SendWrap();
}
void TTex2TransformSubMode_Non::ApplyStates() {
    Send({{1, TSS_TEXCOORDINDEX, 1}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE}});
    SendWrap();
}
// Stage 1 reuses the first coordinate set, for vertices whose second texture follows the first
// one.
void TTex2TransformSubMode_Tex2CoordIndex0::ApplyStates() {
    Send({{1, TSS_TEXCOORDINDEX, 0}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE}});
    SendWrap();
}
void TTex2TransformSubMode_SphericalEnvironment_Diffuse::ApplyStates() {
    // The upper bits name the generated source, the low ones keep coordinate set 1 for the stage's
    // wrap settings. The normal does not depend on the eye, unlike the reflection vector of the
    // specular mode.
    Send({{1, TSS_TEXCOORDINDEX, TCI_CAMERASPACENORMAL | 1}});
    if (Handler()) SendMatrix(1, Tex2(this)->EnvironmentMap);
    Send({{1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
    SendWrap();
}
void TTex2TransformSubMode_SphericalEnvironment_Specular::ApplyStates() {
    Send({{1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEREFLECTIONVECTOR | 1}});
    if (Handler()) SendMatrix(1, Tex2(this)->EnvironmentMap);
    Send({{1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
    SendWrap();
}
void TTex2TransformSubMode_ProjectionOnTex::ApplyStates() {
    Send({{1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION | 1}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED}});
    if (Handler()) SendMatrix(1, Tex2(this)->ProjectionOnTex);
    SendWrap();
}
void TTex2TransformSubMode_ProjectionOnTexForTerrainShading::ApplyStates() {
    // Two components and no division, so the matrix maps camera-space positions straight to
    // coordinates. TerrainShading starts as all zeros: until a matrix is stored there, every point
    // samples (0, 0).
    Send({{1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2}});
    if (Handler()) SendMatrix(1, Tex2(this)->TerrainShading);
    SendWrap();
}

ZIDRenderStateSubModeHandler_Tex1Transform::ZIDRenderStateSubModeHandler_Tex1Transform()
    : TCatalogueHandler("StateSubModeHandler_Tex1Transform", TFamily::Tex1Transform) {
    // Scales by 0.5 and shifts by 0.5, the generated vector having 1 as its fourth component: a
    // reflection x of −1 gives u = 0, 0 gives 0.5 and 1 gives 1.
    SphereMap.M[0][0] = SphereMap.M[1][1] = SphereMap.M[3][0] = SphereMap.M[3][1] = 0.5f;
    auto* non = Make<TTex1TransformSubMode_Non>();
    Init({Make<TTex1TransformSubMode_Oui>(), non, Make<TTex1TransformSubMode_SphericalEnvironment>(),
          Make<TTex1TransformSubMode_ProjectionOnTex>(), Make<TTex1TransformSubMode_CameraSpace>()},
         non, non);
}

// Stores the camera and derives the projection matrix but sends nothing; the device receives it
// the next time a mode that uses it is applied.
void ZIDRenderStateSubModeHandler_Tex1Transform::SetCameraMatrices(const TDeviceMatrix& view,
                                                                   const TDeviceMatrix& projection) {
    View = view;
    Projection = projection;
    ProjectionOnTex = ProjectionOnTexMatrix(projection);
}

ZIDRenderStateSubModeHandler_Tex2Transform::ZIDRenderStateSubModeHandler_Tex2Transform()
    : TCatalogueHandler("StateSubModeHandler_Tex2Transform", TFamily::Tex2Transform),
      View(Zero()), Projection(Zero()), TerrainShading(Zero()) {
    // View and Projection are zeroed in the initialiser list because the two derived matrices are
    // computed from them here. With a zero projection, projected points all sample the centre of
    // the texture, (0.5, 0.5), until SetCameraMatrices is called.
    ProjectionOnTex = ProjectionOnTexMatrix(Projection);
    RebuildEnvironment();
    auto* non = Make<TTex2TransformSubMode_Non>();
    Init({Make<TTex2TransformSubMode_Oui>(), non, Make<TTex2TransformSubMode_Tex2CoordIndex0>(),
          Make<TTex2TransformSubMode_SphericalEnvironment_Diffuse>(),
          Make<TTex2TransformSubMode_SphericalEnvironment_Specular>(), Make<TTex2TransformSubMode_ProjectionOnTex>(),
          Make<TTex2TransformSubMode_ProjectionOnTexForTerrainShading>()},
         non, non);
}

void ZIDRenderStateSubModeHandler_Tex2Transform::RebuildEnvironment() {
    TDeviceMatrix s = Zero();
    s.M[0][0] = 0.49f;
    s.M[2][1] = -0.49f;
    s.M[3][0] = 0.5f;
    s.M[3][1] = 0.5f;
    s.M[3][3] = 1;
    EnvironmentMap = Mul(Mul(RotationInverse(View), Environment), s);
}

void ZIDRenderStateSubModeHandler_Tex2Transform::SetCameraMatrices(const TDeviceMatrix& view,
                                                                   const TDeviceMatrix& projection) {
    View = view;
    Projection = projection;
    ProjectionOnTex = ProjectionOnTexMatrix(projection);
    // Must follow the assignment of View, from which the environment matrix is derived; otherwise
    // reflections would lag one camera behind.
    RebuildEnvironment();
}

void ZIDRenderStateSubModeHandler_Tex2Transform::SetEnvironmentMatrix(const TDeviceMatrix& m) {
    // Uses the View stored last, so this method and SetCameraMatrices may be called in either
    // order.
    Environment = m;
    RebuildEnvironment();
}
