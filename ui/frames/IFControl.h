#pragma once
// Interface definitions loaded from data: a control definition (TIFControl) is a tree of
// definitions, each with an optional graphic model that gives its look, its machine and its
// effects, instantiated into run-time controls (TXalWinControl) under a display node. A frame
// (TIFNewFrame) names the root definition and its design resolution.
//
// Definitions are shared by name, so data can make a definition contain itself (directly or
// through other definitions): instantiation and resource listing refuse a definition met again
// on their own way down, with a data error, instead of recursing for ever.

#include <cstdint>
#include <string>

#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/world/minimap/MinimapManager.h"

class TMobile;
class TNewList;
class TKillableList;
class TXalWinControl;
class TXalWinControlAlignement;
class TXalValueAccesseur;
class TXalValueModificator;
class TXalVirtualKey;
class TGraphicCaracAutoBuild;
class TAutomateInfoForCheckBox;
class TXALBString;
class TXalNotifyPositionEventObject;

// ---------------------------------------------------------------------------------------------
// Graphic models

class TIFGraphicModel : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TIFGraphicModel, TSuperXalObject)
public:
    // The look mobile of a control whose placement node is `son`; the base: the son itself.
    virtual TMobile* AdaptMobileSon(TMobile* son) { return son; }
    // Makes the control's machine.
    virtual void AfterControlCreated(TXalWinControl* control) { (void)control; }
    virtual void FillRessourceList(TNewList* list) { (void)list; }
    void EnumerateRessources(TNewList* list) override { FillRessourceList(list); }
    // "Erreur dans le IFGraphicModel [name] de type [class]", CR LF, the message; Abort/Ignore.
    void ReportError(const std::string& message) const;
};

class TIFGraphicModelWithEffetMouseIn : public TIFGraphicModel {
    XAL_CLASS(TIFGraphicModelWithEffetMouseIn, TIFGraphicModel)
public:
    void FillRessourceList(TNewList* list) override;
    // The mouse-in effect on the control's machine, when both exist.
    void ApplyEffetMouseIn(TXalWinControl* control) const;

    TEffetDescriptor* EffetMouseIn = nullptr;
};

class TIFGraphicModel_Panel : public TIFGraphicModelWithEffetMouseIn {
    XAL_CLASS(TIFGraphicModel_Panel, TIFGraphicModelWithEffetMouseIn)
public:
    TMobile* AdaptMobileSon(TMobile* son) override;
    // A flat button without state effects: it takes clicks and its key.
    void AfterControlCreated(TXalWinControl* control) override;
    void FillRessourceList(TNewList* list) override;

    TGraphicCaracAutoBuild* GraphicCaracAutoBuild = nullptr;
    TXalVirtualKey* Raccourcis = nullptr;
    TEffetDescriptor* EffetClick = nullptr;
};

class TIFGraphicModel_BoutonPlat : public TIFGraphicModel_Panel {
    XAL_CLASS(TIFGraphicModel_BoutonPlat, TIFGraphicModel_Panel)
public:
    // The three state effects go together: each one missing is reported.
    void XalLoaded() override;
    // Without EffetPlat the control has no machine.
    void AfterControlCreated(TXalWinControl* control) override;
    void FillRessourceList(TNewList* list) override;

    TEffetDescriptor* EffetDisable = nullptr;
    TEffetDescriptor* EffetPlat = nullptr;
    TEffetDescriptor* EffetUp = nullptr;
    TEffetDescriptor* EffetDown = nullptr;
};

class TIFGraphicModel_CheckBouton : public TIFGraphicModel_BoutonPlat {
    XAL_CLASS(TIFGraphicModel_CheckBouton, TIFGraphicModel_BoutonPlat)
public:
    void AfterControlCreated(TXalWinControl* control) override;
    void FillRessourceList(TNewList* list) override;

    TEffetDescriptor* EffetOnChecked = nullptr;
    TAutomateInfoForCheckBox* AutomateInfoForCheckBox = nullptr;
};

class TIFGraphicModel_OneClickOnLand : public TIFGraphicModel_Panel {
    XAL_CLASS(TIFGraphicModel_OneClickOnLand, TIFGraphicModel_Panel)
public:
    void AfterControlCreated(TXalWinControl* control) override;

    TNewList* OnActivateList = nullptr;
    TEffetDescriptor* EffetOnActivate = nullptr;
    TNewList* OnEnableList = nullptr;
    TNewList* OnDisableList = nullptr;
    TNewList* OnLeftClickList = nullptr;
    TNewList* OnRightClickList = nullptr;
};

class TIFGraphicModel_NBFils : public TIFGraphicModel_Panel {
    XAL_CLASS(TIFGraphicModel_NBFils, TIFGraphicModel_Panel)
public:
    void AfterControlCreated(TXalWinControl* control) override;

    TEffetDescriptor* Effet0Fils = nullptr;
    TEffetDescriptor* Effet1Fils = nullptr;
    TEffetDescriptor* Effet2FilsEtPlus = nullptr;
};

// The edit box's look; its machine comes with the edit box itself (EditMachineFactory).
class TIFGraphicModelEdit : public TIFGraphicModel {
    XAL_CLASS(TIFGraphicModelEdit, TIFGraphicModel)
public:
    TMobile* AdaptMobileSon(TMobile* son) override;
    void AfterControlCreated(TXalWinControl* control) override;

    // Filled by the edit box when it exists: makes the machine of an edit control.
    using TEditMachineFactory = void (*)(TIFGraphicModelEdit* model, TXalWinControl* control);
    static TEditMachineFactory& EditMachineFactory();

    TXALBString* XalbCaption = nullptr;
    TGraphicCaracAutoBuild* GraphicCaracAutoBuild = nullptr;
    TEffetDescriptor* EffetDisable = nullptr;
    TEffetDescriptor* EffetEnable = nullptr;
    int32_t MaxCharCount = 0;
    bool OnlyAlphaNumeric = false;
};

// ---------------------------------------------------------------------------------------------
// Control definitions

class TIFControl : public TSuperXalObject, public IIXalRessourceEnumerable, public IIMinimapControl {
    XAL_CLASS(TIFControl, TSuperXalObject)
public:
    // Checks the click list and the two ways of naming the ParamObject; binds the update
    // events to this definition.
    void XalLoaded() override;
    void ReleaseResources() override;

    // ---- virtual operations ----
    // The run-time control; the base: a TXalWinControl with the definition's ParamObject, else
    // the parent's.
    virtual TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look);
    // A new control under `parentMobile`, its children with it; nil when this definition is
    // already being instantiated further up (a cycle in the data, reported).
    virtual TXalWinControl* Instantiate(TXalWinControl* parent, TMobile* parentMobile);
    virtual void InstantiateChildren(TXalWinControl* control);
    // The graphic model's resources, then every child definition's.
    virtual void FillRessourceList(TNewList* list);
    void EnumerateRessources(TNewList* list) override { FillRessourceList(list); }

    // The child instantiated under `parent` and kept in the child's instance list.
    TXalWinControl* InstantiateChild(TIFControl* child, TXalWinControl* parent);
    // A root control under `mobile`, kept in the instance list.
    TXalWinControl* InstantiateRoot(TMobile* mobile);
    // The live controls made from this definition (made on first use).
    TKillableList* GetInstanceList();
    // "XalWinControl/" + the definition's name after its namespace; nil without AddInDatabase.
    TXalWinControl* FindDatabaseControl();
    std::string DatabaseControlName() const;
    // Each instance's Mobile and its brain order (either list may be nil).
    void CollectMobiles(TNewList* mobiles, TNewList* orders);

    // "Erreur dans le IFControl [name] de type [class]", CR LF, the message; Abort/Ignore.
    void ReportError(const std::string& message) const;

    // ---- IIMinimapControl, from the registered control ----
    float GetMinimapWidth() override;
    float GetMinimapHeight() override;
    TMobile* GetMinimapMobile() override;

    float X = 0, Y = 0, Width = 0, Height = 0, PropCentreX = 0, PropCentreY = 0;
    bool UseClipper = false;
    TIFGraphicModel* GraphicModel = nullptr;
    TNewList* IFControlList = nullptr;
    TNewList* OnClickList = nullptr;
    bool Hidden = false;
    TXalValueAccesseur* EnableAccesseur = nullptr;
    TXalValueAccesseur* HiddenAccesseur = nullptr;
    TXalWinControlAlignement* Alignement = nullptr;
    TSuperXalObject* ParamObject = nullptr;
    bool XalWinControlIsParamObject = false;
    int32_t ParamInteger = 0;
    bool AddInDatabase = false;
    TXalNotifyEventObject_WithEvent* HiddenMiseAJourEvent = nullptr;
    TXalNotifyEventObject_WithEvent* EnableMiseAJourEvent = nullptr;

private:
    // FindDatabaseControl's name, made once the control is filed.
    std::string FDatabaseControlName;
    void OnHiddenMiseAJour(TSuperXalObject* sender, int32_t value);
    void OnEnableMiseAJour(TSuperXalObject* sender, int32_t value);

    TKillableList* FInstances = nullptr;
    // On the way down of an instantiation or a resource listing: met again, it is a cycle.
    bool FInstantiating = false;
    bool FListing = false;
};

// Definitions of the match interface's special controls. Their run-time controls come with
// those controls (TIFControlFactories); until one is filled they build plain controls.
struct TIFControlFactories {
    using TFactory = TXalWinControl* (*)(TIFControl* definition, TXalWinControl* parent, TMobile* geometric,
                                         TMobile* look);
    TFactory Warp = nullptr, Transport = nullptr, DropZone = nullptr, Selection = nullptr, SkullRing = nullptr;
};
TIFControlFactories& IFControlFactories();

class TIFControlWithModele : public TIFControl {
    XAL_CLASS(TIFControlWithModele, TIFControl)
public:
    void FillRessourceList(TNewList* list) override;
    // The definition each entry of the list is made from.
    TIFControl* Modele = nullptr;
};

class TIFControlForWarp : public TIFControlWithModele {
    XAL_CLASS(TIFControlForWarp, TIFControlWithModele)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
};
class TIFControlForTransport : public TIFControlWithModele {
    XAL_CLASS(TIFControlForTransport, TIFControlWithModele)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
};
class TIFControlForDropZone : public TIFControlWithModele {
    XAL_CLASS(TIFControlForDropZone, TIFControlWithModele)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
};
class TIFControlForSelection : public TIFControlWithModele {
    XAL_CLASS(TIFControlForSelection, TIFControlWithModele)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
};
class TIFControl_SpecialAptitudeSkullRing : public TIFControl {
    XAL_CLASS(TIFControl_SpecialAptitudeSkullRing, TIFControl)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
};

// ---------------------------------------------------------------------------------------------
// Frames

class TIFNewFrame : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TIFNewFrame, TSuperXalObject)
public:
    // The debug list holds IFControlDebug when data gives no list; a design resolution ≤ 0
    // is a data error.
    void XalLoaded() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    // min(height / ResolutionCibleHMin, width / ResolutionCibleWMin); 1 when the design
    // resolution is unusable (≤ 0 or not a number), so a bad frame still lays out finitely.
    float ScaleFor(float viewportWidth, float viewportHeight) const;

    bool ClearRenderSurface = false;
    bool ClearZBuffer = false;
    TIFControl* IFControl = nullptr;
    TIFControl* IFControlDebug = nullptr;
    TNewList* IFControlDebugList = nullptr;
    float ResolutionCibleWMin = 0, ResolutionCibleHMin = 0;

private:
    bool FOwnsDebugList = false;
};

// ---------------------------------------------------------------------------------------------
// Effects and events on controls

// Clicks every control made from IFControl.
class TEffetClickSurIFControl : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetClickSurIFControl, TEffetDescriptor_EffetInstantane)
public:
    void XalLoaded() override;
    void Execute(TContainerOrder* order) override;

    TIFControl* IFControl = nullptr;
};

// The mouse in the clicked control's own frame, through an optional modificator, to a
// position event.
class TXalNotifyEventObject_LocalMousePositionInSender : public TXalNotifyEventObject {
    XAL_CLASS(TXalNotifyEventObject_LocalMousePositionInSender, TXalNotifyEventObject)
public:
    // A sender that is no control does nothing.
    void Notify(TSuperXalObject* sender, int32_t value) override;

    TXalNotifyPositionEventObject* XalNotifyPositionEvent = nullptr;
    TXalValueModificator* XalValueModificator = nullptr;
};

// The mobile of a control registered in the database (what conditions and selectors ask);
// nil for anything else.
TMobile* InterfaceControlMobile(TSuperXalObject* control);
