#pragma once
// The ground-occupation looks of unit types: a unit that holds the cell under it as it moves,
// and a building that holds a rectangle of the ground (passage, sight or both).

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/graphics/GraphicCarac.h"
#include "world/floors/MobileSonAscenseurAndPlancher.h"

class TOccupeRectangleBuilder;

class TGraphicCaracOccupationPlancher : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracOccupationPlancher, TGraphicCaracAutoBuild)
public:
    // The unit's root position gets the occupation service; no mobile is built.
    TMobile* CreateMobile(TMobile* parent) override;
    void XalLoaded() override;

    int32_t Occupation = 0;
    float Cout = 0;
    float HauteurDeBloquageDeLaVision = 0;
    bool TransparentSiProche = false;
};

class TGraphicCaracOccupeRectangleAuSol : public TGraphicCaracAutoBuild, public IIBuildOnMobile {
    XAL_CLASS(TGraphicCaracOccupeRectangleAuSol, TGraphicCaracAutoBuild)
public:
    void ReleaseResources() override;
    // The son that owns the marks; nil when the rectangle neither blocks sight nor passage.
    TMobile* CreateMobile(TMobile* parent) override;
    // The inherited ones, then the two helper meshes.
    void EnumerateRessources(TNewList* list) override;
    void XalLoaded() override;
    // Both factories' operation: a moved building builds its son again here. The son, or nil
    // when what the carac built is no occupation son (its creation condition refused it).
    TMobileSonForGraphicCarac* BuildOnMobile(TMobile* mobile) override;

    bool AutoriseAuxSoldats = false;
    bool LaisseLePassageLibre = false;
    float HauteurDeBloquageDeLaVision = 0;
    bool TransparentSiProche = false;
    std::string ASEPointDiagonal1;
    std::string ASEPointDiagonal2;
    bool CaseEntiere = false;
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;

private:
    TOccupeRectangleBuilder* FBuilder = nullptr;  // made on the first build
};

// The occupation looks, in registration order.
void AppendOccupationCaracClasses(std::vector<TXalClassRef>& list);
