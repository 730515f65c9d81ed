/*
 * Turns data-defined effects on a unit's named properties into orders that act on the game. A
 * descriptor holds the property name and its settings, checks them after loading, and creates one
 * order, handing it the context and itself. One-shot orders find the acting unit in Start, change
 * the property and finish; on-kill orders put the change off until OnKill; timed orders retry in
 * Step until TryStep answers true. Both order families leave a mirrored property alone when the
 * launch came from a network copy, except for a dated set that reaches a copy. The selector by
 * identifier and the freeing helper at the end serve effects aimed at units by their identifiers.
 */
#include "effects/properties/EffetAdditionalPropertyClasses.h"

#include <algorithm>

#include "effects/properties/AdditionalProperty.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/model/XALBObjects.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {
void ShowAdditionalPropertyLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// The unit of the effect's mobile.
TunitBalise* AdditionalPropertyUnitOf(const TContainerOrder* order) {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order);
    return m ? m->GetUnitBalise() : nullptr;
}

// A launch from a network copy leaves a mirrored property to its owning peer.
bool AdditionalPropertyLeftToOwner(TEffetContextParam* context, TunitBalise* unit, const TXALBString* name) {
    // Without a context, or with one from a local unit, nothing is held back. A property that is
    // missing or not mirrored answers false too, so the caller goes on to its own typed lookup.
    if (!context || !context->IsFromNetworkUnit()) return false;
    TAdditionalProperty* p = FindAdditionalProperty(unit, name);
    return p && p->GenerateMirror;
}

// The result is the shared name object itself, not a copy, because lookups compare names by
// identity. A descriptor of another family, or none, gives nil.
const TXALBString* AdditionalPropertyNameOf(TEffetDescriptor* d) {
    auto* e = dynamic_cast<TEffetAdditionalPropertyBase*>(d);
    return e ? e->PropertyName : nullptr;
}

// Checked before Finish, since applying a change or ending a timer can leave the order already
// dead or dying.
bool AdditionalPropertyOrderGone(const TContainerOrder* o) { return o->IsXalDead() || o->IsDying(); }
}  // namespace

// ---- descriptors ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetAdditionalPropertyBase)
void TEffetAdditionalPropertyBase::BindProperties(TPropertyBinder<TEffetAdditionalPropertyBase>& b) {
    b.prop("PropertyName", &TEffetAdditionalPropertyBase::PropertyName);
}

// The order receives this descriptor, not the owner passed in, because it reads the name and the
// values from here when it runs. A subclass normally supplies only OrderClass; with no class, no
// order is made.
void TEffetAdditionalPropertyBase::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    TXalClassRef cls = OrderClass();
    if (!cls) return;
    TContainerOrder* o = TContainerOrder::CreateWithPere(cls, order);
    // The one-shot and timed orders are separate families that each declare their own context and
    // descriptor fields, so the created object is tried as one and then the other. An order of
    // neither family would start without both.
    if (auto* u = dynamic_cast<TOrder_NewEffet_AdditionalProperty*>(o)) {
        u->_Published_EffetContextParam = context;
        u->_Published_EffetDescriptor = this;
    } else if (auto* t = dynamic_cast<TOrder_NewEffet_TimedAdditionalProperty*>(o)) {
        t->_Published_EffetContextParam = context;
        t->_Published_EffetDescriptor = this;
    }
}

// The check waits until the base has finished loading, so that the name and values are in place.
// Check is virtual, so this one call also runs the tests a subclass adds for its own values.
void TEffetAdditionalPropertyBase::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    Check();
}

bool TEffetAdditionalPropertyBase::Check() {
    // Kinds that can do without a name opt out through NeedsPropertyName. A failure shows a
    // message and sets FError, and the base check still runs afterwards.
    if (NeedsPropertyName() && !PropertyName) {
        ShowAdditionalPropertyLoadError("Il faut definir PropertyName dans " + ClassName());
        FError = true;
    }
    return TEffetDescriptorTerminal::Check();
}

XAL_IMPLEMENT_CLASS(TEffetResetAdditionalProperty)
TXalClassRef TEffetResetAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_ResetAdditionalProperty::StaticClass();
}
XAL_IMPLEMENT_CLASS(TEffetStartAdditionalProperty)
TXalClassRef TEffetStartAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_StartAdditionalProperty::StaticClass();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetNextAdditionalProperty)
void TEffetNextAdditionalProperty::BindProperties(TPropertyBinder<TEffetNextAdditionalProperty>& b) {
    b.prop("ExecuteOnKill", &TEffetNextAdditionalProperty::ExecuteOnKill);
}
TXalClassRef TEffetNextAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_NextAdditionalProperty::StaticClass();
}
// Overridden because this order needs one more value than the shared version passes on. The flag
// is copied into the order, which then decides by its own copy whether to act at the start or at
// the kill.
void TEffetNextAdditionalProperty::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet_NextAdditionalProperty>(order);
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptor = this;
    o->_Published_ExecuteOnKill = ExecuteOnKill;
}
XAL_IMPLEMENT_CLASS(TEffetStopAdditionalProperty)
TXalClassRef TEffetStopAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_StopAdditionalProperty::StaticClass();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetModifyAdditionalProperty)
void TEffetModifyAdditionalProperty::BindProperties(TPropertyBinder<TEffetModifyAdditionalProperty>& b) {
    b.prop("ValueToAdd", &TEffetModifyAdditionalProperty::ValueToAdd);
}
TXalClassRef TEffetModifyAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_ModifyAdditionalProperty::StaticClass();
}
bool TEffetModifyAdditionalProperty::Check() {
    TEffetAdditionalPropertyBase::Check();
    // Adding 0 would change nothing, so it is reported as a setting left undefined. The base check
    // has run by then, so a descriptor lacking both name and value shows two messages.
    if (ValueToAdd == 0) {
        ShowAdditionalPropertyLoadError("Il faut definir ValueToAdd <> 0 " + ClassName());
        FError = true;
    }
    return true;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSetAdditionalProperty)
void TEffetSetAdditionalProperty::BindProperties(TPropertyBinder<TEffetSetAdditionalProperty>& b) {
    b.prop("Value", &TEffetSetAdditionalProperty::Value);
    b.prop("DateLastMasterUpdate", &TEffetSetAdditionalProperty::DateLastMasterUpdate);
}
TXalClassRef TEffetSetAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_SetAdditionalProperty::StaticClass();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRapprocheAdditionalProperty)
void TEffetRapprocheAdditionalProperty::BindProperties(TPropertyBinder<TEffetRapprocheAdditionalProperty>& b) {
    b.prop("ValueCible", &TEffetRapprocheAdditionalProperty::ValueCible);
    b.prop("QuantiteParSeconde", &TEffetRapprocheAdditionalProperty::QuantiteParSeconde);
}
TXalClassRef TEffetRapprocheAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_RapprocheAdditionalProperty::StaticClass();
}
bool TEffetRapprocheAdditionalProperty::Check() {
    TEffetAdditionalPropertyBase::Check();
    // Written as a negated comparison so that a NaN is refused along with 0 and negative speeds.
    // The direction is not given by the sign: the order works it out from the target and the
    // current value.
    if (!(QuantiteParSeconde > 0)) {
        ShowAdditionalPropertyLoadError("Il faut definir QuantiteParSeconde > 0 " + ClassName());
        FError = true;
    }
    return true;
}

XAL_IMPLEMENT_CLASS(TEffetWaitAndLockAdditionalPropertyLock)
TXalClassRef TEffetWaitAndLockAdditionalPropertyLock::OrderClass() const {
    return TOrder_NewEffet_WaitAndLockAdditionalPropertyLock::StaticClass();
}
XAL_IMPLEMENT_CLASS(TEffetUnLockAdditionalPropertyLock_OnKill)
TXalClassRef TEffetUnLockAdditionalPropertyLock_OnKill::OrderClass() const {
    return TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill::StaticClass();
}
XAL_IMPLEMENT_CLASS(TEffetLockAdditionalPropertyLockMultiple)
TXalClassRef TEffetLockAdditionalPropertyLockMultiple::OrderClass() const {
    return TOrder_NewEffet_LockAdditionalPropertyLockMultiple::StaticClass();
}
XAL_IMPLEMENT_CLASS(TEffetUnLockAdditionalPropertyLockMultiple_OnKill)
TXalClassRef TEffetUnLockAdditionalPropertyLockMultiple_OnKill::OrderClass() const {
    return TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill::StaticClass();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSetBooleanAdditionalProperty)
void TEffetSetBooleanAdditionalProperty::BindProperties(TPropertyBinder<TEffetSetBooleanAdditionalProperty>& b) {
    b.prop("Value", &TEffetSetBooleanAdditionalProperty::Value);
}
TXalClassRef TEffetSetBooleanAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_SetBooleanAdditionalProperty::StaticClass();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSetObjectAdditionalProperty)
void TEffetSetObjectAdditionalProperty::BindProperties(TPropertyBinder<TEffetSetObjectAdditionalProperty>& b) {
    b.prop("Value", &TEffetSetObjectAdditionalProperty::Value);
}
TXalClassRef TEffetSetObjectAdditionalProperty::OrderClass() const {
    return TOrder_NewEffet_SetObjectAdditionalProperty::StaticClass();
}

// ---- orders ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TContainerOrderWithEffetContextParam)
void TContainerOrderWithEffetContextParam::BindProperties(TPropertyBinder<TContainerOrderWithEffetContextParam>& b) {
    b.prop("_Published_EffetContextParam", &TContainerOrderWithEffetContextParam::_Published_EffetContextParam);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderPatternWithTimerWithEffetContextParam)
void TOrderPatternWithTimerWithEffetContextParam::BindProperties(
    TPropertyBinder<TOrderPatternWithTimerWithEffetContextParam>& b) {
    b.prop("_Published_EffetContextParam", &TOrderPatternWithTimerWithEffetContextParam::_Published_EffetContextParam);
}

// Base of the orders that make a single change. Subclasses supply Apply, while the choice of the
// unit and the ending of the order stay here.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_AdditionalProperty)
void TOrder_NewEffet_AdditionalProperty::BindProperties(TPropertyBinder<TOrder_NewEffet_AdditionalProperty>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_AdditionalProperty::_Published_EffetDescriptor);
}

const TXALBString* TOrder_NewEffet_AdditionalProperty::Name() const {
    return AdditionalPropertyNameOf(_Published_EffetDescriptor);
}

// Answers nil when nothing may be changed: no unit, no property list, or a mirrored property that
// belongs to another peer. The list is asked for without creating it, so an effect on a unit
// without properties leaves it without a list.
TunitBalise* TOrder_NewEffet_AdditionalProperty::ActingUnit() const {
    TunitBalise* unit = AdditionalPropertyUnitOf(this);
    if (!unit || !GetAdditionalPropertyList(unit, false)) return nullptr;
    // A copy's mirrored value is its owner's to change: the owner's announcement of it (a set
    // from the network) is the one network effect it takes, else it would never follow.
    const bool announcement =
        unit->GetIsReseau() && dynamic_cast<const TEffetSetAdditionalProperty*>(_Published_EffetDescriptor);
    // For a launch from the network on a mirrored gauge, an add is refused on a copy and on a
    // local unit alike. A set passes on a copy but is refused on a local unit, whose own value is
    // the reference.
    if (!announcement && AdditionalPropertyLeftToOwner(_Published_EffetContextParam, unit, Name())) return nullptr;
    return unit;
}

// The order finishes even when there is no acting unit or no matching property, so a one-shot
// effect never waits for either. The timed orders do wait.
void TOrder_NewEffet_AdditionalProperty::Start() {
    if (TunitBalise* unit = ActingUnit()) Apply(unit);
    if (!AdditionalPropertyOrderGone(this)) Finish();
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ResetAdditionalProperty)
void TOrder_NewEffet_ResetAdditionalProperty::Apply(TunitBalise* unit) {
    // What a reset does depends on the kind found: a counter returns to its MaxValue, a clock to
    // 0. Gauges are not machines, so a reset, start, stop or next aimed at one finds nothing and
    // changes nothing.
    if (auto* p = FindAdditionalPropertyMachine(unit, Name())) p->Reset();
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_StartAdditionalProperty)
void TOrder_NewEffet_StartAdditionalProperty::Apply(TunitBalise* unit) {
    if (auto* p = FindAdditionalPropertyMachine(unit, Name())) p->Start();
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_StopAdditionalProperty)
void TOrder_NewEffet_StopAdditionalProperty::Apply(TunitBalise* unit) {
    if (auto* p = FindAdditionalPropertyMachine(unit, Name())) p->Stop();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_NextAdditionalProperty)
void TOrder_NewEffet_NextAdditionalProperty::BindProperties(TPropertyBinder<TOrder_NewEffet_NextAdditionalProperty>& b) {
    b.prop("_Published_ExecuteOnKill", &TOrder_NewEffet_NextAdditionalProperty::_Published_ExecuteOnKill);
}
void TOrder_NewEffet_NextAdditionalProperty::Start() {
    // Without the flag this is an ordinary one-shot order. With it, Start only notes that the
    // order began and does not finish it, so the order stays until it is killed and the step is
    // made then.
    if (!_Published_ExecuteOnKill) {
        TOrder_NewEffet_AdditionalProperty::Start();
        return;
    }
    FStarted = true;
}
void TOrder_NewEffet_NextAdditionalProperty::OnKill() {
    // An order killed before it started makes no step. FStarted is cleared before the step, so a
    // second call cannot count twice. The base OnKill comes last, while the unit is looked up
    // beforehand through the order.
    if (_Published_ExecuteOnKill && FStarted) {
        FStarted = false;
        if (TunitBalise* unit = ActingUnit()) Apply(unit);
    }
    TOrder_NewEffet_AdditionalProperty::OnKill();
}
void TOrder_NewEffet_NextAdditionalProperty::Apply(TunitBalise* unit) {
    if (auto* p = FindAdditionalPropertyMachine(unit, Name())) p->Next();
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ModifyAdditionalProperty)
void TOrder_NewEffet_ModifyAdditionalProperty::Apply(TunitBalise* unit) {
    auto* d = dynamic_cast<TEffetModifyAdditionalProperty*>(_Published_EffetDescriptor);
    if (!d) return;
    // A gauge is preferred; a counter is tried only when no gauge bears the name. Adding 25 to a
    // gauge at 90 with MaxValue 100 gives 100, whereas adding 2 to a counter at 9 with MaxValue 10
    // gives 11, because counters are not clamped here.
    if (auto* s = FindAdditionalPropertySingle(unit, Name())) s->AddClamped(d->ValueToAdd);
    else if (auto* i = FindAdditionalPropertyInteger(unit, Name())) i->AddRounded(d->ValueToAdd);
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_SetAdditionalProperty)
void TOrder_NewEffet_SetAdditionalProperty::Apply(TunitBalise* unit) {
    auto* d = dynamic_cast<TEffetSetAdditionalProperty*>(_Published_EffetDescriptor);
    if (!d) return;
    // A value older than the one last applied is ignored: messages may overtake each other.
    if (auto* s = FindAdditionalPropertySingle(unit, Name())) {
        // Equal dates pass, so two sets bearing the same date both apply and the later arrival
        // wins. With 12.0 last applied, a set dated 11.5 is dropped, while one dated 12.0 or 12.5
        // is taken and its date becomes the new limit.
        if (d->DateLastMasterUpdate >= s->GetDateLastMasterUpdate()) {
            s->SetValue(d->Value);
            s->SetDateLastMasterUpdate(d->DateLastMasterUpdate);
        }
    }
    if (auto* i = FindAdditionalPropertyInteger(unit, Name())) {
        if (d->DateLastMasterUpdate >= i->GetDateLastMasterUpdate()) {
            // Starting from 0 turns the add into a set and reuses its rounding: a value of 2.6
            // stores 3 whatever the counter held before. MaxValue does not limit it.
            i->Value = 0;
            i->AddRounded(d->Value);
            i->SetDateLastMasterUpdate(d->DateLastMasterUpdate);
        }
    }
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_SetBooleanAdditionalProperty)
void TOrder_NewEffet_SetBooleanAdditionalProperty::Apply(TunitBalise* unit) {
    auto* d = dynamic_cast<TEffetSetBooleanAdditionalProperty*>(_Published_EffetDescriptor);
    // The lookup is made only when the descriptor is of the expected kind; otherwise the pointer
    // is nil and the order simply finishes.
    if (auto* p = d ? FindAdditionalPropertyBoolean(unit, Name()) : nullptr) p->Value = d->Value;
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_SetObjectAdditionalProperty)
void TOrder_NewEffet_SetObjectAdditionalProperty::Apply(TunitBalise* unit) {
    auto* d = dynamic_cast<TEffetSetObjectAdditionalProperty*>(_Published_EffetDescriptor);
    // Only the reference is stored. The property does not take ownership of the object, and a nil
    // Value in the descriptor clears what was remembered.
    if (auto* p = d ? FindAdditionalPropertyObject(unit, Name()) : nullptr) p->Value = d->Value;
}

// Base of the orders that give back a lock when they are killed. Start and completion are both
// published properties, and subclasses say in Release which kind of lock is opened.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_UnLockAdditionalPropertyOnKill)
void TOrder_NewEffet_UnLockAdditionalPropertyOnKill::BindProperties(
    TPropertyBinder<TOrder_NewEffet_UnLockAdditionalPropertyOnKill>& b) {
    b.prop("_Published_Started", &TOrder_NewEffet_UnLockAdditionalPropertyOnKill::_Published_Started);
    b.prop("_Published_Done", &TOrder_NewEffet_UnLockAdditionalPropertyOnKill::_Published_Done);
}
// Does not finish the order: its lifetime is the time the lock stays held, and the kill is what
// releases it.
void TOrder_NewEffet_UnLockAdditionalPropertyOnKill::Start() { _Published_Started = true; }
void TOrder_NewEffet_UnLockAdditionalPropertyOnKill::OnKill() {
    // Only a started order releases, so one killed earlier does not open a lock that someone else
    // holds. Done is set before Release, which keeps the release to one even if OnKill comes
    // again.
    if (_Published_Started && !_Published_Done) {
        _Published_Done = true;
        if (TunitBalise* unit = ActingUnit()) Release(unit);
    }
    TOrder_NewEffet_AdditionalProperty::OnKill();
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill)
void TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill::Release(TunitBalise* unit) {
    if (auto* p = FindAdditionalPropertyLock(unit, Name())) p->Unlock();
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill)
void TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill::Release(TunitBalise* unit) {
    // Takes back one hold only. With two holds the count goes from 2 to 1 and the property still
    // reads locked; the second release opens it.
    if (auto* p = FindAdditionalPropertyLockMultiple(unit, Name())) p->Decrement();
}

// Base of the orders that may need several turns. TryStep answers true when the work is complete
// and false to be called again at a later step.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_TimedAdditionalProperty)
void TOrder_NewEffet_TimedAdditionalProperty::BindProperties(
    TPropertyBinder<TOrder_NewEffet_TimedAdditionalProperty>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_TimedAdditionalProperty::_Published_EffetDescriptor);
}
const TXALBString* TOrder_NewEffet_TimedAdditionalProperty::Name() const {
    return AdditionalPropertyNameOf(_Published_EffetDescriptor);
}
// The timer is stopped first so that no further step can reach an order that is finishing or
// already gone.
void TOrder_NewEffet_TimedAdditionalProperty::End() {
    StopTimer();
    if (!AdditionalPropertyOrderGone(this)) Finish();
}
void TOrder_NewEffet_TimedAdditionalProperty::Step() {
    // Without a unit or a list the order keeps waiting: the property may come later.
    TunitBalise* unit = AdditionalPropertyUnitOf(this);
    if (!unit || !GetAdditionalPropertyList(unit, false)) return;
    // The owner test comes first and skips TryStep altogether: a property that belongs to another
    // peer ends the order unchanged instead of leaving it waiting.
    if (AdditionalPropertyLeftToOwner(_Published_EffetContextParam, unit, Name()) || TryStep(unit)) End();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_RapprocheAdditionalProperty)
void TOrder_NewEffet_RapprocheAdditionalProperty::BindProperties(
    TPropertyBinder<TOrder_NewEffet_RapprocheAdditionalProperty>& b) {
    b.prop("_Published_LastTime", &TOrder_NewEffet_RapprocheAdditionalProperty::_Published_LastTime);
    b.prop("_Published_Started", &TOrder_NewEffet_RapprocheAdditionalProperty::_Published_Started);
}
// Moves a gauge towards its target at a steady speed in game time, so the pace does not depend on
// how often steps come. A descriptor of another kind ends the order at once.
bool TOrder_NewEffet_RapprocheAdditionalProperty::TryStep(TunitBalise* unit) {
    auto* d = dynamic_cast<TEffetRapprocheAdditionalProperty*>(_Published_EffetDescriptor);
    if (!d) return true;
    TCFFlags* f = CFFlags();
    double now = f ? f->FGameTime : 0;
    // The first step only sets the starting date. The elapsed time is then 0, so the gauge does
    // not jump by the whole game time so far.
    if (!_Published_Started) {
        _Published_Started = true;
        _Published_LastTime = now;
    }
    auto* p = FindAdditionalPropertySingle(unit, Name());
    if (!p) return false;
    float delta = float(now - _Published_LastTime) * d->QuantiteParSeconde;
    _Published_LastTime = now;
    // The move is capped at the distance left, so the gauge does not overshoot and swing around
    // its target. At 4 per second with steps of 0.25 s, a value of 10 heading for 12 goes to 11,
    // then 12, and the order ends. Downwards the same capped amount is negated.
    if (d->ValueCible > p->Value) p->AddClamped(std::min(delta, d->ValueCible - p->Value));
    else if (d->ValueCible < p->Value) p->AddClamped(-std::min(delta, p->Value - d->ValueCible));
    return p->Value == d->ValueCible;
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_WaitAndLockAdditionalPropertyLock)
bool TOrder_NewEffet_WaitAndLockAdditionalPropertyLock::TryStep(TunitBalise* unit) {
    auto* p = FindAdditionalPropertyLock(unit, Name());
    // A missing lock and a held one are treated alike: the order waits and tries again. Test and
    // taking happen in the same step, so of two waiting orders the first to step gets the lock and
    // the other sees it held.
    if (!p || p->IsLocked()) return false;
    p->Lock();
    return true;
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_LockAdditionalPropertyLockMultiple)
bool TOrder_NewEffet_LockAdditionalPropertyLockMultiple::TryStep(TunitBalise* unit) {
    // Unlike the single lock, this one does not wait for others to let go; it waits only for the
    // property to exist. Each order adds one hold and ends, and the matching on-kill order takes
    // one away.
    auto* p = FindAdditionalPropertyLockMultiple(unit, Name());
    if (!p) return false;
    p->Increment();
    return true;
}

// ---- units by identifier ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromUnitID_CibleSelectionneur)
void TFromUnitID_CibleSelectionneur::BindProperties(TPropertyBinder<TFromUnitID_CibleSelectionneur>& b) {
    // Marked as owned so that the list goes with the selector in XalReleaseOwnedProperties. That
    // covers the list object; its identifiers are freed by hand in ReleaseResources.
    b.prop("UnitIdList", &TFromUnitID_CibleSelectionneur::UnitIdList).owned();
}
void TFromUnitID_CibleSelectionneur::AfterConstruction() {
    TCibleSelectionneur::AfterConstruction();
    // Gives a fresh selector an empty list to fill, and keeps one that is already there.
    if (!UnitIdList) UnitIdList = XalNew<TNewList>();
}
void TFromUnitID_CibleSelectionneur::ReleaseResources() {
    // The identifiers are the list's own, unless the database holds them.
    if (UnitIdList && !UnitIdList->IsInQDLDatabase()) {
        // The identifiers must go before the list that leads to them is released. Those held by
        // the database are only dropped from the list, and the Clear that follows leaves no
        // pointer to a freed one.
        for (int i = UnitIdList->GetCount() - 1; i >= 0; --i) {
            TSuperXalObject* id = UnitIdList->GetItem(i);
            if (id && !id->IsInQDLDatabase()) XalFree(id);
        }
        UnitIdList->Clear();
    }
    XalReleaseOwnedProperties(this, StaticClass());
    TCibleSelectionneur::ReleaseResources();
}
// Resolves the identifiers at the moment of selection, so the targets are the units known to this
// peer then. The mobile, parent order and context play no part. Without a database or a list
// nothing is selected.
void TFromUnitID_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                  TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    TUnitIdDatabase* db = GetUnitIdDatabase();
    if (!UnitIdList || !db) return;
    for (int i = 0; i < UnitIdList->GetCount(); ++i) {
        auto* id = dynamic_cast<TUnitID*>(UnitIdList->GetItem(i));
        TunitBalise* unit = id ? db->FindUnit(id) : nullptr;
        TMobilePosition* m = unit ? unit->GetMobilePosition() : nullptr;
        // An entry of another type or an unknown identifier leaves both unit and mobile nil, so
        // testing the mobile first also protects the two calls on the unit. Dead or dying units
        // are passed over.
        if (!m || unit->IsXalDead() || unit->IsDying()) continue;
        // Either output list may be nil when the caller does not want it. Mobiles and brains are
        // added in the same pass, in the order of the identifiers.
        if (mobiles) mobiles->Add(m);
        if (brains) brains->Add(m->GetOrderCerveau());
    }
}

// Frees an effect together with the selector and inner effect it carries. The parts go first and
// their fields are set to nil, so the outer effect is freed without pointing at them. An effect of
// another kind is simply freed, and the caller must not use the pointer afterwards.
void FreeAdditionalPropertyMirrorEffet(TEffetDescriptor* effet) {
    auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet);
    if (sur) {
        XalFreeAndNil(sur->Cible);
        XalFreeAndNil(sur->Effet);
    }
    XalFree(effet);
}
