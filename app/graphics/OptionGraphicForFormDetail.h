#pragma once
// A named video preset: built-in, the player's, made by automatic detection, or the last
// settings that worked. Its custom settings are a shared level by index or an own copy.

#include <string>

#include "app/graphics/OptionGraphicForForm.h"

class TOptionGraphicForFormCustom;

class TOptionGraphicForFormDetail : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormDetail, TOptionGraphicForForm)
public:
    TOptionGraphicForFormDetail() = default;
    void ReleaseResources() override;
    bool IsReadOnly() const override { return IsABuiltInPreset && IsAPreset; }
    void ShowInWindow() override;
    void ReadFromWindow() override;
    // A slider, box or clock change: the preset and its effective custom settings follow them.
    void Apply();

    TOptionGraphicForFormCustom* GetOptionGraphicForFormCustom();
    TOptionGraphicForFormCustom* GetCustomEffective() const;
    TOptionGraphicForFormCustom* GetCustomForSave() const;
    void SetCustomForSave(TOptionGraphicForFormCustom* o);

    std::string Name;
    std::string HardwareString;
    int32_t ClockFrequency = 0;
    bool IsABuiltInPreset = false;
    bool UseCustom = false;
    int32_t CustomPreset = 0;
    // In memory only: made by automatic detection.
    bool IsAutomatic = false;

    TOptionGraphicForFormCustom* FCustom = nullptr;
};
