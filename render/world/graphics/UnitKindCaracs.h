#pragma once
// The main caracs of the unit kinds: what a unit shows and which effects its animation states
// launch (rest, movement, fire, flight, crawl, entry ...). The unit factory picks a unit's
// animation machine by the class of its main carac, so these class names are part of the data.

#include <string>

#include "render/world/graphics/GraphicCarac.h"

class TEffetDescriptor;
class TXalGraphicScene_3D;
class TMultiCalqueIMArray;
class TBoundingBoxDescriptor;
class TModelForSupport3DForLien;

class TGraphicCarac2D : public TGraphicCarac {
    XAL_CLASS(TGraphicCarac2D, TGraphicCarac)
public:
    std::string NomSprite;
    float Scale = 0;
};

class TGraphicCaracWithScene : public TGraphicCarac {
    XAL_CLASS(TGraphicCaracWithScene, TGraphicCarac)
public:
    // The main arena scene and its default layers when the data names none.
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    // Each "Il faut definir ..." box: the message and the class name, one button; loading goes on.
    void ReportMissing(const std::string& message) const;
    // The effect and descriptor properties whose resources the carac adds (nil ones skipped).
    virtual void EnumerateOwnRessources(TNewList* list) { (void)list; }

    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    TBoundingBoxDescriptor* BoundingBoxToUse = nullptr;
};

class TGraphicCarac3D : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3D, TGraphicCaracWithScene)
public:
    std::string XFileName;
    float Scale = 0;
    float ScaleOmbre = 0;
};

class TGraphicCarac3D_WithModelSupport : public TGraphicCarac3D {
    XAL_CLASS(TGraphicCarac3D_WithModelSupport, TGraphicCarac3D)
public:
    TModelForSupport3DForLien* ModelForSupport = nullptr;
};

class TGraphicCarac3DActionable : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3DActionable, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetRepos = nullptr;
    TEffetDescriptor* EffetAction = nullptr;
};

class TGraphicCaracWithMouvement : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCaracWithMouvement, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetMouvement = nullptr;
};

class TGraphicCarac3DVol : public TGraphicCaracWithMouvement {
    XAL_CLASS(TGraphicCarac3DVol, TGraphicCaracWithMouvement)
};

class TGraphicCarac3DMobile : public TGraphicCaracWithMouvement {
    XAL_CLASS(TGraphicCarac3DMobile, TGraphicCaracWithMouvement)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetRepos = nullptr;
    TEffetDescriptor* EffetOnStop = nullptr;
    TEffetDescriptor* EffetAction = nullptr;
};

class TGraphicCarac3DWalkerTireur : public TGraphicCarac3DMobile {
    XAL_CLASS(TGraphicCarac3DWalkerTireur, TGraphicCarac3DMobile)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetTir = nullptr;
};

class TGraphicCarac3DWalkerTireurRampeur : public TGraphicCarac3DWalkerTireur {
    XAL_CLASS(TGraphicCarac3DWalkerTireurRampeur, TGraphicCarac3DWalkerTireur)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetReposCouche = nullptr;
    TEffetDescriptor* EffetRamper = nullptr;
    TEffetDescriptor* EffetSeCoucher = nullptr;
    TEffetDescriptor* EffetSeRelever = nullptr;
    float ProportionVitesseCouche = 0;
    int32_t DistanceDetectionEnCase = 0;
};

class TGraphicCarac3DAltar : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3DAltar, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetApresChangementDeCamp = nullptr;
    TEffetDescriptor* EffetRepos = nullptr;
    float AttenteEnSecondeAvantReSpawn = 0;
};
