/*
 * Gives the renderer its fixed-function choices as objects: one class per way of texturing,
 * blending, depth testing, fogging and so on, with one handler per family that owns the
 * parameters. A handler creates its sub modes with Make, which files each under its class, and
 * callers reach them through Get or, starting from a TFamily value, through FamilyHandler. A sub
 * mode's ApplyStates turns the choice into device states, as a list for Send or a matrix for
 * SendMatrix. Replace can make a class lead to another sub mode after the device test, so the
 * object obtained need not have the class asked for. Many setters store a value and then call
 * Reset(), while the matrix setters leave the next apply to pick the value up.
 */
#pragma once
// The render-state families besides culling: each sub mode sends its few states in a fixed
// order; handlers keep the family's parameters and replace sub modes the device refuses.

#include <initializer_list>

#include "render/core/renderstate/SubMode.h"

namespace d3d {
inline constexpr uint32_t RS_RANGEFOGENABLE = 48, RS_LOCALVIEWER = 142, RS_NORMALIZENORMALS = 143,
                          RS_DIFFUSEMATERIALSOURCE = 145, RS_SPECULARMATERIALSOURCE = 146,
                          RS_AMBIENTMATERIALSOURCE = 147;
// Addressing and filtering are texture-stage states here, as in Direct3D 8; Direct3D 9 moved them
// to sampler states, so these numbers do not carry over to its SetTextureStageState.
inline constexpr uint32_t TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5,
                          TSS_ALPHAARG2 = 6, TSS_TEXCOORDINDEX = 11, TSS_ADDRESSU = 13, TSS_ADDRESSV = 14,
                          TSS_BORDERCOLOR = 15, TSS_MAGFILTER = 16, TSS_MINFILTER = 17, TSS_MIPFILTER = 18,
                          TSS_MIPMAPLODBIAS = 19, TSS_TEXTURETRANSFORMFLAGS = 24;
inline constexpr uint32_t TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4;
// Mid-grey is neutral for both TOP_MODULATE2X and TOP_ADDSIGNED: with 0.6 and 0.5 the first gives
// 0.6 * 0.5 * 2 = 0.6 and the second 0.6 + 0.5 - 0.5 = 0.6. Plain TOP_MODULATE would darken the
// same pair to 0.3.
inline constexpr uint32_t TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4,
                          TOP_MODULATE2X = 5, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_BUMPENVMAP = 22;
inline constexpr uint32_t CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8;
// Factors work in pairs, source first and destination second. BLEND_SRCALPHA with
// BLEND_INVSRCALPHA at alpha 0.25 keeps 0.25 of the new pixel and 0.75 of the old one.
inline constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                          BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTCOLOR = 9;
// These are plain integers and the groups overlap: SHADE_GOURAUD and FILL_WIREFRAME are both 2.
// The compiler cannot notice a value paired with the wrong state.
inline constexpr uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2, FILL_WIREFRAME = 2, FILL_SOLID = 3;
inline constexpr uint32_t TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2;
inline constexpr uint32_t TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4;
inline constexpr uint32_t FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3, MCS_MATERIAL = 0;
// The generation mode sits in the upper 16 bits and is combined with a coordinate-set index in the
// lower ones, so TCI_CAMERASPACEPOSITION with index 1 is sent as 0x20001.
inline constexpr uint32_t TCI_CAMERASPACENORMAL = 0x10000, TCI_CAMERASPACEPOSITION = 0x20000,
                          TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
// TTFF_PROJECTED is a flag added to a count, not a mode by itself. TTFF_COUNT3 | TTFF_PROJECTED is
// 259 and makes the device divide the first two coordinates by the third.
inline constexpr uint32_t TTFF_DISABLE = 0, TTFF_COUNT2 = 2, TTFF_COUNT3 = 3, TTFF_PROJECTED = 256;
inline constexpr uint32_t kTrue = 1, kFalse = 0;
}  // namespace d3d

// One state a sub mode sends: a render state (Stage -1), a texture-stage state of a fixed
// stage, or of the sub mode's own stage (Stage -2).
struct TSubModeState {
    int32_t Stage;
    // Value is a raw 32-bit word. Direct3D expects float states such as TSS_MIPMAPLODBIAS as the
    // float's bit pattern, so a bias of -0.5f travels as 0xBF000000 and must not be converted to
    // an integer.
    uint32_t State, Value;
};
// Both markers are negative so that they cannot collide with a real stage number, which starts at
// 0.
inline constexpr int32_t kRS = -1, kOwnStage = -2;

// A sub mode that sends a list of states.
class TListSubMode : public ZIDRenderStateSubMode {
    XAL_CLASS(TListSubMode, ZIDRenderStateSubMode)
public:
    // The stage of kOwnStage entries.
    int32_t Stage = 0;

protected:
    // The array behind a braced list lives only until the calling expression ends, so the entries
    // have to be used during the call and not kept for later.
    void Send(std::initializer_list<TSubModeState> states) const;
};

// The families, in the game's apply order (Kardun), each one handler.
enum class TFamily : int32_t {
    // The position is also the number: Texture1 is 0, Culling is 17 and Count is therefore 18. A
    // new family has to go before Count, and inserting one in the middle shifts the numbers of
    // those behind it as well as the apply order.
    Texture1, Texture1Filter, Texture2Filter, Alpha, ZClipping, Blend, Shade, Texture2, Perspective, Fog, Light,
    Texture1Address, Texture2Address, Texture3, Other, Tex1Transform, Tex2Transform, Culling, Count
};

// Makes the common base of a family. It declares no ApplyStates, so the concrete sub modes below
// it supply the states.
#define XAL_SUBMODE_FAMILY(Name)                  \
    class Name : public TListSubMode {            \
        XAL_CLASS(Name, TListSubMode)             \
    };
// For a class that keeps the ApplyStates it inherits from Base. It suits a grouping class such as
// TTexture2SubMode_Oui, whose derived classes send the actual states, as well as a choice without
// states of its own.
#define XAL_SUBMODE_NOSTATES(Name, Base)          \
    class Name : public Base {                    \
        XAL_CLASS(Name, Base)                     \
    };
// Only declares ApplyStates, so each use needs a matching definition elsewhere or the program
// fails to link. Base is a parameter because a sub mode may derive from another sub mode and not
// just from the family base.
#define XAL_SUBMODE(Name, Base)                   \
    class Name : public Base {                    \
        XAL_CLASS(Name, Base)                     \
    public:                                       \
        void ApplyStates() override;              \
    };

// Each choice is a class and not an enum value because the handler looks sub modes up by class:
// Get<TTexture1SubMode_Add>() is how a caller names one.
XAL_SUBMODE_FAMILY(TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Modulate, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Modulate2X, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_ModulateSpecular, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_AddSigned, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Add, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Pure, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Diffuse, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Specular, TTexture1SubMode)
XAL_SUBMODE(TTexture1SubMode_Bump, TTexture1SubMode)
class TTexture1SubMode_Aucune : public TTexture1SubMode {
    XAL_CLASS(TTexture1SubMode_Aucune, TTexture1SubMode)
public:
    // Color is a plain field, so storing a new value does not call Reset(). Get returns the base
    // type, so a caller needs the pointer as this class to reach Color.
    void ApplyStates() override;
    // The flat colour a family made inactive draws in.
    uint32_t Color = 0xFFFFFFFFu;
};

// The same classes serve texture stages 0 and 1. Instances differ in the Stage that Make writes,
// which is what kOwnStage entries are resolved against.
XAL_SUBMODE_FAMILY(TTextureFilterSubMode)
XAL_SUBMODE(TTextureFilterSubMode_Linear, TTextureFilterSubMode)
XAL_SUBMODE(TTextureFilterSubMode_Nearest, TTextureFilterSubMode)
XAL_SUBMODE(TTextureFilterSubMode_Linear_MipNearest, TTextureFilterSubMode)
XAL_SUBMODE(TTextureFilterSubMode_Linear_MipLinear, TTextureFilterSubMode)
XAL_SUBMODE(TTextureFilterSubMode_Default, TTextureFilterSubMode)

XAL_SUBMODE_FAMILY(TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_Non, TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_Texture, TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_Texture_Seuil0, TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_TextureInverse, TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_Diffuse, TAlphaSubMode)
XAL_SUBMODE(TAlphaSubMode_Modulate, TAlphaSubMode)

XAL_SUBMODE_FAMILY(TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_LessEqual_Write, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_LessEqual_Write_Bias, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_LessEqual_NotWrite, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_Greater_NotWrite, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_Equal_NotWrite, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_LessEqual_NotWrite_Bias, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_LessEqual_NotWrite_SmallBias, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_Always, TZClippingSubMode)
XAL_SUBMODE(TZClippingSubMode_Always_Write, TZClippingSubMode)

XAL_SUBMODE_FAMILY(TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_Non, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_SrcAlpha_1, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_1_1, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_DestColor_1, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_0_SrcColor, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_0_InvSrcColor, TBlendSubMode)
XAL_SUBMODE(TBlendSubMode_SrcAlpha_InvSrcAlpha, TBlendSubMode)

XAL_SUBMODE_FAMILY(TShadeSubMode)
XAL_SUBMODE(TShadeSubMode_Flat, TShadeSubMode)
XAL_SUBMODE(TShadeSubMode_Gouraud, TShadeSubMode)

XAL_SUBMODE_FAMILY(TTexture2SubMode)
XAL_SUBMODE(TTexture2SubMode_Non, TTexture2SubMode)
XAL_SUBMODE_NOSTATES(TTexture2SubMode_Oui, TTexture2SubMode)
XAL_SUBMODE(TTexture2SubMode_LightMap, TTexture2SubMode_Oui)
XAL_SUBMODE(TTexture2SubMode_ADD, TTexture2SubMode_Oui)
XAL_SUBMODE(TTexture2SubMode_Specular, TTexture2SubMode)
XAL_SUBMODE(TTexture2SubMode_Pure, TTexture2SubMode_Oui)

XAL_SUBMODE_FAMILY(TTexturePerspectiveSubMode)
XAL_SUBMODE_NOSTATES(TTexturePerspectiveSubMode_Non, TTexturePerspectiveSubMode)
XAL_SUBMODE_NOSTATES(TTexturePerspectiveSubMode_Oui, TTexturePerspectiveSubMode)
class TTexturePerspectiveSubMode_Virtual : public TTexturePerspectiveSubMode {
    XAL_CLASS(TTexturePerspectiveSubMode_Virtual, TTexturePerspectiveSubMode)
public:
    // Lets code that holds only a base pointer recognise this choice without comparing classes.
    // The class adds no ApplyStates, so the answer given here is all that sets it apart from its
    // two siblings.
    bool IsVirtual() const override { return true; }
};

// The sub modes carry no fog values. Colour, range and density belong to the Fog handler and so
// stay the same when the choice switches between the two.
XAL_SUBMODE_FAMILY(TFogSubMode)
XAL_SUBMODE(TFogSubMode_Oui, TFogSubMode)
XAL_SUBMODE(TFogSubMode_Non, TFogSubMode)

XAL_SUBMODE_FAMILY(TLightSubMode)
XAL_SUBMODE(TLightSubMode_Diffuse, TLightSubMode)
XAL_SUBMODE(TLightSubMode_Non, TLightSubMode)
XAL_SUBMODE(TLightSubMode_Specular, TLightSubMode)
XAL_SUBMODE(TLightSubMode_Ambient, TLightSubMode)
XAL_SUBMODE(TLightSubMode_Environment, TLightSubMode)

XAL_SUBMODE_FAMILY(TTextureAddressSubMode)
XAL_SUBMODE(TTextureAddressSubMode_Wrap, TTextureAddressSubMode)
XAL_SUBMODE(TTextureAddressSubMode_Clamp, TTextureAddressSubMode)
XAL_SUBMODE(TTextureAddressSubMode_Mirror, TTextureAddressSubMode)
XAL_SUBMODE(TTextureAddressSubMode_ClampV, TTextureAddressSubMode)
XAL_SUBMODE(TTextureAddressSubMode_BorderColor, TTextureAddressSubMode)

XAL_SUBMODE_FAMILY(TTextureStage3SubMode)
XAL_SUBMODE(TTextureStage3SubModeNo, TTextureStage3SubMode)

class TOtherRenderState_SubMode : public TListSubMode {
    XAL_CLASS(TOtherRenderState_SubMode, TListSubMode)
public:
    // Unlike the other family bases here, this one sends states itself, so it is both the base and
    // a usable choice; the wireframe sub mode overrides it.
    void ApplyStates() override;
};
XAL_SUBMODE(TOtherRenderState_WireFrame_SubMode, TOtherRenderState_SubMode)

#undef XAL_SUBMODE
#undef XAL_SUBMODE_FAMILY
#undef XAL_SUBMODE_NOSTATES

// A handler whose sub modes are found by class.
class TCatalogueHandler : public ZIDRenderStateSubModeHandler {
    XAL_CLASS(TCatalogueHandler, ZIDRenderStateSubModeHandler)
public:
    TCatalogueHandler(const std::string& name, TFamily family);
    // FByClass is not a list of distinct objects: once Wrap stands in for Mirror, both classes
    // lead to the same pointer. Freeing entry by entry would release such an object twice.
    void ReleaseResources() override;
    // The family's sub mode of a class (the replacement after a fallback); nil when none.
    ZIDRenderStateSubMode* Get(TXalClassRef cls) const;
    // Returns the base type and not T* on purpose. After a fallback,
    // Get<TTextureAddressSubMode_Mirror>() can yield the Wrap object, so casting the result to T
    // is wrong unless its class is known. Test for nil too.
    template <class T> ZIDRenderStateSubMode* Get() const { return Get(T::StaticClass()); }

protected:
    // Presets and Default reach the replacement instead of `from`.
    void Replace(ZIDRenderStateSubMode* from, ZIDRenderStateSubMode* to, const std::string& log);
    // Sub modes reached by class, with their replacements.
    std::vector<std::pair<TXalClassRef, ZIDRenderStateSubMode*>> FByClass;
    // Made by the handler outside the tested list.
    std::vector<ZIDRenderStateSubMode*> FExtra;
    TFamily FFamily;
    // Creates a sub mode, sets its stage and files it under its class. T must have a Stage, so it
    // has to derive from TListSubMode. Nothing here puts the object in the tested list or in
    // FExtra; the calling handler has to do that with the returned pointer.
    template <class T> T* Make(int32_t stage = 0) {
        T* s = XalNew<T>();
        s->Stage = stage;
        // The key is T's own class. A second Make of the same T would add another entry under the
        // same key, with no check for duplicates.
        FByClass.emplace_back(T::StaticClass(), s);
        return s;
    }
};

class ZIDRenderStateSubModeHandler_Texture1 : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture1, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Texture1();
};

class ZIDRenderStateSubModeHandler_TextureFilter : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_TextureFilter, TCatalogueHandler)
public:
    explicit ZIDRenderStateSubModeHandler_TextureFilter(int32_t stage);
    // Replacements are decided in this hook and not in the constructor because the device's
    // answers are not known when the sub modes are created.
    void AfterTestDeviceCaps(const platform::TDeviceCaps& caps) override;
    // Plain fields without setters: writing Trilinear, MipMap or MipMapBias does not call Reset(),
    // unlike the Fog setters.
    bool Trilinear = false, MipMap = false;
    float MipMapBias = 0;
    // Has no default, so the constructor must fill it. Make copies the stage into each sub mode,
    // so changing this field later does not move the sub modes already created.
    int32_t Stage;
};
// Fixes stage 0 and offers a constructor without arguments; the behaviour stays in the shared
// base. Stage 1 gets its twin below, so each stage holds its own filter settings.
class ZIDRenderStateSubModeHandler_Texture1Filter : public ZIDRenderStateSubModeHandler_TextureFilter {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture1Filter, ZIDRenderStateSubModeHandler_TextureFilter)
public:
    ZIDRenderStateSubModeHandler_Texture1Filter() : ZIDRenderStateSubModeHandler_TextureFilter(0) {}
};
class ZIDRenderStateSubModeHandler_Texture2Filter : public ZIDRenderStateSubModeHandler_TextureFilter {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture2Filter, ZIDRenderStateSubModeHandler_TextureFilter)
public:
    ZIDRenderStateSubModeHandler_Texture2Filter() : ZIDRenderStateSubModeHandler_TextureFilter(1) {}
};

class ZIDRenderStateSubModeHandler_Alpha : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Alpha, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Alpha();
};

class ZIDRenderStateSubModeHandler_ZClipping : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_ZClipping, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_ZClipping();
    void AfterTestDeviceCaps(const platform::TDeviceCaps& caps) override;
};

class ZIDRenderStateSubModeHandler_Blend : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Blend, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Blend();
};

class ZIDRenderStateSubModeHandler_Shade : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Shade, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Shade();
    // Belongs to the handler and not to a sub mode, so what it sends does not hang on whether Flat
    // or Gouraud is selected.
    void ApplyCommonStates() override;
};

class ZIDRenderStateSubModeHandler_Texture2 : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture2, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Texture2();
};

class ZIDRenderStateSubModeHandler_Perspective : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Perspective, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Perspective();
};

class ZIDRenderStateSubModeHandler_Fog : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Fog, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Fog();
    // The value is stored before Reset() so that the next apply sends the new one. Equal values
    // are not filtered out, and writing the public field directly skips the reset.
    void SetFogEnabled(bool v) { FogEnabled = v; Reset(); }
    void SetFogMode(uint32_t v) { FogMode = v; Reset(); }
    void SetFogColor(uint32_t v) { FogColor = v; Reset(); }
    void SetFogStart(float v) { FogStart = v; Reset(); }
    void SetFogEnd(float v) { FogEnd = v; Reset(); }
    void SetFogDensity(float v) { FogDensity = v; Reset(); }
    bool FogEnabled = false;
    // Mode and switch are separate: SetFogEnabled(true) alone leaves the mode at FOG_NONE, so a
    // caller has to choose a mode as well.
    uint32_t FogMode = d3d::FOG_NONE, FogColor = 0;
    // Start and end count in linear mode, density in the two exponential ones. With 1 and 10, a
    // point at distance 5.5 keeps (10 - 5.5) / 9 = 0.5 of its own colour. A density of 0 gives no
    // fog at any distance.
    float FogStart = 1.0f, FogEnd = 10.0f, FogDensity = 0;
};

class ZIDRenderStateSubModeHandler_Light : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Light, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Light();
    void ApplyCommonStates() override;
    void SetAmbientColor(uint32_t argb) { AmbientColor = argb; Reset(); }
    // Packed as alpha, red, green, blue: 0xFF1E281E is opaque with red 30, green 40 and blue 30, a
    // dark, slightly green light.
    uint32_t AmbientColor = 0xFF1E281Eu;
};

class ZIDRenderStateSubModeHandler_TextureAddress : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_TextureAddress, TCatalogueHandler)
public:
    explicit ZIDRenderStateSubModeHandler_TextureAddress(int32_t stage);
    void AfterTestDeviceCaps(const platform::TDeviceCaps& caps) override;
    // Wrap in Mirror's place whatever the test said (once).
    void ForceMirrorToWrap();
    int32_t Stage;

private:
    // Kept per handler, as the sub modes are: forcing stage 0 to Wrap leaves Mirror in place on
    // stage 1 until that handler is asked too.
    bool FMirrorReplaced = false;
};
class ZIDRenderStateSubModeHandler_Texture1Address : public ZIDRenderStateSubModeHandler_TextureAddress {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture1Address, ZIDRenderStateSubModeHandler_TextureAddress)
public:
    ZIDRenderStateSubModeHandler_Texture1Address() : ZIDRenderStateSubModeHandler_TextureAddress(0) {}
};
class ZIDRenderStateSubModeHandler_Texture2Address : public ZIDRenderStateSubModeHandler_TextureAddress {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture2Address, ZIDRenderStateSubModeHandler_TextureAddress)
public:
    ZIDRenderStateSubModeHandler_Texture2Address() : ZIDRenderStateSubModeHandler_TextureAddress(1) {}
};

class ZIDRenderStateSubModeHandler_Texture3 : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Texture3, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Texture3();
};

class ZIDRenderStateSubModeHandler_Other : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Other, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Other();
    void ApplyCommonStates() override;
    void SetWireFrame(bool flag);
    bool WireFrame = false;
    // Starts out in agreement with WireFrame = false, but the two are separate fields and
    // assigning one does not change the other.
    uint32_t FillMode = d3d::FILL_SOLID;
    bool LastPixel = false;
};

// The family's handler (nil until made).
ZIDRenderStateSubModeHandler* FamilyHandler(TFamily family);
// The cast is unchecked, so H must be the class that serves the family, as in
// FamilyHandlerAs<ZIDRenderStateSubModeHandler_Fog>(TFamily::Fog); a wrong pair is undefined
// behaviour. Nil passes through as nil, so test the result before use.
template <class H> H* FamilyHandlerAs(TFamily family) { return static_cast<H*>(FamilyHandler(family)); }

// ---- texture-coordinate generation ----

class TTexTransformSubMode : public TListSubMode {
    // Direct3D generates camera-space coordinates for the TCI_ modes and then applies the stage's
    // texture matrix, unless the transform flags are TTFF_DISABLE. Coordinate index, transform
    // flags and matrix therefore have to agree, and a sub mode that changes one must consider the
    // other two.
    XAL_CLASS(TTexTransformSubMode, TListSubMode)
protected:
    // Static, so it cannot read the sub mode's Stage; the caller has to name the stage the matrix
    // is for.
    static void SendMatrix(uint32_t stage, const platform::TDeviceMatrix& m);
};
#define XAL_TRANSFORM_SUBMODE(Name, Base) \
    class Name : public Base {            \
        XAL_CLASS(Name, Base)             \
    public:                               \
        void ApplyStates() override;      \
    };
class TTex1TransformSubMode : public TTexTransformSubMode {
    XAL_CLASS(TTex1TransformSubMode, TTexTransformSubMode)
};
XAL_TRANSFORM_SUBMODE(TTex1TransformSubMode_Oui, TTex1TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex1TransformSubMode_Non, TTex1TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex1TransformSubMode_SphericalEnvironment, TTex1TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex1TransformSubMode_ProjectionOnTex, TTex1TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex1TransformSubMode_CameraSpace, TTex1TransformSubMode)

// Every sub mode of stage 1 also sends stage-1 WRAP addressing, behind the addressing family's
// back: the base resets that family afterwards so that its next apply sends its own choice.
class TTex2TransformSubMode : public TTexTransformSubMode {
    XAL_CLASS(TTex2TransformSubMode, TTexTransformSubMode)
protected:
    void SendWrap() const;
};
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_Oui, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_Non, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_Tex2CoordIndex0, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_SphericalEnvironment_Diffuse, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_SphericalEnvironment_Specular, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_ProjectionOnTex, TTex2TransformSubMode)
XAL_TRANSFORM_SUBMODE(TTex2TransformSubMode_ProjectionOnTexForTerrainShading, TTex2TransformSubMode)
#undef XAL_TRANSFORM_SUBMODE

// The screen-texture matrix of a projection: camera space to 0..1 after the projective divide.
platform::TDeviceMatrix ProjectionOnTexMatrix(const platform::TDeviceMatrix& projection);

class ZIDRenderStateSubModeHandler_Tex1Transform : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Tex1Transform, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Tex1Transform();
    // Does not reset: the new matrix goes with the next apply of this family.
    void SetCameraMatrices(const platform::TDeviceMatrix& view, const platform::TDeviceMatrix& projection);
    // View and Projection are the camera's input, while ProjectionOnTex needs the projective
    // divide to be useful: -1..1 across the screen becomes 0..1, with the centre at 0.5. Assigning
    // Projection directly does not recompute it.
    platform::TDeviceMatrix SphereMap, ProjectionOnTex, View, Projection;
};

class ZIDRenderStateSubModeHandler_Tex2Transform : public TCatalogueHandler {
    XAL_CLASS(ZIDRenderStateSubModeHandler_Tex2Transform, TCatalogueHandler)
public:
    ZIDRenderStateSubModeHandler_Tex2Transform();
    void SetCameraMatrices(const platform::TDeviceMatrix& view, const platform::TDeviceMatrix& projection);
    void SetEnvironmentMatrix(const platform::TDeviceMatrix& m);
    // Only stores the matrix, with no Reset(), so a change made after this family has been applied
    // waits for its next apply.
    void SetTerrainShadingMatrix(const platform::TDeviceMatrix& m) { TerrainShading = m; }
    platform::TDeviceMatrix View, Projection, Environment, EnvironmentMap, ProjectionOnTex, TerrainShading;

private:
    // Takes no arguments and so works from the stored matrices; a setter must store its new values
    // before calling it. Camera and environment arrive through different setters, so neither call
    // brings both.
    void RebuildEnvironment();
};
