#include "effects/conditions/ConditionClasses.h"

#include "effects/conditions/CibleConditions.h"
#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionCombinators.h"
#include "effects/conditions/ContextConditions.h"
#include "effects/conditions/EffetWaitForCondition.h"
#include "effects/conditions/MouseConditions.h"
#include "effects/conditions/UnitConditions.h"

void AppendConditionClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {
             TCondition::StaticClass(),
             TConditionTrue::StaticClass(),
             TConditionFalse::StaticClass(),
             // combinators, values, comparisons, exclusive modes
             TConditionTXalBBoolean::StaticClass(),
             TConditionAlias::StaticClass(),
             TConditionNot::StaticClass(),
             TConditionAnd::StaticClass(),
             TConditionOr::StaticClass(),
             TConditionBinaire::StaticClass(),
             TConditionBinAnd::StaticClass(),
             TConditionBinOr::StaticClass(),
             TConditionWithObject::StaticClass(),
             TConditionFromXalValueAccesseur::StaticClass(),
             TConditionForEffetXALBValue::StaticClass(),
             TConditionCompare::StaticClass(),
             TConditionCompareIsValue1PlusGrandOuEgalAValue2::StaticClass(),
             TConditionCompareIsValue1PlusGrandStrictementQueValue2::StaticClass(),
             TConditionCompareIsValue1EgalAValue2::StaticClass(),
             TExclusiveMode::StaticClass(),
             TExclusiveModeSet::StaticClass(),
             TConditionFromExclusiveMode::StaticClass(),
             // mouse, picking and the player's selection
             TConditionMouseLButtonDown::StaticClass(),
             TConditionMouseRButtonDown::StaticClass(),
             TConditionMouseMButtonDown::StaticClass(),
             TConditionMouseInInterface::StaticClass(),
             TConditionMouseInScreen::StaticClass(),
             TConditionMouseInScene3D::StaticClass(),
             TConditionMouseInMouseActiveArea::StaticClass(),
             TConditionMouseInMouseActivePropRectangle::StaticClass(),
             TConditionMouseOnUnitBalise::StaticClass(),
             TConditionMouseOnUnitBaliseOfCamp::StaticClass(),
             TConditionMouseOnUnitBaliseOfTypeWarrior::StaticClass(),
             TConditionMouseOnUnitUtilisable::StaticClass(),
             TConditionMouseAtLeastNUnitsSelected::StaticClass(),
             TConditionMouseOnPlancherDifferent::StaticClass(),
             TConditionMouseOnFlat::StaticClass(),
             TConditionMouseOnPenteFaible::StaticClass(),
             TConditionMouseOnPenteForte::StaticClass(),
             TConditionMouseUnderWater::StaticClass(),
             // units
             TConditionWithUtilitaire::StaticClass(),
             TConditionIsEnVol::StaticClass(),
             TConditionIsControlableParLeJoueur::StaticClass(),
             TConditionConteneurDeTroupeIsPlein::StaticClass(),
             TConditionConteneurDeTroupeIsVide::StaticClass(),
             TConditionTypeWarriorOfSupport::StaticClass(),
             TConditionSurAdditionalProperty::StaticClass(),
             TConditionSurAdditionalProperty_EgaleA::StaticClass(),
             TConditionSurAdditionalProperty_DifferenteDe::StaticClass(),
             TConditionSurAdditionalProperty_PlusGrandQue::StaticClass(),
             TConditionSurAdditionalProperty_MoinsGrandQue::StaticClass(),
             TConditionSurAdditionalProperty_IsTrue::StaticClass(),
             TConditionSurAdditionalProperty_NotIsLocked::StaticClass(),
             TConditionIsReseau::StaticClass(),
             TConditionIsUnitOfNationalite::StaticClass(),
             TConditionIsModeDebugForIA::StaticClass(),
             // targets
             TArmyEvaluator::StaticClass(),
             TConditionWithCible::StaticClass(),
             TConditionSurCible::StaticClass(),
             TConditionSurCibleAnd::StaticClass(),
             TConditionSurCibleOr::StaticClass(),
             TConditionCibleUnique::StaticClass(),
             TConditionAllUnitDuCamp::StaticClass(),
             TConditionArmyEvaluationSuperieureOuEgaleA::StaticClass(),
             TConditionIsSelected::StaticClass(),
             TConditionForEffet_UnitAllDead::StaticClass(),
             TConditionForEffet_CampInCircle::StaticClass(),
             TConditionForEffet_CampEnnemyInCircle::StaticClass(),
             // effect context
             TConditionUniteJoueur::StaticClass(),
             TConditionUniteIA::StaticClass(),
             TConditionUniteNeutre::StaticClass(),
             TConditionModeSentinelle::StaticClass(),
             TConditionEnnemyDetected::StaticClass(),
             TConditionEnnemySeen::StaticClass(),
             TConditionZoneDeCombat::StaticClass(),
             TConditionForEffetCibleACourtePortee::StaticClass(),
             TConditionForEffetCiblePlusHautQue::StaticClass(),
             TConditionParamObjectEgalA::StaticClass(),
             // condition-driven effects and their orders
             TEffetWaitForConditionIsTrue::StaticClass(),
             TEffetTestForConditionIsTrueOrFalse::StaticClass(),
             TOrderNewEffet_ConditionIsTrue::StaticClass(),
             TOrderNewEffet_TestForConditionIsTrueOrFalse::StaticClass(),
         })
        list.push_back(c);
}
