/*
 * Publishes the option map as the Dico property, owned together with its items, so that
 * ReleaseResources frees the map and values.
 */
#include "app/settings/XalLigneCommandeQDL.h"

#include "foundation/containers/XalDico.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalLigneCommandeQDL)
void TXalLigneCommandeQDL::BindProperties(TPropertyBinder<TXalLigneCommandeQDL>& b) {
    b.prop("Dico", &TXalLigneCommandeQDL::FDico).owned().items(TXalItemOwnership::Owns);
}

void TXalLigneCommandeQDL::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
