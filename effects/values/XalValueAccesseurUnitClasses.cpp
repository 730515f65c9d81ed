/*
 * Reads game units and conditions and wraps the answers in typed value objects. GetValue first
 * finds its unit or units, from the context object or through a target selector, then asks the
 * value services, the unit or an inner accessor, and stores the result in FValue. The accessor
 * owns that object and frees or overwrites it on a later call, so callers must not free it or hold
 * on to it. Sums over a selection run through the Reset, Accumulate and MakeResult hooks of their
 * base class, while the concatenation has its own GetValue.
 */
#include "effects/values/XalValueAccesseurUnitClasses.h"

#include <cmath>
#include <cstdio>

#include "effects/EffectsContext.h"
#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/descriptors/GetInfoFromParameterObject.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/values/ValueServices.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "qdl/model/XALBObjects.h"
#include "world/floors/PlancherRectangle.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// The installed pointer is read on each call, so a service installed later takes effect at once,
// and callers need no nil check.
IIValueServices& ValueServices() {
    // Stateless: every answer is the neutral one.
    static IIValueServices none;
    IIValueServices* installed = EffectsImports().ValueServices;
    return installed ? *installed : none;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurWithUtilitaire)
void TXalValueAccesseurWithUtilitaire::BindProperties(TPropertyBinder<TXalValueAccesseurWithUtilitaire>& b) {
    b.prop("IgnoreContextParam", &TXalValueAccesseurWithUtilitaire::IgnoreContextParam);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFromAdditionalProperty)
void TXalValueAccesseurFromAdditionalProperty::BindProperties(
    TPropertyBinder<TXalValueAccesseurFromAdditionalProperty>& b) {
    b.prop("PropertyName", &TXalValueAccesseurFromAdditionalProperty::PropertyName);
}
XAL_IMPLEMENT_CLASS(TXalValueAccesseurIsAuJoueurOrCanControl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurPV)
void TXalValueAccesseurPV::BindProperties(TPropertyBinder<TXalValueAccesseurPV>& b) {
    b.prop("CibleParam", &TXalValueAccesseurPV::CibleParam).owned();
    b.prop("Entre0Et1", &TXalValueAccesseurPV::Entre0Et1);
}
XAL_IMPLEMENT_CLASS(TXalValueAccesseurPVAsString)
XAL_IMPLEMENT_CLASS(TXalValueAccesseurProtectionAsString)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurWithCibleParam)
void TXalValueAccesseurWithCibleParam::BindProperties(TPropertyBinder<TXalValueAccesseurWithCibleParam>& b) {
    b.prop("CibleParam", &TXalValueAccesseurWithCibleParam::CibleParam).owned();
    // Owned, unlike the accessors other classes merely refer to: the inner accessor goes away with
    // this one.
    b.prop("CibleAccesseur", &TXalValueAccesseurWithCibleParam::CibleAccesseur).owned();
}
XAL_IMPLEMENT_CLASS(TXalValueAccesseurWithCibleParamSomme)
XAL_IMPLEMENT_CLASS(TXalValueAccesseurWithCibleParamConcat)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalValueAccesseurFromCondition)
void TXalValueAccesseurFromCondition::BindProperties(TPropertyBinder<TXalValueAccesseurFromCondition>& b) {
    b.prop("Condition", &TXalValueAccesseurFromCondition::Condition).owned();
    b.prop("AcceptConditionNil", &TXalValueAccesseurFromCondition::AcceptConditionNil);
    b.prop("ValueIfConditionNil", &TXalValueAccesseurFromCondition::ValueIfConditionNil);
}

// Adds to the list without clearing it, so several families can be gathered in one. A parent class
// listed here comes before those derived from it.
void AppendValueAccesseurUnitClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TXalValueAccesseurWithUtilitaire::StaticClass(),
                           TXalValueAccesseurFromAdditionalProperty::StaticClass(),
                           TXalValueAccesseurIsAuJoueurOrCanControl::StaticClass(), TXalValueAccesseurPV::StaticClass(),
                           TXalValueAccesseurPVAsString::StaticClass(),
                           TXalValueAccesseurProtectionAsString::StaticClass(),
                           TXalValueAccesseurWithCibleParam::StaticClass(),
                           TXalValueAccesseurWithCibleParamSomme::StaticClass(),
                           TXalValueAccesseurWithCibleParamConcat::StaticClass(),
                           TXalValueAccesseurFromCondition::StaticClass()})
        list.push_back(c);
}

namespace {
// A nil `wanted` means no preference and matches nothing; a class derived from `cls` matches too.
bool Wants(TXalClassRef wanted, TXalClassRef cls) { return wanted && wanted->InheritsFrom(cls); }

std::string FixedText(double v, int decimals) {
    char buf[64];
    // Non-finite numbers print as 0 and not as "inf" or "nan". The largest float divided by 100
    // has 37 digits, so the buffer holds it.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(v) ? v : 0.0);
    return buf;
}
}  // namespace

// ---- the unit accessors ----

void TXalValueAccesseurWithUtilitaire::ReleaseResources() {
    // FValue is not a bound property, so the release of owned properties does not reach it.
    XalFreeAndNil(FValue);
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseur::ReleaseResources();
}

TunitBalise* TXalValueAccesseurWithUtilitaire::GetUnit(TSuperXalObject* param) const {
    return TGetInfoFromParameterObject::GetUnitBalise(param, IgnoreContextParam);
}

// Takes ownership of `value`. It must be a new object, never the one already in FValue, which is
// freed before the assignment. Nil simply drops the old answer.
TSuperXalObject* TXalValueAccesseurWithUtilitaire::Keep(TXALBBase* value) {
    XalFree(FValue);
    FValue = value;
    return value;
}

TSuperXalObject* TXalValueAccesseurFromAdditionalProperty::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    TunitBalise* unit = GetUnit(param);
    TAdditionalProperty* property = unit && PropertyName ? FindAdditionalProperty(unit, PropertyName) : nullptr;
    // Without a unit, a name or the property, the answer is nil and the kept object stays for a
    // later call.
    if (!property) return nullptr;
    // A kept object of a fitting kind is overwritten in place, which saves an allocation on each
    // read.
    if (FValue && property->AcceptsValue(FValue)) {
        property->CopyValueTo(FValue);
        return FValue;
    }
    // Keep will free this object later, so the property has to hand it over and not retain it.
    return Keep(property->GetValue());
}

TSuperXalObject* TXalValueAccesseurIsAuJoueurOrCanControl::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    TunitBalise* unit = GetUnit(param);
    const TCFFlags* flags = CFFlags();
    // The flag alone is enough: the answer is then 1 even without a unit.
    bool yes = flags && flags->FUltraControl;
    if (!yes && unit) {
        TCamp* local = ConditionServices().LocalPlayerCamp();
        TCamp* camp = unit->GetCamp();
        // Own camp or an allied one. With no local player camp or no unit camp the answer is 0.
        yes = local && camp && (camp == local || TCamp::AreAllied(camp, local));
    }
    return Keep(TXALBInteger::CreateValue(yes ? 1 : 0));
}

void TXalValueAccesseurPV::ReleaseResources() {
    // CibleParam is bound at this class's level, so it is released here; the parent then frees
    // FValue.
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseurWithUtilitaire::ReleaseResources();
}

TunitBalise* TXalValueAccesseurPV::GetPVUnit(TSuperXalObject* param) const {
    // Once a selector is set, `param` plays no part: the selection runs without a support object.
    if (!CibleParam) return GetUnit(param);
    auto* mobiles = XalNew<TNewList>();
    const_cast<TCibleSelectionneur*>(CibleParam)->SelectCibles(nullptr, nullptr, nullptr, mobiles, nullptr);
    // Only the first entry counts; an empty selection or a first entry that is not a mobile gives
    // nil.
    auto* first = mobiles->GetCount() > 0 ? dynamic_cast<TMobile*>(mobiles->GetItem(0)) : nullptr;
    // `first` is used after the list is gone, which relies on the list not owning its items.
    XalFree(mobiles);
    return first ? first->GetUnitBalise() : nullptr;
}

TSuperXalObject* TXalValueAccesseurPV::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    float current = 0, maximum = 0;
    long double value = 0;
    if (TunitBalise* unit = GetPVUnit(param); unit && ValueServices().GetHitPoints(unit, current, maximum)) {
        // The raw figure, not divided by 100 as in the text version. With Entre0Et1, 150 of 200
        // gives 0.75. An unknown unit or unanswered service leaves 0.
        value = current;
        // A unit of no maximum counts as empty rather than dividing by 0.
        if (Entre0Et1) value = maximum > 0 ? current / maximum : 0;
    }
    return Keep(TXALBExtended::CreateValue(value));
}

std::string TXalValueAccesseurPVAsString::Text(float current, float maximum) {
    // 12345 and 20000 give "123/200".
    return FixedText(current / 100.0, 0) + "/" + FixedText(maximum / 100.0, 0);
}

TSuperXalObject* TXalValueAccesseurPVAsString::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    float current = 0, maximum = 0;
    TunitBalise* unit = GetPVUnit(param);
    // Unknown hit points give an empty text, so they differ from a unit whose figures are really
    // 0.
    const bool known = unit && ValueServices().GetHitPoints(unit, current, maximum);
    return Keep(TXALBString::CreateValue(known ? Text(current, maximum) : std::string()));
}

std::string TXalValueAccesseurProtectionAsString::Text(float factor) {
    // std::lround has no defined result for a non-finite number, so such a factor shows as no
    // protection.
    if (factor == 1 || !std::isfinite(factor)) return "0";
    // A factor of 0.75 gives 25 and the text "+25%"; 0.998 gives 0.2, which rounds to 0 and shows
    // the bare "0".
    const long n = std::lround(100.0 - 100.0 * double(factor));
    return n == 0 ? "0" : "+" + std::to_string(n) + "%";
}

TSuperXalObject* TXalValueAccesseurProtectionAsString::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    TunitBalise* unit = GetPVUnit(param);
    if (!unit) return Keep(TXALBString::CreateValue(std::string()));
    // Sends a sample damage of 1000 through the unit's modificators to learn their combined
    // factor: 750 back means 0.75.
    float factor = ValueServices().ApplyDamageReceivedModificators(unit, 1000) / 1000.0f;
    TMobilePosition* position = unit->GetMobilePosition();
    // A rectangular floor under the unit multiplies in: 0.75 on a floor of 0.8 gives 0.6, shown as
    // "+40%". Other floors, or no position, leave the factor alone.
    if (auto* floor = position ? dynamic_cast<TPlancherRectangle*>(position->GetPlancher()) : nullptr)
        factor *= floor->MultiplicateurDommageRecu;
    return Keep(TXALBString::CreateValue(Text(factor)));
}

// ---- over a selection ----

void TXalValueAccesseurWithCibleParam::ReleaseResources() {
    XalFreeAndNil(FValue);
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseur::ReleaseResources();
}

void TXalValueAccesseurWithCibleParam::SelectUnits(TSuperXalObject* param, bool withSupport,
                                                   std::vector<TunitBalise*>& out) {
    out.clear();
    if (!CibleParam) return;
    auto* mobiles = XalNew<TNewList>();
    // A context object that is not a mobile gives a nil support, and the selection still runs.
    TMobile* support = withSupport ? dynamic_cast<TMobile*>(param) : nullptr;
    CibleParam->SelectCibles(support, nullptr, nullptr, mobiles, nullptr);
    // Units follow the selector's order, one entry per mobile, without removing duplicates;
    // mobiles without a unit are skipped.
    for (int i = 0; i < mobiles->GetCount(); ++i)
        if (auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i)); m && m->GetUnitBalise())
            out.push_back(m->GetUnitBalise());
    XalFree(mobiles);
}

TSuperXalObject* TXalValueAccesseurWithCibleParam::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    (void)wanted;
    XalFreeAndNil(FValue);
    // Clears what the last call gathered; without it the sum would grow from read to read.
    Reset();
    std::vector<TunitBalise*> units;
    SelectUnits(param, true, units);
    for (TunitBalise* u : units) Accumulate(u);
    TSuperXalObject* result = MakeResult();
    // MakeResult must return a new value object, as it is owned from here on. The base hook
    // returns nil, which makes the answer nil.
    FValue = dynamic_cast<TXALBBase*>(result);
    return result;
}

void TXalValueAccesseurWithCibleParamSomme::Accumulate(TunitBalise* unit) {
    // The unit becomes the inner accessor's context object. Units reading 100 and 250 add up to
    // 350; without an inner accessor the sum stays 0.
    if (CibleAccesseur) FSum += CibleAccesseur->GetExtended(unit);
}

TSuperXalObject* TXalValueAccesseurWithCibleParamSomme::MakeResult() { return TXALBExtended::CreateValue(FSum); }

TSuperXalObject* TXalValueAccesseurWithCibleParamConcat::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    const bool asked =
        Wants(wanted, TXALBExtended::StaticClass()) || (UseConversion && Wants(wanted, TXALBString::StaticClass()));
    // Leaves before freeing FValue, so a request of another kind, or with a nil class, does not
    // disturb the previous answer.
    if (!asked) return nullptr;
    XalFreeAndNil(FValue);
    std::vector<TunitBalise*> units;
    // No support object is passed, so `param` does not influence which units are picked.
    SelectUnits(param, false, units);
    std::string text;
    // Texts are joined in selection order with no separator: "A" and "B" give "AB".
    for (TunitBalise* u : units)
        if (CibleAccesseur) text += CibleAccesseur->GetString(u);
    FValue = TXALBString::CreateValue(text);
    return FValue;
}

// ---- a condition's answer ----

void TXalValueAccesseurFromCondition::XalLoaded() {
    TXalValueAccesseur::XalLoaded();
    if (!Condition && !AcceptConditionNil) ReportLoadError("Condition = nil and AcceptConditionNil = false");
}

void TXalValueAccesseurFromCondition::ReleaseResources() {
    XalFreeAndNil(FValue);
    XalReleaseOwnedProperties(this, StaticClass());
    TXalValueAccesseur::ReleaseResources();
}

TSuperXalObject* TXalValueAccesseurFromCondition::GetValue(TSuperXalObject* param, TXalClassRef wanted) {
    // The substitute value also applies when a missing condition was reported at load and ignored.
    const bool answer = Condition ? Condition->Evaluate(param) : ValueIfConditionNil;
    XalFreeAndNil(FValue);
    // A nil `wanted` ends in the boolean branch.
    if (Wants(wanted, TXALBInteger::StaticClass()))
        FValue = TXALBInteger::CreateValue(answer ? 1 : 0);
    else
        FValue = TXALBBoolean::CreateValue(answer);
    return FValue;
}
