#pragma once
// A graphic characteristic that builds nothing of its own: it launches an effect on the mobile
// it is built on (a unit's smoke, a flag's flutter), in the context of that mobile's unit.

#include "render/world/graphics/GraphicCarac.h"

class TGraphicCarac_LauncherEffet : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCarac_LauncherEffet, TGraphicCaracAutoBuild)
public:
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    // Launches Effet on `parent`'s effect brain; answers nil.
    TMobile* CreateMobile(TMobile* parent) override;

    TEffetDescriptor* Effet = nullptr;
};
