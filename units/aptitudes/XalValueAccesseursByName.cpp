/*
 * Reads a value by name, from the global database or from an object's published property, and
 * hands it out as an object pointer. Both accessors follow one path: GetValue empties FKept,
 * refills it from its source and returns what it now holds, which is nil when the source gave
 * nothing. The parameter and the wanted class play no part in the lookup.
 */
#include "units/aptitudes/XalValueAccesseursByName.h"

#include "qdl/db/QDLDatabase.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFromQDLDataBase)
void TXalValueAccesseurFromQDLDataBase::BindProperties(TPropertyBinder<TXalValueAccesseurFromQDLDataBase>& b) {
    b.prop("ValueName", &TXalValueAccesseurFromQDLDataBase::ValueName);
    b.prop("ContinueIfNotExist", &TXalValueAccesseurFromQDLDataBase::ContinueIfNotExist);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFromXalObject)
void TXalValueAccesseurFromXalObject::BindProperties(TPropertyBinder<TXalValueAccesseurFromXalObject>& b) {
    b.prop("XalObject", &TXalValueAccesseurFromXalObject::XalObject);
    b.prop("PropertyName", &TXalValueAccesseurFromXalObject::PropertyName);
}

void TXalValueAccesseurFromQDLDataBase::ReleaseResources() {
    FKept.Reset();
    TXalValueAccesseur::ReleaseResources();
}

TSuperXalObject* TXalValueAccesseurFromQDLDataBase::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)param, (void)wanted;
    FKept.Reset();
    if (TQDLDatabase* db = TQDLDatabase::Global()) FKept = db->FindValue(ValueName);
    // Also reached when there is no global database, so with ContinueIfNotExist set the caller
    // gets the substitute string even then.
    if (!FKept && ContinueIfNotExist) FKept = TBuiltObject::Owned(TXALBString::CreateValue(""));
    return FKept.Get();
}

TXalValueAccesseurFromXalObject* TXalValueAccesseurFromXalObject::CreateFor(TSuperXalObject* object,
                                                                          const std::string& property) {
    auto* a = XalNew<TXalValueAccesseurFromXalObject>();
    // Only the pointer is stored, so the object has to stay alive for as long as this accessor is
    // read.
    a->XalObject = object;
    a->PropertyName = property;
    return a;
}

void TXalValueAccesseurFromXalObject::ReleaseResources() {
    FKept.Reset();
    TXalValueAccesseur::ReleaseResources();
}

TSuperXalObject* TXalValueAccesseurFromXalObject::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)param, (void)wanted;
    FKept.Reset();
    if (XalObject) FKept = GetPropertyAsValue(XalObject, PropertyName);
    return FKept.Get();
}
