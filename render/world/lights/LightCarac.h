#pragma once
// Caracs that give a game object an invisible box driving its visibility, or a point light
// that moves with it inside such a box.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "render/world/graphics/GraphicCarac.h"

class TMobileSonVisibilityBoundingBox;

class TGraphicCaracVisibilityBoundingBox : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracVisibilityBoundingBox, TGraphicCaracAutoBuild)
public:
    // Three zero scales mean (1, 1, 1); notes whether any axis varies on its own.
    void XalLoaded() override;
    TMobile* CreateMobile(TMobile* parent) override;
    virtual void SetupBox(TMobileSonVisibilityBoundingBox* box);
    // The scale, drawn anew for each box when random factors are set.
    TD3DVector GetScale() const;
    TD3DVector GetTranslation() const;
    bool HasAxisRandom() const { return FAxisRandom; }

    float ScaleX = 0, ScaleY = 0, ScaleZ = 0;
    float ScaleRandomFactor = 0;
    float ScaleXRandomFactor = 0, ScaleYRandomFactor = 0, ScaleZRandomFactor = 0;
    float TranslateX = 0, TranslateY = 0, TranslateZ = 0;

protected:
    bool FAxisRandom = false;
};

class TGraphicCaracLight : public TGraphicCaracVisibilityBoundingBox {
    XAL_CLASS(TGraphicCaracLight, TGraphicCaracVisibilityBoundingBox)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    // The base light builds nothing.
    TMobile* CreateMobile(TMobile* parent) override {
        (void)parent;
        return nullptr;
    }

    uint32_t ColorDiffuse = 0;   // ARGB
    uint32_t ColorSpecular = 0;  // ARGB
};

class TGraphicCaracPointLight : public TGraphicCaracLight {
    XAL_CLASS(TGraphicCaracPointLight, TGraphicCaracLight)
public:
    // A black diffuse colour becomes white; the specular follows the diffuse.
    void XalLoaded() override;
    TMobile* CreateMobile(TMobile* parent) override;
    // Gives the son its light (half the carac's colours) and its box; the light shows only
    // when the options allow more than one dynamic light.
    void SetupBox(TMobileSonVisibilityBoundingBox* box) override;

    float Radius = 0;
};

// Every channel of an ARGB colour times 128 / 256.
uint32_t HalfLightColour(uint32_t argb);
