/*
 * Implements the writers that set a boolean, text or number object when Apply is called. Each
 * casts ObjectToModify to the kind it writes and does nothing if that fails, then takes the value
 * from a source object if one is named, else from its constant. The sources are read at each
 * Apply, so later changes to them are picked up. Only the text writer checks its setup on loading.
 */
#include "effects/values/XALBModificator.h"

#include "effects/values/XalValueAccesseur.h"
#include "foundation/services/XalLogger.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBModificator)
void TXALBModificator::BindProperties(TPropertyBinder<TXALBModificator>& b) {
    b.prop("ObjectToModify", &TXALBModificator::ObjectToModify);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBBooleanModificator)
void TXALBBooleanModificator::BindProperties(TPropertyBinder<TXALBBooleanModificator>& b) {
    b.prop("NewValue", &TXALBBooleanModificator::NewValue);
    b.prop("XalBBoolean", &TXALBBooleanModificator::XalBBoolean);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBStringModificator)
void TXALBStringModificator::BindProperties(TPropertyBinder<TXALBStringModificator>& b) {
    b.prop("NewValue", &TXALBStringModificator::NewValue);
    b.prop("NewValueAccesseur", &TXALBStringModificator::NewValueAccesseur);
    b.prop("XalBString", &TXALBStringModificator::XalBString);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBExtendedModificator)
void TXALBExtendedModificator::BindProperties(TPropertyBinder<TXALBExtendedModificator>& b) {
    b.prop("NewValue", &TXALBExtendedModificator::NewValue);
    b.prop("XalBExtended", &TXALBExtendedModificator::XalBExtended);
}

void TXALBModificator::ReportError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans la Condition [" + GetQDLName(this) + "] de type [" + ClassName() + "]\r\n" + message);
}

void TXALBBooleanModificator::Apply() {
    if (auto* target = dynamic_cast<TXALBBoolean*>(ObjectToModify)) target->FValue = XalBBoolean ? XalBBoolean->FValue : NewValue;
}

void TXALBStringModificator::XalLoaded() {
    TXALBModificator::XalLoaded();
    // The nil test comes first because the next branch asks the object for its class name.
    if (!ObjectToModify) ReportError("ObjectToModify= nil");
    else if (!dynamic_cast<TXALBString*>(ObjectToModify))
        ReportError("ObjectToModify pas du bon type [" + ObjectToModify->ClassName() + "] TXalBString attendu");
    // The three sources are compared in pairs, so naming all of them gives three reports. If
    // loading goes on, the order of tests in Apply decides: XalBString, then NewValueAccesseur,
    // then NewValue.
    if (XalBString && !NewValue.empty()) ReportError("Paramêtre ambigu : XalBString  et NewValue s'exluent mutuellement");
    if (XalBString && NewValueAccesseur)
        ReportError("Paramêtre ambigu : XalBString  et NewValueAccesseur s'exluent mutuellement");
    if (NewValueAccesseur && !NewValue.empty())
        ReportError("Paramêtre ambigu : NewValueAccesseur  et NewValue s'exluent mutuellement");
}

void TXALBStringModificator::Apply() {
    auto* target = dynamic_cast<TXALBString*>(ObjectToModify);
    if (!target) return;
    if (XalBString) target->FValue = XalBString->FValue;
    else if (NewValueAccesseur) target->FValue = NewValueAccesseur->GetString(nullptr);
    else target->FValue = NewValue;
}

void TXALBExtendedModificator::Apply() {
    if (auto* target = dynamic_cast<TXALBExtended*>(ObjectToModify))
        target->FValue = XalBExtended ? XalBExtended->FValue : (long double)NewValue;
}
