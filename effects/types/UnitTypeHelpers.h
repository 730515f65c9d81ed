#pragma once
// Small objects around the unit types: the helpers the unit start-up creates (each registers
// itself in the effects context while it lives), the resource reference to a type, passages
// and the additional graphic data of a type.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "qdl/loading/XalRessource.h"

class TEffetDescriptor;
class TMobile;
class TXALBString;
class TTypeWarrior;
class TunitBalise;

// Runs as the last step of every unit build; does nothing here.
class THackOnUB : public TSuperXalObject {
    XAL_CLASS(THackOnUB, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static THackOnUB* Global();
    virtual void ApplyHack(TunitBalise* unit) { (void)unit; }
};

class TCommonHackOnUB : public THackOnUB {
    XAL_CLASS(TCommonHackOnUB, THackOnUB)
};

// Names a unit's created model as a named value of the unit; nothing here.
class TVirtualHelper_CreateAdditionalPropertyMobile : public TSuperXalObject {
    XAL_CLASS(TVirtualHelper_CreateAdditionalPropertyMobile, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TVirtualHelper_CreateAdditionalPropertyMobile* Global();
    // `name` is the shared name object lookups compare by identity.
    virtual void NameMobile(TMobile* model, TXALBString* name) { (void)model, (void)name; }
};

// The resource-generation mode's view of the unit types: each loaded type is handed to it.
class TTypeWarriorModeGeneration_RessourcesEnumeration : public TSuperXalObject {
    XAL_CLASS(TTypeWarriorModeGeneration_RessourcesEnumeration, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TTypeWarriorModeGeneration_RessourcesEnumeration* Global();
    virtual void EnumerateType(TTypeWarrior* type) { (void)type; }
};

// The loader's per-object callback while the unit types load: hands every loaded type to the
// resource-generation mode while that mode runs.
class THelperTypeWarriorAfterXalLoad : public TSuperXalObject {
    XAL_CLASS(THelperTypeWarriorAfterXalLoad, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static THelperTypeWarriorAfterXalLoad* Global();
    virtual void AfterXalLoad(TSuperXalObject* loaded);
};

// The asynchronous unit-type loader: only registers itself.
class TTypeWarrior_AsyncLoad : public TSuperXalObject {
    XAL_CLASS(TTypeWarrior_AsyncLoad, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TTypeWarrior_AsyncLoad* Global();
};

// A resource reference to a unit type, so that enumeration reaches the type's resources.
class TXalRessourceTypeWarrior : public TXalRessource {
    XAL_CLASS(TXalRessourceTypeWarrior, TXalRessource)
public:
    // Both of this class and naming the same type.
    bool SameResource(const TXalRessource* other) const override;
    TTypeWarrior* TypeWarrior = nullptr;
};

// One unit's passage: the unit and the effects of going up and down.
class TPassage : public TSuperXalObject {
    XAL_CLASS(TPassage, TSuperXalObject)
public:
    TunitBalise* Unit = nullptr;
    TEffetDescriptor* EffetMontee = nullptr;
    TEffetDescriptor* EffetDescente = nullptr;
};

// The effects played when a unit goes up or down a passage.
class TPassageDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TPassageDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // A new passage the caller owns.
    virtual TPassage* CreatePassage(TunitBalise* unit);
    void EnumerateRessources(TNewList* list) override;
    TEffetDescriptor* EffetMontee = nullptr;
    TEffetDescriptor* EffetDescente = nullptr;
};

// Additional graphic data of a type: a model, and for the animated kind a key and a step length.
class TGraphicDataAnimSimple : public TSuperXalObject {
    XAL_CLASS(TGraphicDataAnimSimple, TSuperXalObject)
public:
    void XalLoaded() override;
    std::string ModelASE;
};

class TGraphicDataAnim : public TGraphicDataAnimSimple {
    XAL_CLASS(TGraphicDataAnim, TGraphicDataAnimSimple)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    TXALBString* Key = nullptr;  // a QDL binary string
    float LongueurPas = 0;
};
