#pragma once
// The custom settings of a video preset: three switches and four topic levels, each a shared
// level by index or an own copy.

#include "app/graphics/OptionGraphicForForm.h"

class TOptionGraphicForFormCustom : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormCustom, TOptionGraphicForForm)
public:
    TOptionGraphicForFormCustom() = default;
    void ReleaseResources() override;
    void ShowInWindow() override;
    void ReadFromWindow() override;

    TOptionGraphicForFormTerrainAndWater* GetTerrainAndWater();
    TOptionGraphicForFormModels* GetModels();
    TOptionGraphicForFormTexture* GetTexture();
    TOptionGraphicForFormLighting* GetLighting();

    // The own copies, for the file: nothing unless the topic is custom.
    TOptionGraphicForFormTerrainAndWater* GetTerrainAndWaterForSave() const;
    TOptionGraphicForFormModels* GetModelsForSave() const;
    TOptionGraphicForFormTexture* GetTextureForSave() const;
    TOptionGraphicForFormLighting* GetLightingForSave() const;
    void SetTerrainAndWaterForSave(TOptionGraphicForFormTerrainAndWater* o);
    void SetModelsForSave(TOptionGraphicForFormModels* o);
    void SetTextureForSave(TOptionGraphicForFormTexture* o);
    void SetLightingForSave(TOptionGraphicForFormLighting* o);

    TOptionGraphicForFormTerrainAndWater* GetTerrainAndWaterEffective() const;
    TOptionGraphicForFormModels* GetModelsEffective() const;
    TOptionGraphicForFormTexture* GetTextureEffective() const;
    TOptionGraphicForFormLighting* GetLightingEffective() const;

    bool TrilinearFiltering = false, AllowBigMouseCursors = false, AnimatedMouseCursors = false;
    int32_t TerrainAndWaterPreset = 0, ModelsPreset = 0, TexturePreset = 0, LightingPreset = 0;
    bool TerrainAndWaterUseCustom = false, ModelsUseCustom = false, TextureUseCustom = false, LightingUseCustom = false;

    enum class TTopic { TerrainAndWater, Models, Texture, Lighting };
    // A topic's slider or "Custom" box changed: the topic's effective level follows them.
    void TopicChanged(TTopic topic);

    // The levels held now (shared or own); read through the accessors above.
    TOptionGraphicForFormTerrainAndWater* FTerrainAndWater = nullptr;
    TOptionGraphicForFormModels* FModels = nullptr;
    TOptionGraphicForFormTexture* FTexture = nullptr;
    TOptionGraphicForFormLighting* FLighting = nullptr;
};
