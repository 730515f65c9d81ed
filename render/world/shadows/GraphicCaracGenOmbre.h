#pragma once
// A unit's shadow on the ground, chosen from the graphic options: none, a real-time one, or a
// static picture generated once per model, heading, sun and map and laid on the ground as a
// ground texture. A unit built before its picture exists gets a waiting child that lays the
// shadow down as soon as the file appears.

#include <cstdint>
#include <string>

#include "foundation/services/MicroTimer.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/shadows/StaticShadowNames.h"
#include "world/mobiles/Mobile.h"

class TGenerateurOmbreStatique;
class TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific;

// What a mobile that carries a model tells its shadow (units and decors implement it).
class IIStaticShadowModel : public virtual IIXalUnknown {
public:
    // The model's source mesh name ("" without a model).
    virtual std::string GetShadowModelName() = 0;
    // The model's box in its own space.
    virtual void GetShadowModelBox(TD3DVector& min, TD3DVector& max) = 0;
};

// How a unit's shadow is made.
enum class TShadowChoice { None, Dynamic, Static };

class TGraphicCaracGenOmbre : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracGenOmbre, TGraphicCaracAutoBuild)
public:
    void XalLoaded() override;
    TMobile* CreateMobile(TMobile* parent) override;

    // From the graphic options and what the device allows.
    TShadowChoice Choose() const;
    // Fills the computed names for `parent` (its model, heading, the sun and the map).
    void PrepareNames(TMobile* parent);
    // The ground carac of the picture when its file exists (one reference for the caller), else nil.
    TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* BuildStaticShadowCarac(TMobile* parent);
    // A generator filled from this carac (one reference for the caller).
    TGenerateurOmbreStatique* BuildGenerator() const;
    // Registers a generation request under RequestName unless one is already there.
    void QueueRequest();
    // Where the picture is looked for.
    std::string TextureFilePath() const;

    float AngularGranularity = 0;
    int32_t ShadowTextureComputeSize = 256;
    int32_t AnimKey = 0;
    bool AskIfOverwrite = false;
    float UnitsPerTexel = 4;
    int32_t MaxTextureWidth = 256, MinTextureWidth = 16;
    int32_t OmbreR = 0, OmbreG = 0, OmbreB = 0, OmbreA = 0;
    bool OptimizeForTriangleCount = false;
    std::string ForceUseThisTGA;
    bool IsACharacter = false;

    // Read only: computed by PrepareNames.
    float AngleDeRotation = 0;
    std::string OmbreBaseName, OmbreTgaName, OmbreGraphicCaracName, RequestName, QDLOmbreFileName, MapName;
    float GetAngleDeRotation() const { return AngleDeRotation; }

private:
    std::string FModelName, FSunTag;
    TD3DVector FSun{0, 0, -1};
    TD3DVector FBoxMin{}, FBoxMax{};
    bool FNoShadowGen = false;
};

// Waits for a static shadow's picture: each turn it asks its carac for the ground carac, and
// once there is one builds it on its father and stops.
class TMobileSonShadowWaiter : public TMobileSon, public IIOnTimer {
    XAL_CLASS(TMobileSonShadowWaiter, TMobileSon)
public:
    void Start(TGraphicCaracGenOmbre* carac);
    void OnTimer() override;
    void OnKill() override;
    bool IsWaiting() const { return FCarac != nullptr; }
    // The child built once the picture came (nil before).
    TMobile* GetBuilt() const { return FBuilt; }

private:
    void StopWaiting();
    TGraphicCaracGenOmbre* FCarac = nullptr;  // not owned: the unit type's
    TMicroTimer* FTimer = nullptr;
    TMobile* FBuilt = nullptr;
};

void AppendGenOmbreClasses(std::vector<TXalClassRef>& list);
