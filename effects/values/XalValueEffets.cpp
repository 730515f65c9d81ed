/*
 * Provides effects that write QDL values when they play. Two descriptors only spawn work:
 * CreateOrders hangs a new order under the given parent and points it back at the descriptor, and
 * the order's Start performs the write and finishes. The initialising effect creates no order here
 * and copies the accessor's value directly in Execute. Loading reports missing settings, yet the
 * run-time paths test the pointers again, so an incomplete effect writes nothing.
 */
#include "effects/values/XalValueEffets.h"

#include "effects/EffectsContext.h"
#include "effects/values/XALBModificator.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBBase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetXALBModificator)
void TEffetXALBModificator::BindProperties(TPropertyBinder<TEffetXALBModificator>& b) {
    b.prop("Modificator", &TEffetXALBModificator::Modificator).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_XALBModificator)
void TOrder_NewEffet_XALBModificator::BindProperties(TPropertyBinder<TOrder_NewEffet_XALBModificator>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_XALBModificator::_Published_EffetDescriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetInitializeXalValueWithXalValueAccesseur)
void TEffetInitializeXalValueWithXalValueAccesseur::BindProperties(
    TPropertyBinder<TEffetInitializeXalValueWithXalValueAccesseur>& b) {
    b.prop("Accesseur", &TEffetInitializeXalValueWithXalValueAccesseur::Accesseur).owned();
    // Bound without owned(), unlike Accesseur: the effect writes into this value but does not
    // claim it for release.
    b.prop("XalValueToInitialize", &TEffetInitializeXalValueWithXalValueAccesseur::XalValueToInitialize);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetQDLDatabaseModificator)
void TEffetQDLDatabaseModificator::BindProperties(TPropertyBinder<TEffetQDLDatabaseModificator>& b) {
    b.prop("ObjectToModifyString", &TEffetQDLDatabaseModificator::ObjectToModifyString);
    b.prop("ObjectToModify", &TEffetQDLDatabaseModificator::ObjectToModify);
    b.prop("PropertyName", &TEffetQDLDatabaseModificator::PropertyName);
    b.prop("NewValue", &TEffetQDLDatabaseModificator::NewValue).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_QDLDatabaseModificator)
void TOrder_NewEffet_QDLDatabaseModificator::BindProperties(
    TPropertyBinder<TOrder_NewEffet_QDLDatabaseModificator>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_QDLDatabaseModificator::_Published_EffetDescriptor);
}

// Appends to whatever the list already holds without looking for duplicates, so a second call on
// the same list enters the classes twice.
void AppendValueEffetClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c :
         {TEffetXALBModificator::StaticClass(), TOrder_NewEffet_XALBModificator::StaticClass(),
          TEffetInitializeXalValueWithXalValueAccesseur::StaticClass(), TEffetQDLDatabaseModificator::StaticClass(),
          TOrder_NewEffet_QDLDatabaseModificator::StaticClass()})
        list.push_back(c);
}

// ---- writing through a value writer ----

void TEffetXALBModificator::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!Modificator) ReportLoadError(" Modificator = nil");
}

void TEffetXALBModificator::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorTerminal::ReleaseResources();
}

void TEffetXALBModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                         TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet_XALBModificator>(order);
    // The order keeps a plain pointer and reads Modificator only in Start, so the descriptor must
    // outlive the order.
    o->_Published_EffetDescriptor = this;
}

void TOrder_NewEffet_XALBModificator::Start() {
    if (_Published_EffetDescriptor && _Published_EffetDescriptor->Modificator)
        _Published_EffetDescriptor->Modificator->Apply();
    // The write may have ended this order, so Finish is called only if the order still exists.
    // This line is reached even when nothing was applied, so an incomplete effect does not leave
    // its order pending.
    if (!IsOrderGone(this)) Finish();
}

// ---- initialising from an accessor ----

void TEffetInitializeXalValueWithXalValueAccesseur::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    if (!Accesseur || !XalValueToInitialize) ReportLoadError("Accesseur n'est pas defini");
}

void TEffetInitializeXalValueWithXalValueAccesseur::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptor_EffetInstantane::ReleaseResources();
}

void TEffetInitializeXalValueWithXalValueAccesseur::Execute(TContainerOrder* order) {
    if (!Accesseur || !XalValueToInitialize) return;
    // The accessor keeps its answer: it is copied at once.
    auto* value = dynamic_cast<TXALBBase*>(Accesseur->GetValueAs(order, XalValueToInitialize->GetClassType()));
    // A result that is null or not a TXALBBase leaves the target untouched. If the accessor hands
    // back the target itself, there is nothing to copy.
    if (value && value != XalValueToInitialize) XalValueToInitialize->AssignFrom(value);
}

// ---- writing a database object's property ----

void TEffetQDLDatabaseModificator::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Exactly one way of giving the target is accepted. The checks are independent, so one load
    // can report several errors.
    if (!ObjectToModifyString.empty() && ObjectToModify)
        ReportLoadError("ObjectToModifyString et ObjectToModify s'exlue mutuellement");
    if (ObjectToModifyString.empty() && !ObjectToModify)
        ReportLoadError("ObjectToModifyString et ObjectToModify ne sont pas defini");
    if (PropertyName.empty()) ReportLoadError("PropertyName n'est pas defini");
    if (!NewValue) ReportLoadError("NewValue n'est pas defini");
}

void TEffetQDLDatabaseModificator::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorTerminal::ReleaseResources();
}

// Looks the name up on each call instead of caching it, so a named object has to exist only when
// the order starts. A direct ObjectToModify wins if both are set. Without one, the result is null
// when there is no global database or no name.
TSuperXalObject* TEffetQDLDatabaseModificator::Target() const {
    if (ObjectToModify) return ObjectToModify;
    TQDLDatabase* db = TQDLDatabase::Global();
    return db && !ObjectToModifyString.empty() ? db->FindObject(ObjectToModifyString) : nullptr;
}

void TEffetQDLDatabaseModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet_QDLDatabaseModificator>(order);
    o->_Published_EffetDescriptor = this;
}

void TOrder_NewEffet_QDLDatabaseModificator::Start() {
    TEffetQDLDatabaseModificator* d = _Published_EffetDescriptor;
    // The descriptor is tested before it is passed on or dereferenced, and the target is looked up
    // only once the effect is accepted and complete. A refused effect or a missing target skips
    // the write but still goes on to the finishing step.
    if (d && !RefuseReceivedWholeMatchEffect(d) && d->NewValue && !d->PropertyName.empty())
        if (TSuperXalObject* target = d->Target()) d->NewValue->SetToProperty(target, d->PropertyName, GetQDLName(target));
    if (!IsOrderGone(this)) Finish();
}
