/*
 * Binds the two icon definitions as named properties, adds them to the inherited resources and
 * releases this class's part before the base releases its own.
 */
#include "ui/unitlists/InterfaceDescriptorSkullRing.h"

#include "ui/frames/IFControl.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInterfaceDescriptor_SkullRing)
void TInterfaceDescriptor_SkullRing::BindProperties(TPropertyBinder<TInterfaceDescriptor_SkullRing>& b) {
    b.prop("Selection_PetiteIcone", &TInterfaceDescriptor_SkullRing::Selection_PetiteIcone);
    b.prop("Selection_GrandeIcone", &TInterfaceDescriptor_SkullRing::Selection_GrandeIcone);
}

void TInterfaceDescriptor_SkullRing::EnumerateRessources(TNewList* list) {
    TInterfaceDescriptor::EnumerateRessources(list);
    // Both icons are optional, so a type may name one, both or neither.
    if (Selection_PetiteIcone) EnumRessources(Selection_PetiteIcone, list);
    if (Selection_GrandeIcone) EnumRessources(Selection_GrandeIcone, list);
}

void TInterfaceDescriptor_SkullRing::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TInterfaceDescriptor::ReleaseResources();
}
