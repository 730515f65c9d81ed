/*
 * Resolves a stored path when asked, either by assigning the result to a property of a target
 * object or by building a new memory object from it. The scalar kinds all go through ReadValue and
 * differ only in the conversion and the setter they apply. The object kind bypasses ReadValue and
 * looks up an object by name. No result is kept here, so a later call asks the database again.
 */
#include "qdl/model/XalQDLDynamic.h"

#include "qdl/db/QDLDatabase.h"
#include "qdl/model/MemQDLObject.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalQDLDynamic)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicInteger)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicExtended)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicString)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicObject)

namespace {
TQDLDatabase* Db() { return TQDLDatabase::Global(); }
}  // namespace

void TXalQDLDynamic::BindProperties(TPropertyBinder<TXalQDLDynamic>& b) { b.prop("Value", &TXalQDLDynamic::Value); }

TXalVariant TXalQDLDynamic::ReadValue() const {
    // With no global database the link reads as integer 0, which the caller then converts to its
    // own type.
    return Db() ? Db()->GetPathValue(Value) : TXalVariant::FromInt(0);
}

void TXalQDLDynamicInteger::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetIntegerPropertyChecked(t, p, int32_t(ReadValue().AsInt()), o);
}
TSuperXalObject* TXalQDLDynamicInteger::CreateMemValue() {
    auto* v = XalNew<TMemXALBInteger>();
    v->FValue = int32_t(ReadValue().AsInt());
    return v;
}

void TXalQDLDynamicExtended::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetFloatPropertyChecked(t, p, ReadValue().AsFloat(), o);
}
TSuperXalObject* TXalQDLDynamicExtended::CreateMemValue() {
    auto* v = XalNew<TMemXALBExtended>();
    v->FValue = ReadValue().AsFloat();
    return v;
}

void TXalQDLDynamicString::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetStringPropertyChecked(t, p, ReadValue().AsString(), o);
}
TSuperXalObject* TXalQDLDynamicString::CreateMemValue() {
    auto* v = XalNew<TMemXALBString>();
    v->FValue = ReadValue().AsString();
    return v;
}

void TXalQDLDynamicObject::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    // With no database an empty result still goes on to SetFromNamedValue, together with the path.
    TBuiltObject found = Db() ? Db()->FindValue(Value) : TBuiltObject();
    SetFromNamedValue(TQDLAssignment{t, nullptr, p, o}, std::move(found), Value);
}
TSuperXalObject* TXalQDLDynamicObject::CreateMemValue() {
    // Only the path is stored, as the name; the database is not read here.
    auto* n = XalNew<TMemQDLName_For_TemplateInstance>();
    n->Name = Value;
    return n;
}
