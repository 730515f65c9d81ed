#pragma once
// A device material: the 68-byte record the device takes, and its setters. The wrapper
// compares materials by identity, so one object is one material state.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "platform/device/Device.h"

class TDisplayCritere;

class ZIDMaterial : public TSuperXalObject {
    XAL_CLASS(ZIDMaterial, TSuperXalObject)
public:
    ZIDMaterial() = default;
    void ReleaseResources() override;
    // Its sort criterion (made on first use, released with the material).
    TDisplayCritere* GetCritere();

    const platform::TDeviceMaterial& Record() const { return FRecord; }
    // Colours as 32-bit ARGB (alpha in the top byte).
    void SetDiffuse(uint32_t argb) { FRecord.Diffuse = ColorOf(argb); }
    void SetAmbient(uint32_t argb) { FRecord.Ambient = ColorOf(argb); }
    void SetSpecular(uint32_t argb) { FRecord.Specular = ColorOf(argb); }
    void SetEmissive(uint32_t argb) { FRecord.Emissive = ColorOf(argb); }
    void SetPower(float p) { FRecord.Power = p; }
    static platform::TColorValue ColorOf(uint32_t argb) {
        return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                float(argb >> 24) / 255.0f};
    }

private:
    platform::TDeviceMaterial FRecord;
    TDisplayCritere* FCritere = nullptr;
};
static_assert(sizeof(platform::TDeviceMaterial) == 68, "the device's material record is 68 bytes");
