#pragma once
// Launchers turn a descriptor into orders: under a given order, under a mobile's effect brain,
// or on a marker of its own placed at a point or a matrix. One global instance of each of the
// three game launchers lives in the effects context.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "world/mobiles/Mobile.h"

class TCamp;
class TContainerOrder;
class TEffetContextParam;
class TEffetDescriptor;
class TPlancher;
class TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet;
class TOrderCerveauSimultane;

class TLauncher_NewEffet : public TSuperXalObject {
    XAL_CLASS(TLauncher_NewEffet, TSuperXalObject)
public:
    // The order that carries the launch; nil in the base.
    virtual TContainerOrder* Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                                    TSuperXalObject* param);
    virtual void EnumerateRessources(TNewList* list) { (void)list; }

    // Under the mobile's effect brain, which is then started.
    void LaunchOnMobile(TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param);
    // The same without starting; answers the brain.
    TOrderCerveauSimultane* LaunchOnBrain(TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param);
    TContainerOrder* LaunchUnder(TMobile* mobile, TEffetContextParam* context, TContainerOrder* order,
                                 TSuperXalObject* param);
    // The order that owns the launch's context, last child of `order`.
    static TContainerOrder* CreateContextOrder(TContainerOrder* order, TEffetContextParam* context);
};

class TLauncher_EffetQDL : public TLauncher_NewEffet {
    XAL_CLASS(TLauncher_EffetQDL, TLauncher_NewEffet)
public:
    void SetEffet(TEffetDescriptor* descriptor) { FEffet = descriptor; }
    TEffetDescriptor* GetEffet() const { return FEffet; }
    // A context order that owns `context`, with the descriptor's launch under it.
    TContainerOrder* Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                            TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;

private:
    TEffetDescriptor* FEffet = nullptr;
};

// The all-in-one launcher: an effect on a marker of its own.
class TSuperLauncher_EffetQDL_ToutEnUn : public TSuperXalObject {
    XAL_CLASS(TSuperLauncher_EffetQDL_ToutEnUn, TSuperXalObject)
public:
    virtual TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPosition(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
        TPlancher* floor, TSuperXalObject* param, bool isReseau) = 0;
    virtual TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPositionScaled(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
        TPlancher* floor, TSuperXalObject* param, bool isReseau, const TD3DVector& scale) = 0;
    virtual TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtMatrix(
        TEffetDescriptor* descriptor, const TD3DMatrix& matrix, TCamp* camp, TPlancher* floor,
        TSuperXalObject* param, bool isReseau) = 0;
    // The marker's owner mobile (the son that carries its effect brain).
    virtual TMobile* CreateEffectMarker(const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
                                        TPlancher* floor) = 0;
};

class TLauncher_EffetQDL_ToutEnUn : public TSuperLauncher_EffetQDL_ToutEnUn {
    XAL_CLASS(TLauncher_EffetQDL_ToutEnUn, TSuperLauncher_EffetQDL_ToutEnUn)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPosition(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
        TPlancher* floor, TSuperXalObject* param, bool isReseau) override;
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPositionScaled(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
        TPlancher* floor, TSuperXalObject* param, bool isReseau, const TD3DVector& scale) override;
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtMatrix(
        TEffetDescriptor* descriptor, const TD3DMatrix& matrix, TCamp* camp, TPlancher* floor,
        TSuperXalObject* param, bool isReseau) override;
    TMobile* CreateEffectMarker(const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
                                TPlancher* floor) override;

private:
    // Network flag, floor and altitude on the floor.
    static void PlaceMarker(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* marker,
                            const TD3DVector& point, TPlancher* floor, bool isReseau);
    // The marker's context, then the launch on its owner mobile.
    void LaunchOnMarker(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* marker, TSuperXalObject* param);
    TLauncher_EffetQDL* FLauncher = nullptr;
};

class TSuperLauncher_GraphicCaracEffetLauncher : public TSuperXalObject {
    XAL_CLASS(TSuperLauncher_GraphicCaracEffetLauncher, TSuperXalObject)
public:
    virtual void LaunchOnMobileBrain(TEffetDescriptor* descriptor, TMobile* mobile, TEffetContextParam* context,
                                     TSuperXalObject* param) = 0;
};

class TLauncher_GraphicCaracEffetLauncher : public TSuperLauncher_GraphicCaracEffetLauncher {
    XAL_CLASS(TLauncher_GraphicCaracEffetLauncher, TSuperLauncher_GraphicCaracEffetLauncher)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void LaunchOnMobileBrain(TEffetDescriptor* descriptor, TMobile* mobile, TEffetContextParam* context,
                             TSuperXalObject* param) override;

private:
    TLauncher_EffetQDL* FLauncher = nullptr;
};

class TSuperLauncher_DefaultEffetLauncher : public TSuperXalObject {
    XAL_CLASS(TSuperLauncher_DefaultEffetLauncher, TSuperXalObject)
public:
    // The carrying order, not started: the caller starts it.
    virtual TContainerOrder* LaunchUnderOrder(TEffetDescriptor* descriptor, TMobile* mobile,
                                              TEffetContextParam* context, TContainerOrder* order,
                                              TSuperXalObject* param) = 0;
};

class TLauncher_DefaultEffetLauncher : public TSuperLauncher_DefaultEffetLauncher {
    XAL_CLASS(TLauncher_DefaultEffetLauncher, TSuperLauncher_DefaultEffetLauncher)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TContainerOrder* LaunchUnderOrder(TEffetDescriptor* descriptor, TMobile* mobile, TEffetContextParam* context,
                                      TContainerOrder* order, TSuperXalObject* param) override;

private:
    TLauncher_EffetQDL* FLauncher = nullptr;
};

// A highlight son that keeps one inner son on which its effect runs.
class TMobileSonHighLight : public TMobileSon {
    XAL_CLASS(TMobileSonHighLight, TMobileSon)
public:
    // Kills the current inner son, makes a new one and launches the effect on it with a new
    // context from the highlight's unit.
    void LaunchEffet(TEffetDescriptor* descriptor);
    // The inner son while it lives.
    TMobileSon* GetInner() const;

private:
    TMobileSon* FInner = nullptr;
};

// The three global launchers (the 3D start-up row makes them once).
void CreateEffectLaunchers();
void ReleaseEffectLaunchers();
TSuperLauncher_EffetQDL_ToutEnUn* GetLauncherToutEnUn();
TSuperLauncher_GraphicCaracEffetLauncher* GetGraphicCaracEffetLauncher();
TSuperLauncher_DefaultEffetLauncher* GetDefaultEffetLauncher();
// A descriptor whose QDL name ends with "/Main" (any case) runs on a main marker.
bool IsMainEffetName(const std::string& name);

class TunitBalise;
class TUnitBaliseClick;
// What the effects give the world's cohort layer: a click marker's feedback (its class's
// launcher, at the marker's place; `on` is the unit it stands for, which it already stands at),
// and a unit type's order effect at the unit's place, with its floor, camp and network flag.
// Both go through the all-in-one launcher and do nothing before it exists.
void LaunchClickMarkerEffect(TUnitBaliseClick* marker, TunitBalise* on);
void LaunchUnitOrderEffect(TunitBalise* unit, TSuperXalObject* effect);
