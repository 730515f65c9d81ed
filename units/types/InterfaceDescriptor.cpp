/*
 * Binds the interface descriptors' properties to their names in the data, reports an incomplete
 * descriptor after loading, and lists the resources the descriptors need. The derived class
 * extends the base at each step: resources are gathered base first, while release runs derived
 * first.
 */
#include "units/types/InterfaceDescriptor.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "platform/Dialog.h"
#include "render/world/models/BoundingBoxDescriptor.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInterfaceDescriptor)
void TInterfaceDescriptor::BindProperties(TPropertyBinder<TInterfaceDescriptor>& b) {
    b.prop("EffetSelection", &TInterfaceDescriptor::EffetSelection);
    b.prop("EffetHighlight", &TInterfaceDescriptor::EffetHighlight);
    b.prop("BoundingBoxDescriptor", &TInterfaceDescriptor::BoundingBoxDescriptor);
    b.prop("MinimapDescriptor", &TInterfaceDescriptor::MinimapDescriptor);
}

void TInterfaceDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The missing box is only reported; the pointer stays null, which is why EnumerateRessources
    // tests it again.
    if (!BoundingBoxDescriptor)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             GetQDLName(this) + " de type [" + ClassName() + "]. BoundingBoxDescriptor = nil");
}

void TInterfaceDescriptor::ReleaseResources() {
    // StaticClass() names this level of the hierarchy, not the object's actual class, so each
    // override handles its own level and then calls its base.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TInterfaceDescriptor::EnumerateRessources(TNewList* list) {
    // Each pointer is optional and is tested before use. MinimapDescriptor adds nothing to the
    // list.
    if (EffetSelection) EnumRessources(EffetSelection, list);
    if (EffetHighlight) EnumRessources(EffetHighlight, list);
    // A bounding box names no resources of its own.
    if (BoundingBoxDescriptor) EnumRessourcesIfAny(BoundingBoxDescriptor, list);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInterfaceDescriptor_SkullRing)
void TInterfaceDescriptor_SkullRing::BindProperties(TPropertyBinder<TInterfaceDescriptor_SkullRing>& b) {
    b.prop("Selection_PetiteIcone", &TInterfaceDescriptor_SkullRing::Selection_PetiteIcone);
    b.prop("Selection_GrandeIcone", &TInterfaceDescriptor_SkullRing::Selection_GrandeIcone);
}

void TInterfaceDescriptor_SkullRing::EnumerateRessources(TNewList* list) {
    TInterfaceDescriptor::EnumerateRessources(list);
    // The icons are declared as plain TSuperXalObject, a type that does not promise the
    // enumeration interface, hence the IfAny form.
    if (Selection_PetiteIcone) EnumRessourcesIfAny(Selection_PetiteIcone, list);
    if (Selection_GrandeIcone) EnumRessourcesIfAny(Selection_GrandeIcone, list);
}

void TInterfaceDescriptor_SkullRing::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TInterfaceDescriptor::ReleaseResources();
}
