/*
 * Keeps named values on a unit and sends their changes out in a network game. Properties sit in a
 * list per unit, reached through the effects imports; AddAdditionalProperty sets the owner and
 * files them, and the Find functions return the first one with the right type and name object. A
 * change reported to SignalChanged is sent at once or left to a timer task, which calls
 * OnMirrorTimer until the delay is over. SendMirror then packs the value into an effect aimed at
 * the same unit. Beside plain values there are a game-time clock and a named reference to a
 * mobile.
 */
#include "effects/properties/AdditionalProperty.h"

#include <cmath>
#include <cstdio>

#include "app/tasks/CalqueTask.h"
#include "effects/EffectsContext.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "qdl/model/XALBObjects.h"
#include "world/mobiles/Mobile.h"
#include "world/units/UnitBalise.h"

namespace {
// Without the flags object time stands at 0, so differences between two readings are 0 as well.
double AdditionalPropertyGameTime() {
    TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}
// 0.5 s plus a random tenth up to 0.4 s, so that many delayed mirrors do not send together.
double NextMirrorCheckDelay() { return 0.5 + 0.1 * XalRandom(5); }
}  // namespace

XAL_IMPLEMENT_CLASS(TTaskMirrorForAdditionalProperty)

TTaskMirrorForAdditionalProperty::TTaskMirrorForAdditionalProperty(IITaskLayer* layer, TAdditionalProperty* property)
    : TTask(layer, property) {}

void TTaskMirrorForAdditionalProperty::Execute() {
    auto* p = static_cast<TAdditionalProperty*>(FOwner);
    // OnMirrorTimer returns true while it is too early, and the task then books another check.
    // Once it has sent it returns false, having killed this task, and the task is not scheduled
    // again.
    if (p && p->OnMirrorTimer() && !IsTaskDead()) ScheduleAt(NextMirrorCheckDelay());
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalProperty)
void TAdditionalProperty::BindProperties(TPropertyBinder<TAdditionalProperty>& b) {
    b.prop("PropertyName", &TAdditionalProperty::PropertyName);
    b.prop("GenerateMirror", &TAdditionalProperty::GenerateMirror);
    b.prop("LatenceEnSecondesMirror", &TAdditionalProperty::LatenceEnSecondesMirror);
    b.prop("NonGuaranteedMirror", &TAdditionalProperty::NonGuaranteedMirror);
}

void TAdditionalProperty::ReleaseResources() {
    // The timer task has this property as its owner, so it must go before the property's resources
    // do; otherwise a later turn would call into a released object.
    KillMirrorTimer();
    TSuperXalObject::ReleaseResources();
}

// Leaves FMirrorPending alone, because SignalChanged calls this with the flag already set for the
// new timer.
void TAdditionalProperty::KillMirrorTimer() {
    if (FMirrorTimer && !FMirrorTimer->IsTaskDead()) FMirrorTimer->Kill();
    FMirrorTimer = nullptr;
}

bool TAdditionalProperty::NeedsMirror() const {
    // Only a unit that has an ID and is not itself flagged GetIsReseau sends its values. Outside a
    // network game, or when the import is not set, nothing is sent.
    if (!GenerateMirror || !FOwner || !FOwner->GetUnitID() || FOwner->GetIsReseau()) return false;
    const TEffectsImports& ctx = EffectsImports();
    return ctx.IsNetworkGame && ctx.IsNetworkGame();
}

void TAdditionalProperty::SignalChanged() {
    // While a send is pending, further changes neither start a second timer nor push the due date
    // back.
    if (!NeedsMirror() || FMirrorPending) return;
    FMirrorPending = true;
    if (LatenceEnSecondesMirror != 0) {
        // With a latency of 2, a change at time 10 is due at 12. The timer only looks every 0.5 to
        // 0.9 s, so the send happens at the first check at or after 12.
        FMirrorDueDate = AdditionalPropertyGameTime() + LatenceEnSecondesMirror;
        TCalqueTask* layer = PatternTimerLayer();
        if (layer) {
            KillMirrorTimer();
            FMirrorTimer = XalNew<TTaskMirrorForAdditionalProperty>(layer, this);
            FMirrorTimer->ScheduleAt(NextMirrorCheckDelay());
            return;
        }
        // Without a task layer nothing would ever send it: it goes now.
    }
    // Reached with a zero latency or without a layer. The flag is cleared after the send so that
    // the next change is signalled again.
    SendMirror();
    FMirrorPending = false;
}

bool TAdditionalProperty::OnMirrorTimer() {
    if (AdditionalPropertyGameTime() < FMirrorDueDate) return true;
    // The timer's own turn: kill it and forget it; it is not run again.
    if (FMirrorTimer) FMirrorTimer->Kill();
    FMirrorTimer = nullptr;
    // The value is read when it is sent, not when it changed, so several changes during the delay
    // go out as one message with the latest value.
    SendMirror();
    FMirrorPending = false;
    return false;
}

XAL_IMPLEMENT_CLASS(TAdditionalPropertyMachine)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalPropertyBoolean)
void TAdditionalPropertyBoolean::BindProperties(TPropertyBinder<TAdditionalPropertyBoolean>& b) {
    b.prop("Value", &TAdditionalPropertyBoolean::Value);
}
TXALBBase* TAdditionalPropertyBoolean::GetValue() { return TXALBBoolean::CreateValue(Value); }
void TAdditionalPropertyBoolean::CopyValueTo(TXALBBase* value) {
    // A target of another type is left untouched; the caller gets no sign of it.
    if (auto* v = dynamic_cast<TXALBBoolean*>(value)) v->FValue = Value;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalPropertyObject)
void TAdditionalPropertyObject::BindProperties(TPropertyBinder<TAdditionalPropertyObject>& b) {
    b.prop("Value", &TAdditionalPropertyObject::Value);
}
TXALBBase* TAdditionalPropertyObject::GetValue() { return TXALBSuperXalObject::CreateValue(Value); }
void TAdditionalPropertyObject::CopyValueTo(TXALBBase* value) {
    if (auto* v = dynamic_cast<TXALBSuperXalObject*>(value)) v->FValue = Value;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalPropertyInteger)
void TAdditionalPropertyInteger::BindProperties(TPropertyBinder<TAdditionalPropertyInteger>& b) {
    b.prop("Value", &TAdditionalPropertyInteger::Value);
    b.prop("MaxValue", &TAdditionalPropertyInteger::MaxValue);
}
TXALBBase* TAdditionalPropertyInteger::GetValue() { return TXALBInteger::CreateValue(Value); }
void TAdditionalPropertyInteger::CopyValueTo(TXALBBase* value) {
    // An integer can also fill a floating-point target; other types are left untouched.
    if (auto* v = dynamic_cast<TXALBInteger*>(value)) v->FValue = Value;
    else if (auto* e = dynamic_cast<TXALBExtended*>(value)) e->FValue = Value;
}
// Counts down and stops at 0: 2, 1, 0, 0. A negative value is brought straight to 0.
void TAdditionalPropertyInteger::Next() {
    if (Value > 0) --Value;
    else Value = 0;
}
// Halves round away from zero, so 2.5 adds 3 and -2.5 takes 3 away. The sum is made in double,
// where it cannot overflow as an int32 would: 2147483647 plus 1 stays 2147483647.
void TAdditionalPropertyInteger::AddRounded(float delta) {
    // Saturated rather than wrapped: a counter never jumps to the other end.
    double v = double(Value) + std::round(double(delta));
    Value = v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalPropertySingle)
void TAdditionalPropertySingle::BindProperties(TPropertyBinder<TAdditionalPropertySingle>& b) {
    b.prop("Value", &TAdditionalPropertySingle::Value);
    b.prop("MinValue", &TAdditionalPropertySingle::MinValue);
    b.prop("MaxValue", &TAdditionalPropertySingle::MaxValue);
}
TXALBBase* TAdditionalPropertySingle::GetValue() { return TXALBExtended::CreateValue(Value); }
void TAdditionalPropertySingle::CopyValueTo(TXALBBase* value) {
    if (auto* v = dynamic_cast<TXALBExtended*>(value)) v->FValue = Value;
}
// Stores the value as given, without applying MinValue or MaxValue, and reports it for mirroring
// even when it is unchanged.
void TAdditionalPropertySingle::SetValue(float v) {
    Value = v;
    SignalChanged();
}
void TAdditionalPropertySingle::AddClamped(float delta) {
    // Only the bound in the direction of the change is applied. With bounds 0 and 10, 9 plus 3
    // gives 10 and 1 minus 5 gives 0. A zero delta takes the MinValue side.
    float v = delta > 0 ? std::min(Value + delta, MaxValue) : std::max(Value + delta, MinValue);
    SetValue(v);
}
// Builds an effect that selects this unit by ID and sets the property of the same name to the
// current value.
void TAdditionalPropertySingle::SendMirror() {
    if (!FOwner || !FOwner->GetUnitID()) return;
    auto* selector = XalNew<TFromUnitID_CibleSelectionneur>();
    // The selector gets its own copy of the ID, so the message does not share the object that
    // belongs to the unit.
    auto* id = XalNew<TUnitID>();
    id->PlayerID = FOwner->GetUnitID()->PlayerID;
    id->UnitIndex = FOwner->GetUnitID()->UnitIndex;
    selector->UnitIdList->Add(id);
    auto* set = XalNew<TEffetSetAdditionalProperty>();
    set->PropertyName = PropertyName;
    set->Value = Value;
    // Stamped with the game time of the send, which may be later than the change when a latency is
    // set.
    set->DateLastMasterUpdate = AdditionalPropertyGameTime();
    auto* effet = XalNew<TEffetDescriptorSurCible>();
    effet->Cible = selector;
    effet->Effet = set;
    const TEffectsImports& ctx = EffectsImports();
    // The last argument asks for guaranteed delivery unless NonGuaranteedMirror is set. With no
    // sender the effect just built has to be freed here.
    if (ctx.SendEffet) ctx.SendEffet(effet, FOwner->GetUnitID(), !NonGuaranteedMirror);
    else FreeAdditionalPropertyMirrorEffet(effet);
}

XAL_IMPLEMENT_CLASS(TAdditionalPropertyLock)
XAL_IMPLEMENT_CLASS(TAdditionalPropertyLockMultiple)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAdditionalPropertyHorloge)
void TAdditionalPropertyHorloge::BindProperties(TPropertyBinder<TAdditionalPropertyHorloge>& b) {
    b.prop("_Published_Started", &TAdditionalPropertyHorloge::_Published_Started);
    b.prop("_Published_StartDateEnSecondes", &TAdditionalPropertyHorloge::_Published_StartDateEnSecondes);
    b.prop("_Published_DureeActuelEnSecondes", &TAdditionalPropertyHorloge::_Published_DureeActuelEnSecondes);
}
TXALBBase* TAdditionalPropertyHorloge::GetValue() { return TXALBExtended::CreateValue(GetElapsed()); }
void TAdditionalPropertyHorloge::CopyValueTo(TXALBBase* value) {
    if (auto* s = dynamic_cast<TXALBString*>(value)) {
        // Brings the stored duration up to date first, since UpdateText formats that field and
        // does not read the clock.
        GetElapsed();
        UpdateText();
        s->FValue = FText;
    } else if (auto* e = dynamic_cast<TXALBExtended*>(value)) {
        e->FValue = GetElapsed();
    }
}
// Sets the duration to 0 without touching the started flag: a running clock goes on from 0, a
// stopped one stays at 0.
void TAdditionalPropertyHorloge::Reset() {
    _Published_StartDateEnSecondes = AdditionalPropertyGameTime();
    _Published_DureeActuelEnSecondes = 0;
}
void TAdditionalPropertyHorloge::Start() {
    // A second Start on a running clock is ignored; otherwise it would move the start date and
    // lose the time already counted.
    if (_Published_Started) return;
    _Published_Started = true;
    _Published_StartDateEnSecondes = AdditionalPropertyGameTime();
}
void TAdditionalPropertyHorloge::Stop() {
    // Called for its side effect: it stores the final duration while the clock still counts as
    // started. After the flag is cleared, GetElapsed no longer updates it.
    GetElapsed();
    _Published_Started = false;
}
void TAdditionalPropertyHorloge::XalLoaded() {
    TAdditionalPropertyMachine::XalLoaded();
    // Dates the start back by the loaded duration so that a running clock carries on. With 12 s
    // stored and a game time of 100 the start becomes 88, and the first reading is 12 again.
    _Published_StartDateEnSecondes = AdditionalPropertyGameTime() - _Published_DureeActuelEnSecondes;
}
// Recomputes the duration only while running; a stopped clock returns the last stored value.
double TAdditionalPropertyHorloge::GetElapsed() {
    if (_Published_Started)
        _Published_DureeActuelEnSecondes = AdditionalPropertyGameTime() - _Published_StartDateEnSecondes;
    return _Published_DureeActuelEnSecondes;
}
void TAdditionalPropertyHorloge::UpdateText() {
    double e = _Published_DureeActuelEnSecondes;
    if (!(e > 0)) e = 0;  // a clock set back, or not a number
    // A hair above the hundredth so that 0.29 s reads 29, not 28.
    auto total = int64_t(std::floor(e * 100.0 + 1e-6));
    // Writes two digits in place. FText must already be at least 11 characters long, and the
    // characters at 2, 5 and 8 are left as they stand.
    auto two = [this](size_t at, int64_t v) {
        FText[at] = char('0' + (v / 10) % 10);
        FText[at + 1] = char('0' + v % 10);
    };
    // Hours, minutes, seconds and hundredths, all taken from a total in hundredths. 3725.5 s is
    // 372550, which gives 01, 02, 05 and 50. Hours start again at 00 after 99.
    two(0, (total / 360000) % 100);
    two(3, (total / 6000) % 60);
    two(6, (total / 100) % 60);
    two(9, total % 100);
}

XAL_IMPLEMENT_CLASS(TAdditionalPropertyMobile)
XAL_IMPLEMENT_CLASS(TConcreteHelper_CreateAdditionalPropertyMobile)

void TConcreteHelper_CreateAdditionalPropertyMobile::NameMobile(TMobile* model, TXALBString* name) {
    if (name) TAdditionalPropertyMobile::Create(name, model);
}

TAdditionalPropertyMobile* TAdditionalPropertyMobile::Create(TXALBString* name, TMobile* mobile) {
    TunitBalise* unit = mobile ? mobile->GetUnitBalise() : nullptr;
    // Asks for the list, creating it if needed, before anything is allocated, so no property is
    // made that could not be filed.
    if (!unit || !GetAdditionalPropertyList(unit, true)) return nullptr;
    auto* p = XalNew<TAdditionalPropertyMobile>();
    p->PropertyName = name;
    p->FMobile = XalNew<TKillableList_OneKillableXalObject>();
    // The holder watches the mobile's data companion, while the mobile itself is kept as a plain
    // pointer. GetMobile uses the first to decide whether the second may be returned.
    p->FMobile->SetObject(mobile->GetDataCompanion());
    p->FMobilePointer = mobile;
    AddAdditionalProperty(unit, p);
    return p;
}
void TAdditionalPropertyMobile::ReleaseResources() {
    if (FMobile) FMobile->Kill();
    FMobile = nullptr;
    TAdditionalProperty::ReleaseResources();
}
TMobile* TAdditionalPropertyMobile::GetMobile() const {
    // FMobilePointer is given out only while the holder still has its object; after that, or once
    // resources are released, the answer is null.
    return FMobile && FMobile->GetObject() ? FMobilePointer : nullptr;
}

// ---------------------------------------------------------------------------------------------

TNewList* GetAdditionalPropertyList(TunitBalise* unit, bool create) {
    const TEffectsImports& ctx = EffectsImports();
    // Null for a null unit or an unset import, so callers must test the result even when they ask
    // for creation.
    return unit && ctx.AdditionalPropertyList ? ctx.AdditionalPropertyList(unit, create) : nullptr;
}

void AddAdditionalProperty(TunitBalise* unit, TAdditionalProperty* property) {
    TNewList* list = GetAdditionalPropertyList(unit, true);
    if (!list || !property) return;
    // The owner is set before the property is filed, because NeedsMirror and SendMirror take the
    // unit ID from it. Names are not checked for duplicates here; a lookup returns the earliest
    // match.
    property->SetOwner(unit);
    list->Add(property);
}

namespace {
template <class T> T* FindAdditionalPropertyOfKind(TunitBalise* unit, const TXALBString* name) {
    TNewList* list = GetAdditionalPropertyList(unit, false);
    if (!list || !name) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* p = dynamic_cast<T*>(list->GetItem(i));
        // Names are compared as shared objects, by address, so equal text in another TXALBString
        // does not match. A property with the right name but another type is passed over and the
        // search goes on.
        if (p && p->PropertyName == name) return p;
    }
    return nullptr;
}
}  // namespace

TAdditionalProperty* FindAdditionalProperty(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalProperty>(unit, name);
}
TAdditionalPropertySingle* FindAdditionalPropertySingle(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertySingle>(unit, name);
}
TAdditionalPropertyInteger* FindAdditionalPropertyInteger(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyInteger>(unit, name);
}
TAdditionalPropertyLock* FindAdditionalPropertyLock(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyLock>(unit, name);
}
TAdditionalPropertyLockMultiple* FindAdditionalPropertyLockMultiple(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyLockMultiple>(unit, name);
}
TAdditionalPropertyBoolean* FindAdditionalPropertyBoolean(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyBoolean>(unit, name);
}
TAdditionalPropertyMachine* FindAdditionalPropertyMachine(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyMachine>(unit, name);
}
TAdditionalPropertyObject* FindAdditionalPropertyObject(TunitBalise* unit, const TXALBString* name) {
    return FindAdditionalPropertyOfKind<TAdditionalPropertyObject>(unit, name);
}
TMobile* FindAdditionalPropertyMobile(TunitBalise* unit, const TXALBString* name) {
    // Null covers both an unknown name and a property whose mobile is gone.
    auto* p = FindAdditionalPropertyOfKind<TAdditionalPropertyMobile>(unit, name);
    return p ? p->GetMobile() : nullptr;
}
