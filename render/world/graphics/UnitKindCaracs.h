/*
 * Declares the data classes that describe what each unit kind shows, as one inheritance tree in
 * which a kind adds its own effect pointers, descriptors and numbers to those of its parent. Apart
 * from the 2D carac, every kind hangs under a base that holds the scene, layers and bounding box.
 * A kind that adds effects overrides two hooks: one that runs after loading, and one that lists
 * the resources it needs. All pointers start nil and all numbers start at zero, so a value the
 * data leaves out stays that way unless loading fills it.
 */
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

// Derives straight from TGraphicCarac, so it has no scene, layers or bounding box, and code that
// expects a TGraphicCaracWithScene cannot take it.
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
    // Kinds override EnumerateOwnRessources rather than this one, which keeps the part common to
    // all scene caracs in one place.
    void EnumerateRessources(TNewList* list) override;
    // Each "Il faut definir ..." box: the message and the class name, one button; loading goes on.
    void ReportMissing(const std::string& message) const;
    // The effect and descriptor properties whose resources the carac adds (nil ones skipped).
    virtual void EnumerateOwnRessources(TNewList* list) { (void)list; }

    // Plain pointers: nothing declared here frees them, so this header gives no ground for
    // treating the carac as their owner.
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    TBoundingBoxDescriptor* BoundingBoxToUse = nullptr;
};

// Has no XalLoaded of its own, so loading goes through the scene defaults alone and no check
// specific to the mesh is declared here.
class TGraphicCarac3D : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3D, TGraphicCaracWithScene)
public:
    // The mesh XFileName names.
    void EnumerateOwnRessources(TNewList* list) override;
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
    // Virtual dispatch runs only the most derived override. An override must call its parent's
    // version wherever the parent has effects, or the inherited ones drop out of the list.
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

// Adds no member, yet must stay a class of its own: the choice of animation machine goes by class,
// and folding it into its parent would make the two indistinguishable.
class TGraphicCarac3DVol : public TGraphicCaracWithMouvement {
    XAL_CLASS(TGraphicCarac3DVol, TGraphicCaracWithMouvement)
};

// Root of the walking branch: the shooting, crawling and transport walkers below all inherit these
// three effects as well as EffetMouvement.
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

// Fourth step of a chain: with the movement, rest, stop, action and fire effects it inherits, an
// object of this class carries nine effect pointers.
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
    // Whole number, unlike the float beside it, so a fractional distance cannot be kept.
    int32_t DistanceDetectionEnCase = 0;
};

// Sits directly under the scene base, so it has no movement effect and is not a
// TGraphicCaracWithMouvement.
class TGraphicCarac3DAltar : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3DAltar, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetApresChangementDeCamp = nullptr;
    TEffetDescriptor* EffetRepos = nullptr;
    float AttenteEnSecondeAvantReSpawn = 0;
};

// Entry, passage and AI-category descriptors belong to the units' own subsystem: held here as
// plain objects until their classes exist.
class TGraphicCarac3DWalkerTireurVolantTireur : public TGraphicCarac3DWalkerTireur {
    XAL_CLASS(TGraphicCarac3DWalkerTireurVolantTireur, TGraphicCarac3DWalkerTireur)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    // These flight fields bear the same names as those of TGraphicCarac3DVolant, but the two
    // classes share no flight base. Code that handles flight has to treat both types, and a change
    // to one set does not reach the other.
    TEffetDescriptor* EffetReposVol = nullptr;
    TEffetDescriptor* EffetVol = nullptr;
    TEffetDescriptor* EffetEnvol = nullptr;
    TEffetDescriptor* EffetAtterrissage = nullptr;
    float ProportionVitesseVol = 0;
    // Separate from the inherited EffetTir, so this kind holds two fire effects at once.
    TEffetDescriptor* EffetTirVol = nullptr;
    TSuperXalObject* UnitIACategoryVol = nullptr;
};

class TGraphicCarac3DTransportWalker : public TGraphicCarac3DMobile {
    XAL_CLASS(TGraphicCarac3DTransportWalker, TGraphicCarac3DMobile)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    // The same five transport fields appear again in TGraphicCarac3DTransportVolant. Inheritance
    // is single and follows the way of moving, so there is no common transport type to cast to.
    TEffetDescriptor* EffetReposPourEntree = nullptr;
    TSuperXalObject* EntreeDescriptor = nullptr;
    TSuperXalObject* PassageDescriptor = nullptr;
    float IntervalleEnSecondes = 0;
    int32_t CapaciteMaximum = 0;
};

// Root of the flying branch. It does not pass through TGraphicCaracWithMouvement, so it declares
// its own EffetRepos and has no EffetMouvement.
class TGraphicCarac3DVolant : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3DVolant, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetRepos = nullptr;
    TEffetDescriptor* EffetReposVol = nullptr;
    TEffetDescriptor* EffetVol = nullptr;
    TEffetDescriptor* EffetEnvol = nullptr;
    TEffetDescriptor* EffetAtterrissage = nullptr;
    TSuperXalObject* UnitIACategoryVol = nullptr;
};

class TGraphicCarac3DVolantTireur : public TGraphicCarac3DVolant {
    XAL_CLASS(TGraphicCarac3DVolantTireur, TGraphicCarac3DVolant)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetTir = nullptr;
};

class TGraphicCarac3DTransportVolant : public TGraphicCarac3DVolant {
    XAL_CLASS(TGraphicCarac3DTransportVolant, TGraphicCarac3DVolant)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetReposPourEntree = nullptr;
    TSuperXalObject* EntreeDescriptor = nullptr;
    TSuperXalObject* PassageDescriptor = nullptr;
    float IntervalleEnSecondes = 0;
    int32_t CapaciteMaximum = 0;
};

class TGraphicCarac3DTransportVolantTireur : public TGraphicCarac3DTransportVolant {
    XAL_CLASS(TGraphicCarac3DTransportVolantTireur, TGraphicCarac3DTransportVolant)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    // Named EffetTirVol here, whereas TGraphicCarac3DVolantTireur calls its fire effect EffetTir:
    // the two are unrelated fields.
    TEffetDescriptor* EffetTirVol = nullptr;
};

// Has an EffetMouvement of its own but stays in the flying branch, so a cast to
// TGraphicCaracWithMouvement or TGraphicCarac3DMobile fails on it.
class TGraphicCarac3DTransportVolantTireurWalkerTireur : public TGraphicCarac3DTransportVolantTireur {
    XAL_CLASS(TGraphicCarac3DTransportVolantTireurWalkerTireur, TGraphicCarac3DTransportVolantTireur)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetMouvement = nullptr;
    TEffetDescriptor* EffetTir = nullptr;
    float ProportionVitesseVol = 0;
};

class TGraphicCarac3DDropZone : public TGraphicCaracWithScene {
    XAL_CLASS(TGraphicCarac3DDropZone, TGraphicCaracWithScene)
public:
    void XalLoaded() override;
    void EnumerateOwnRessources(TNewList* list) override;
    TEffetDescriptor* EffetDebutEtChangementDeCamp = nullptr;
    TEffetDescriptor* EffetRepos = nullptr;
    TEffetDescriptor* EffetConstruction = nullptr;
    TEffetDescriptor* EffetRallyPointMove = nullptr;
    TEffetDescriptor* EffetRallyPointMoveAndAttack = nullptr;
    // Shares this field and CapaciteMaximum by name with the transports, without an
    // EntreeDescriptor and without any common base beyond the scene carac.
    TSuperXalObject* PassageDescriptor = nullptr;
    int32_t CapaciteMaximum = 0;
};
