/*
 * Builds two fixed tables of class references and hands the first to the class registry.
 * UnitsClassList holds the classes that data may name; UnitsInternalClassList holds those that
 * code alone makes or names, and no function here registers it. Each table is put together on its
 * first request and returned by reference from then on, so callers share one vector.
 * RegisterUnitsClasses passes on the first table alone, while RegisterClassesUpToUnits registers
 * the lower libraries before it. The order of entries in the first table is the registration
 * order, so where a line stands matters as much as its being there.
 */
#include "units/UnitsClasses.h"

#include "effects/EffectsClasses.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "world/WorldClasses.h"

#include "units/ai/ConditionForDecision.h"
#include "units/ai/RandomSeedRecord.h"
#include "units/weapons/TrajectoryHelpers.h"
#include "units/aptitudes/EffetActionOrdres.h"
#include "units/aptitudes/Aptitudes.h"
#include "units/aptitudes/XalValueAccesseursByName.h"
#include "units/orders/HelperTaskFacetGiveOrder.h"

#include "units/markers/DebugAction.h"

#include "qdl/db/QDLBinHelper.h"
#include "units/anim/AnimLod3D.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/altar/AnimStateMachineAltar.h"
#include "units/anim/lift/AnimStateMachineAscenseur.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "units/anim/requests/EffetRequest.h"
#include "units/camps/Camp2.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/ArmyEvaluators.h"
#include "units/combat/Damage.h"
#include "units/combat/WeaponCarac.h"
#include "units/combat/SoldatCarac.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/records/MapRecords.h"
#include "units/records/MapRecords_Combat.h"
#include "units/records/MapRecords_Orders.h"
#include "units/records/MapRecords_Movement.h"
#include "units/records/SaveKardun.h"
#include "units/vignettes/VignetteKinds.h"
#include "units/spells/EffetSortilege.h"
#include "units/factories/WarriorKreator.h"
#include "units/fog/FogOfWarManager.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"
#include "units/usine/UsineDFM.h"
#include "units/warps/Warp.h"
#include "units/weapons/EffetDescriptorShoot.h"
#include "units/weapons/WeaponDescriptor.h"

// The table is filled group by group, and the position of a group here is the position of its
// classes in the registration. A new class that data must be able to name belongs in this table;
// placed in UnitsInternalClassList instead, it would not reach the registry through
// RegisterUnitsClasses. Nothing filters the entries: a class written twice would stand twice in
// the vector.
const std::vector<TXalClassRef>& UnitsClassList() {
    // The lambda runs once, on the first call, and not while the program's globals are being set
    // up, so the StaticClass calls do not depend on the order in which source files initialise
    // their statics. A second thread arriving during the first call waits for it to finish. If the
    // lambda throws, the static stays unset and the next call builds the table afresh. Code
    // reached from the lambda, AiClassList included, must not call UnitsClassList itself:
    // re-entering the initialisation of a local static is undefined behaviour.
    static const std::vector<TXalClassRef> list = [] {
        // A plain local vector collects the entries because the static one is const and cannot be
        // appended to after its initialisation.
        std::vector<TXalClassRef> l;
        // These first four entries take positions 0 to 3 ahead of every loop below, so inserting a
        // class among them shifts the position of all that follow.
        l.push_back(TInterfaceDescriptor::StaticClass());
        l.push_back(TInterfaceDescriptor_SkullRing::StaticClass());
        l.push_back(TArmureDescriptor::StaticClass());
        l.push_back(TSoldatCarac::StaticClass());
        // The braced list needs elements of one and the same type, since the loop deduces an
        // initializer_list from them; an expression of another type would not compile here, though
        // push_back might accept it after a conversion. The list's storage lasts until the loop
        // ends. Nine classes are appended in written order: with four already present they take
        // positions 4 to 12, and the weapons loop after them starts at 13.
        for (TXalClassRef c : {TArmureDescriptorConstante::StaticClass(), TArmureDescriptorMagique::StaticClass(),
                               TDamageDescriptor::StaticClass(), TDamageDescriptorConstante::StaticClass(),
                               TWeaponCarac::StaticClass(), TArmyEvaluator_PuissanceTotale::StaticClass(),
                               TArmyEvaluator_NombreUnit::StaticClass(), TArmyEvaluator_NombreUnitStresse::StaticClass(),
                               TArmyEvaluator_SanteDuGroupe::StaticClass()})
            l.push_back(c);

        // Weapons and the shoot effect.
        for (TXalClassRef c : {TWeaponDescriptor::StaticClass(), TWeaponDescriptor_Tournament::StaticClass(),
                               TWeaponDescriptor_Instantane::StaticClass(), TWeaponDescriptor_Projectile::StaticClass(),
                               TWeaponDescriptor_ProjectileLineaire::StaticClass(),
                               TWeaponDescriptor_ProjectileMissile::StaticClass(), TEffetDescriptorShoot::StaticClass()})
            l.push_back(c);

        // Spell effects and hit-point actions.
        for (TXalClassRef c : {TEffetDescriptorSortilege::StaticClass(), TOrder_NewEffetSortilege::StaticClass(),
                               TEffetDescriptorSortilegeModifDamageInflige::StaticClass(),
                               TEffetDescriptorSortilegeModifDamageRecu::StaticClass(),
                               TEffetDescriptorSortilegeMultiplicateurVitesse::StaticClass(),
                               TEffetDescriptorSortilegeInvisibilite::StaticClass(),
                               TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW::StaticClass(),
                               TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction::StaticClass(),
                               TEffetDescriptorSortilegeConfusion::StaticClass(),
                               TEffetDescriptorSortilegeRendIncontrolableParLeJoueur::StaticClass(),
                               TEffetDescriptorSortilegeChangeUnitIACategory::StaticClass(),
                               TEffetDescriptorSortilegeChangeCamp::StaticClass(),
                               TEffetDescriptorSortilegeRadar::StaticClass(), TEffetActionChangePV::StaticClass(),
                               TEffetActionLanceMaladie::StaticClass()})
            l.push_back(c);

        // Unit markers, camps and the unit factories.
        for (TXalClassRef c :
             {TUnitBaliseWarrior::StaticClass(), TNewBatiment::StaticClass(), TMarine::StaticClass(),
              TCamp2::StaticClass(), TWarp::StaticClass(), TFormationListForWarp::StaticClass(),
              TWarriorKreator::StaticClass(), TWarriorKreatorGeneric::StaticClass(),
              TWarriorKreatorWarrior::StaticClass(), TWarriorKreator_Warrior::StaticClass(),
              TWarriorKreatorMarine::StaticClass(), TWarriorKreatorNewBatiment::StaticClass(),
              TWarriorKreatorAscenseur::StaticClass(), TWarriorKreatorUnitBaliseCamp::StaticClass(),
              TWarriorKreatorUnitBaliseWayPoint::StaticClass(), TWarriorKreatorVignette::StaticClass(),
              TWarriorKreatorVignetteCreationUnit::StaticClass(), TWarriorKreatorVignetteWayPoint::StaticClass(),
              TWarriorKreatorVignetteCameraWayPoint::StaticClass(), TWarriorKreatorVignetteGroup::StaticClass(),
              TWarriorKreatorVignetteEffet::StaticClass(), TWarriorKreatorVignetteRepere::StaticClass(),
              TWarriorKreatorVignetteIncludeQDL::StaticClass()})
            l.push_back(c);

        // Map objects: decors, markers, the waypoint unit and the marker target selectors.
        for (TXalClassRef c :
             {TMobilePositionForUnitBaliseDecorsASE::StaticClass(), TUnitBaliseDecorsASE::StaticClass(),
              TWarriorKreator_UnitBaliseDecorsASE::StaticClass(), TVignette::StaticClass(),
              TVignetteIncludeQDL::StaticClass(), TVignetteWaypoint::StaticClass(),
              TVignetteCameraWayPoint::StaticClass(), TVignetteGroup::StaticClass(), TVignetteEffet::StaticClass(),
              TVignetteRepere::StaticClass(), TVignetteCreationUnit::StaticClass(),
              TObjetParametreForVignetteWayPoint::StaticClass(),
              TObjetParametreForVignetteCameraWayPoint::StaticClass(), TUnitBalise_patched::StaticClass(),
              TUnitBaliseWayPoint::StaticClass(), TFromVignette_CibleSelectionneur::StaticClass(),
              TFromVignetteRealObject_CibleSelectionneur::StaticClass(),
              TFormationListForTFromVignette_CibleSelectionneur::StaticClass()})
            l.push_back(c);

        // Save records of map objects, their savers, the map-object saver and loader.
        for (TXalClassRef c :
             {TNWSaveKardunObject::StaticClass(), TNWSaveKardunPosition::StaticClass(),
              TNWSaveKardunUnitBalise::StaticClass(), TNWSaveKardunVignette::StaticClass(),
              TNWSaveKardunVignetteCreationUnit::StaticClass(), TNWSaveKardunVignetteEffet::StaticClass(),
              TNWSaveKardunVignetteIncludeQDL::StaticClass(), TNWSaveKardunUnitBaliseCamp::StaticClass(),
              TNWSaveKardunDecors::StaticClass(), TQDLObjet3DInfo::StaticClass(), TUBSauvegardor::StaticClass(),
              TUBSauvegardorDecors::StaticClass(), TUBSauvegardorVignette::StaticClass(),
              TUBSauvegardorVignetteCreationUnit::StaticClass(), TUBSauvegardorUnitBalise::StaticClass(),
              TUBSauvegardorVignetteEffet::StaticClass(), TUBSauvegardorVignetteIncludeQDL::StaticClass(),
              TUBSauvegardorUnitBaliseCamp::StaticClass(), TSaveKardun::StaticClass(),
              TSaveKardun_Kardun::StaticClass(), TLoadObjets3D::StaticClass(),
              TNWSaveKardunProjectile::StaticClass(), TNWSaveKardunRequest::StaticClass(),
              TNWSaveKardunSpell::StaticClass(), TNWSaveKardunTaskLayers::StaticClass(),
              TNWSaveKardunWalk::StaticClass(), TNWSaveKardunPathCell::StaticClass()})
            l.push_back(c);

        // The animated model's mesh swap and the machines' saved contexts.
        for (TXalClassRef c : {TModel3DModificator::StaticClass(), TAnimStateMachineContext::StaticClass(),
                               TAnimStateMachineContextBoolean::StaticClass(),
                               TAnimStateMachineContextBooleanSingle::StaticClass(),
                               TAnimStateMachineContextUnitList::StaticClass(),
                               TAnimStateMachineContextUnitListAndBoolean::StaticClass(),
                               TAnimStateMachineContextUnitListAndOrderInterfaceParam::StaticClass()})
            l.push_back(c);

        // Animation actions and the request effects (data and peers ask a unit through them).
        for (TXalClassRef c : {TAnimAction::StaticClass(), TSubmitPositionNode::StaticClass(),
                               TEffet_RequestFollowFormation::StaticClass(), TEffet_RequestShootEnnemy::StaticClass(),
                               TEffet_RequestShootPosition::StaticClass(), TEffet_RequestUtilise::StaticClass(),
                               TEffet_RequestAction::StaticClass(), TEffet_RequestEnchantement::StaticClass(),
                               TEffet_RequestSubmitPosition::StaticClass(),
                               TEffet_RequestSubmitPositionList::StaticClass()})
            l.push_back(c);

        // The unit factories file.
        for (TXalClassRef c : {TUsineDFMComponentCollection::StaticClass(),
                               TUsineDFMComponentCollectionItem::StaticClass(), TUsineDFMComponent::StaticClass(),
                               TWarriorCollectionItem::StaticClass(), TUsineDFM::StaticClass(),
                               TUsineDFM_01::StaticClass(), TUsineDFM_02::StaticClass(), TUsineDFM_03::StaticClass(),
                               TUsineDFM_04::StaticClass(), TDebugAction::StaticClass()})
            l.push_back(c);

        // The AI's decision descriptors and the conditions they test.
        for (TXalClassRef c : AiClassList()) l.push_back(c);
        // The player's order helper.
        for (TXalClassRef c : {THelperTaskFacetGiveOrder::StaticClass(), THelperTaskFacetGiveOrderKardun::StaticClass()})
            l.push_back(c);

        // Special aptitudes, the accessors that read values by name, the order actions.
        for (TXalClassRef c : {TSpecialAptitude::StaticClass(), TSpecialAptitudeSkullRing::StaticClass(),
                               TSpecialAptitude_WithExecute::StaticClass(), TSpecialAptitudeMove::StaticClass(),
                               TSpecialAptitudeAttack::StaticClass(), TSpecialAptitudeStop::StaticClass(),
                               TSpecialAptitudeLigne::StaticClass(), TSpecialAptitudeAction::StaticClass(),
                               TSpecialAptitudeDefault::StaticClass(), TSpecialAptitudeDecharge::StaticClass(),
                               TSpecialAptitudeSetRallyPoint::StaticClass(), TSpecialAptitude_WithEffet::StaticClass(),
                               TSpecialAptitude_WithEffetAtPosition::StaticClass(),
                               TSpecialAptitude_WithEffetAtDefaultPosition::StaticClass(),
                               TSpecialAptitude_WithEffetAtPointedUnit_IFP::StaticClass(),
                               TXalValueAccesseurFromQDLDataBase::StaticClass(),
                               TXalValueAccesseurFromXalObject::StaticClass(),
                               TEffetActionOrdreDeResterSurPlace::StaticClass(),
                               TEffetActionOrdreDeTrouverUnePlaceLibre::StaticClass(),
                               TEffetActionForgetUtilise::StaticClass(), TEffetActionRejoindreRallyPoint::StaticClass(),
                               TEffetActionCreateAdditionalProperty_IFN::StaticClass()})
            l.push_back(c);
        // The tilting unit positions (the factory makes them by class name).
        for (TXalClassRef c :
             {TMobilePositionInclineAvecLeSol::StaticClass(), TMobilePositionInclineAvecLaVitesse::StaticClass()})
            l.push_back(c);
        // By this point the AI classes have been spliced in from AiClassList, between the
        // factories file's classes and the order helpers. The final length therefore depends on
        // that list too, and a class added there moves the helpers, the aptitudes and the tilting
        // positions further down without any edit in this function. Returning the local by name
        // moves it or builds it in place, so the entries are not copied.
        return l;
    }();
    // The reference stays good until the static destructors run at program exit. As the vector is
    // const and never grows after its construction, iterators and element addresses taken by a
    // caller stay good for the same time.
    return list;
}

// A class belongs here when code makes its objects and data has no need of its class name. The
// name's prefix does not settle the matter: TOrder_NewEffetSortilege stands in the other table,
// while the request effects' orders stand here and the effects they go with, such as
// TEffet_RequestAction, stand there. An object may still be reached by data through a database
// name, as the fog manager is, without its class being nameable.
const std::vector<TXalClassRef>& UnitsInternalClassList() {
    // This static is separate from the one in UnitsClassList: asking for either table does not
    // build the other, and the two may be asked for in either order.
    static const std::vector<TXalClassRef> list = [] {
        // The loops and single entries below add 5, 8, 1, 2, 1, 1 and 2 classes, in that order,
        // which makes 20 in all. Unlike the first table, this one takes in no list from elsewhere,
        // so its whole content can be read here.
        std::vector<TXalClassRef> l;
        // Animation orders and the model with a machine (machines and states are made by code).
        for (TXalClassRef c : {TOrderPlayAnimationMobileSonAnimLod3D::StaticClass(),
                               TOrderPlayAnimationMobileSonAnimLod3D_Default::StaticClass(),
                               TOrder_NewEffet_ChangeAnimLod3D::StaticClass(), TOrder_DoILaunchOnEnd::StaticClass(),
                               TMobileSonAnimLod3DWithStateMachine::StaticClass()})
            l.push_back(c);
        // The request effects' orders.
        for (TXalClassRef c :
             {TOrderNewEffet_RequestFollowFormation::StaticClass(), TOrderNewEffet_RequestAction::StaticClass(),
              TOrderNewEffet_RequestEnchantement::StaticClass(), TOrderNewEffet_RequestSubmitPosition::StaticClass(),
              TOrderNewEffet_RequestSubmitPositionList::StaticClass(), TOrderNewEffet_RequestShootEnnemy::StaticClass(),
              TOrderNewEffet_RequestShootPosition::StaticClass(), TOrderNewEffet_RequestUtilise::StaticClass()})
            l.push_back(c);
        // The altar's waiting order (its machine and states are made by code).
        l.push_back(TOrderAltar::StaticClass());
        // The passage and building orders of carriers and drop zones (machines and states are made by
        // code).
        for (TXalClassRef c : {TOrderTransport::StaticClass(), TOrderDropZone::StaticClass()}) l.push_back(c);
        // The lift machine's check order (the passage order is the effects').
        l.push_back(TOrderCheckForNewState::StaticClass());
        // Made by the start-up, reached by data through its database name.
        l.push_back(TFogOfWarManager::StaticClass());
        // Made by the start-up for the program's run.
        for (TXalClassRef c : {THelperTrajectoireParabolique::StaticClass(), TRandSeedRecord::StaticClass()})
            l.push_back(c);
        // The finished vector becomes the const static, so a class can join the table only by an
        // edit inside the lambda, not at run time.
        return l;
    }();
    // Callers get the shared table itself, not a copy; one that needs a changed or sorted version
    // must copy it first.
    return list;
}

// The first call also builds the table, if nothing has asked for it yet. The classes of the
// libraries below are not touched: a caller that uses this function directly must have registered
// them beforehand, or use RegisterClassesUpToUnits, which does both.
void RegisterUnitsClasses() { RegisterClassArray(UnitsClassList()); }

void RegisterClassesUpToUnits() {
    // The lower libraries go first because the units' classes are to come after theirs in the
    // registration order. Swapping the two calls would still register the same classes but would
    // break that order.
    RegisterClassesUpToRenderWorld();
    RegisterUnitsClasses();
}
