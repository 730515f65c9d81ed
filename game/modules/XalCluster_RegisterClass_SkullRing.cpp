/*
 * Binds the class names used by the game's data to classes linked into the program. Fourteen name
 * tables feed one lookup, BoundClass, built once from kBound and the libraries' class lists; a
 * name it can't resolve is pending, not an error. PreRun drives the work: RegisterGameClasses
 * registers the resolved classes group by group, then the libraries' own sets and GameClassList,
 * and the property editors last. PendingClassNames walks the same tables for the names left over,
 * which PreRun logs. Tables and lookup stay constant, so both functions agree on what is bound.
 */
#include "game/modules/XalCluster_RegisterClass_SkullRing.h"
#include "game/match/NewCarteEnvironment.h"
#include "game/match/PartieKardun.h"
#include "session/saves/VersionInfo.h"
#include "game/modules/XalCluster_FreeInterface2D.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "game/modules/XalCluster_MultiLangueBase.h"
#include "game/modules/XalCluster_OutGame.h"

#include <unordered_map>
#include <unordered_set>

#include "app/AppClassList.h"
#include "app/settings/DiversMetaData.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "units/UnitsClasses.h"
#include "ui/UiClasses.h"
#include "session/SessionClasses.h"
#include "sound/SoundClasses.h"
#include "editor/EditorClasses.h"
#include "editor/proplist/PropertyEditors.h"
#include "effects/EffectsClasses.h"
#include "world/WorldClasses.h"

XAL_IMPLEMENT_CLASS(TXalCluster_RegisterClass_SkullRing)

namespace {
// Not owned. RegisterVarGlobal sets it and ReleaseResources clears it, so Global() is null outside
// that span.
TXalCluster_RegisterClass_SkullRing* gRegisterClass = nullptr;

// A view of one name table: its first entry and its length. It owns nothing, and the tables have
// no end marker, so every walk has to stop at Count.
struct TClassGroup {
    const char* const* Names;
    int Count;
};

// The tables hold plain strings, so a name can be listed before its class exists; it is pending
// until BoundClass finds it. Order shows in two places: the array given to RegisterClassArray and
// the pending list. This table has 29 names, so its row in kGroups carries Count 29. A thirtieth
// name needs no other edit, because the length is taken with std::size.
constexpr const char* kGroup1[] = {
    "TCameraDynamicProperty", "TModeleBoundingBoxSimple_Carac", "TModelForSupport3DForLien_Fil_Blend",
    "TModelForSupport3DForLien_Ruban_AlphaDetail", "TTourInfoPickKardun", "TTourInfoPick",
    "TGraphicCaracBoundingBox", "TGraphicCaracGeometric_AbsoluMatrix",
    "TObjetARendreFactoryCarac_Decal_Alpha", "TObjetARendreFactoryCarac_Decal_AlphaDetail",
    "TObjetARendreFactoryCarac_Decal_Ombre", "TObjetARendreFactoryCarac_Decal_Blend",
    "TEffetDescriptorSortilegeModifDamageInflige", "TEffetDescriptorSortilegeModifDamageRecu",
    "TEffetDescriptorSortilegeMultiplicateurVitesse", "TEffetDescriptorSortilegeInvisibilite",
    "TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW",
    "TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction", "TEffetDescriptorSortilegeRadar",
    "TEffetDescriptorSortilegeConfusion", "TEffetDescriptorFollowTrajectoireLobotomie",
    "TEffetDescriptorPositionne", "TEffetDescriptorShoot", "ZIDSunLight", "TTextFormatProperties",
    "TRandomVectorDescriptor_Boite", "TRandomVectorDescriptor_ASEBoite", "TTextureAnimationDescriptor",
    "TGraphicCarac3D_WithModelSupport",
};
// Three names here have their own rows in kBound: the two TXalSingleTable names and
// TNewCarteEnvironment. The others depend on a library's list. Names need not begin with T, as
// ZIDMeshForXFile shows; nothing in the lookup asks for it.
constexpr const char* kGroup2[] = {
    "TVignetteGroup", "TXalGraphicScene_3D_PrincipaleTournament_Carac",
    "TXalGraphicScene_3D_RefletTournament_Carac", "TXalGraphicScene3D_Ombre_Carac",
    "TGenerateurOmbreStatique", "TIFNewFrame", "TScaleFrom_ParamCursorable", "TCameraMover_FollowCurve",
    "TCameraMover3DVueDuDessus", "TCameraMover_InGameTournament", "TCameraMoverSuiveur",
    "TEffetDescriptorAction", "TXalSingleTableComponentWithInterpolation", "TXalSingleTableBitmapComponent",
    "TGraphicCarac_LauncherEffet", "TGraphicCaracTourelle", "TXalXFile_Difference",
    "TDifferenceByMeshBitsPasDePerte", "TDifferenceByMeshNoDiff", "TXalXFileQDLInfoMeshList",
    "TXalXFileQDLInfo", "ZIDMeshForXFile", "TXalXFile", "TNewXalXFile", "TNewXalVertexBuffer",
    "TNewXalIndexBuffer", "TXalVBSystem", "TXalIBSystem", "TGGroupDescription", "TGameWorld_BigModel3D_Carac",
    "TGameWorld_Ocean_Carac", "TGameWorld_MipMapForUnitBalise_Carac",
    "TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac", "TGameWorld_NewDalle3D_Reflet_Carac",
    "TGameWorld_Arene", "TNewCarteEnvironment", "TQDLObjet3DInfo", "TEffetDescriptorSurCible",
    "TEffetDescriptorSurCiblePosition", "TUnitSelectedByUser_CibleSelectionneur",
    "TSameUnit_CibleSelectionneur", "TNewUnitBaliseAtSamePosition_CibleSelectionneur",
    "TFromVignette_CibleSelectionneur", "TFromVignetteRealObject_CibleSelectionneur",
    "TFromDecors_CibleSelectionneur", "TCibleGenerale_CibleSelectionneur",
    "TUnitBaliseCamp_CibleSelectionneur", "TPorteurGeneral_CibleSelectionneur",
    "TSelectNearestUnitsFromSubSelection_CibleSelectionneur", "TFromContext_CibleSelectionneur",
    "TCampInCircle_CibleSelectionneur", "TFriendInCircle_CibleSelectionneur",
    "TSameCampInCircle_CibleSelectionneur", "TEnnemyInCircle_CibleSelectionneur",
    "TLastCreatedUnitOfTypeWarrior_CibleSelectionneur", "TPositionFixe_CibleSelectionneur", "TXalPosition",
    "TConcreteXalPosition",
};
// Some names are the beginning of others, such as TExclusiveMode and TExclusiveModeSet. The lookup
// compares whole names, so binding the shorter one does nothing for the longer.
// TXalNotifyEventObject and its _WithEvent and _NoEventForQDL forms therefore each need their own
// row in kBound.
constexpr const char* kGroup3[] = {
    "TAnimCameraKey", "TAnimCameraRecord", "TAnimCameraRecordModifior_AddAtEnd",
    "TAnimCameraRecordModifior_AddPause", "TAnimCameraRecordModifior_AddLiaison",
    "TAnimCameraRecordModifior_Flouification", "TEffetDescriptorAnimCamera",
    "TXalValueAccesseurFromQDLDataBase", "TXalValueAccesseurIsAuJoueurOrCanControl",
    "TXalValueAccesseurFromAdditionalProperty", "TXalValueAccesseurPVAsString",
    "TXalValueAccesseurFromXalObject", "TEffetXALBModificator", "TEffetSelonCritere",
    "TEffetDescriptor_ChangeAltitude", "TBasicFont", "TLetterContainer", "TPointBoundingVolumeCylinder",
    "TPointBoundingVolumeOmega", "TMouseCursorAnimation", "TMouseCursorAnimationPrioritizer",
    "TSingleAnimationMouseCursorAnimationRequestor", "TMouseCursorAnimationRequestorPropRectangle",
    "TSingleAnimationMouseCursorAnimationRequestorFromCondition", "TVertexAndIndexBuffer", "TExclusiveMode",
    "TExclusiveModeSet", "TConditionFromExclusiveMode", "TGraphicCaracGenOmbre", "TIFControl",
    "TIFGraphicModel_BoutonPlat", "TIFGraphicModel_Panel", "TIFGraphicModel", "TIFControlForPage",
    "TIFControlForPageSheet", "TXalNotifyEventObject", "TXalNotifyEventObject_WithEvent",
    "TXalNotifyEventObject_NoEventForQDL", "TXalNotifyPositionEventObject_WithConversion",
    "TXalNotifyEventObject_LocalMousePositionInSender", "TAutomateInfoForCheckBox_MultipleButton",
    "TAutomateInfoForCheckBox_OneButton", "TIFGraphicModel_CheckBouton", "TIFGraphicModel_NBFils",
    "TScaleFromPVModificator_XalWinControl", "TScaleFromAdditionalPropertyModificator_XalWinControl",
};
// TOptionGraphic_General, TOptionGraphic_Config and TOptionGraphic_NiveauDeDetail each stand here
// twice. If the three are bound, the group's array holds six entries for them and the bound total
// rises by six; if they are pending, the report names three. RegisterClassArray is thus given the
// same class more than once whenever a repeated name is bound.
constexpr const char* kGroup4[] = {
    "TIFControlForWarp", "TIFControlForSelection", "TIFControlForTransport", "TIFControlForDropZone",
    "TIFControl_SpecialAptitudeSkullRing", "TIFGraphicModel_OneClickOnLand", "TXalVirtualKeyClavier",
    "TXalMultiVirtualKey", "TDynamicLandPositionMinimap", "TEffetClickSurIFControl",
    "TIFControl_CibleSelectionneur", "TXalWinControl_CibleSelectionneur", "TEffetDescriptor_Selection",
    "TConditionIsSelected", "TEffet_LaunchEvent", "TXalBenchmarkPropertyManagor", "TXalBenchmarkResult",
    "TXalBenchmarkOneFrame", "TEffet_PlaceCamera", "TEffet_PlaceUnitFromCamera", "TEffet_ChangeCameraMover",
    "TEffetXalDebug", "TXalHeapStatus", "TArmyEvaluator_NombreUnit", "TArmyEvaluator_NombreUnitStresse",
    "TCampSelectionneur_FromCibleSelectionneur", "TCampSelectionneur_Constant", "TXalDirectXResolution",
    "TEffetContextParamKardun", "TAnimAction", "TOptionGraphic_General", "TOptionGraphic_Config",
    "TOptionGraphic_NiveauDeDetail", "TAdditionalPropertyMobile", "TCibleSelectionneurMinimap",
    "TMinimapManager", "TMinimapManagerVargants", "TMinimapDescriptor", "TOptionGraphic_General",
    "TOptionGraphic_Config", "TOptionGraphic_NiveauDeDetail", "TOptionGraphic_Divers",
    "TEffet_RequestFollowFormation", "TEffet_RequestShootEnnemy", "TEffet_RequestShootPosition",
    "TEffet_RequestUtilise", "TEffet_RequestAction", "TEffet_RequestSubmitPosition",
    "TEffet_RequestSubmitPositionList", "TSubmitPositionNode", "TOptionSon_Config",
};
// TOrderNewEffet_ and TOrder_NewEffet_ are both in use, even side by side:
// TOrderNewEffet_FilsDistant comes just before TOrder_NewEffet_Color. The underscore is part of
// the key, so a new entry has to follow its class's ClassName() on that point. TPlancherInfo is in
// group 7 as well.
constexpr const char* kGroup5[] = {
    "TSkullRingSessionData", "TOrderNewEffet_CreateUnit", "TOrderNewEffet_FollowPosition",
    "TOrderNewEffet_ShootPosition", "TOrderNewEffet_ShootEnnemy", "TOrderNewEffet_AddWarrior",
    "TOrderNewEffet_CreateUnitInWarp", "TOrderNewEffet_Utilise", "TOrderNewEffet_Attaque",
    "TOrder_NewEffet_FireAndForget", "TOrderNewEffet_RequestFollowFormation",
    "TOrderNewEffet_RequestShootPosition", "TOrderNewEffet_RequestShootEnnemy",
    "TOrderNewEffet_RequestUtilise", "TOrderNewEffet_RequestAction", "TOrderNewEffet_RequestSubmitPosition",
    "TOrderNewEffet_FilsDistant", "TOrder_NewEffet_Color", "TOrder_NewEffet_Clignote",
    "TOrder_NewEffet_Scale", "TOrder_RepeatSimultane", "TCampNeutre", "TNWSaveKardunUnitBaliseCamp",
    "TPathControlerCaseMacro", "TCoordonneeGrandeCase", "TCoordonneePetiteCase", "TEffetExecuteScript",
    "TMessageEnveloppe", "TCurrentMessageIndex", "TPlancherInfo", "TEffetAction", "TEffetActionChangePV",
    "TEffetActionSetNationalite", "TEffetActionLanceMaladie", "TEffetActionLobotomiseAvantPassage",
    "TEffetActionDeLobotomiseApresPassage", "TEffetActionChangePlancherToNil",
    "TEffetActionChangePlancherToPlancherDuPorteur", "TEffetActionChangePlancherAscenseurHaut",
    "TEffetActionChangePlancherAscenseurBas", "TEffetActionQuitterAscenseur", "TEffetActionQuitterPassage",
    "TEffetActionAddToWarp", "TEffetActionRetrieveFromWarp", "TEffetActionOrdreDeResterSurPlace",
    "TEffetActionOrdreDeTrouverUnePlaceLibre", "TMortDescriptorComponent",
};
// No name of this table has a row in kBound, so each is bound only when one of the libraries'
// lists holds a class of that name. TGraphicCarac3DVol and TGraphicCarac3DVolant are two separate
// keys.
constexpr const char* kGroup6[] = {
    "TEntreeDescriptorPonctuelle", "TEntreeDescriptorLigne", "TSoldatCarac", "TMouvementDescriptor",
    "TGraphicDataAnim", "TGraphicDataAnimSimple", "TPassageDescriptor", "TPassageDescriptorForAscenseur",
    "TGraphicCarac", "TGraphicCarac2D", "TGraphicCarac3D", "TGraphicCarac3DMobile",
    "TGraphicCarac3DWalkerTireur", "TGraphicCarac3DWalkerTireurRampeur", "TGraphicCarac3DVol",
    "TGraphicDescriptor", "TGraphicCarac3DWalkerTireurVolantTireur", "TGraphicCarac3DActionable",
    "TGraphicCarac3DVolant", "TGraphicCarac3DTransportVolant", "TGraphicCarac3DDropZone",
    "TGraphicCarac3DAltar", "TGraphicCarac3DTransportWalker", "TGraphicCarac3DTransportVolantTireur",
    "TGraphicCarac3DVolantTireur", "TGraphicCarac3DTransportVolantTireurWalkerTireur", "TInterfaceDescriptor",
    "TInterfaceDescriptor_SkullRing", "TBoundingBoxDescriptorDirect", "TBoundingBoxDescriptor",
    "TBoundingBoxDescriptorModelASE", "TGraphicCaracWithMouvement", "TGraphicCaracAscenseurAndPlancher",
    "TGraphicCaracDoubleAscenseurAndPlancher", "TGraphicCaracOccupationPlancher",
    "TGraphicCaracOccupeRectangleAuSol", "TPlancherDescriptorRectangle", "TLigneBrisee3D_Streamable",
    "TTypeWarriorDecors", "TWeaponCarac", "TPlacementDescriptor", "TPlacementCarac", "TScannerDescriptor",
    "TScannerAnalysor", "TUnitIACategory", "TIAMicroDescriptor", "TDecisionDescriptor",
    "TDecisionDescriptorPriorite", "TDecisionDescriptorAction", "TDecisionDescriptorCondition",
    "TDecisionDescriptorMove", "TDecisionDescriptorMoveAndAttack",
    "TDecisionDescriptorMoveAndAttackAlwaysTrue", "TDecisionDescriptorUtilise",
    "TDecisionDescriptorRejoindreCampQuiDomineLaZone", "TDecisionDescriptorFuitMenace",
    "TDecisionDescriptorDoNothing", "TDecisionDescriptorApprochePourUtilisation",
    "TDecisionDescriptorApprocheBruitSuspect", "TDecisionDescriptorSeDeplacerVersEmplacementLibre",
    "TDecisionDescriptorUtiliseUnitInWarp", "TDecisionDescriptorConditionAction",
};
// Eight rows of kBound serve this table, among them TVersionInfo and the dictionary classes.
// TVersionInfo reaches RegisterClassArray twice, with this group and again with GameClassList.
// TPlancherInfo repeats an entry of group 5; if it is pending, it keeps its earlier place in the
// report.
constexpr const char* kGroup7[] = {
    "THierarchyDescriptor", "TUtilisationDescriptor", "TArmureDescriptor", "TArmureDescriptorConstante",
    "TArmureDescriptorMagique", "TDamageDescriptor", "TDamageDescriptorConstante", "TProfilerMetaData",
    "TDiversMetaData", "TLODCameraMoving", "TOptimCameraMoving", "TWarriorCollectionItem",
    "TUsineDFMComponent", "TUsineDFMComponentCollectionItem", "TUsineDFMComponentCollection",
    "TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet", "TEffetSuicide", "TSpecialAptitude",
    "TSpecialAptitudeSkullRing", "TSpecialAptitudeAction", "TSpecialAptitudeDefault", "TSpecialAptitudeStop",
    "TSpecialAptitudeLigne", "TSpecialAptitudeMove", "TSpecialAptitudeAttack",
    "TSpecialAptitude_WithEffetAtPosition", "TSpecialAptitude_WithEffetAtPointedUnit_IFP",
    "TSpecialAptitude_WithEffetAtDefaultPosition", "TUnitID", "TFromUnitID_CibleSelectionneur",
    "TUnitIDWithSubUnit", "TParticule_Launcher_Minimap", "TParticule_Launcher_GroupeCoherentArene",
    "TGroupeCoherentAreneHumeur", "TComportementGroupeCoherentArene",
    "TComportementGroupeCoherentAreneStandard", "TGroupeCoherentAreneHumeurSingleComportement",
    "TGroupeCoherentAreneHumeurWithComportementListClosestChooser",
    "TParticule_Launcher_GroupeCoherentArene_MassBuilder", "TPlancherInfo", "TObjetARendre",
    "TObjetARendreCache", "TObjetARendreWithoutRepere", "ZIDGroupRenderState", "TXalD3DRenderStateUseSubMode",
    "TScaleXFileRegEx", "TScaleXFile", "TDXSurface", "TMipMapDXSurfaceContainer",
    "TMipMapDXSurfaceContainerNonCarre", "TDXTCTextureMipMapLevel", "TMipMappedDXTCTexture", "ZIDMaterial",
    "TEffetDescriptorDesactiveUser", "TEffetDescriptorActiveUser", "THighFieldCaracFromFile",
    "THighFieldCaracConstant", "TScannerTree", "TScannerTreeRoot", "TMapInfo", "TProgressorSaveTime",
    "TVersionInfo", "TNewDicoEtranger", "TTextItem", "TDicoEtrangerIndex", "TDicoEtrangerEntry",
};
// No row of kBound serves this table. Moving a name to another table keeps its binding, since
// BoundClass knows nothing of groups; what changes is the array its class arrives in and its place
// in the pending list.
constexpr const char* kGroup8[] = {
    "TOrderCerveauSimultane_AutoKillUnitBalise", "TOrderFreeEffetContextParam", "TOrder_NewEffetSequentiel",
    "TOrder_NewEffetCompetition", "TOrderNewEffet_ConditionIsTrue", "TOrder_NewEffet_XALBModificator",
    "TOrder_RepeatSequentiel", "TOrder_NewEffet_WaitPrecis", "TOrderNewEffet_TestForConditionIsTrueOrFalse",
    "TOrderNewEffet_ForEffetDescriptorSurCible", "TContextRunTimeForEffetAvecCible",
    "TOrder_NewEffet_QDLDatabaseModificator", "TOrderNewEffet_FollowPositionEnGroupe",
    "TNWSaveKardunVignette", "TVignetteDescriptor", "TVignetteDescriptorAction", "TNWSaveKardunUnitBalise",
    "TNWSaveKardunVignetteCreationUnit", "TNWSaveKardunDecors", "TNWSaveKardunVignetteEffet",
    "TNWSaveKardunVignetteIncludeQDL", "TScriptDefinition", "TCondition", "TConditionTrue", "TConditionFalse",
    "TTypeWarriorVignette", "TObjetParametreForVignetteWayPoint", "TVignetteCameraWayPoint",
    "TObjetParametreForVignetteCameraWayPoint", "TVignetteRepere", "TVignetteIncludeQDL",
    "TVirtualSound_MetaData", "TVirtualSound_MetaData3D", "TVirtualSound_MetaData3DContinuous",
    "TVirtualSound_MetaDataContinuous", "TTypeWarrior", "TFogOfWarQuadTreeEventHandler", "TCamp", "TCamp2",
    "TPlayerInfo", "TRessourceList", "TXalRessourceXFile", "TXalRessourceTexture", "TXalRessourceXFileAlone",
    "TXalRessourceXFileModifior", "TXalRessourceXFileAloneModifior", "TXalRessourceTexteTraduit",
    "TXalRessourceXFile_BoundingBox", "TOrder_NewEffet_SendEffetToAll", "TEffetSendEffetToAll",
    "TAllWarrior_CibleSelectionneur", "TXalValueAccesseurScript", "TXalValueAccesseurScript_TestOnly",
    "TMapReseauInfo", "TXalValueAccesseurFromXalValue", "TEffetInitializeXalValueWithXalValueAccesseur",
    "TNetworkEngineConfiguration",
};
// The spelling is the key. TTriger_Declenchor, for instance, is found through a library's list
// only if the class there gives that same name from ClassName(). Respelling it here alone would
// turn a bound name into a pending one.
constexpr const char* kGroup9[] = {
    "TTextureInfo_MinUV", "TNationalite", "TConditionIsUnitOfNationalite",
    "TEffetDescriptor_TraceMarcheRoule", "TEffetDescriptorAligneSurCible",
    "TEffetDescriptorOrienteUnitVersCible_Infini", "TEffetDescriptorOrienteUnitVersCible_EtStop",
    "TClefModificatorWithStateControl", "TClefModificatorForMouvementWithStateControl",
    "TClefModificatorFromAdditionalPropertyWithStateControl", "TClefModificatorFromAdditionalProperty",
    "TTextBoxModificator", "TEffetDescriptorPassageCreatures", "TEffetDescriptorTroupeauCreature",
    "TWaitForEver", "TWaitPrecis", "TWaitUntilMobilePositionImmobile",
    "TDeplaceMobilePositionVersOrientation", "TTriger_Declenchor", "TEffetRepeatSequentiel",
    "TEffetRepeatSimultane", "TEffetSimultane", "TEffetSequentiel", "TEffetCompetition",
    "TEffetRandomCombinaisonSimultane", "TEffetRandomCombinaisonSequentiel", "TPlaySound",
    "TEffetFollowPosition", "TEffetShootPosition", "TEffetShootEnnemy", "TEffetCreateUnit",
    "TEffetAddWarrior", "TEffetAddInWarp", "TEffetCreateUnitInWarp", "TEffetUtilise", "TEffetAttaque",
    "TEffetFollowPositionEnGroupe",
};
// TXALBInteger, TXALBExtended, TXALBBoolean, TXALBString and TXALBInt64 have rows in kBound, so
// they are bound whatever the libraries list. TConditionTXalBBoolean gains nothing from the
// TXALBBoolean row: it is a longer name and needs a class of its own.
constexpr const char* kGroup10[] = {
    "TEffetWaitForConditionIsTrue", "TEffetTestForConditionIsTrueOrFalse", "TEffetActivate",
    "TEffetForgetRealObject", "TEffetRejoindreCamp", "TConditionForEffet_CampInCircle",
    "TConditionForEffet_UnitAllDead", "TConditionForEffetCibleACourtePortee",
    "TConditionForEffetCiblePlusHautQue", "TConditionUniteIA", "TConditionIsModeDebugForIA",
    "TConditionModeSentinelle", "TConditionEnnemyDetected", "TConditionUniteJoueur", "TConditionZoneDeCombat",
    "TConditionUniteNeutre", "TEffetModifyAdditionalProperty", "TEffetRapprocheAdditionalProperty",
    "TEffetWaitAndLockAdditionalPropertyLock", "TEffetUnLockAdditionalPropertyLock_OnKill",
    "TEffetLockAdditionalPropertyLockMultiple", "TEffetUnLockAdditionalPropertyLockMultiple_OnKill",
    "TEffetSetBooleanAdditionalProperty", "TEffetResetAdditionalProperty", "TEffetStartAdditionalProperty",
    "TEffetNextAdditionalProperty", "TEffetStopAdditionalProperty", "TEffetSetAdditionalProperty",
    "TEffetDoAction", "TXalValueModificatorMultiply", "TXalValueModificatorDivide",
    "TXalValueModificatorInvert", "TXalValueModificatorAdd", "TContextDescriptorAvecCible",
    "TXalValueAccesseurWithCibleParamSomme", "TXalValueAccesseurWithCibleParamConcat",
    "TXALBBooleanModificator", "TEffetQDLDatabaseModificator", "TConditionForEffetXALBValue",
    "TAdditionalPropertyBoolean", "TAdditionalPropertyInteger", "TAdditionalPropertySingle",
    "TAdditionalPropertyLock", "TAdditionalPropertyLockMultiple", "TAdditionalPropertyHorloge",
    "TXALBInteger", "TXALBExtended", "TXALBBoolean", "TXALBString", "TXALBInt64", "TConditionNot",
    "TConditionAnd", "TConditionOr", "TConditionWithObject", "TConditionAlias", "TConditionTXalBBoolean",
    "TConditionSurAdditionalProperty_PlusGrandQue", "TConditionSurAdditionalProperty_MoinsGrandQue",
    "TConditionSurAdditionalProperty_IsTrue", "TConditionSurAdditionalProperty_NotIsLocked",
    "TConditionSurAdditionalProperty_EgaleA", "TConditionSurAdditionalProperty_DifferenteDe",
    "TXalValueComparator_EgalA", "TXalValueComparator_DifferenteDe", "TXalValueComparator_PlusGrandQue",
    "TXalValueComparator_MoinsGrandQue", "TXalValueComparator_PlusGrandOuEgalQue",
    "TXalValueComparator_MoinsGrandOuEgalQue",
};
// TOrder_NewEffetSimultanee stands twice, so a class bound to it counts twice in the total.
// TXALBSuperXalObject is the one name here with a row in kBound; the other TXALB value names with
// rows are in group 10.
constexpr const char* kGroup11[] = {
    "TOrder_NewEffetSimultanee", "TEffetAssert", "TConditionCompareIsValue1PlusGrandOuEgalAValue2",
    "TConditionCompareIsValue1PlusGrandStrictementQueValue2", "TConditionCompareIsValue1EgalAValue2",
    "TOrder_NewEffetSimultanee", "TNewOrderEffet_AnimCamera", "TConditionIsReseau", "TConditionSurCible",
    "TConditionSurCibleOr", "TConditionSurCibleAnd", "TConditionCibleUnique", "TConditionAllUnitDuCamp",
    "TConditionArmyEvaluationSuperieureOuEgaleA", "TConditionForDecision_CampJoueur",
    "TConditionForDecision_CampIA", "TConditionForDecision_ModeAgressif",
    "TConditionForDecision_ModeSentinelle", "TConditionForDecision_IsStresse",
    "TConditionForDecision_OrdreCourantIsAction", "TConditionMouseLButtonDown", "TConditionMouseRButtonDown",
    "TConditionMouseMButtonDown", "TConditionMouseInMouseActivePropRectangle", "TConditionMouseInInterface",
    "TConditionMouseInScreen", "TConditionMouseInScene3D", "TConditionMouseOnUnitBalise",
    "TConditionMouseOnUnitBaliseOfCamp", "TConditionMouseOnUnitBaliseOfTypeWarrior",
    "TConditionMouseAtLeastNUnitsSelected", "TConditionMouseOnFlat", "TConditionMouseOnPenteFaible",
    "TConditionMouseOnPenteForte", "TConditionMouseUnderWater", "TStartMultiplayerGameMessage",
    "TSetNomCarteMessage", "TSetNomObjectifMessage", "TSetNomStartingPointMessage", "TSetNomEthnieMessage",
    "TAskStartingPointMessage", "TAskGameStateMessage", "TGameStateMessage", "TAskCampMessage",
    "TNewCampMessage", "TReplaySameCarteCleanUpMessage", "TReplaySameCarteRunMessage", "TXalUnaryFunction",
    "TXalBinaryFunction", "TXalFunctionInputStream", "TXalUnaryFunctionCompose", "TXalUnaryFunctionBinder",
    "TXalUnaryFunctionBinderFirst", "TXalUnaryFunctionBinderSecond", "TXalUnaryFunctionIdentity",
    "TXalUnaryFunctionUnitUseTab", "TXalUnaryFunctionNegate", "TXalUnaryFunctionSqr", "TXalUnaryFunctionSqrt",
    "TXalUnaryFunctionOneMinusX", "TXalUnaryFunctionOneOverX", "TXalUnaryFunctionExp", "TXalUnaryFunctionLog",
    "TXalUnaryFunctionCos", "TXalUnaryFunctionAtan", "TXalUnaryFunctionUnitClamp",
    "TXalUnaryFunctionUnitAssert", "TXalUnaryFunctionUnitSigmoid", "TXalUnaryFunctionAdd",
    "TXalUnaryFunctionSub", "TXalUnaryFunctionMul", "TXalUnaryFunctionDiv", "TXalUnaryFunctionPow",
    "TXalBinaryFunctionAdd", "TXalBinaryFunctionSub", "TXalBinaryFunctionMul", "TXalBinaryFunctionDiv",
    "TXalBinaryFunctionPow", "TXalValueAccesseurFromCondition", "TXALBSuperXalObject",
    "TConditionForEffet_CampEnnemyInCircle", "TEffetAddInDatabaseWithName",
    "TSelectSelonCondition_CibleSelectionneur",
};
// Two spellings live side by side: TypeParamatrable after TGraphicCaracTexOnGround_ and
// TGraphicCaracNewDecal_, TypeParametrable after TGraphicCaracTraine_. Each is matched as it
// stands, so changing one here calls for the same change in its class's ClassName() and in the
// data that uses it. TModeleBoundingBoxSimple_Carac also opens group 1 as its second entry.
constexpr const char* kGroup12[] = {
    "TScaleModificator", "TClefModificator", "TColorModificator", "TClignoteModificator",
    "TOrientationModificator", "TScaleFromPVModificator", "TScaleFromAdditionalPropertyModificator",
    "TTranslateModificator", "TColorModificatorFromCouleurCamp", "TModel3DModificator", "TParticule_Launcher",
    "TDeplaceMobilePosition_Trajectoire", "TEffetImpact", "TEffetProjectileDefaut",
    "TGraphicCaracTexOnGround_Detail", "TGraphicCaracTexOnGround_AlphaDetail",
    "TGraphicCaracTexOnGround_Ombre", "TGraphicCaracTexOnGround_Blend",
    "TGraphicCaracTexOnGround_TypeParamatrable", "TGraphicCaracTexOnGround_ShadowSpecific",
    "TModel3DColorModifior", "TModel3DClipperModifior", "TGraphicCaracModel3D",
    "TModel3DScaleAndTranslateAjusteur", "TGraphicCaracTraine_Blend", "TGraphicCaracTraine_AlphaDetail",
    "TGraphicCaracTraine_Detail", "TGraphicCaracTraine_Alpha", "TGraphicCaracTraine_Ombre",
    "TGraphicCaracTraine_Debug", "TGraphicCaracTraine_TypeParametrable", "TGraphicCaracGeometric",
    "TModeleBoundingBoxSimple_Carac", "TModeleBoundingBoxCorne_Carac", "TModeleBoundingBoxCadrePlatXY_Carac",
    "TModeleBoundingBox_CadreInterface_Carac", "TGraphicCaracNewDecal_Blend",
    "TGraphicCaracNewDecal_AlphaDetail", "TGraphicCaracNewDecal_Ombre", "TGraphicCaracNewDecal_Alpha",
    "TGraphicCaracNewDecal_TypeParamatrable", "TGraphicCaracTextBox_Blend",
    "TGraphicCaracTextBox_AlphaDetail", "TGraphicCaracTextBox_Ombre", "TGraphicCaracTextBox_Alpha",
    "TMemASEFaceMapVert", "TMemASEMaterial1", "TMemASEMaterial2", "TMemASEMapGeneric",
    "TMemASEMaterialMapDiffuse", "TMemASEMaterialMapOpacity", "TMemASEMaterialMapShine",
    "TMemASEMaterialMapBump", "TMemASEMaterialMapShineStrength", "TMemASEMaterialMapFilterColor",
    "TMemASEMaterialMapSpecular", "TMemASEMaterialMapRefract", "TMemASEMaterialMapReflect",
    "TMemASEMaterialMapSELFILLUM", "TMemASEMaterialMapAmbient", "TMemASEScene", "TMemASEMaterialXTypeAfter",
    "TMemASEMaterial", "TMemASENodeTM", "TMemASEMeshVertex", "TMemASEMeshTFace", "TMemASEMeshFace",
    "TMemASEMeshCFace", "TMemASEMeshVertCol", "TMemASEMeshVertexNormal", "TMemASEMeshNormal", "TMemASEMesh",
    "TMemASEHelperObject", "TMemASEGroup", "TMemASEControlPosSample", "TMemASEControlRotSample",
    "TMemASEControlScaleSample", "TMemASEControlBezierPosKey", "TMemASEMeshAnimation",
    "TMemASEControlFloatBezierKey", "TMemASEControlFloatKey", "TMemASENodeVisibilityTrack",
    "TMemASEGeomObject", "TMemASELightSettings", "TMemASELightObject", "TMemASECameraSettings",
    "TMemASECameraObject", "TMemASEPhysiqueModifier", "TMemASEPhysiqueVertex", "TMemASEPhysiqueLinkAndWeight",
    "TMemASEBoneList", "TMemASE", "TMemASETMAnimation", "TCritereTerrainFromPositionSupport",
    "TCritereFromXalValue", "TLetterRenderer_Blend", "TLetterRenderer_AlphaDetail", "TLetterRenderer_Ombre",
    "TLetterRenderer_Alpha", "TMaxFile", "TMaxFCleAnim", "TMaxFMesh_And_Material", "TMaxFMesh",
    "TXFileMaterial", "TMaxFMaterial", "TXalWinControlAlignement_HautGauche",
    "TXalWinControlAlignement_HautDroite", "TXalWinControlAlignement_BasGauche",
    "TXalWinControlAlignement_BasDroite", "TXalWinControlAlignement_CentreGauche",
    "TXalWinControlAlignement_CentreDroite", "TXalWinControlAlignement_CentreBas",
    "TXalWinControlAlignement_CentreHaut", "TXalWinControlAlignement_Centre",
    "TXalWinControlAlignement_StretchWidth", "TXalWinControlAlignement_StretchHeight",
    "TXalWinControlAlignement_Composite", "TGraphicCaracLight", "TGraphicCaracPointLight",
    "TGraphicCaracVisibilityBoundingBox", "TDecisionDescriptorTirCiblePrioritaireEnVisionDirecte",
    "TDecisionDescriptorTirCiblePreferentielleEnVisionDirecte",
    "TDecisionDescriptorTirCibleMoyenneEnVisionDirecte", "TDecisionDescriptorTirCibleAEviterEnVisionDirecte",
    "TDecisionDescriptorTirCiblePrioritaireEnVisionIndirecte",
    "TDecisionDescriptorTirCiblePreferentielleEnVisionIndirecte",
    "TDecisionDescriptorTirCibleMoyenneEnVisionIndirecte",
    "TDecisionDescriptorTirCibleAEviterEnVisionIndirecte",
    "TDecisionDescriptorApprocheCiblePrioritaireEnVisionDirecte",
    "TDecisionDescriptorApprocheCiblePreferentielleEnVisionDirecte",
    "TDecisionDescriptorApprocheCibleMoyenneEnVisionDirecte",
    "TDecisionDescriptorApprocheCibleAEviterEnVisionDirecte",
    "TDecisionDescriptorApprocheCiblePrioritaireEnVisionIndirecte",
    "TDecisionDescriptorApprocheCiblePreferentielleEnVisionIndirecte",
    "TDecisionDescriptorApprocheCibleMoyenneEnVisionIndirecte",
    "TDecisionDescriptorApprocheCibleAEviterEnVisionIndirecte", "TWeaponDescriptor_Instantane",
    "TWeaponDescriptor_ProjectileLineaire", "TWeaponDescriptor_ProjectileMissile",
};
// TDecisionDescriptorArretDeJeu is listed twice. Dropping the second entry would lower the bound
// total by one if the name is bound, and would leave the pending list as it is if it isn't.
constexpr const char* kGroup13[] = {
    "TDecisionDescriptorHoldPosition", "TConditionForDecision_OrdreCourantIsUtilise",
    "TDecisionDescriptorAttentePourEtreUtilise", "TDecisionDescriptorEtreUtilise",
    "TEffetActionForgetUtilise", "TAnimStateMachineContextBoolean", "TAnimStateMachineContextUnitList",
    "TAnimStateMachineContextUnitListAndBoolean", "TAnimStateMachineContextBooleanSingle",
    "TOrderInterfaceParam", "TColorManager", "TEffetActionRejoindreRallyPoint",
    "TSpecialAptitudeSetRallyPoint", "TEffetChangeMap", "TEffetReplaySameMap",
    "TEffetDescriptor_EffetInstantane", "TOrderForEffetInstantane", "TNWSaveKardunPlancher",
    "TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain", "TConditionEnnemySeen",
    "TRessourceListKardun", "TTriangleFilterCaracRectangleClipper", "TOrder_NewEffet",
    "TAnimStateMachineContextUnitListAndOrderInterfaceParam", "TDecisionDescriptorArretDeJeu",
    "TEffet_SetPositionOrientationCamera", "TEffetFIFOSequencer", "TEffetSequenceEffet",
    "TEffetPassThruSequencer", "TEffetDumpSequencer", "TOrderNewEffet_ActiveUser",
    "TOrderNewEffet_DesactiveUser", "TDecisionDescriptorArretDeJeu", "TConditionConteneurDeTroupeIsPlein",
    "TConditionConteneurDeTroupeIsVide", "TXalValueAccesseurProtectionAsString", "TXALBStringModificator",
    "TOrder_NewEffet_SequenceEffet", "TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet",
    "TInputFromUser_recorder", "TDecisionDescriptorSePlacerPuisAtterrir", "TCheatCodeManager",
    "TSpecialAptitudeDecharge", "TOptionGraphic_Compatibility", "TConditionIsEnVol", "TXalXFile_BoundingBox",
};
// TSoundCanal is listed twice, with the same effect on the count as the repeats in the other
// groups. TDougLeaMallocInfo is the only name here with a row in kBound.
// TOrder_NewEffet_Cursor_CommmeMobileNomme, with its three m's, is a key like the rest and is
// compared letter by letter.
constexpr const char* kGroup14[] = {
    "TIFGraphicModelEdit", "TVargantStatistique", "TMapStatistique", "TCampaignStatistique",
    "TConditionFromXalValueAccesseur", "TOrder_NewEffet_Particule_Launcher_WithFrequence",
    "TOrder_NewEffet_PlaySound", "TOrder_NewEffet_ResetAdditionalProperty",
    "TOrder_NewEffet_StartAdditionalProperty", "TOrder_NewEffet_NextAdditionalProperty",
    "TOrder_NewEffet_StopAdditionalProperty", "TOrder_NewEffet_ModifyAdditionalProperty",
    "TOrder_NewEffet_SetAdditionalProperty", "TOrder_NewEffet_RapprocheAdditionalProperty",
    "TOrder_NewEffet_WaitAndLockAdditionalPropertyLock",
    "TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill",
    "TOrder_NewEffet_LockAdditionalPropertyLockMultiple",
    "TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill",
    "TOrder_NewEffet_SetBooleanAdditionalProperty", "TConditionTypeWarriorOfSupport",
    "TTextureAnimationModificator", "TDougLeaMallocInfo", "TMenuLoad_Vargant", "TMenu_Save_Vargant",
    "TXalWavInfo", "TAdditionalPropertyObject", "TEffetSetObjectAdditionalProperty", "TEffet_FlecheObjectif",
    "TOrder_Effet_FlecheObjectif", "TSoundCanal", "TArmyEvaluator_SanteDuGroupe", "TXALBExtendedModificator",
    "TEffetRapprocheXalBExtended", "TOrder_NewEffet_RapprocheXalBExtended", "TOrder_NewEffet_Cursor",
    "TOrder_NewEffet_Cursor_WithAccesseur", "TOrder_NewEffet_CursorWithStateControl",
    "TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl",
    "TOrder_NewEffet_CursorFromAdditionalProperty", "TOrder_NewEffet_Cursor_CommmeMobileNomme",
    "TOrder_NewEffet_CursorForMouvementWithStateControl", "TSoundCanal", "TSavedGameMetadata",
    "TEffetVargantsRessourcePreCharger", "TEffet_RequestEnchantement", "TOrderNewEffet_RequestEnchantement",
    "TOrder_NewEffet_RejoindreCamp", "TOrder_NewEffet_Enchantement", "TEffetDescriptorEnchantement",
    "TConditionParamObjectEgalA", "TDecisionDescriptorEnchantement", "TEffetDescriptorSortilegeChangeCamp",
    "TEffetMuteCanal", "TEffetUnMuteCanal", "TEffetChangeVolumeCanal", "TEffetStopCanal",
    "TOrder_NewEffet_Translate_WithVitesse", "TOrder_DoNothingForEver", "TOrder_NewEffetSortilege",
    "TEffetActionCreateAdditionalProperty_IFN", "TMainOptionGraphicStaticInformation",
    "TOptionGraphicForForm", "TOptionGraphicForFormDetail", "TOptionGraphicForFormCustom",
    "TOptionGraphicForFormTerrainAndWater", "TOptionGraphicForFormModels", "TOptionGraphicForFormTexture",
    "TOptionGraphicForFormLighting", "TEffetCreateGroupSelection", "TEffetCreateCurrentSelection",
    "TOrderNewEffet_CreateGroupSelection", "TOrderNewEffet_CreateCurrentSelection", "TEffetForgetUnitId_IFP",
    "TOrderNewEffet_ForgetUnitId_IFP", "TXalValueModificator_Traduction",
    "TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes", "TConditionBinOr", "TConditionBinAnd",
    "TMusicCanal", "TXalValueAccesseurFormat", "TEffetDescriptorSortilegeRendIncontrolableParLeJoueur",
    "TConditionIsControlableParLeJoueur", "TEffetDescriptorNewMusicStop", "TBasicBoundingBoxDescriptor",
    "TBasicBoundingBoxDescriptorForVisibility", "TEffetDescriptorSortilegeChangeUnitIACategory",
    "TColorModificatorComplexe", "TOrderColorModificatorComplexe", "TXalValueAccesseurPV",
    "TDecisionDescriptorMovePourDebarquement", "TCombineCibleSelectionneur_CibleSelectionneur",
    "TConditionMouseOnUnitUtilisable", "TConditionMouseOnPlancherDifferent", "TOrder_NewEffet_WaitOneTurn",
    "TEffet_Preload", "TEffet_CleanRamDisk", "TScaleFromContextModificator_Accesseur",
    "TOrder_NewEffet_ScaleWithAccesseur",
};
// Row i holds group i + 1, so kGroups[0] is kGroup1 and kGroups[13] is kGroup14. With
// kClassGroupCount below fourteen the initialiser would not compile. With a larger value the extra
// rows would be zeroed: a null Names with Count 0, which the loops pass over without reading. A
// new group needs its table, its row here and a matching kClassGroupCount.
constexpr TClassGroup kGroups[kClassGroupCount] = {
    {kGroup1, int(std::size(kGroup1))},
    {kGroup2, int(std::size(kGroup2))},
    {kGroup3, int(std::size(kGroup3))},
    {kGroup4, int(std::size(kGroup4))},
    {kGroup5, int(std::size(kGroup5))},
    {kGroup6, int(std::size(kGroup6))},
    {kGroup7, int(std::size(kGroup7))},
    {kGroup8, int(std::size(kGroup8))},
    {kGroup9, int(std::size(kGroup9))},
    {kGroup10, int(std::size(kGroup10))},
    {kGroup11, int(std::size(kGroup11))},
    {kGroup12, int(std::size(kGroup12))},
    {kGroup13, int(std::size(kGroup13))},
    {kGroup14, int(std::size(kGroup14))},
};

// The names bound to a class of the program, each by a reference so that the class is linked
// in; every other name of the lists is pending. An issue that builds a class adds its row.
struct TBoundClass {
    // Becomes the map key after XalUpperAZ. It is paired with Class by hand, so the two halves of
    // a row have to change together.
    const char* Name;
    // A function pointer and not the class reference itself: its address is a constant, which lets
    // kBound be constexpr, and the class is asked for only when BoundClass builds its map.
    TXalClassRef (*Class)();
};
// Each of these 22 names also stands in a group, and has to: BoundClass is asked only for names
// taken from the groups, so a row for any other name would change nothing. To bind a class that no
// library lists, put its name in a group and its row here. A class that is in one of the lists
// BoundClass reads needs no row.
constexpr TBoundClass kBound[] = {
    {"TXalSingleTableComponentWithInterpolation", &TXalSingleTableComponentWithInterpolation::StaticClass},
    {"TXalSingleTableBitmapComponent", &TXalSingleTableBitmapComponent::StaticClass},
    {"TXalNotifyEventObject", &TXalNotifyEventObject::StaticClass},
    {"TXalNotifyEventObject_WithEvent", &TXalNotifyEventObject_WithEvent::StaticClass},
    {"TXalNotifyEventObject_NoEventForQDL", &TXalNotifyEventObject_NoEventForQDL::StaticClass},
    {"TXalHeapStatus", &TXalHeapStatus::StaticClass},
    {"TNewCarteEnvironment", &TNewCarteEnvironment::StaticClass},
    {"TVersionInfo", &TVersionInfo::StaticClass},
    {"TNewDicoEtranger", &TNewDicoEtranger::StaticClass},
    {"TDicoEtrangerIndex", &TDicoEtrangerIndex::StaticClass},
    {"TDicoEtrangerEntry", &TDicoEtrangerEntry::StaticClass},
    {"TXALBInteger", &TXALBInteger::StaticClass},
    {"TXALBExtended", &TXALBExtended::StaticClass},
    {"TXALBBoolean", &TXALBBoolean::StaticClass},
    {"TXALBString", &TXALBString::StaticClass},
    {"TXALBInt64", &TXALBInt64::StaticClass},
    {"TXALBSuperXalObject", &TXALBSuperXalObject::StaticClass},
    {"TDougLeaMallocInfo", &TDougLeaMallocInfo::StaticClass},
    {"TProfilerMetaData", &TProfilerMetaData::StaticClass},
    {"TDiversMetaData", &TDiversMetaData::StaticClass},
    {"TLODCameraMoving", &TLODCameraMoving::StaticClass},
    {"TOptimCameraMoving", &TOptimCameraMoving::StaticClass},
};

// Keeps one lasting copy, so that BoundClass can take its address beside those of the other lists.
const std::vector<TXalClassRef>& DataLanguageClassListsOnce() {
    static const std::vector<TXalClassRef> lists = DataLanguageClassLists();
    return lists;
}

// Resolves a listed name to its class, or to null when nothing linked in answers to it. The table
// behind it is built on the first call from kBound and the lists; later calls are a single hash
// lookup. Null is the meaning of "pending" throughout: RegisterGameClasses skips such a name and
// PendingClassNames collects it.
TXalClassRef BoundClass(std::string_view name) {
    // Initialised once, under the language's guarantee for local statics, and not refreshed: a
    // class that enters one of the lists after the first lookup isn't seen. None of the list
    // functions may lead back into BoundClass, because entering the initialisation of the same
    // static again is undefined behaviour.
    static const std::unordered_map<std::string, TXalClassRef> byName = [] {
        std::unordered_map<std::string, TXalClassRef> m;
        // emplace leaves an existing key untouched, so the first entry for a name wins. The rows
        // of kBound go in first and outrank the libraries; among the lists, an earlier one
        // outranks a later one, which puts the internal lists last. If kBound and a library both
        // have TXALBString, the class from kBound is kept.
        for (const TBoundClass& b : kBound) m.emplace(XalUpperAZ(b.Name), b.Class());
        // Each library's own lists name its classes: the groups take them in their order
        // without the game naming each one again. A class the data never names (an internal
        // list's) is bound too when a group names it, as its messages and saves may.
        for (const std::vector<TXalClassRef>* list :
             {&DataLanguageClassListsOnce(), &AppClassList(), &RenderCoreClassList(), &RenderSceneClassList(), &WorldClassList(),
              &EffectsClassList(), &RenderWorldClassList(), &UnitsClassList(), &UiClassList(), &SoundClassList(),
              &SessionClassList(), &EditorClassList(), &AppInternalClassList(), &RenderCoreInternalClassList(),
              &RenderSceneInternalClassList(), &WorldInternalClassList(), &EffectsInternalClassList(),
              &RenderWorldInternalClassList(), &UnitsInternalClassList(), &UiInternalClassList(), &SoundInternalClassList(),
              &SessionInternalClassList(), &EditorInternalClassList()})
            for (TXalClassRef c : *list) m.emplace(XalUpperAZ(c->ClassName()), c);
        return m;
    }();
    // The name goes through the same XalUpperAZ as the keys; the two must stay alike or nothing
    // would match. Using find avoids adding an entry for an unknown name, which the const map
    // would not allow anyway.
    const auto it = byName.find(XalUpperAZ(name));
    return it == byName.end() ? nullptr : it->second;
}
}  // namespace

TXalCluster_RegisterClass_SkullRing* TXalCluster_RegisterClass_SkullRing::Global() { return gRegisterClass; }

// The latest module to register replaces the one before.
void TXalCluster_RegisterClass_SkullRing::RegisterVarGlobal() { gRegisterClass = this; }

// Gives up the global pointer only. The classes stay registered, as nothing here takes them back.
void TXalCluster_RegisterClass_SkullRing::ReleaseResources() {
    // A module that isn't the current one leaves the pointer as it is.
    if (gRegisterClass == this) gRegisterClass = nullptr;
    inherited::ReleaseResources();
}

// Registers the classes, then reports the outcome in the log. Pending names don't stop the run:
// they are counted in one message and then listed one per message.
void TXalCluster_RegisterClass_SkullRing::PreRun() {
    inherited::PreRun();
    const int bound = RegisterGameClasses();
    // Worked out from the tables and BoundClass, not from what was registered, so the order of
    // these two calls has no effect on the result.
    const std::vector<std::string> pending = PendingClassNames();
    // The two numbers needn't add up to the distinct names. The first counts a repeated name at
    // each place it stands, the second counts it once: TSoundCanal, twice in group 14, gives 2 to
    // the first if bound and 1 to the second if pending.
    SendDebugMessage("Class registration : " + std::to_string(bound) + " names bound, " +
                     std::to_string(pending.size()) + " pending");
    // Named, so that a data file naming one of them is understood at once.
    for (const std::string& name : pending) SendDebugMessage("Class registration : pending " + name);
}

// Returns the names of one group as they are listed, in order, with repeats and pending names
// included. Groups are numbered from 1 here although kGroups starts at 0.
std::vector<std::string> ClassGroupNames(int group) {
    std::vector<std::string> names;
    // Anything outside 1 to kClassGroupCount gives an empty list. The test has to come before the
    // index below: group 0 would read kGroups[-1].
    if (group < 1 || group > kClassGroupCount) return names;
    // Group 1 reads kGroups[0], whose 29 names come back as 29 strings.
    const TClassGroup& g = kGroups[group - 1];
    for (int i = 0; i < g.Count; ++i) names.emplace_back(g.Names[i]);
    return names;
}

// Works in three passes: the groups, then the libraries' own registrations and the game's list,
// then the property editors. The passes overlap on purpose, so a class can be handed over several
// times: TNewCarteEnvironment comes with group 2 and again with GameClassList. Only the first pass
// feeds the result.
int RegisterGameClasses() {
    int bound = 0;
    for (const TClassGroup& g : kGroups) {
        // A fresh array for each group, so that each group is registered by its own call, in table
        // order.
        std::vector<TXalClassRef> classes;
        for (int i = 0; i < g.Count; ++i)
            if (TXalClassRef c = BoundClass(g.Names[i])) classes.push_back(c);
        // Counts entries and not distinct classes, since a name that stands twice is pushed twice.
        // Pending names were never pushed, so the array has no null entries.
        bound += int(classes.size());
        // Called for every group, even with an empty array when none of its names is bound.
        RegisterClassArray(classes);
    }
    // The groups name them all; this keeps a class of the game's own, or of a library's list,
    // registered should a group lose its name.
    RegisterRenderCoreClasses();
    // What this and the following calls register isn't added to the bound total, which speaks of
    // listed names only.
    RegisterRenderSceneClasses();
    RegisterWorldClasses();
    RegisterEffectsClasses();
    RegisterRenderWorldClasses();
    RegisterUnitsClasses();
    RegisterUiClasses();
    RegisterSessionClasses();
    RegisterEditorClasses();
    // TPartieKardun stands in none of the fourteen groups and BoundClass doesn't read this list,
    // so this call is what registers it here. The other two classes of the list have already come
    // with groups 2 and 7.
    RegisterClassArray(GameClassList());
    // The property list's editors look their classes up by name: every class comes first.
    RegisterPropertyEditors();
    // The number of group entries that found a class, repeats included; PreRun only logs it.
    return bound;
}

// The game's own classes for registration. RegisterGameClasses passes this list on directly, so a
// class added here is registered even if no group names it. To be bound under a group's name it
// needs a row in kBound too, because BoundClass doesn't look here.
const std::vector<TXalClassRef>& GameClassList() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const std::vector<TXalClassRef> list = {
        TNewCarteEnvironment::StaticClass(),
        TVersionInfo::StaticClass(),
        TPartieKardun::StaticClass(),
    };
    return list;
}

// Kept apart from GameClassList because RegisterGameClasses doesn't take it, and BoundClass
// doesn't read it either. Moving a class from here to GameClassList would therefore get it
// registered along with the others.
const std::vector<TXalClassRef>& GameInternalClassList() {
    // Modules that interface data reaches through the database (their events), never builds.
    static const std::vector<TXalClassRef> list = {
        TXalCluster_FreeInterface2D::StaticClass(),
        TXalCluster_OutGame::StaticClass(),
        TXalCluster_InAndOutGame::StaticClass(),
    };
    return list;
}

// Lists each group name that BoundClass can't resolve, once, in the order of first appearance. If
// TPlancherInfo is unresolved, it is reported among the names of group 5 and passed over in group
// 7. An empty result means that every listed name has a class.
std::vector<std::string> PendingClassNames() {
    std::vector<std::string> pending;
    // Holds names as they are spelled in the tables, without XalUpperAZ, so two pending entries
    // that differ only in case would both be reported.
    std::unordered_set<std::string> seen;
    // The lookup comes first in the test, so only unresolved names enter seen; insert then tells
    // whether this is the first time, and only then is the name added.
    for (const TClassGroup& g : kGroups)
        for (int i = 0; i < g.Count; ++i)
            if (!BoundClass(g.Names[i]) && seen.insert(g.Names[i]).second) pending.emplace_back(g.Names[i]);
    return pending;
}
