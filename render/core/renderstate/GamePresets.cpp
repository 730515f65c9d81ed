#include "render/core/renderstate/GamePresets.h"

#include "render/core/RenderCoreContext.h"

namespace {

// The shared instance of a catalogue class; one beyond the start-up set is made on request.
template <class T> T* InstanceOf() {
    TXalD3DRenderStateUseSubMode*& slot = RenderCore().GamePresets[T::kCatalogueNumber - 1];
    if (!slot && T::kCatalogueNumber > kGamePresetsAtStartUp) slot = CreatePreset<T>();
    return static_cast<T*>(slot);
}

}  // namespace

#define PRESET(Cls)                                                 \
    XAL_IMPLEMENT_CLASS(Cls)                                        \
    Cls* Cls::GetInstance() { return InstanceOf<Cls>(); }           \
    void Cls::DeclareSubModes() {                                   \
        inherited::DeclareSubModes();

PRESET(TXalD3DRenderState_SpecularClassique)
    Choose<TTexture2SubMode_Specular>(TFamily::Texture2);
    Choose<TLightSubMode_Specular>(TFamily::Light);
}

PRESET(TXalD3DRenderState_SpecularWithSpecularMap)
    Choose<TTexture1SubMode_ModulateSpecular>(TFamily::Texture1);
    Choose<TAlphaSubMode_Texture_Seuil0>(TFamily::Alpha);
    Choose<TBlendSubMode_1_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Specular>(TFamily::Light);
}

PRESET(TXalD3DRenderState_SphericalDiffuseEnvironment)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTex2TransformSubMode_SphericalEnvironment_Diffuse>(TFamily::Tex2Transform);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Environment>(TFamily::Light);
}

PRESET(TXalD3DRenderState_PlanarDiffuseEnvironment)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTex2TransformSubMode_ProjectionOnTex>(TFamily::Tex2Transform);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Environment>(TFamily::Light);
}

PRESET(TXalD3DRenderState_SphericalSpecularEnvironment)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTex2TransformSubMode_SphericalEnvironment_Specular>(TFamily::Tex2Transform);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Texture_Seuil0>(TFamily::Alpha);
    Choose<TBlendSubMode_1_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Environment>(TFamily::Light);
}

PRESET(TXalD3DRenderStateWithBlend)
    Choose<TBlendSubMode_1_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateWithBlendVariante)
    Choose<TBlendSubMode_1_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
}

PRESET(TXalD3DRenderStateEffectDX)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateEffectDX_NoZBuffer)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateEffectDX_NoTexture)
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateWithBlendForLight)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_DestColor_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateBlendPlaque)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_SmallBias>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateBlend_NoBias)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateBlend_NoBias_NoZClippingNoCulling)
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
}

PRESET(TXalD3DRenderStateBlend_NoBias_NoCulling)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateWithAlpha)
}

PRESET(TXalD3DRenderStateWithAlphaModulate2X)
    Choose<TTexture1SubMode_Modulate2X>(TFamily::Texture1);
    Choose<TLightSubMode_Specular>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex)
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_NoZClipping)
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_NoFog)
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_Culling)
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_Culling_Plaque)
    Choose<TZClippingSubMode_LessEqual_NotWrite_SmallBias>(TFamily::ZClipping);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_AlphaInverse_LVertex_Culling)
    Choose<TAlphaSubMode_TextureInverse>(TFamily::Alpha);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_NoAlpha_LVertex_Culling)
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_NoAlpha_LVertex_NoCulling)
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer)
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendAlphaDiffuse_LVertex_NoCulling_NoZBuffer)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_LVertex)
    Choose<TAlphaSubMode_Modulate>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_LVertex_ZClippingInverse)
    Choose<TZClippingSubMode_Greater_NotWrite>(TFamily::ZClipping);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoZClippingNoCulling)
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling)
    Choose<TAlphaSubMode_Modulate>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_Interface2D)
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
    Choose<TAlphaSubMode_Texture_Seuil0>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_NoFog_Culling)
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_Pure)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Alpha_LVertex_Pure_NoFog)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateForInterface2D_NoBlend)
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateForInterface2D_Blend)
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateOmbre)
    Choose<TTextureAddressSubMode_Clamp>(TFamily::Texture1Address);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateOmbre_NoBias)
    Choose<TTextureAddressSubMode_BorderColor>(TFamily::Texture1Address);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateOmbreWithTerrainShadingCompensation_NoBias)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTex2TransformSubMode_ProjectionOnTexForTerrainShading>(TFamily::Tex2Transform);
    Choose<TTextureAddressSubMode_Clamp>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling)
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
}

PRESET(TXalD3DRenderStateOmbreInverse)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_Bias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateOmbrePlaque)
    Choose<TTextureAddressSubMode_Clamp>(TFamily::Texture1Address);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_0_InvSrcColor>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite_SmallBias>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateFOW)
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateTransitionFOW)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_0_SrcColor>(TFamily::Blend);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateEau)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_Write>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Blend_ForTerrainDebug)
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Oui>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Blend_ForTerrainDebug_NonFiltre)
    Choose<TTextureFilterSubMode_Nearest>(TFamily::Texture1Filter);
}

PRESET(TXalD3DRenderState_BlendSemiTransparentAlphaDiffuse)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_Write>(TFamily::ZClipping);
    Choose<TCullingSubMode_Oui>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendSemiTransparentAlphaModulate)
    Choose<TAlphaSubMode_Modulate>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_Write>(TFamily::ZClipping);
    Choose<TCullingSubMode_Oui>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateForInterface2D_NoTexture)
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_Non>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderStateCiel)
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture1Address);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Test_ToujoursVisible_Mapping)
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_Non>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_Test_ToujoursVisible)
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
}

PRESET(TXalD3DRenderState_Test_ToujoursVisible_WireFrame)
    Choose<TOtherRenderState_WireFrame_SubMode>(TFamily::Other);
}

PRESET(TXalD3DRenderState_NoTexture_ZBufferAlwaysWrite)
    Choose<TTexture1SubMode_Diffuse>(TFamily::Texture1);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    Choose<TBlendSubMode_Non>(TFamily::Blend);
    Choose<TZClippingSubMode_Always_Write>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_AddSigned)
    Choose<TTexture1SubMode_AddSigned>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Texture>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_Add)
    Choose<TTexture1SubMode_Add>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_BlendAdd)
    Choose<TTexture1SubMode_Add>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture1Address);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_Pure)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTextureFilterSubMode_Linear>(TFamily::Texture1Filter);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Non>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_Pure_Transition)
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Equal_NotWrite>(TFamily::ZClipping);
}

PRESET(ZIDGroupRenderState_LightMap_Alpha_Pure)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_Texture>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(ZIDGroupRenderState_LightMap_AlphaInverse_Pure)
    Choose<TTexture1SubMode_Pure>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    Choose<TAlphaSubMode_TextureInverse>(TFamily::Alpha);
    ChooseVirtualPerspective();
    Choose<TFogSubMode_Oui>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendForXFile)
    Choose<TAlphaSubMode_Texture_Seuil0>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
}

PRESET(TXalD3DRenderState_SelfIllumNoCullingForXFile)
    Choose<TAlphaSubMode_Modulate>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_SelfIllumForXFile)
    Choose<TAlphaSubMode_Modulate>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_1>(TFamily::Blend);
    Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BumpTest)
    Choose<TTexture1SubMode_Bump>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Mirror>(TFamily::Texture1Address);
    Choose<TTextureAddressSubMode_Mirror>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_Pure>(TFamily::Texture2);
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BumpForReflet)
    Choose<TTexture1SubMode_Bump>(TFamily::Texture1);
    Choose<TTextureAddressSubMode_Wrap>(TFamily::Texture1Address);
    Choose<TTex2TransformSubMode_Non>(TFamily::Tex2Transform);
    Choose<TTextureAddressSubMode_Mirror>(TFamily::Texture2Address);
    Choose<TTexture2SubMode_Pure>(TFamily::Texture2);
    Choose<TAlphaSubMode_Diffuse>(TFamily::Alpha);
    Choose<TTexturePerspectiveSubMode_Non>(TFamily::Perspective);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}

PRESET(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer)
    Choose<TAlphaSubMode_Texture_Seuil0>(TFamily::Alpha);
    Choose<TBlendSubMode_SrcAlpha_InvSrcAlpha>(TFamily::Blend);
    Choose<TZClippingSubMode_Always>(TFamily::ZClipping);
    Choose<TCullingSubMode_Non>(TFamily::Culling);
    Choose<TFogSubMode_Non>(TFamily::Fog);
    Choose<TLightSubMode_Non>(TFamily::Light);
}
#undef PRESET

void CreateGamePresets() {
    TXalD3DRenderStateUseSubMode** slots = RenderCore().GamePresets;
#define XAL_MAKE_GAME_PRESET(N, Cls, Base) \
    if (N <= kGamePresetsAtStartUp && !slots[N - 1]) slots[N - 1] = CreatePreset<Cls>();
    XAL_GAME_PRESETS(XAL_MAKE_GAME_PRESET)
#undef XAL_MAKE_GAME_PRESET
}

void ReleaseGamePresets() {
    if (TSubModeMegaGrouper* g = SubModeMegaGrouper()) g->ForgetCurrentPreset();
    for (int32_t i = 0; i < kGamePresetCount; ++i) XalFreeAndNil(RenderCore().GamePresets[i]);
}

TXalD3DRenderStateUseSubMode* GamePreset(int32_t number) {
    return number >= 1 && number <= kGamePresetCount ? RenderCore().GamePresets[number - 1] : nullptr;
}
