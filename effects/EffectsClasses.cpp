/*
 * Builds, once, the ordered list of class references for effects, orders, conditions, selectors
 * and the values they work with, and hands it to the class registry. Some classes are named here
 * directly; the rest come from Append functions that add their own to the same vector, so the
 * sequence of blocks and calls is the order of the list. RegisterEffectsClasses passes the
 * finished list on whole. The internal list is kept apart and is not part of that registration.
 */
#include "effects/EffectsClasses.h"

#include "effects/functions/XalFunctionClasses.h"
#include "effects/values/XALBModificator.h"
#include "effects/values/XalNotifyPositionEventObject.h"
#include "effects/values/XalValueAccesseur.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "effects/values/XalValueAccesseurUnitClasses.h"
#include "effects/values/XalValueEffets.h"
#include "effects/values/ColorModificatorComplexe.h"
#include "effects/values/XalValueModificatorClasses.h"
#include "qdl/db/QDLBinHelper.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/lifts/OrderPassage.h"
#include "effects/lifts/PassageForAscenseur.h"
#include "effects/passages/EffetActionPassage.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/misc/EffetDivers.h"
#include "effects/camera/EffetCamera.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "effects/group/EffetFollowPositionEnGroupe.h"
#include "effects/rules/RulesClasses.h"
#include "effects/conditions/ConditionClasses.h"
#include "effects/selectors/SelectorClasses.h"
#include "effects/types/UnitTypeClasses.h"
#include "effects/movement/EffetMouvement.h"
#include "effects/movement/EffetProjectile.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/sequencers/SequencerClasses.h"
#include "effects/interface/InterfaceEffets.h"

// A class can be added in two places: in one of the blocks below, or in the Append function of its
// family. Either way its position follows from where it is written, and everything after it moves
// down by one. Nothing here checks for duplicates, so a class named both in a block and in an
// Append function would stand in the list twice.
const std::vector<TXalClassRef>& EffectsClassList() {
    // The lambda runs on the first call, not at program start, so the StaticClass calls do not
    // depend on the order in which source files initialise their statics. The language makes this
    // first run happen once even if several threads arrive together. Nothing called inside may
    // call EffectsClassList itself, since re-entering the initialisation of a local static is
    // undefined.
    static const std::vector<TXalClassRef> list = [] {
        // The one vector that the blocks and Append functions share. It is mutable only inside the
        // lambda; callers see the const result.
        std::vector<TXalClassRef> l;
        // function objects
        for (TXalClassRef c : {
                 // Braced lists are evaluated left to right, so the references arrive in the order
                 // written. This block gives 32 of them, indices 0 to 31, which puts
                 // TXalValueModificator, the first of the next block, at index 32. One more
                 // function class here would move it to 33, along with everything behind it.
                 TXalUnaryFunction::StaticClass(), TXalBinaryFunction::StaticClass(),
                 TXalUnaryFunctionIdentity::StaticClass(), TXalUnaryFunctionCompose::StaticClass(),
                 TXalUnaryFunctionBinder::StaticClass(), TXalUnaryFunctionBinderFirst::StaticClass(),
                 TXalUnaryFunctionBinderSecond::StaticClass(), TXalFunctionInputStream::StaticClass(),
                 TXalUnaryFunctionUnitUseTab::StaticClass(), TXalUnaryFunctionNegate::StaticClass(),
                 TXalUnaryFunctionSqr::StaticClass(), TXalUnaryFunctionSqrt::StaticClass(),
                 TXalUnaryFunctionOneMinusX::StaticClass(), TXalUnaryFunctionOneOverX::StaticClass(),
                 TXalUnaryFunctionExp::StaticClass(), TXalUnaryFunctionLog::StaticClass(),
                 TXalUnaryFunctionCos::StaticClass(), TXalUnaryFunctionAtan::StaticClass(),
                 TXalUnaryFunctionUnitClamp::StaticClass(), TXalUnaryFunctionUnitAssert::StaticClass(),
                 TXalUnaryFunctionUnitSigmoid::StaticClass(), TXalUnaryFunctionWithOperand::StaticClass(),
                 TXalUnaryFunctionAdd::StaticClass(), TXalUnaryFunctionSub::StaticClass(),
                 TXalUnaryFunctionMul::StaticClass(), TXalUnaryFunctionDiv::StaticClass(),
                 TXalUnaryFunctionPow::StaticClass(), TXalBinaryFunctionAdd::StaticClass(),
                 TXalBinaryFunctionSub::StaticClass(), TXalBinaryFunctionMul::StaticClass(),
                 TXalBinaryFunctionDiv::StaticClass(), TXalBinaryFunctionPow::StaticClass()})
            l.push_back(c);
        // value accessors and modificators
        for (TXalClassRef c : {TXalValueModificator::StaticClass(), TXalValueAccesseur::StaticClass(),
                               TXalNotifyPositionEventObject::StaticClass(),
                               TXalNotifyPositionEventObject_WithConversion::StaticClass(),
                               TXalValueAccesseurFromXalValue::StaticClass(),
                               TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::StaticClass(),
                               TXalValueModificatorInvert::StaticClass(), TXalValueComparator::StaticClass(),
                               TXalValueComparator_EgalA::StaticClass(), TXalValueComparator_DifferenteDe::StaticClass(),
                               TXalValueComparator_PlusGrandQue::StaticClass(),
                               TXalValueComparator_MoinsGrandQue::StaticClass(),
                               TXalValueComparator_PlusGrandOuEgalQue::StaticClass(),
                               TXalValueComparator_MoinsGrandOuEgalQue::StaticClass(),
                               TXalValueAccesseurFormat::StaticClass(),
                               TXalValueModificatorBinaryOperation::StaticClass(),
                               TXalValueModificatorMultiply::StaticClass(), TXalValueModificatorDivide::StaticClass(),
                               TXalValueModificatorAdd::StaticClass(),
                               TXalValueModificator_Traduction::StaticClass(), TXALBModificator::StaticClass(),
                               TXALBBooleanModificator::StaticClass(), TXALBStringModificator::StaticClass(),
                               TXALBExtendedModificator::StaticClass()})
            l.push_back(c);
        // The Append functions take the list being built and must add at its end: clearing or
        // replacing it would lose the classes already gathered. The blocks above have put in 32
        // and 24 references, so what this call adds starts at index 56.
        AppendValueAccesseurUnitClasses(l);
        // How many classes this adds is decided in its own family, so from here on indices depend
        // on more than the blocks in this function. Look classes up by reference, not by a fixed
        // position.
        AppendValueEffetClasses(l);
        // Called after the plain value modificators, so the complex colour ones follow them and
        // come before the contexts and descriptors.
        AppendColorModificatorComplexeClasses(l);
        // Contexts, descriptors, effect orders, timed orders
        for (TXalClassRef c :
             {TEffetContextParamKardun::StaticClass(), TContextDescriptorForEffet::StaticClass(),
              TContextRunTimeForEffet::StaticClass(), TEffetDescriptor::StaticClass(),
              TEffetDescriptorTerminal::StaticClass(), TEffetDescriptor_EffetInstantane::StaticClass(),
              TEffetAssert::StaticClass(), TEffetAvecListEtSupport::StaticClass(), TEffetAction::StaticClass(),
              TEffetDescriptorAction::StaticClass(), TEffetSuicide::StaticClass(),
              TOrderForEffetInstantane::StaticClass(), TSuperOrder_NewEffet::StaticClass(),
              TOrder_NewEffet::StaticClass(), TOrder_NewEffet_FireAndForget::StaticClass(),
              TOrderFreeEffetContextParam::StaticClass(), TOrderExecuteEffetAction::StaticClass(),
              TOrderNewEffet_EffetSuicide::StaticClass(), TOrderPatternWithTimer::StaticClass(),
              TOrderPatternWithTimerWithNumeroCalque::StaticClass(), TOrder_NewEffet_WithTimer::StaticClass(),
              TOrder_NewEffet_WaitPrecis::StaticClass(), TOrder_NewEffet_WaitOneTurn::StaticClass(),
              TOrder_DoNothingForEver::StaticClass(), TMobileSonHighLight::StaticClass()})
            l.push_back(c);
        // Lists, list orders
        for (TXalClassRef c :
             {TEffetAvecListEtSupport_SuperConcrete::StaticClass(), TEffetSequentiel::StaticClass(),
              TEffetSimultane::StaticClass(), TEffetCompetition::StaticClass(), TEffetRandomCombinaison::StaticClass(),
              TEffetRandomCombinaisonSequentiel::StaticClass(), TEffetRandomCombinaisonSimultane::StaticClass(),
              TOrder_NewEffetForEffetAvecList::StaticClass(), TOrder_NewEffetSequentiel::StaticClass(),
              TOrder_NewEffetSimultanee::StaticClass(), TOrder_NewEffetCompetition::StaticClass(),
              // target information, projectiles, fixed positions, distant children
              TCibleInfo::StaticClass(), TMobilePositionProjectile::StaticClass(),
              TUnitBaliseProjectile::StaticClass(), TLauncher_EffetWithCibleInfo::StaticClass(),
              TContainerOrder_WithObjectToKillOnKill::StaticClass(), TEffetImpact::StaticClass(),
              TXalPosition::StaticClass(), TConcreteXalPosition::StaticClass(),
              TContainerOrderKillableList::StaticClass(),
              TContainerOrderKillableList_For_TContainerOrderWithDistantFils::StaticClass(),
              TContainerOrderWithDistantFils::StaticClass(),
              // selectors and effects on selected targets
              TXalPositionCibleSelectionneur::StaticClass(), TCibleSelectionneur::StaticClass(),
              TPorteurGeneral_CibleSelectionneur::StaticClass(), TCibleGenerale_CibleSelectionneur::StaticClass(),
              TPositionFixe_CibleSelectionneur::StaticClass(), TCampSelectionneur::StaticClass(),
              TEffetDescriptorSurCible::StaticClass(), TEffetDescriptorSurCiblePosition::StaticClass(),
              TOrderNewEffet_ForEffetDescriptorSurCible::StaticClass(),
              TOrderNewEffet_ForEffetDescriptorSurCiblePosition::StaticClass(),
              TOrderNewEffet_FilsDistant::StaticClass()})
            l.push_back(c);
        // The passage orders of lifts
        for (TXalClassRef c : {TOrderPassage::StaticClass(), TOrderAscenseur::StaticClass()}) l.push_back(c);
        // The two passage orders named just above come first and these follow them. A new passage
        // class belongs in this function's family rather than in that short block.
        AppendPassageClasses(l);
        // Kept after the general passage classes, so the lift variants come behind them in the
        // list.
        AppendPassageForAscenseurClasses(l);
        // The property kinds, their effects and orders, units by identifier
        for (TXalClassRef c :
             {TAdditionalProperty::StaticClass(), TAdditionalPropertyMachine::StaticClass(),
              TAdditionalPropertyBoolean::StaticClass(), TAdditionalPropertyObject::StaticClass(),
              TAdditionalPropertyInteger::StaticClass(), TAdditionalPropertySingle::StaticClass(),
              TAdditionalPropertyLock::StaticClass(), TAdditionalPropertyLockMultiple::StaticClass(),
              TAdditionalPropertyHorloge::StaticClass(), TAdditionalPropertyMobile::StaticClass(),
              TTaskMirrorForAdditionalProperty::StaticClass(), TEffetAdditionalPropertyBase::StaticClass(),
              TEffetResetAdditionalProperty::StaticClass(), TEffetStartAdditionalProperty::StaticClass(),
              TEffetNextAdditionalProperty::StaticClass(), TEffetStopAdditionalProperty::StaticClass(),
              TEffetModifyAdditionalProperty::StaticClass(), TEffetSetAdditionalProperty::StaticClass(),
              TEffetRapprocheAdditionalProperty::StaticClass(), TEffetWaitAndLockAdditionalPropertyLock::StaticClass(),
              TEffetUnLockAdditionalPropertyLock_OnKill::StaticClass(),
              TEffetLockAdditionalPropertyLockMultiple::StaticClass(),
              TEffetUnLockAdditionalPropertyLockMultiple_OnKill::StaticClass(),
              TEffetSetBooleanAdditionalProperty::StaticClass(), TEffetSetObjectAdditionalProperty::StaticClass(),
              TContainerOrderWithEffetContextParam::StaticClass(),
              TOrderPatternWithTimerWithEffetContextParam::StaticClass(),
              TOrder_NewEffet_AdditionalProperty::StaticClass(), TOrder_NewEffet_ResetAdditionalProperty::StaticClass(),
              TOrder_NewEffet_StartAdditionalProperty::StaticClass(), TOrder_NewEffet_StopAdditionalProperty::StaticClass(),
              TOrder_NewEffet_NextAdditionalProperty::StaticClass(), TOrder_NewEffet_ModifyAdditionalProperty::StaticClass(),
              TOrder_NewEffet_SetAdditionalProperty::StaticClass(),
              TOrder_NewEffet_SetBooleanAdditionalProperty::StaticClass(),
              TOrder_NewEffet_SetObjectAdditionalProperty::StaticClass(),
              TOrder_NewEffet_UnLockAdditionalPropertyOnKill::StaticClass(),
              TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill::StaticClass(),
              TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill::StaticClass(),
              TOrder_NewEffet_TimedAdditionalProperty::StaticClass(),
              TOrder_NewEffet_RapprocheAdditionalProperty::StaticClass(),
              TOrder_NewEffet_WaitAndLockAdditionalPropertyLock::StaticClass(),
              TOrder_NewEffet_LockAdditionalPropertyLockMultiple::StaticClass(),
              TFromUnitID_CibleSelectionneur::StaticClass()})
            l.push_back(c);
        // The modificators and their timed orders
        for (TXalClassRef c :
             {TEffet_Modificator::StaticClass(), TScaleModificator::StaticClass(), TColorModificator::StaticClass(),
              TClignoteModificator::StaticClass(), TOrientationModificator::StaticClass(),
              TTranslateModificator::StaticClass(), TOrder_NewEffet_OnMobile::StaticClass(),
              TOrder_NewEffet_Scale::StaticClass(), TOrder_NewEffet_Scale_WithRandom::StaticClass(),
              TOrder_NewEffet_ScaleVitesse::StaticClass(), TOrder_NewEffet_Color::StaticClass(),
              TOrder_NewEffet_Clignote::StaticClass(), TOrder_NewEffet_Rotate_VitesseAngulaire::StaticClass(),
              TOrder_RotateCommePaleHelico::StaticClass(), TOrder_NewEffet_Translate_WithDestination::StaticClass(),
              TOrder_NewEffet_Translate_WithVitesse::StaticClass(), TColorModificatorFromCouleurCamp::StaticClass(),
              TClefModificator::StaticClass(), TScaleFromContextModificator::StaticClass(),
              TScaleFromContextModificator_Accesseur::StaticClass(), TScaleFromPVModificator::StaticClass(),
              TScaleFromAdditionalPropertyModificator::StaticClass(), TSuperOrder_NewEffet_Cursor::StaticClass(),
              TOrder_NewEffet_Cursor::StaticClass(), TOrder_NewEffet_Cursor_WithAccesseur::StaticClass(),
              TOrder_NewEffet_Cursor_CommmeMobileNomme::StaticClass(),
              TOrder_RotateUseMobilePositionOrientation::StaticClass(),
              TOrder_NewEffet_RotateFromAccesseur::StaticClass(),
              TOrder_NewEffet_RotateFromAccesseur_Angle::StaticClass(),
              TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire::StaticClass(),
              TOrder_NewEffet_ScaleWithContextValue::StaticClass(), TOrder_NewEffet_ScaleWithPV::StaticClass(),
              TOrder_NewEffet_ScaleWithAccesseur::StaticClass(),
              TOrder_NewEffet_ScaleWithAdditionalProperty::StaticClass()})
            l.push_back(c);
        // Target-parameter effects and their orders, with TTypeWarrior in front. By name the two
        // go in pairs: nine effects from TEffetFollowPosition to TEffetAttaque, then nine orders
        // in the same sequence, from TOrderNewEffet_FollowPosition to TOrderNewEffet_Attaque,
        // behind TOrderNewEffet_WithCibleParam. A new effect of this kind needs a line in both
        // halves if it has an order of its own. TEffetCreateUnit is also the class that the
        // effects context asks the database for when it counts the units a map makes, so replacing
        // it here affects that count too.
        for (TXalClassRef c :
             {TTypeWarrior::StaticClass(), TEffetDescriptorAvecCibleParam::StaticClass(),
              TEffetDescriptorAvecCibleParamAndRandom::StaticClass(), TEffetFollowPosition::StaticClass(),
              TEffetShootPosition::StaticClass(), TEffetShootEnnemy::StaticClass(), TEffetCreateUnit::StaticClass(),
              TEffetCreateUnitInWarp::StaticClass(), TEffetAddWarrior::StaticClass(), TEffetAddInWarp::StaticClass(),
              TEffetUtilise::StaticClass(), TEffetAttaque::StaticClass(),
              TOrderNewEffet_WithCibleParam::StaticClass(), TOrderNewEffet_FollowPosition::StaticClass(),
              TOrderNewEffet_ShootPosition::StaticClass(), TOrderNewEffet_ShootEnnemy::StaticClass(),
              TOrderNewEffet_CreateUnit::StaticClass(), TOrderNewEffet_CreateUnitInWarp::StaticClass(),
              TOrderNewEffet_AddWarrior::StaticClass(), TOrderNewEffet_AddInWarp::StaticClass(),
              TOrderNewEffet_Utilise::StaticClass(), TOrderNewEffet_Attaque::StaticClass()})
            l.push_back(c);
        // From here to the end each family lists its own classes. Adding a class to one of them
        // needs no change here; adding a family needs its header above and one call in this run.
        AppendMiscEffectClasses(l);
        AppendCameraEffectClasses(l);
        // These calls are independent statements, but swapping two of them swaps their whole
        // groups of classes in the list.
        AppendMapEffectClasses(l);
        AppendGroupEffectClasses(l);
        // Rules come ahead of conditions and selectors, and all three follow the effects named
        // directly in the blocks above.
        AppendRulesClasses(l);
        AppendConditionClasses(l);
        // The general target selectors, such as TCibleSelectionneur, are already in the list from
        // the block of lists and targets; only the remaining ones belong in this family.
        AppendSelectorClasses(l);
        // TTypeWarrior is already in the list, at the head of the last block, so this family must
        // not add it again.
        AppendUnitTypeClasses(l);
        AppendMovementEffectClasses(l);
        AppendAmbientCreatureClasses(l);
        AppendSequencerClasses(l);
        AppendInterfaceEffectClasses(l);
        // The projectile effects go last, after the interface ones, although their header stands
        // beside the movement header. TMobilePositionProjectile and TUnitBaliseProjectile are not
        // part of this call's work: they were added with the target information.
        AppendProjectileEffectClasses(l);
        // From here the vector is const and no longer grows, so references to its elements and
        // iterators into it stay valid as long as the list does.
        return l;
    }();
    // Later calls come straight here and answer the same object, so callers may keep the reference
    // instead of copying the vector.
    return list;
}

// The counterpart for classes that data does not name. A class put here is not registered by
// RegisterEffectsClasses, which reads the other list only; one that data has to find by name must
// go there instead.
const std::vector<TXalClassRef>& EffectsInternalClassList() {
    // Empty at present, so a loop over it does nothing. It is a static because the function
    // answers a reference, which has to outlive the call.
    static const std::vector<TXalClassRef> list;
    return list;
}

// The first call also builds the list, so the StaticClass functions and Append functions it uses
// must be ready to run by then. The classes of the libraries below are expected to be registered
// earlier, since the order across libraries is set by the order of such calls and not by anything
// in the list.
void RegisterEffectsClasses() {
    // The list goes over whole and in order; there is no way to register one family alone from
    // here.
    RegisterClassArray(EffectsClassList());
}
