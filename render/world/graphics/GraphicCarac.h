#pragma once
// Graphic characteristics: how a game object looks. A unit type holds one graphic descriptor;
// its main carac names the unit kind, and its auto-build caracs each build a tree of mobile
// children (shadows, decals, lights, trails ...) under the unit's mobile when a unit is made.

#include <string>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;
class TMobile;
class TXALBString;
class TCondition;

class TGraphicCarac : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TGraphicCarac, TSuperXalObject)
public:
    // Binds the unit type; prepares at once unless textures load lazily (then the first unit
    // built prepares it).
    virtual void SetTypeWarrior(TTypeWarrior* type);
    // Loads what the carac needs, then marks it prepared. Subclasses load first and call this.
    virtual void Prepare();
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;

    // Prepare, once.
    void EnsurePrepared() {
        if (!FPrepared) Prepare();
    }
    bool IsPrepared() const { return FPrepared; }
    TTypeWarrior* GetTypeWarrior() const { return FTypeWarrior; }
    // The Abort-or-Ignore box of the load hooks; Abort quits the game cleanly.
    void ReportError(const std::string& message);
    // The creation condition holds for `parent` (true without one).
    bool CreationAllowed(TMobile* parent);

    TNewList* SpecialAptitudeList = nullptr;        // owned with its anonymous items
    TNewList* GraphicCaracAutoBuildList = nullptr;  // owned with its anonymous items
    TXALBString* MobileName = nullptr;              // shared name object
    TCondition* ConditionCreation = nullptr;

protected:
    TTypeWarrior* FTypeWarrior = nullptr;
    bool FPrepared = false;
};

// A carac that builds its own mobile child, then its list's children under that child.
class TGraphicCaracAutoBuild : public TGraphicCarac, public IIMobileFactory {
    XAL_CLASS(TGraphicCaracAutoBuild, TGraphicCarac)
public:
    // This carac's own child under `parent`; the base makes none.
    virtual TMobile* CreateMobile(TMobile* parent) {
        (void)parent;
        return nullptr;
    }
    void EnumerateRessources(TNewList* list) override;
    // Condition, pre-build, own child, its name, then the list's children under it. Answers the
    // built child (a plain son when the condition refuses; nil when this carac builds nothing of
    // its own, whose list's children then hang on the parent).
    TMobile* BuildMobile(TMobile* parent);
    TMobile* BuildOnMobile(TMobile* parent) override { return BuildMobile(parent); }
    void ReleaseResources() override;

    TGraphicCaracAutoBuild* PreGraphicAutoBuild = nullptr;
};

// The graphics of a unit type.
class TGraphicDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable, public IITypeWarriorGraphics {
    XAL_CLASS(TGraphicDescriptor, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Binds the type on the main carac and on every auto-build carac.
    void SetTypeWarrior(TTypeWarrior* type) override;
    void EnumerateRessources(TNewList* list) override;
    // What a unit factory does with the graphics of a new unit: prepares the main carac and
    // every auto-build carac (once each), and builds each auto-build carac on the unit's mobile.
    void BuildOnUnitMobile(TMobile* unitMobile);
    // The first additional item whose integer key is `key`; nil when none.
    TSuperXalObject* FindAdditionalGraphicData(int32_t key) const;
    TTypeWarrior* GetTypeWarrior() const { return FTypeWarrior; }

    TGraphicCarac* GraphicCarac = nullptr;
    TNewList* GraphicCaracAutoBuildList = nullptr;  // made empty, owned with its anonymous items
    TNewList* AdditionalGraphicDataList = nullptr;  // owned with its anonymous items

protected:
    TTypeWarrior* FTypeWarrior = nullptr;
};

// What an item of the descriptor's additional list offers: its key.
class IIAdditionalGraphicData : public virtual IIXalUnknown {
public:
    virtual int32_t GetAdditionalGraphicDataKey() const = 0;
};
