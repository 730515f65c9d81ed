/*
 * Answers yes-or-no questions about the unit a parameter object stands for, plus one global debug
 * switch. The tests built on TConditionWithUtilitaire resolve the unit through GetUnit, then ask
 * the condition services or the unit itself. The additional-property tests go through FindProperty
 * and choose their comparison from the dynamic type of the property found. A missing unit or
 * property gives false. XalLoaded reports incomplete data at load time, but Evaluate repeats the
 * null checks, so a badly filled condition still gives an answer.
 */
#include "effects/conditions/UnitConditions.h"

#include "effects/conditions/ConditionChecks.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/descriptors/GetInfoFromParameterObject.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "qdl/model/XALBObjects.h"
#include "world/WorldContext.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionWithUtilitaire)
void TConditionWithUtilitaire::BindProperties(TPropertyBinder<TConditionWithUtilitaire>& b) {
    b.prop("IgnoreContextParam", &TConditionWithUtilitaire::IgnoreContextParam);
}
XAL_IMPLEMENT_CLASS(TConditionIsEnVol)
XAL_IMPLEMENT_CLASS(TConditionIsControlableParLeJoueur)
XAL_IMPLEMENT_CLASS(TConditionConteneurDeTroupeIsPlein)
XAL_IMPLEMENT_CLASS(TConditionConteneurDeTroupeIsVide)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionTypeWarriorOfSupport)
void TConditionTypeWarriorOfSupport::BindProperties(TPropertyBinder<TConditionTypeWarriorOfSupport>& b) {
    b.prop("TypeWarrior", &TConditionTypeWarriorOfSupport::TypeWarrior);
    // Marked as owned, so XalReleaseOwnedProperties frees the list in ReleaseResources;
    // TypeWarrior above is a plain reference and is left alone.
    b.prop("TypeWarriorList", &TConditionTypeWarriorOfSupport::TypeWarriorList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurAdditionalProperty)
void TConditionSurAdditionalProperty::BindProperties(TPropertyBinder<TConditionSurAdditionalProperty>& b) {
    b.prop("PropertyName", &TConditionSurAdditionalProperty::PropertyName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurAdditionalProperty_EgaleA)
void TConditionSurAdditionalProperty_EgaleA::BindProperties(TPropertyBinder<TConditionSurAdditionalProperty_EgaleA>& b) {
    b.prop("Value", &TConditionSurAdditionalProperty_EgaleA::Value);
    b.prop("ValueBoolean", &TConditionSurAdditionalProperty_EgaleA::ValueBoolean);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurAdditionalProperty_DifferenteDe)
void TConditionSurAdditionalProperty_DifferenteDe::BindProperties(
    TPropertyBinder<TConditionSurAdditionalProperty_DifferenteDe>& b) {
    b.prop("Value", &TConditionSurAdditionalProperty_DifferenteDe::Value);
    b.prop("ValueBoolean", &TConditionSurAdditionalProperty_DifferenteDe::ValueBoolean);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurAdditionalProperty_PlusGrandQue)
void TConditionSurAdditionalProperty_PlusGrandQue::BindProperties(
    TPropertyBinder<TConditionSurAdditionalProperty_PlusGrandQue>& b) {
    b.prop("Value", &TConditionSurAdditionalProperty_PlusGrandQue::Value);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurAdditionalProperty_MoinsGrandQue)
void TConditionSurAdditionalProperty_MoinsGrandQue::BindProperties(
    TPropertyBinder<TConditionSurAdditionalProperty_MoinsGrandQue>& b) {
    b.prop("Value", &TConditionSurAdditionalProperty_MoinsGrandQue::Value);
}
XAL_IMPLEMENT_CLASS(TConditionSurAdditionalProperty_IsTrue)
XAL_IMPLEMENT_CLASS(TConditionSurAdditionalProperty_NotIsLocked)
XAL_IMPLEMENT_CLASS(TConditionIsReseau)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionIsUnitOfNationalite)
void TConditionIsUnitOfNationalite::BindProperties(TPropertyBinder<TConditionIsUnitOfNationalite>& b) {
    b.prop("Nationalite", &TConditionIsUnitOfNationalite::Nationalite);
}
XAL_IMPLEMENT_CLASS(TConditionIsModeDebugForIA)

TunitBalise* TConditionWithUtilitaire::GetUnit(TSuperXalObject* param) const {
    // May give nil, for instance when the parameter leads to no unit, so callers test the result
    // before using it.
    return TGetInfoFromParameterObject::GetUnitBalise(param, IgnoreContextParam);
}
TMobile* TConditionWithUtilitaire::GetMobile(TSuperXalObject* param) const {
    return TGetInfoFromParameterObject::GetMobilePosition(param, IgnoreContextParam);
}

bool TConditionIsEnVol::Evaluate(TSuperXalObject* param) {
    TunitBalise* unit = GetUnit(param);
    return unit && ConditionServices().IsToujoursVolant(unit);
}

bool TConditionIsControlableParLeJoueur::Evaluate(TSuperXalObject* param) {
    TunitBalise* unit = GetUnit(param);
    // Both values are counts, not flags: a unit made uncontrollable twice still fails at a count
    // of 1 and passes again at 0, provided the other count is 0 too.
    return unit && ConditionServices().UncontrollableCount(unit) == 0 && ConditionServices().LobotomyCount(unit) == 0;
}

bool TConditionConteneurDeTroupeIsPlein::Evaluate(TSuperXalObject* param) {
    TunitBalise* unit = GetUnit(param);
    // The container test comes first, so a unit without a container is neither full nor empty.
    // This condition and the IsVide one are therefore not opposites.
    return unit && ConditionServices().HasTroopContainer(unit) && ConditionServices().IsTroopContainerFull(unit);
}

bool TConditionConteneurDeTroupeIsVide::Evaluate(TSuperXalObject* param) {
    TunitBalise* unit = GetUnit(param);
    return unit && ConditionServices().HasTroopContainer(unit) && ConditionServices().IsTroopContainerEmpty(unit);
}

void TConditionTypeWarriorOfSupport::XalLoaded() {
    TConditionWithUtilitaire::XalLoaded();
    // One of the two is enough. An empty list counts as no list, since it could never match a
    // type.
    if (!TypeWarrior && (!TypeWarriorList || TypeWarriorList->IsEmpty()))
        ReportError("TypeWarrior=nil et TypeWarriorList non definie ou de taille nulle");
}

void TConditionTypeWarriorOfSupport::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TConditionWithUtilitaire::ReleaseResources();
}

bool TConditionTypeWarriorOfSupport::Evaluate(TSuperXalObject* param) {
    TunitBalise* unit = GetUnit(param);
    TSuperXalObject* type = unit ? unit->GetUnitType() : nullptr;
    // Leaving here keeps a nil type from being looked up in the list below.
    if (!type) return false;
    // A set TypeWarrior decides alone and the list is then not consulted. Types are compared by
    // identity, not by name or content.
    if (TypeWarrior) return type == TypeWarrior;
    return TypeWarriorList && TypeWarriorList->IndexOf(type) >= 0;
}

void TConditionSurAdditionalProperty::XalLoaded() {
    TConditionWithUtilitaire::XalLoaded();
    if (!PropertyName) ReportError("PropertyName non defini");
}

TAdditionalProperty* TConditionSurAdditionalProperty::FindProperty(TSuperXalObject* param) const {
    // Without a name there is nothing to look for, so the unit is not even resolved. The nil
    // result can go straight into the dynamic_casts of the callers, which turn it into a failed
    // test.
    TunitBalise* unit = PropertyName ? GetUnit(param) : nullptr;
    return unit ? FindAdditionalProperty(unit, PropertyName) : nullptr;
}

namespace {
// The numeric value of a single or integer property (false for other kinds).
bool CondPropertyNumber(TAdditionalProperty* p, float& out) {
    // A nil property fails both casts and ends in the final false, with out left as the caller set
    // it.
    if (auto* s = dynamic_cast<TAdditionalPropertySingle*>(p)) {
        out = s->Value;
        return true;
    }
    if (auto* i = dynamic_cast<TAdditionalPropertyInteger*>(p)) {
        // A float holds whole numbers exactly up to 16777216; a larger integer may be rounded
        // before it is compared.
        out = float(i->Value);
        return true;
    }
    return false;
}
}  // namespace

bool TConditionSurAdditionalProperty_EgaleA::Evaluate(TSuperXalObject* param) {
    TAdditionalProperty* p = FindProperty(param);
    float v = 0;
    // The comparison is exact, with no tolerance. Numeric properties leave ValueBoolean unused,
    // and boolean ones leave Value unused.
    if (CondPropertyNumber(p, v)) return v == Value;
    if (auto* b = dynamic_cast<TAdditionalPropertyBoolean*>(p)) return b->Value == ValueBoolean;
    return false;
}

bool TConditionSurAdditionalProperty_DifferenteDe::Evaluate(TSuperXalObject* param) {
    TAdditionalProperty* p = FindProperty(param);
    float v = 0;
    // This is not the plain negation of EgaleA: when the property is missing or of another kind,
    // both conditions answer false.
    if (CondPropertyNumber(p, v)) return v != Value;
    if (auto* b = dynamic_cast<TAdditionalPropertyBoolean*>(p)) return b->Value != ValueBoolean;
    return false;
}

bool TConditionSurAdditionalProperty_PlusGrandQue::Evaluate(TSuperXalObject* param) {
    float v = 0;
    // With Value 3, a property of 3 passes here and in MoinsGrandQue, while a property of 4 passes
    // here alone. A missing property fails in both, whatever Value is.
    return CondPropertyNumber(FindProperty(param), v) && v >= Value;
}

bool TConditionSurAdditionalProperty_MoinsGrandQue::Evaluate(TSuperXalObject* param) {
    float v = 0;
    return CondPropertyNumber(FindProperty(param), v) && v <= Value;
}

bool TConditionSurAdditionalProperty_IsTrue::Evaluate(TSuperXalObject* param) {
    // Numbers do not count as true: an integer property of 1 fails the cast and the test.
    auto* b = dynamic_cast<TAdditionalPropertyBoolean*>(FindProperty(param));
    return b && b->Value;
}

bool TConditionSurAdditionalProperty_NotIsLocked::Evaluate(TSuperXalObject* param) {
    auto* lock = dynamic_cast<TAdditionalPropertyLock*>(FindProperty(param));
    // A unit without this lock property also gives false, so a false answer does not mean that the
    // property is locked.
    return lock && !lock->IsLocked();
}

bool TConditionIsReseau::Evaluate(TSuperXalObject* param) {
    // The parameter must itself be a mobile. Unlike the conditions that use GetUnit, a unit passed
    // directly gives false here.
    auto* mobile = dynamic_cast<TMobile*>(param);
    TunitBalise* unit = mobile ? mobile->GetUnitBalise() : nullptr;
    return unit && unit->GetIsReseau();
}

void TConditionIsUnitOfNationalite::XalLoaded() {
    TCondition::XalLoaded();
    if (!Nationalite) ShowConditionLoadError("Il faut definir Nationalite dans " + ClassName());
}

bool TConditionIsUnitOfNationalite::Evaluate(TSuperXalObject* param) {
    // This class derives directly from TCondition and has no IgnoreContextParam, so the lookup is
    // made with false.
    TunitBalise* unit = TGetInfoFromParameterObject::GetUnitBalise(param, false);
    TCamp* camp = unit ? unit->GetCamp() : nullptr;
    // Nationalite is tested first, so an unset one cannot match a camp whose nationality is nil as
    // well.
    return Nationalite && camp && camp->GetNationalite() == Nationalite;
}

bool TConditionIsModeDebugForIA::Evaluate(TSuperXalObject* param) {
    (void)param;
    return WorldContext().Cohort.ModeDebugForIA;
}
