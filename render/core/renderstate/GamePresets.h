/*
 * Turns one numbered list into a family of render-state classes and hands out one shared instance
 * of each. The list is expanded here to declare the classes and again in CreateGamePresets to
 * build them, so number N means slot N - 1 of the GamePresets array in the render core context.
 * GetInstance and GamePreset both read those slots, and for the start-up numbers they return nil
 * until CreateGamePresets has run. ReleaseGamePresets makes the grouper drop its current preset
 * before the slots are freed, so it isn't left pointing at a deleted object.
 */
#pragma once
// The game's render-state presets: one class per look, one shared instance each, made at
// start-up in this order once the grouper's capability test has run (the last one is made on
// its first request, after the card workarounds).

#include <cstdint>

#include "render/core/renderstate/Presets.h"

// X(number in the catalogue, class, base class); a base always comes before its subclasses.
#define XAL_GAME_PRESETS(X) \
    X(1, TXalD3DRenderState_SpecularClassique, TXalD3DRenderStateUseSubMode) \
    X(2, TXalD3DRenderState_SpecularWithSpecularMap, TXalD3DRenderStateUseSubMode) \
    X(3, TXalD3DRenderState_SphericalDiffuseEnvironment, TXalD3DRenderStateUseSubMode) \
    X(4, TXalD3DRenderState_PlanarDiffuseEnvironment, TXalD3DRenderStateUseSubMode) \
    X(5, TXalD3DRenderState_SphericalSpecularEnvironment, TXalD3DRenderStateUseSubMode) \
    X(6, TXalD3DRenderStateWithBlend, TXalD3DRenderStateUseSubMode) \
    X(7, TXalD3DRenderStateWithBlendVariante, TXalD3DRenderStateUseSubMode) \
    X(8, TXalD3DRenderStateEffectDX, TXalD3DRenderStateUseSubMode) \
    X(9, TXalD3DRenderStateEffectDX_NoZBuffer, TXalD3DRenderStateUseSubMode) \
    X(10, TXalD3DRenderStateEffectDX_NoTexture, TXalD3DRenderStateUseSubMode) \
    X(11, TXalD3DRenderStateWithBlendForLight, TXalD3DRenderStateUseSubMode) \
    X(12, TXalD3DRenderStateBlendPlaque, TXalD3DRenderStateUseSubMode) \
    X(13, TXalD3DRenderStateBlend_NoBias, TXalD3DRenderStateUseSubMode) \
    X(14, TXalD3DRenderStateBlend_NoBias_NoZClippingNoCulling, TXalD3DRenderStateBlend_NoBias) \
    X(15, TXalD3DRenderStateBlend_NoBias_NoCulling, TXalD3DRenderStateUseSubMode) \
    X(16, TXalD3DRenderStateWithAlpha, TXalD3DRenderStateUseSubMode) \
    X(17, TXalD3DRenderStateWithAlphaModulate2X, TXalD3DRenderStateUseSubMode) \
    X(18, TXalD3DRenderState_Alpha_LVertex, TXalD3DRenderStateUseSubMode) \
    X(19, TXalD3DRenderState_Alpha_LVertex_NoZClipping, TXalD3DRenderState_Alpha_LVertex) \
    X(20, TXalD3DRenderState_Alpha_LVertex_NoFog, TXalD3DRenderStateUseSubMode) \
    X(21, TXalD3DRenderState_Alpha_LVertex_Culling, TXalD3DRenderStateUseSubMode) \
    X(22, TXalD3DRenderState_Alpha_LVertex_Culling_Plaque, TXalD3DRenderStateUseSubMode) \
    X(23, TXalD3DRenderState_AlphaInverse_LVertex_Culling, TXalD3DRenderStateUseSubMode) \
    X(24, TXalD3DRenderState_NoAlpha_LVertex_Culling, TXalD3DRenderStateUseSubMode) \
    X(25, TXalD3DRenderState_NoAlpha_LVertex_NoCulling, TXalD3DRenderStateUseSubMode) \
    X(26, TXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer, TXalD3DRenderStateUseSubMode) \
    X(27, TXalD3DRenderState_BlendAlphaDiffuse_LVertex_NoCulling_NoZBuffer, TXalD3DRenderStateUseSubMode) \
    X(28, TXalD3DRenderState_BlendAlphaTexture_LVertex, TXalD3DRenderStateUseSubMode) \
    X(29, TXalD3DRenderState_BlendAlphaTexture_LVertex_ZClippingInverse, TXalD3DRenderState_BlendAlphaTexture_LVertex) \
    X(30, TXalD3DRenderState_BlendAlphaTexture_LVertex_NoZClippingNoCulling, TXalD3DRenderState_BlendAlphaTexture_LVertex) \
    X(31, TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling, TXalD3DRenderStateUseSubMode) \
    X(32, TXalD3DRenderState_BlendAlphaTexture_Interface2D, TXalD3DRenderStateUseSubMode) \
    X(33, TXalD3DRenderState_Alpha_LVertex_NoFog_Culling, TXalD3DRenderStateUseSubMode) \
    X(34, TXalD3DRenderState_Alpha_LVertex_Pure, TXalD3DRenderStateUseSubMode) \
    X(35, TXalD3DRenderState_Alpha_LVertex_Pure_NoFog, TXalD3DRenderStateUseSubMode) \
    X(36, TXalD3DRenderStateForInterface2D_NoBlend, TXalD3DRenderStateUseSubMode) \
    X(37, TXalD3DRenderStateForInterface2D_Blend, TXalD3DRenderStateUseSubMode) \
    X(38, TXalD3DRenderStateOmbre, TXalD3DRenderStateUseSubMode) \
    X(39, TXalD3DRenderStateOmbre_NoBias, TXalD3DRenderStateUseSubMode) \
    X(40, TXalD3DRenderStateOmbreWithTerrainShadingCompensation_NoBias, TXalD3DRenderStateUseSubMode) \
    X(41, TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling, TXalD3DRenderStateOmbre_NoBias) \
    X(42, TXalD3DRenderStateOmbreInverse, TXalD3DRenderStateUseSubMode) \
    X(43, TXalD3DRenderStateOmbrePlaque, TXalD3DRenderStateUseSubMode) \
    X(44, TXalD3DRenderStateFOW, TXalD3DRenderStateUseSubMode) \
    X(45, TXalD3DRenderStateTransitionFOW, TXalD3DRenderStateUseSubMode) \
    X(46, TXalD3DRenderStateEau, TXalD3DRenderStateUseSubMode) \
    X(47, TXalD3DRenderState_Blend_ForTerrainDebug, TXalD3DRenderStateUseSubMode) \
    X(48, TXalD3DRenderState_Blend_ForTerrainDebug_NonFiltre, TXalD3DRenderState_Blend_ForTerrainDebug) \
    X(49, TXalD3DRenderState_BlendSemiTransparentAlphaDiffuse, TXalD3DRenderStateUseSubMode) \
    X(50, TXalD3DRenderState_BlendSemiTransparentAlphaModulate, TXalD3DRenderStateUseSubMode) \
    X(51, TXalD3DRenderStateForInterface2D_NoTexture, TXalD3DRenderStateUseSubMode) \
    X(52, TXalD3DRenderStateCiel, TXalD3DRenderStateUseSubMode) \
    X(53, TXalD3DRenderState_Test_ToujoursVisible_Mapping, TXalD3DRenderStateUseSubMode) \
    X(54, TXalD3DRenderState_Test_ToujoursVisible, TXalD3DRenderState_Test_ToujoursVisible_Mapping) \
    X(55, TXalD3DRenderState_Test_ToujoursVisible_WireFrame, TXalD3DRenderState_Test_ToujoursVisible) \
    X(56, TXalD3DRenderState_NoTexture_ZBufferAlwaysWrite, TXalD3DRenderStateUseSubMode) \
    X(57, ZIDGroupRenderState_LightMap_AddSigned, TXalD3DRenderStateUseSubMode) \
    X(58, ZIDGroupRenderState_LightMap_Add, TXalD3DRenderStateUseSubMode) \
    X(59, ZIDGroupRenderState_LightMap_BlendAdd, TXalD3DRenderStateUseSubMode) \
    X(60, ZIDGroupRenderState_LightMap_Pure, TXalD3DRenderStateUseSubMode) \
    X(61, ZIDGroupRenderState_LightMap_Pure_Transition, ZIDGroupRenderState_LightMap_Pure) \
    X(62, ZIDGroupRenderState_LightMap_Alpha_Pure, TXalD3DRenderStateUseSubMode) \
    X(63, ZIDGroupRenderState_LightMap_AlphaInverse_Pure, TXalD3DRenderStateUseSubMode) \
    X(64, TXalD3DRenderState_BlendForXFile, TXalD3DRenderStateUseSubMode) \
    X(65, TXalD3DRenderState_SelfIllumNoCullingForXFile, TXalD3DRenderStateUseSubMode) \
    X(66, TXalD3DRenderState_SelfIllumForXFile, TXalD3DRenderStateUseSubMode) \
    X(67, TXalD3DRenderState_BumpTest, TXalD3DRenderStateUseSubMode) \
    X(68, TXalD3DRenderState_BumpForReflet, TXalD3DRenderStateUseSubMode) \
    X(69, TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer, TXalD3DRenderStateUseSubMode)

// Must equal the highest number in the list, since nothing derives it from the rows: a new row
// means raising it by hand. It bounds both the freeing loop in ReleaseGamePresets and the range
// test in GamePreset. With 69, number 69 reads index 68, while 0 and 70 give nil. A row numbered
// above it would never be freed by that loop or found by number. The GamePresets array needs at
// least this many slots.
inline constexpr int32_t kGamePresetCount = 69;
// Presets made by CreateGamePresets; the rest wait for their first request.
inline constexpr int32_t kGamePresetsAtStartUp = 68;

// Every class redeclares kCatalogueNumber because GetInstance finds its slot through it. A
// subclass that merely inherited the number would fetch its base's object and cast it to the wrong
// type. The DeclareSubModes bodies call the inherited version first and then make their own
// choices, so a subclass lists only what differs. Number 19, for example, runs the culling and
// light choices of number 18, then picks its own depth mode. Bases that are presets themselves
// must therefore be changed with their subclasses in mind.
#define XAL_DECLARE_GAME_PRESET(N, Cls, Base)                  \
    class Cls : public Base {                                  \
        XAL_CLASS(Cls, Base)                                   \
    public:                                                    \
        static constexpr int32_t kCatalogueNumber = N;         \
        void DeclareSubModes() override;                       \
        static Cls* GetInstance();                             \
    };
// Row order matters to the compiler here, because a base class must be complete before another
// class derives from it: 53 has to precede 54, which has to precede 55. A new row also needs a
// matching PRESET body in the .cpp, which defines GetInstance and DeclareSubModes.
// CreateGamePresets names every class in the list, including number 69, whose test 69 <= 68 is
// simply false at run time, so even a preset made on request must be fully defined for the program
// to build.
XAL_GAME_PRESETS(XAL_DECLARE_GAME_PRESET)
#undef XAL_DECLARE_GAME_PRESET

// Makes the start-up presets in catalogue order (those already made are kept).
void CreateGamePresets();
// Frees every game preset; the grouper forgets its current one.
void ReleaseGamePresets();
// The preset of a catalogue number (1 to 69) when made, else nil.
TXalD3DRenderStateUseSubMode* GamePreset(int32_t number);
