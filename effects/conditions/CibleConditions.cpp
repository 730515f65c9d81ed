/*
 * Answers yes-or-no questions about the targets a selector finds, for the effects that wait on or
 * test a condition. Evaluate usually derives a support mobile from its parameter, fills a
 * temporary list through the selector, reduces it to one boolean and frees the list before
 * returning. Some conditions first take the targets carried by the order that evaluates them. Load
 * checks only report bad data, so Evaluate guards its required references again. What an empty
 * selection means differs between the classes and is part of their behaviour.
 */
#include "effects/conditions/CibleConditions.h"

#include <unordered_set>

#include "effects/conditions/ConditionChecks.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/conditions/EffetWaitForCondition.h"
#include "effects/descriptors/GetInfoFromParameterObject.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/movement/GameWorldIterators.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TArmyEvaluator)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionWithCible)
void TConditionWithCible::BindProperties(TPropertyBinder<TConditionWithCible>& b) {
    b.prop("Cible", &TConditionWithCible::Cible);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionSurCible)
void TConditionSurCible::BindProperties(TPropertyBinder<TConditionSurCible>& b) {
    b.prop("Condition", &TConditionSurCible::Condition);
    b.prop("IgnoreContextParam", &TConditionSurCible::IgnoreContextParam);
}
XAL_IMPLEMENT_CLASS(TConditionSurCibleAnd)
XAL_IMPLEMENT_CLASS(TConditionSurCibleOr)
XAL_IMPLEMENT_CLASS(TConditionCibleUnique)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionAllUnitDuCamp)
void TConditionAllUnitDuCamp::BindProperties(TPropertyBinder<TConditionAllUnitDuCamp>& b) {
    b.prop("Camp", &TConditionAllUnitDuCamp::Camp);
    b.prop("CampSelectionneur", &TConditionAllUnitDuCamp::CampSelectionneur);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionArmyEvaluationSuperieureOuEgaleA)
void TConditionArmyEvaluationSuperieureOuEgaleA::BindProperties(
    TPropertyBinder<TConditionArmyEvaluationSuperieureOuEgaleA>& b) {
    b.prop("ArmyEvaluator", &TConditionArmyEvaluationSuperieureOuEgaleA::ArmyEvaluator);
    b.prop("Value", &TConditionArmyEvaluationSuperieureOuEgaleA::Value);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionIsSelected)
void TConditionIsSelected::BindProperties(TPropertyBinder<TConditionIsSelected>& b) {
    b.prop("CibleParam", &TConditionIsSelected::CibleParam);
    b.prop("AloneInSelection", &TConditionIsSelected::AloneInSelection);
}
XAL_IMPLEMENT_CLASS(TConditionForEffet_UnitAllDead)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionForEffet_CampInCircle)
void TConditionForEffet_CampInCircle::BindProperties(TPropertyBinder<TConditionForEffet_CampInCircle>& b) {
    using C = TConditionForEffet_CampInCircle;
    b.prop("Camp", &C::Camp);
    b.prop("CampSelectionneur", &C::CampSelectionneur);
    b.prop("RayonEnCases", &C::RayonEnCases);
    b.prop("NbWarrior", &C::NbWarrior);
    // Marked as owned, unlike the camp references above, which ties it to the release done in
    // ReleaseResources.
    b.prop("TypeWarriorToFindList", &C::TypeWarriorToFindList).owned();
}
XAL_IMPLEMENT_CLASS(TConditionForEffet_CampEnnemyInCircle)

namespace {
// Null for an item that is not a mobile or a mobile that carries no unit; the callers skip such
// items instead of failing on them.
TunitBalise* CondTargetUnit(TNewList* targets, int i) {
    auto* m = dynamic_cast<TMobile*>(targets->GetItem(i));
    return m ? m->GetUnitBalise() : nullptr;
}
}  // namespace

// Answers a list even without a selector, in which case it is empty, and the caller must free it.
// The selector runs without an order or a context, so only the support can tell it where the
// question comes from.
TNewList* TConditionWithCible::SelectTargets(TMobile* support) const {
    TNewList* targets = XalNew<TNewList>();
    if (Cible) Cible->SelectCibles(support, nullptr, nullptr, targets, nullptr);
    return targets;
}

void TConditionSurCible::XalLoaded() {
    TConditionWithCible::XalLoaded();
    if (!Cible) ShowConditionLoadError("Il faut Cible dans " + ClassName());
    if (!Condition) ShowConditionLoadError("Il faut Condition dans " + ClassName());
}

bool TConditionSurCibleAnd::Evaluate(TSuperXalObject* param) {
    // Missing data answers false here, which differs from an empty selection: that one leaves the
    // result true below.
    if (!Cible || !Condition) return false;
    TNewList* targets = SelectTargets(TGetInfoFromParameterObject::GetMobilePosition(param, IgnoreContextParam));
    bool all = true;
    // Each target becomes the parameter of the inner condition, which therefore no longer sees the
    // original one. The loop stops at the first refusal, so later targets are not evaluated.
    for (int i = 0; i < targets->GetCount() && all; ++i) all = Condition->Evaluate(targets->GetItem(i));
    XalFree(targets);
    return all;
}

bool TConditionSurCibleOr::Evaluate(TSuperXalObject* param) {
    if (!Cible || !Condition) return false;
    TNewList* targets = SelectTargets(TGetInfoFromParameterObject::GetMobilePosition(param, IgnoreContextParam));
    bool any = false;
    // Stops at the first target that passes, and no target at all gives false. With inner results
    // false, true, false this answers true after two evaluations, where the And form answers false
    // after one.
    for (int i = 0; i < targets->GetCount() && !any; ++i) any = Condition->Evaluate(targets->GetItem(i));
    XalFree(targets);
    return any;
}

void TConditionCibleUnique::XalLoaded() {
    TConditionWithCible::XalLoaded();
    if (!Cible) ShowConditionLoadError("Il faut Cible dans " + ClassName());
}

bool TConditionCibleUnique::Evaluate(TSuperXalObject* param) {
    (void)param;
    if (!Cible) return false;
    // The parameter plays no part: the selector runs without a support, so the answer depends on
    // the selector alone.
    TNewList* targets = SelectTargets(nullptr);
    // Counts list entries whatever their class, so zero and two both give false.
    const bool one = targets->GetCount() == 1;
    XalFree(targets);
    return one;
}

void TConditionAllUnitDuCamp::XalLoaded() {
    TConditionWithCible::XalLoaded();
    if (!Cible) ShowConditionLoadError("Il faut Cible dans " + ClassName());
    // The two checks together require exactly one source for the camp: both set and neither set
    // are each reported.
    if (Camp && CampSelectionneur)
        ShowConditionLoadError("Il ne faut pas definir Camp et CampSelectionneur dans " + ClassName());
    if (!Camp && !CampSelectionneur) ShowConditionLoadError("Il faut definir Camp ou CampSelectionneur dans " + ClassName());
}

bool TConditionAllUnitDuCamp::Evaluate(TSuperXalObject* param) {
    // Without a selector or a camp the data was refused at load.
    if (!Cible || (!Camp && !CampSelectionneur)) return false;
    // If both sources are set in spite of the load report, the selector wins. It is asked at every
    // evaluation, so the camp can change from one call to the next.
    TCamp* camp = CampSelectionneur ? CampSelectionneur->SelectCamp() : Camp;
    TNewList* targets = SelectTargets(TGetInfoFromParameterObject::GetMobilePosition(param, false));
    // Starts true and only a unit of another camp turns it false: targets without a unit are
    // ignored, and an empty selection passes.
    bool all = true;
    for (int i = 0; i < targets->GetCount() && all; ++i)
        if (TunitBalise* u = CondTargetUnit(targets, i)) all = u->GetCamp() == camp;
    XalFree(targets);
    return all;
}

void TConditionArmyEvaluationSuperieureOuEgaleA::XalLoaded() {
    TConditionWithCible::XalLoaded();
    // Only the evaluator is demanded, because the targets can come from the order and a missing
    // selector is then harmless.
    if (!ArmyEvaluator) ShowConditionLoadError("Il faut ArmyEvaluator dans " + ClassName());
}

bool TConditionArmyEvaluationSuperieureOuEgaleA::Evaluate(TSuperXalObject* param) {
    if (!ArmyEvaluator) return false;
    // The list is filled either by the order or, failing that, by the selector; with neither it
    // stays empty and the evaluator still runs on an empty unit list.
    TNewList* targets = XalNew<TNewList>();
    // The condition-driven orders and the orders with a target parameter bring their own targets.
    if (!GetOrderTargetMobiles(param, targets) && Cible)
        Cible->SelectCibles(TGetInfoFromParameterObject::GetMobilePosition(param, false), nullptr, nullptr, targets,
                            nullptr);
    // The evaluator works on units, so the mobiles are converted first and those without a unit
    // dropped. No check for repeated units is made here.
    TNewList* units = XalNew<TNewList>();
    for (int i = 0; i < targets->GetCount(); ++i)
        if (TunitBalise* u = CondTargetUnit(targets, i)) units->Add(u);
    // The threshold is included: with Value at 100, an evaluation of exactly 100 is enough. The
    // result is stored before the lists are freed.
    const bool enough = ArmyEvaluator->Evaluate(units) >= Value;
    XalFree(units);
    XalFree(targets);
    return enough;
}

void TConditionIsSelected::XalLoaded() {
    TCondition::XalLoaded();
    if (!CibleParam)
        ShowConditionLoadError("Erreur dans l'objet [" + GetQDLName(this) + "] de type [" + ClassName() + "]." +
                               "\r\n" + "CibleParam n" + "'" + "est pas définie.");
}

bool TConditionIsSelected::Evaluate(TSuperXalObject* param) {
    if (!CibleParam) return false;
    TNewList* targets = XalNew<TNewList>();
    CibleParam->SelectCibles(TGetInfoFromParameterObject::GetMobilePosition(param, false), nullptr, nullptr, targets,
                             nullptr);
    IIConditionServices& services = ConditionServices();
    // A unit reached through two targets counts once.
    std::unordered_set<TunitBalise*> distinct;
    // Stays true when the selector finds no unit. Without AloneInSelection that is the answer;
    // with it, the current selection must be empty too.
    bool all = true;
    for (int i = 0; i < targets->GetCount() && all; ++i) {
        TunitBalise* u = CondTargetUnit(targets, i);
        // The insertion fails for a unit already seen, which skips a second query and keeps the
        // set's size equal to the number of different units.
        if (!u || !distinct.insert(u).second) continue;
        all = services.IsUnitSelected(u);
    }
    XalFree(targets);
    // A failed unit settles the answer. It may also have stopped the loop early, leaving the set
    // incomplete, so the count below is used only when every unit passed.
    if (!all || !AloneInSelection) return all;
    TNewList* selected = XalNew<TNewList>();
    services.GetSelectedUnits(selected);
    // Every unit in the set is known to be selected here, so comparing sizes is enough to detect
    // others. Three targets among five selected units give false, three among three give true.
    const bool alone = int(distinct.size()) == selected->GetCount();
    XalFree(selected);
    return alone;
}

bool TConditionForEffet_UnitAllDead::Evaluate(TSuperXalObject* param) {
    // Any parameter other than these two order classes, null included, answers true without
    // looking at units.
    if (!dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(param) &&
        !dynamic_cast<TOrderNewEffet_TestForConditionIsTrueOrFalse*>(param))
        return true;
    TFormationList* units = GetConditionOrderUnits(param);
    // No list and an empty list both count as all dead. The test is on emptiness alone; the life
    // of individual units is not checked here.
    return !units || units->IsEmpty();
}

void TConditionForEffet_CampInCircle::XalLoaded() {
    TCondition::XalLoaded();
    // Only the double definition is reported. With neither source set the search below runs with a
    // null camp.
    if (Camp && CampSelectionneur)
        ShowConditionLoadError("Il ne faut pas definir Camp et CampSelectionneur dans " + ClassName());
}

void TConditionForEffet_CampInCircle::ReleaseResources() {
    // The owned type list is released while this object's own part is still intact, before the
    // base class releases its resources.
    XalReleaseOwnedProperties(this, StaticClass());
    TCondition::ReleaseResources();
}

bool TConditionForEffet_CampInCircle::Evaluate(TSuperXalObject* param) {
    // Zero means one unit. Taken literally, it would make the comparison below true at the first
    // centre even with nobody around it.
    const int wanted = NbWarrior == 0 ? 1 : NbWarrior;
    // The centres are the order's targets or, when it brings none, the parameter itself if it is a
    // mobile. With no centre the answer is false.
    TNewList* centres = XalNew<TNewList>();
    if (!GetOrderTargetMobiles(param, centres))
        if (auto* mobile = dynamic_cast<TMobile*>(param)) centres->Add(mobile);
    TCamp* camp = CampSelectionneur ? CampSelectionneur->SelectCamp() : Camp;
    // The enemy variant shares this whole method and changes only the iterator's role; the camp
    // passed to it is the same in both cases. Without an iterator the loop never starts and the
    // answer is false.
    auto* iterator = GameWorldIteratorAs<TIterator_SelectWithServices>(
        IsEnnemyVariant() ? TGameWorldIteratorRole::WarriorEnnemyInCircle
                          : TGameWorldIteratorRole::WarriorFriendAndNotNeutreInCircle);
    TGameWorld* world = CurrentGameWorld();
    // The radius is given in cases and converted to world units: 3 cases of size 50 give 150.
    // Without a world the constant case size stands in.
    const float radius = float(RayonEnCases) * (world ? world->GetSizeCase() : TGameWorld::kSizeCase);
    bool reached = false;
    for (int i = 0; i < centres->GetCount() && iterator && !reached; ++i) {
        auto* centre = dynamic_cast<TMobile*>(centres->GetItem(i));
        if (!centre) continue;
        TD3DVector point;
        centre->GetPosition(point);
        iterator->SelectInCircleForCamp(point, camp, radius);
        // The count restarts at each centre, so one circle must hold enough units by itself. With
        // 5 wanted, 3 around one centre and 3 around another do not add up to success.
        int found = 0;
        for (int k = 0; k < iterator->Count(); ++k) {
            TunitBalise* u = iterator->Get(k);
            if (!u) continue;
            // A missing or empty type list accepts every type; otherwise a unit whose type is not
            // in the list is not counted.
            if (TypeWarriorToFindList && !TypeWarriorToFindList->IsEmpty() &&
                TypeWarriorToFindList->IndexOf(u->GetUnitType()) < 0) continue;
            ++found;
        }
        // One sufficient circle ends the outer loop, and the remaining centres are not searched.
        reached = found >= wanted;
    }
    XalFree(centres);
    return reached;
}
