#pragma once
// A unit type and the descriptors it gathers: what the unit is, how it moves, what happens when
// it dies or is hit, how the AI sees it, how the editor marks it. Types are QDL objects of the
// namespace "TypeWarrior"; units keep references to them and to their descriptors for life.
// A type and its descriptors refer to the objects they name (named ones are the database's,
// anonymous ones the load's); they own only the lists written inside them.
//
// Descriptor classes whose fields name classes of higher libraries (the interface descriptor
// and its selection box, the factories, the savers, the soldier characteristics, the decision
// tree) are held here as plain objects and reached through interfaces or the class registry.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "world/units/Editable.h"

class TCamp;
class TEffetDescriptor;
class TNewList;
class TPathControlerCaseEvaluator;
class TPlancher;
class TUnitID;
class TSaveKardunObject;
class TunitBalise;
class TTypeWarrior;

// The graphics of a unit type, which live in a higher library: bound to their type when it loads.
class IITypeWarriorGraphics : public virtual IIXalUnknown {
public:
    virtual void SetTypeWarrior(TTypeWarrior* type) = 0;
};

// What builds the units of a type (the factories live in the unit library).
class IIWarriorKreator : public virtual IIXalUnknown {
public:
    virtual TunitBalise* Build(const TD3DVector& point, TPlancher* floor, TUnitID* id, bool mirror, TCamp* camp,
                               TTypeWarrior* type) = 0;
};

// A unit type's saver (its UBSauvegardor key): makes the save record of a unit, which points to
// the unit and has stored it. The savers live in the unit library.
class IIUBSauvegardor : public virtual IIXalUnknown {
public:
    virtual TSaveKardunObject* MakeRecord(TunitBalise* unit) = 0;
};

// The AI category of a type; categories are compared by identity.
class TUnitIACategory : public TSuperXalObject {
    XAL_CLASS(TUnitIACategory, TSuperXalObject)
public:
    std::string StringName;
};

class TMouvementDescriptor : public TSuperXalObject {
    XAL_CLASS(TMouvementDescriptor, TSuperXalObject)
public:
    TMouvementDescriptor() = default;
    // A descriptor made by code moves one unit per turn; one made for loading starts at rest.
    static TMouvementDescriptor* Create();
    void XalLoaded() override;

    // The speed per second, kept per turn: the task controller's turns per second (20 without one).
    static int32_t TurnsPerSecond();
    float GetMouvementParSeconde() const { return Mouvement * float(TurnsPerSecond()); }
    void SetMouvementParSeconde(float perSecond) { Mouvement = perSecond / float(TurnsPerSecond()); }

    float Mouvement = 0;  // per turn
    float TempsEnSecondePourDemiTour = 0;
    bool RotationEnMouvement = false;
    bool FinDeRotationEnMouvement = false;
    bool InclinaisonAvecLeSol = false;
    bool InclinaisonAvecLaVitesse = false;
    bool ToujoursVolant = false;
    float AltitudeSurPlancherEnVol = 0;
    float DistanceAnticipationPlancherEnCase = 0;
    float VitesseVerticale = 0;
};

class TMortDescriptorComponent : public TSuperXalObject {
    XAL_CLASS(TMortDescriptorComponent, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The small, medium or large impact for that damage (nil: nothing is shown).
    TEffetDescriptor* GetImpactEffet(float damage) const;
    // The nine effects' resources, nil ones skipped, in key order.
    virtual void EnumerateRessources(TNewList* list);

    TEffetDescriptor* EffetMort = nullptr;
    TEffetDescriptor* EffetAvantMort = nullptr;
    TEffetDescriptor* EffetOnKiller = nullptr;
    TEffetDescriptor* EffetPetitImpact = nullptr;
    TEffetDescriptor* EffetMoyenImpact = nullptr;
    TEffetDescriptor* EffetGrandImpact = nullptr;
    TEffetDescriptor* EffetOnOrder = nullptr;
    TEffetDescriptor* EffetOnSelect = nullptr;
    TEffetDescriptor* EffetEnchantement = nullptr;
    float SeuilDegatMoyenImpact = 0;
    float SeuilDegatGrandImpact = 0;
    float PrioriteEffetOnOrder = 0;
};

class THierarchyDescriptor : public TSuperXalObject {
    XAL_CLASS(THierarchyDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    int32_t NbUnitEnFormation = 0;
    int32_t EncombrementEnFormation = 0;  // 1 or 24
};

class TScannerAnalysor : public TSuperXalObject {
    XAL_CLASS(TScannerAnalysor, TSuperXalObject)
public:
    void ReleaseResources() override;
    bool IsPreferentielle(const TUnitIACategory* category) const;
    bool IsMoyenne(const TUnitIACategory* category) const;
    bool IsAEviter(const TUnitIACategory* category) const;
    // Lists of categories; the lists are the analysor's, the categories the database's.
    TNewList* UnitIACategoryPreferentielleList = nullptr;
    TNewList* UnitIACategoryMoyenneList = nullptr;
    TNewList* UnitIACategoryAEviterList = nullptr;
};

class TScannerDescriptor : public TSuperXalObject {
    XAL_CLASS(TScannerDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    float AltitudeDeVision = 0;
    int32_t DistanceDeVisionFOW = 0;
    int32_t DistanceDeVisionReaction = 0;
    bool TirDirect = false;
    TScannerAnalysor* ScannerAnalysor = nullptr;
    bool Paranoiaque = false;
};

class TUtilisationDescriptor : public TSuperXalObject {
    XAL_CLASS(TUtilisationDescriptor, TSuperXalObject)
public:
    void ReleaseResources() override;
    bool IsUtilisable(const TTypeWarrior* type) const;
    TNewList* TypeWarriorUtiliseList = nullptr;  // the list is the descriptor's, the types the database's
};

class TIAMicroDescriptor : public TSuperXalObject {
    XAL_CLASS(TIAMicroDescriptor, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The root of the unit's decision tree (a decision descriptor of the AI library).
    TSuperXalObject* DecisionDescriptor = nullptr;
};

class TBasicBoundingBoxDescriptor : public TSuperXalObject {
    XAL_CLASS(TBasicBoundingBoxDescriptor, TSuperXalObject)
public:
    float BoundingBoxMinX = 0, BoundingBoxMinY = 0, BoundingBoxMinZ = 0;
    float BoundingBoxMaxX = 0, BoundingBoxMaxY = 0, BoundingBoxMaxZ = 0;
};

class TBasicBoundingBoxDescriptorForVisibility : public TBasicBoundingBoxDescriptor {
    XAL_CLASS(TBasicBoundingBoxDescriptorForVisibility, TBasicBoundingBoxDescriptor)
public:
    bool DoNotUsePreciseFrustumTests = false;
};

class TMinimapDescriptor : public TSuperXalObject {
    XAL_CLASS(TMinimapDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    // MinimapColor is set by data as a colour value, not a published property.
    static void RegisterQDLTypeInfo(TXalClassRef self);
    bool UseSpecifiedMinimapColor = false;
    float MinimapSize = 0;
    float MinimapTextureCursor = 0;
    bool ToujoursVisibleSurMinimap = false;
    int32_t MinimapCalqueLevel = 0;
    uint32_t MinimapColor = 0;  // ARGB
};

// A script (no keys of its own yet).
class TScriptDefinition : public TSuperXalObject {
    XAL_CLASS(TScriptDefinition, TSuperXalObject)
};

class TVignetteDescriptor : public TSuperXalObject {
    XAL_CLASS(TVignetteDescriptor, TSuperXalObject)
public:
    void ReleaseResources() override;
    std::string Description;
    std::string Icone;
    TTypeWarrior* TypeWarriorToCreate = nullptr;
    bool FlatOnLand = false;
    TCamp* Camp = nullptr;
};

class TVignetteDescriptorAction : public TVignetteDescriptor {
    XAL_CLASS(TVignetteDescriptorAction, TVignetteDescriptor)
public:
    void ReleaseResources() override;
    TScriptDefinition* Action = nullptr;
};

class TPlacementCarac : public TSuperXalObject {
    XAL_CLASS(TPlacementCarac, TSuperXalObject)
};

class TPlacementDescriptor : public TSuperXalObject {
    XAL_CLASS(TPlacementDescriptor, TSuperXalObject)
public:
    void ReleaseResources() override;
    TPlacementCarac* PlacementCarac = nullptr;
};

class TTypeWarrior : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TTypeWarrior, TSuperXalObject)
public:
    // Binds the graphic descriptor to the type, gives the defaults of the AI category and the
    // shown name, and joins the list of loaded types.
    void XalLoaded() override;
    void ReleaseResources() override;

    // A unit of the type, built by its factory; a failed build is tried once more, and a second
    // failure passes to the caller. Nil without a factory.
    virtual TunitBalise* CreateUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp);
    // The same, flagged as the mirror of a unit another peer owns; no second attempt.
    virtual TunitBalise* CreateReseauUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp);
    // The hierarchy descriptor's footprint; 1 without one.
    int32_t GetEncombrementEnFormation() const;
    // Marks the type as used.
    virtual bool SetUsed() {
        FUsed = true;
        return true;
    }
    bool IsUsed() const { return FUsed; }
    // The graphic, death and interface descriptors' resources, in that order.
    void EnumerateRessources(TNewList* list) override;

    std::string NomEnFrancais;
    std::string LangueNom;
    TUnitIACategory* UnitIACategory = nullptr;
    TSuperXalObject* SoldatCarac = nullptr;  // soldier characteristics (fight rules' library)
    TMouvementDescriptor* MouvementDescriptor = nullptr;
    TMortDescriptorComponent* MortDescriptorComponent = nullptr;
    TSuperXalObject* GraphicDescriptor = nullptr;      // IITypeWarriorGraphics
    TSuperXalObject* InterfaceDescriptor = nullptr;    // the unit library's interface descriptor
    TSuperXalObject* WarriorKreator = nullptr;         // IIWarriorKreator
    TSuperXalObject* UBSauvegardor = nullptr;          // the saver of the unit's record
    THierarchyDescriptor* HierarchyDescriptor = nullptr;
    TVignetteDescriptor* VignetteDescriptor = nullptr;
    TPlacementDescriptor* PlacementDescriptor = nullptr;
    TScannerDescriptor* ScannerDescriptor = nullptr;
    TUtilisationDescriptor* UtilisationDescriptor = nullptr;
    TIAMicroDescriptor* IAMicroDescriptor = nullptr;
    TPathControlerCaseEvaluator* PathControlerCaseEvaluator = nullptr;
    std::string Categorie;
    std::string Classement;
    TNewList* AdditionalPropertyList = nullptr;  // prototypes, cloned into each warrior unit
    bool AddInDatabase = false;

private:
    TunitBalise* Build(const TD3DVector& point, TPlancher* floor, TUnitID* id, bool mirror, TCamp* camp);
    bool FUsed = false;
};

// Map markers and decors are types of their own kinds, through which the editor creates them.
// Both answer the editor's category, short name (the type's database name after its first "/")
// and ordering; a point outside the game world creates nothing.
class TTypeWarriorVignette : public TTypeWarrior, public IIEditableKreator {
    XAL_CLASS(TTypeWarriorVignette, TTypeWarrior)
public:
    void GetEditCategory(std::string& out) override { out = "Vignette"; }
    void GetEditShortName(std::string& out) override;
    void GetEditClassement(std::string& out) override { out = Classement; }
    // A marker on the floor (the world's when none) in its descriptor's camp, else the local
    // player's; orientation, scale and camp identifier are not a marker type's to use.
    IIEditable* CreateEditable(const TD3DVector& point, const TD3DVector& orientation, const TD3DVector& scale,
                               int32_t campId, TPlancher* floor) override;
};

class TTypeWarriorDecors : public TTypeWarrior, public IIEditableKreator {
    XAL_CLASS(TTypeWarriorDecors, TTypeWarrior)
public:
    void GetEditCategory(std::string& out) override { out = "Decors"; }
    void GetEditShortName(std::string& out) override;
    void GetEditClassement(std::string& out) override { out = Classement; }
    // A decor in the neutral camp, then turned and scaled through its editing interface.
    IIEditable* CreateEditable(const TD3DVector& point, const TD3DVector& orientation, const TD3DVector& scale,
                               int32_t campId, TPlancher* floor) override;

    // The decor tilts with the ground under it.
    bool FlatOnLand = false;
};

// The part of a type's database name after its first "/" (the whole name without one).
std::string EditShortNameOf(const TSuperXalObject* type);
