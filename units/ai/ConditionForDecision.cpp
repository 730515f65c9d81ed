/*
 * Lets a decision tree ask about the unit it is deciding for. The shared Evaluate turns the
 * general condition parameter into a decision and its warrior, then hands both to EvaluateFor,
 * where each subclass makes its own test on the unit's camp, reaction mode, fight rules or current
 * order. The tests change nothing, so they can be evaluated repeatedly. The class list at the end
 * gathers the decision descriptors and these conditions for start-up registration.
 */
#include "units/ai/ConditionForDecision.h"

#include "units/ai/Decision.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/params/OrderInterfaceParam.h"

XAL_IMPLEMENT_CLASS(TConditionForDecision)
XAL_IMPLEMENT_CLASS(TConditionForDecision_CampJoueur)
XAL_IMPLEMENT_CLASS(TConditionForDecision_CampIA)
XAL_IMPLEMENT_CLASS(TConditionForDecision_ModeAgressif)
XAL_IMPLEMENT_CLASS(TConditionForDecision_ModeSentinelle)
XAL_IMPLEMENT_CLASS(TConditionForDecision_IsStresse)
XAL_IMPLEMENT_CLASS(TConditionForDecision_OrdreCourantIsUtilise)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConditionForDecision_OrdreCourantIsAction)
void TConditionForDecision_OrdreCourantIsAction::BindProperties(
    TPropertyBinder<TConditionForDecision_OrdreCourantIsAction>& b) {
    // This is the one condition here that adds a field of its own; the binding lets data fill it
    // in under this name.
    b.prop("AnimAction", &TConditionForDecision_OrdreCourantIsAction::AnimAction);
}

// A null parameter, an object that is no decision and a decision without a warrior all give false
// before EvaluateFor is reached. The overrides rely on this and use unit without testing it; code
// that calls EvaluateFor directly must pass a warrior.
bool TConditionForDecision::Evaluate(TSuperXalObject* param) {
    auto* decision = dynamic_cast<TDecisionKardun*>(param);
    TUnitBaliseWarrior* unit = decision ? decision->GetWarrior() : nullptr;
    return unit && EvaluateFor(decision, unit);
}

bool TConditionForDecision_CampJoueur::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    // The first test keeps a unit without a camp from matching while LocalCamp is null too.
    return unit->GetCamp() && unit->GetCamp() == WorldContext().LocalCamp;
}

// The exact opposite of CampJoueur for the same warrior. It therefore holds for a unit in any camp
// but the local one, for a unit without a camp, and for all units while there is no local camp.
// Without a warrior both conditions are false, since Evaluate stops first.
bool TConditionForDecision_CampIA::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    return !(unit->GetCamp() && unit->GetCamp() == WorldContext().LocalCamp);
}

bool TConditionForDecision_ModeAgressif::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    return unit->GetModeReactivite() == TWarriorReaction::mrAgressif;
}

bool TConditionForDecision_ModeSentinelle::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    return unit->GetModeReactivite() == TWarriorReaction::mrSentinelle;
}

bool TConditionForDecision_IsStresse::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    TFightRulesPlugIn* rules = unit->GetFightRulesPlugIn();
    // A unit without fight rules counts as not stressed.
    return rules && rules->IsStressed();
}

// The order must be an action in either case; AnimAction only narrows that. The comparison is by
// pointer, so the order has to refer to the very same action object: with AnimAction set to A, an
// order for A passes and one for B fails, while nil lets both pass.
bool TConditionForDecision_OrdreCourantIsAction::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    TOrderInterfaceParam* o = unit->GetOrderInterfaceParam();
    return o && o->IsAction() && (!AnimAction || o->_Published_AnimAction == AnimAction);
}

bool TConditionForDecision_OrdreCourantIsUtilise::EvaluateFor(TDecisionKardun*, TUnitBaliseWarrior* unit) {
    TOrderInterfaceParam* o = unit->GetOrderInterfaceParam();
    return o && o->IsUtilise();
}

const std::vector<TXalClassRef>& AiClassList() {
    // The lambda runs on the first call only; later calls return the same vector, so the reference
    // stays valid and the order of classes stays fixed.
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l = {
            TDecisionDescriptor::StaticClass(),
            TDecisionDescriptorContainer::StaticClass(),
            TDecisionDescriptorPriorite::StaticClass(),
            TDecisionDescriptorCondition::StaticClass(),
            TDecisionDescriptorMove::StaticClass(),
            TDecisionDescriptorMoveAndAttack::StaticClass(),
            TDecisionDescriptorMoveAndAttackAlwaysTrue::StaticClass(),
            TDecisionDescriptorUtilise::StaticClass(),
            TDecisionDescriptorAction::StaticClass(),
            TDecisionDescriptorApprochePourUtilisation::StaticClass(),
            TDecisionDescriptorAvecPorteeTir::StaticClass(),
        };
// Adds two classes for each entry of the range table, the Tir one and then the Approche one, by
// pasting the suffix onto the class names; List is not used here. A range added to the table joins
// this list by itself, whereas the classes written out by name must be added by hand.
#define XAL_AI_LIST_RANGE(Suffix, List)                                \
    l.push_back(TDecisionDescriptorTir##Suffix::StaticClass());        \
    l.push_back(TDecisionDescriptorApproche##Suffix::StaticClass());
        XAL_AI_RANGE_DECISIONS(XAL_AI_LIST_RANGE)
#undef XAL_AI_LIST_RANGE
        for (TXalClassRef c : {TDecisionDescriptorRejoindreCampQuiDomineLaZone::StaticClass(),
                               TDecisionDescriptorDoNothing::StaticClass(), TDecisionDescriptorFuitMenace::StaticClass(),
                               TDecisionDescriptorApprocheBruitSuspect::StaticClass(),
                               TDecisionDescriptorSeDeplacerVersEmplacementLibre::StaticClass(),
                               TDecisionDescriptorConditionAction::StaticClass(),
                               TDecisionDescriptorUtiliseUnitInWarp::StaticClass(),
                               TDecisionDescriptorHoldPosition::StaticClass(),
                               TDecisionDescriptorEtreUtilise::StaticClass(),
                               TDecisionDescriptorAttentePourEtreUtilise::StaticClass(),
                               TDecisionDescriptorArretDeJeu::StaticClass(),
                               TDecisionDescriptorSePlacerPuisAtterrir::StaticClass(),
                               TDecisionDescriptorEnchantement::StaticClass(),
                               TDecisionDescriptorMovePourDebarquement::StaticClass()})
            l.push_back(c);
        // A new condition class needs a line here as well as its XAL_IMPLEMENT_CLASS above, or the
        // start-up registration will not receive it.
        for (TXalClassRef c : {TConditionForDecision::StaticClass(), TConditionForDecision_CampJoueur::StaticClass(),
                               TConditionForDecision_CampIA::StaticClass(),
                               TConditionForDecision_ModeAgressif::StaticClass(),
                               TConditionForDecision_ModeSentinelle::StaticClass(),
                               TConditionForDecision_IsStresse::StaticClass(),
                               TConditionForDecision_OrdreCourantIsAction::StaticClass(),
                               TConditionForDecision_OrdreCourantIsUtilise::StaticClass()})
            l.push_back(c);
        return l;
    }();
    return list;
}
