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
    // Data gives the four colours as RGBA values (Material_Diffuse, ...) and the power.
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;
    // Its sort criterion (made on first use, released with the material).
    TDisplayCritere* GetCritere();

    const platform::TDeviceMaterial& Record() const { return FRecord; }
    // Colours as 32-bit ARGB (alpha in the top byte).
    void SetDiffuse(uint32_t argb) { Set(FRecord.Diffuse, ColorOf(argb)); }
    void SetAmbient(uint32_t argb) { Set(FRecord.Ambient, ColorOf(argb)); }
    void SetSpecular(uint32_t argb) { Set(FRecord.Specular, ColorOf(argb)); }
    void SetEmissive(uint32_t argb) { Set(FRecord.Emissive, ColorOf(argb)); }
    void SetDiffuse(float r, float g, float b, float a) { Set(FRecord.Diffuse, {r, g, b, a}); }
    void SetAmbient(float r, float g, float b, float a) { Set(FRecord.Ambient, {r, g, b, a}); }
    void SetSpecular(float r, float g, float b, float a) { Set(FRecord.Specular, {r, g, b, a}); }
    void SetEmissive(float r, float g, float b, float a) { Set(FRecord.Emissive, {r, g, b, a}); }
    float GetPower() const { return FRecord.Power; }
    platform::TColorValue GetDiffuse() const { return FRecord.Diffuse; }
    platform::TColorValue GetAmbient() const { return FRecord.Ambient; }
    platform::TColorValue GetSpecular() const { return FRecord.Specular; }
    platform::TColorValue GetEmissive() const { return FRecord.Emissive; }
    void SetDiffuseValue(platform::TColorValue v) { Set(FRecord.Diffuse, v); }
    void SetAmbientValue(platform::TColorValue v) { Set(FRecord.Ambient, v); }
    void SetSpecularValue(platform::TColorValue v) { Set(FRecord.Specular, v); }
    void SetEmissiveValue(platform::TColorValue v) { Set(FRecord.Emissive, v); }
    void SetPower(float p) {
        FRecord.Power = p;
        ++FChangeCount;
    }
    void SetD3DMaterial(const platform::TDeviceMaterial& record) {
        FRecord = record;
        ++FChangeCount;
    }
    // Moves with every change, so that the device wrapper sends an edited material again.
    uint32_t ChangeCount() const { return FChangeCount; }
    static platform::TColorValue ColorOf(uint32_t argb) {
        return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                float(argb >> 24) / 255.0f};
    }

private:
    void Set(platform::TColorValue& slot, platform::TColorValue v) {
        slot = v;
        ++FChangeCount;
    }
    platform::TDeviceMaterial FRecord;
    uint32_t FChangeCount = 0;
    TDisplayCritere* FCritere = nullptr;
};
// Each channel differs by less than 0.1.
bool SameColorValue(const platform::TColorValue& a, const platform::TColorValue& b);
// Diffuse, specular, ambient and emissive all the same colour; the power is not compared.
bool SameMaterial(const ZIDMaterial& a, const ZIDMaterial& b);

static_assert(sizeof(platform::TDeviceMaterial) == 68, "the device's material record is 68 bytes");
