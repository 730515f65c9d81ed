/*
 * Publishes the FigeResultat flag as a property and enters each object in the QDL database under a
 * fixed path after construction.
 */
#include "foundation/services/DicoProfile.h"

#include "foundation/object/QDLDatabaseHook.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDicoProfile)
void TDicoProfile::BindProperties(TPropertyBinder<TDicoProfile>& b) {
    b.prop("FigeResultat", &TDicoProfile::FFigeResultat);
}

void TDicoProfile::AfterConstruction() {
    inherited::AfterConstruction();
    XalRegisterInQDLDatabase(this, "@Profile/DICOPROFILE/dicoProfile");
}
