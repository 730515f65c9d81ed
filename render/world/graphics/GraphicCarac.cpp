/*
 * Turns the graphic data of a unit type into a tree of mobiles under the unit's own mobile.
 * TGraphicDescriptor::SetTypeWarrior binds the type on the main carac and on the auto-build
 * caracs, which load at once or, with lazy textures, on the first BuildOnUnitMobile. From there
 * BuildMobile recurses: a carac makes its child, and the caracs of its list hang theirs on it.
 * FPrepared limits loading to one time per carac, so the type should be bound before the first
 * build.
 */
#include "render/world/graphics/GraphicCarac.h"

#include "effects/conditions/Condition.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "qdl/model/XALBObjects.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac)
void TGraphicCarac::BindProperties(TPropertyBinder<TGraphicCarac>& b) {
    b.prop("SpecialAptitudeList", &TGraphicCarac::SpecialAptitudeList).owned().items(TXalItemOwnership::Owns);
    b.prop("GraphicCaracAutoBuildList", &TGraphicCarac::GraphicCaracAutoBuildList)
        .owned()
        .items(TXalItemOwnership::Owns);
    b.prop("MobileName", &TGraphicCarac::MobileName);
    b.prop("ConditionCreation", &TGraphicCarac::ConditionCreation).owned();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracAutoBuild)
void TGraphicCaracAutoBuild::BindProperties(TPropertyBinder<TGraphicCaracAutoBuild>& b) {
    b.prop("PreGraphicAutoBuild", &TGraphicCaracAutoBuild::PreGraphicAutoBuild).owned();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicDescriptor)
void TGraphicDescriptor::BindProperties(TPropertyBinder<TGraphicDescriptor>& b) {
    b.prop("GraphicCarac", &TGraphicDescriptor::GraphicCarac).owned();
    b.prop("GraphicCaracAutoBuildList", &TGraphicDescriptor::GraphicCaracAutoBuildList)
        .owned()
        .items(TXalItemOwnership::Owns);
    b.prop("AdditionalGraphicDataList", &TGraphicDescriptor::AdditionalGraphicDataList)
        .owned()
        .items(TXalItemOwnership::Owns);
}

namespace {
void EnumerateListRessources(TNewList* items, TNewList* list) {
    if (!items) return;
    for (int i = 0; i < items->GetCount(); ++i) EnumRessourcesIfAny(items->GetItem(i), list);
}
}  // namespace

// ---- TGraphicCarac ----

void TGraphicCarac::SetTypeWarrior(TTypeWarrior* type) {
    // The type is stored first, so that a Prepare run from here can already read it. Without flags
    // the carac prepares at once, as if lazy loading were off.
    FTypeWarrior = type;
    const TCFFlags* flags = CFFlags();
    if (!flags || !flags->FTextureLazy) EnsurePrepared();
}

// An override that throws before reaching this leaves FPrepared false, and the next EnsurePrepared
// loads again; one that does not call it loads at every EnsurePrepared.
void TGraphicCarac::Prepare() { FPrepared = true; }

void TGraphicCarac::EnumerateRessources(TNewList* list) {
    EnumerateListRessources(GraphicCaracAutoBuildList, list);
    EnumerateListRessources(SpecialAptitudeList, list);
}

void TGraphicCarac::ReleaseResources() {
    // The lists go with the carac, and with them the anonymous caracs written inside them;
    // named ones belong to the database.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TGraphicCarac::ReportError(const std::string& message) {
    ShowAbortIgnoreError("Erreur dans le GraphicCarac [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" +
                         message);
}

// Asked again at each build, with the mobile passed to BuildMobile, before PreGraphicAutoBuild can
// put another in its place.
bool TGraphicCarac::CreationAllowed(TMobile* parent) { return !ConditionCreation || ConditionCreation->Evaluate(parent); }

// ---- TGraphicCaracAutoBuild ----

void TGraphicCaracAutoBuild::EnumerateRessources(TNewList* list) {
    EnumRessourcesIfAny(PreGraphicAutoBuild, list);
    TGraphicCarac::EnumerateRessources(list);
}

void TGraphicCaracAutoBuild::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicCarac::ReleaseResources();
}

TMobile* TGraphicCaracAutoBuild::BuildMobile(TMobile* parent) {
    if (!parent) return nullptr;
    // A refusal still gives the caller a mobile, but a bare one: no name, no pre-build and none of
    // the list's children.
    if (!CreationAllowed(parent)) return parent->CreateSon<TMobileSon>();
    if (PreGraphicAutoBuild) {
        // The pre-built mobile slips in between: this carac's child hangs on it, not on the mobile
        // first passed in. A null answer keeps the original parent.
        if (TMobile* pre = PreGraphicAutoBuild->BuildMobile(parent)) parent = pre;
    }
    TMobile* son = CreateMobile(parent);
    if (son && MobileName) TAdditionalPropertyMobile::Create(MobileName, son);
    // A carac that makes nothing (an option turned off) still lets its children hang on the parent.
    TMobile* holder = son ? son : parent;
    if (GraphicCaracAutoBuildList) {
        for (int i = 0; i < GraphicCaracAutoBuildList->GetCount(); ++i) {
            // Nothing here prepares a nested carac, so a CreateMobile that needs loaded data calls
            // EnsurePrepared itself, as TGraphicCaracModel3D does. Items of other types are passed
            // over.
            if (auto* child = dynamic_cast<TGraphicCaracAutoBuild*>(GraphicCaracAutoBuildList->GetItem(i)))
                child->BuildMobile(holder);
        }
    }
    return son;
}

// ---- TGraphicDescriptor ----

void TGraphicDescriptor::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    GraphicCaracAutoBuildList = XalNew<TNewList>();
}

void TGraphicDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TGraphicDescriptor::SetTypeWarrior(TTypeWarrior* type) {
    FTypeWarrior = type;
    if (GraphicCarac) GraphicCarac->SetTypeWarrior(type);
    if (GraphicCaracAutoBuildList) {
        for (int i = 0; i < GraphicCaracAutoBuildList->GetCount(); ++i) {
            // Only direct items get the type here; this loop does not go down into their own lists
            // or pre-builds.
            if (auto* carac = dynamic_cast<TGraphicCarac*>(GraphicCaracAutoBuildList->GetItem(i)))
                carac->SetTypeWarrior(type);
        }
    }
}

void TGraphicDescriptor::BuildOnUnitMobile(TMobile* unitMobile) {
    if (GraphicCarac) GraphicCarac->EnsurePrepared();
    if (!GraphicCaracAutoBuildList) return;
    for (int i = 0; i < GraphicCaracAutoBuildList->GetCount(); ++i) {
        if (auto* carac = dynamic_cast<TGraphicCaracAutoBuild*>(GraphicCaracAutoBuildList->GetItem(i))) {
            // Must come before BuildMobile, which does not look at FPrepared. After the first unit
            // it costs only a flag test.
            carac->EnsurePrepared();
            carac->BuildMobile(unitMobile);
        }
    }
}

void TGraphicDescriptor::EnumerateRessources(TNewList* list) {
    EnumRessourcesIfAny(GraphicCarac, list);
    EnumerateListRessources(GraphicCaracAutoBuildList, list);
    EnumerateListRessources(AdditionalGraphicDataList, list);
}

TSuperXalObject* TGraphicDescriptor::FindAdditionalGraphicData(int32_t key) const {
    if (!AdditionalGraphicDataList) return nullptr;
    for (int i = 0; i < AdditionalGraphicDataList->GetCount(); ++i) {
        TSuperXalObject* item = AdditionalGraphicDataList->GetItem(i);
        // The key interface is not a base of TSuperXalObject, so the cast goes across the item's
        // real class; items without it are skipped. With keys 3, 7, 7, asking for 7 gives the
        // second item.
        auto* data = dynamic_cast<IIAdditionalGraphicData*>(item);
        if (data && data->GetAdditionalGraphicDataKey() == key) return item;
    }
    return nullptr;
}
