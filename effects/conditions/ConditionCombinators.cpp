/*
 * Binds the data properties of the combining conditions and computes their answers by asking
 * operands, value accessors or a mode's flag. Evaluation runs depth first: each combinator calls
 * Evaluate on its operands and stops as soon as the answer is settled, so a later operand may not
 * run at all. Exclusive modes are the stateful part: a mode joins its set's list on loading, its
 * event object leads to DoActivate, and the set then switches off the mode that was current. The
 * set's lists are made in AfterConstruction, so they must exist before a mode that refers to the
 * set is loaded.
 */
#include "effects/conditions/ConditionCombinators.h"

#include "effects/values/XalValueAccesseur.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "foundation/containers/NewList.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionTXalBBoolean)
void TConditionTXalBBoolean::BindProperties(TPropertyBinder<TConditionTXalBBoolean>& b) {
    b.prop("Value", &TConditionTXalBBoolean::Value);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionAlias)
void TConditionAlias::BindProperties(TPropertyBinder<TConditionAlias>& b) { b.prop("Alias", &TConditionAlias::Alias); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionNot)
void TConditionNot::BindProperties(TPropertyBinder<TConditionNot>& b) {
    b.prop("SubCondition", &TConditionNot::SubCondition);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionAnd)
void TConditionAnd::BindProperties(TPropertyBinder<TConditionAnd>& b) {
    // The owned() mark pairs with XalReleaseOwnedProperties in ReleaseResources, which is what
    // gives the list back; the list in TConditionOr works the same way.
    b.prop("SubConditionList", &TConditionAnd::SubConditionList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionOr)
void TConditionOr::BindProperties(TPropertyBinder<TConditionOr>& b) {
    b.prop("SubConditionList", &TConditionOr::SubConditionList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionBinaire)
void TConditionBinaire::BindProperties(TPropertyBinder<TConditionBinaire>& b) {
    b.prop("Condition1", &TConditionBinaire::Condition1);
    b.prop("Condition2", &TConditionBinaire::Condition2);
}
// The two binary conditions bind nothing themselves: their operands are the properties of
// TConditionBinaire.
XAL_IMPLEMENT_CLASS(TConditionBinAnd)
XAL_IMPLEMENT_CLASS(TConditionBinOr)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionWithObject)
void TConditionWithObject::BindProperties(TPropertyBinder<TConditionWithObject>& b) {
    b.prop("SubCondition", &TConditionWithObject::SubCondition);
    b.prop("WithObject", &TConditionWithObject::WithObject);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionFromXalValueAccesseur)
void TConditionFromXalValueAccesseur::BindProperties(TPropertyBinder<TConditionFromXalValueAccesseur>& b) {
    b.prop("Accesseur", &TConditionFromXalValueAccesseur::Accesseur);
    b.prop("AcceptAccesseurNil", &TConditionFromXalValueAccesseur::AcceptAccesseurNil);
    b.prop("ValueIfAccesseurNil", &TConditionFromXalValueAccesseur::ValueIfAccesseurNil);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionForEffetXALBValue)
void TConditionForEffetXALBValue::BindProperties(TPropertyBinder<TConditionForEffetXALBValue>& b) {
    b.prop("ObjectToTest", &TConditionForEffetXALBValue::ObjectToTest);
    b.prop("TestValue", &TConditionForEffetXALBValue::TestValue);
    b.prop("Comparator", &TConditionForEffetXALBValue::Comparator);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionCompare)
void TConditionCompare::BindProperties(TPropertyBinder<TConditionCompare>& b) {
    b.prop("Value1", &TConditionCompare::Value1);
    b.prop("Value2", &TConditionCompare::Value2);
    b.prop("Value1Accesseur", &TConditionCompare::Value1Accesseur);
    b.prop("Value2Accesseur", &TConditionCompare::Value2Accesseur);
}
XAL_IMPLEMENT_CLASS(TConditionCompareIsValue1PlusGrandOuEgalAValue2)
XAL_IMPLEMENT_CLASS(TConditionCompareIsValue1PlusGrandStrictementQueValue2)
XAL_IMPLEMENT_CLASS(TConditionCompareIsValue1EgalAValue2)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TExclusiveMode)
void TExclusiveMode::BindProperties(TPropertyBinder<TExclusiveMode>& b) {
    // Read-only because the mode makes this object itself and frees it in ReleaseResources.
    b.readonly("Activate", &TExclusiveMode::GetActivate);
    b.prop("ModeSet", &TExclusiveMode::ModeSet);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TExclusiveModeSet)
void TExclusiveModeSet::BindProperties(TPropertyBinder<TExclusiveModeSet>& b) {
    b.prop("IsHistoryEnabled", &TExclusiveModeSet::IsHistoryEnabled);
    b.prop("HistoryRoot", &TExclusiveModeSet::HistoryRoot);
    b.readonly("Modes", &TExclusiveModeSet::GetModes);
    b.readonly("CurrentMode", &TExclusiveModeSet::GetCurrentMode);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionFromExclusiveMode)
void TConditionFromExclusiveMode::BindProperties(TPropertyBinder<TConditionFromExclusiveMode>& b) {
    b.prop("Mode", &TConditionFromExclusiveMode::Mode);
}

namespace {
// A condition of a list; a foreign item (data put something else there) answers false.
bool CondEvaluateListItem(TNewList* list, int i, TSuperXalObject* param) {
    // A nil item fails the cast as well, so it also counts as false.
    auto* c = dynamic_cast<TCondition*>(list->GetItem(i));
    return c && c->Evaluate(param);
}
}  // namespace

bool TConditionTXalBBoolean::Evaluate(TSuperXalObject* param) {
    (void)param;
    // The value object is read at each call, so a change to it shows in the next answer.
    return Value && Value->FValue;
}

// A condition that names itself (directly or through its operands) would recurse without end:
// data errors, answered false by the loops below through the missing operand only. Self
// references are cut where they are cheap to see.
bool TConditionAlias::Evaluate(TSuperXalObject* param) { return Alias && Alias != this && Alias->Evaluate(param); }

bool TConditionNot::Evaluate(TSuperXalObject* param) {
    // A missing operand gives false rather than the negation of false: with SubCondition nil the
    // answer is false, while with a SubCondition that answers false it is true.
    return SubCondition && SubCondition != this ? !SubCondition->Evaluate(param) : false;
}

void TConditionAnd::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TCondition::ReleaseResources();
}

void TConditionOr::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TCondition::ReleaseResources();
}

bool TConditionAnd::Evaluate(TSuperXalObject* param) {
    if (!SubConditionList) return true;
    // Order matters for cost and side effects: with items true, false, true the loop returns at
    // index 1 and the third is never asked. An item that is this very condition makes the whole
    // answer false.
    for (int i = 0; i < SubConditionList->GetCount(); ++i)
        if (SubConditionList->GetItem(i) == this || !CondEvaluateListItem(SubConditionList, i, param)) return false;
    return true;
}

bool TConditionOr::Evaluate(TSuperXalObject* param) {
    if (!SubConditionList) return false;
    // Unlike in TConditionAnd, an item that is this very condition is skipped, as is a foreign
    // one, and a later item can still make the answer true.
    for (int i = 0; i < SubConditionList->GetCount(); ++i)
        if (SubConditionList->GetItem(i) != this && CondEvaluateListItem(SubConditionList, i, param)) return true;
    return false;
}

bool TConditionBinAnd::Evaluate(TSuperXalObject* param) {
    // Condition2 is looked at only once Condition1 has answered true; a missing operand on either
    // side gives false.
    return Condition1 && Condition1 != this && Condition1->Evaluate(param) && Condition2 && Condition2 != this &&
           Condition2->Evaluate(param);
}

bool TConditionBinOr::Evaluate(TSuperXalObject* param) {
    // A missing operand counts as false here, so the other one alone decides.
    return (Condition1 && Condition1 != this && Condition1->Evaluate(param)) ||
           (Condition2 && Condition2 != this && Condition2->Evaluate(param));
}

bool TConditionWithObject::Evaluate(TSuperXalObject* param) {
    (void)param;
    // WithObject may be nil; the sub-condition is then asked about nil, not about the caller's
    // parameter.
    return SubCondition && SubCondition != this && SubCondition->Evaluate(WithObject);
}

void TConditionFromXalValueAccesseur::XalLoaded() {
    TCondition::XalLoaded();
    // AcceptAccesseurNil matters only for this message at load time; Evaluate answers
    // ValueIfAccesseurNil for a nil accessor whichever way the flag is set.
    if (!Accesseur && !AcceptAccesseurNil) ReportError(" (Accesseur = nil) and ( AcceptAccesseurNil = false)");
}

bool TConditionFromXalValueAccesseur::Evaluate(TSuperXalObject* param) {
    return Accesseur ? Accesseur->GetBoolean(param) : ValueIfAccesseurNil;
}

bool TConditionForEffetXALBValue::Evaluate(TSuperXalObject* param) {
    if (!ObjectToTest || !TestValue || !Comparator) return false;
    // Both values are read before either is tested; one that is nil or not a TXALBBase gives false
    // without calling the comparator.
    auto* objectValue = dynamic_cast<TXALBBase*>(ObjectToTest->GetValueAs(param, nullptr));
    auto* testValue = dynamic_cast<TXALBBase*>(TestValue->GetValueAs(param, nullptr));
    return objectValue && testValue && Comparator->Compare(objectValue, testValue);
}

float TConditionCompare::GetValue1(TSuperXalObject* param) {
    // An accessor, when set, hides the constant completely: with Value1 at 5 and an accessor
    // returning 2, the operand is 2.
    return Value1Accesseur ? Value1Accesseur->GetSingle(param) : Value1;
}
float TConditionCompare::GetValue2(TSuperXalObject* param) {
    return Value2Accesseur ? Value2Accesseur->GetSingle(param) : Value2;
}
bool TConditionCompareIsValue1PlusGrandOuEgalAValue2::Evaluate(TSuperXalObject* param) {
    // With both operands at 2 this and the equality test answer true, while the strict test
    // answers false.
    return GetValue1(param) >= GetValue2(param);
}
bool TConditionCompareIsValue1PlusGrandStrictementQueValue2::Evaluate(TSuperXalObject* param) {
    return GetValue1(param) > GetValue2(param);
}
bool TConditionCompareIsValue1EgalAValue2::Evaluate(TSuperXalObject* param) {
    // Exact float equality without tolerance: 2 and 2.001 differ.
    return GetValue1(param) == GetValue2(param);
}

// ---- exclusive modes ----
void TExclusiveMode::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FActivate = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TExclusiveMode::OnActivate>(this));
}

void TExclusiveMode::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The IndexOf test keeps a mode from being listed twice if it is already in the set.
    if (ModeSet && ModeSet->GetModes() && ModeSet->GetModes()->IndexOf(this) < 0) ModeSet->GetModes()->Add(this);
}

void TExclusiveMode::ReleaseResources() {
    XalFreeAndNil(FActivate);
    TSuperXalObject::ReleaseResources();
}

void TExclusiveMode::OnActivate(TSuperXalObject* sender, int32_t value) {
    (void)sender, (void)value;
    DoActivate();
}

void TExclusiveMode::DoActivate() {
    // The flag is raised here because SetCurrentMode only lowers the previous mode's flag. A mode
    // without a set just becomes active, and no other mode's activation turns it off.
    FActive = true;
    if (ModeSet) ModeSet->SetCurrentMode(this);
}

void TExclusiveModeSet::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FModes = XalNew<TNewList>();
    FHistory = XalNew<TNewList>();
}

void TExclusiveModeSet::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (IsHistoryEnabled && HistoryRoot) {
        // Assigned directly rather than through DoActivate, so the root's own flag stays as it
        // was.
        FCurrentMode = HistoryRoot;
        FHistory->Add(HistoryRoot);
    }
}

void TExclusiveModeSet::ReleaseResources() {
    // The modes are other database objects: only the lists go.
    if (FModes) FModes->Clear();
    if (FHistory) FHistory->Clear();
    XalFreeAndNil(FModes);
    XalFreeAndNil(FHistory);
    TSuperXalObject::ReleaseResources();
}

void TExclusiveModeSet::SetCurrentMode(TExclusiveMode* mode) {
    // The comparison keeps a mode that is activated again from losing its flag. With A current,
    // B.DoActivate raises B's flag, lowers A's here, then makes B current.
    if (FCurrentMode && FCurrentMode != mode) FCurrentMode->SetActive(false);
    FCurrentMode = mode;
}

bool TConditionFromExclusiveMode::Evaluate(TSuperXalObject* param) {
    (void)param;
    // Reads the mode's own flag, not the set's current mode: a history root made current by
    // loading alone still answers false.
    return Mode && Mode->IsActive();
}
